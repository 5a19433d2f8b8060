// One score of the score index: its title, its page URLs as the index holds them, its page count.
#pragma once

#include <cstdint>
#include <string>

struct Goods {
    std::string geming;  // title, shown in the score's row
    std::string url;     // page URLs joined by "," (a one-page score: one URL, taken whole)
    int32_t zhang = 0;   // number of pages
};
