// The score server's base address, a setting of the host's (the built-in server or --score-server).
#include "game/app/score_server_address.h"

namespace {
std::string g_scoreServerAddress;
}

void setScoreServerAddress(std::string address) {
    g_scoreServerAddress = std::move(address);
}

const std::string& scoreServerAddress() {
    return g_scoreServerAddress;
}

std::string scoreIndexUrl() {
    return g_scoreServerAddress + kScoreIndexPath;
}
