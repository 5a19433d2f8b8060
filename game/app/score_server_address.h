// Where the score library finds its server: a base address ("http://host:port", no trailing
// slash) that the host sets once at start-up, before the first screen. Main thread.
#pragma once

#include <string>

void setScoreServerAddress(std::string address);
// The base address; empty until the host sets one.
const std::string& scoreServerAddress();
// The path of the score index on every score server.
inline constexpr const char* kScoreIndexPath = "/korvel/image1.php";
// The score index on that server: the base address followed by kScoreIndexPath.
std::string scoreIndexUrl();
