// The challenge screens' practice settings and last-run figures (see run_session.h).
#include "game/challenge/run_session.h"

PlayChoice playChoice;
RunExtras lastRun;
