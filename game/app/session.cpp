// Storage of the session values declared in session.h.
#include "game/app/session.h"

std::string lujing;
std::string gequmingzi;
std::string leixing;
std::string importNotice;

int32_t mis = 0;
int32_t fenperfect = 0;
int32_t fengood = 0;
int32_t fenqiangpai = 0;

std::vector<std::string> quputupian;
int32_t zhangshu = 0;
bool scoreUnreadable = false;
