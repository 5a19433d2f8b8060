// The score server's base address, a setting of the host's (the built-in server or --score-server).
#include "game/app/score_server.h"

namespace {
std::string g_scoreServer;
}

void setScoreServerAddress(std::string address) {
    g_scoreServer = std::move(address);
}

const std::string& scoreServerAddress() {
    return g_scoreServer;
}

std::string scoreIndexUrl() {
    return g_scoreServer + kScoreIndexPath;
}
