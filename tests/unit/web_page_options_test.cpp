// The browser page's query: which settings it turns on, and what it refuses (the page then runs as
// if they were not given).
#include <gtest/gtest.h>

#include <string>

#include "host/web/page_options.h"

namespace {

TEST(WebPageOptionsTest, ReadsTheQueryOfThePageAddress) {
    struct Case {
        std::string query;
        bool audioLog;
        double fixedDt;
        std::size_t problems;
    };
    const Case cases[] = {
        {"", false, 0.0, 0},
        {"?", false, 0.0, 0},
        {"?audio-log", true, 0.0, 0},
        {"audio-log", true, 0.0, 0},
        {"?fixed-dt=0.015625&audio-log", true, 0.015625, 0},
        {"?audio-log=1&fixed-dt=1", true, 1.0, 0},
        // Another part of the page's query, and an empty item, are none of the game's business.
        {"?midi=off&&audio-logs&fixed-dt-x=3", false, 0.0, 0},
        // Refused steps: none, no number, trailing text, out of range, not finite.
        {"?fixed-dt", false, 0.0, 1},
        {"?fixed-dt=", false, 0.0, 1},
        {"?fixed-dt=fast&audio-log", true, 0.0, 1},
        {"?fixed-dt=0.01s", false, 0.0, 1},
        {"?fixed-dt=0", false, 0.0, 1},
        {"?fixed-dt=0.00001", false, 0.0, 1},
        {"?fixed-dt=-0.1", false, 0.0, 1},
        {"?fixed-dt=1.5", false, 0.0, 1},
        {"?fixed-dt=nan", false, 0.0, 1},
        {"?fixed-dt=inf", false, 0.0, 1},
    };
    for (const Case& c : cases) {
        const host::PageOptions options = host::readPageOptions(c.query);
        EXPECT_EQ(options.audioLog, c.audioLog) << c.query;
        EXPECT_EQ(options.fixedDt, c.fixedDt) << c.query;
        EXPECT_EQ(options.problems.size(), c.problems) << c.query;
    }
    EXPECT_EQ(host::readPageOptions("?fixed-dt=x").problems.at(0),
              "fixed-dt needs seconds from 0.0001 up to 1, not 'x': the page runs on the browser's clock");
}

}  // namespace
