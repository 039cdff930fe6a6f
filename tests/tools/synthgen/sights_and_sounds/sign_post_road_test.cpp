// A talk on the demo course, on the real program: the Player walks back (A)
// and up (W) to the sign post behind the entrance and reads it with the
// attack key (X); the post walks the Player to its reading spot and its
// message opens. Its two pages each wait for the player: until A (space) has
// been pressed on the last page the Player stands in the talk and the right
// key (D) moves nothing; once it has, the window closes and the same key
// walks the Player along the course. The level loads the shared cylinder
// shadow's model, which the post's shadow takes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/demo_road.h"
#include "tests/support/run_vornax.h"

namespace {

struct Spot {
    bool found = false;
    double x = 0, z = 0;
};

// The Player's position the frame trace gives at frame `frame`.
Spot position_at(const std::string& err, int frame) {
    Spot s;
    const std::string key = "[fx] f" + std::to_string(frame) + " pos=(";
    const std::size_t at = err.find(key);
    if (at == std::string::npos) return s;
    double y = 0;
    s.found = std::sscanf(err.c_str() + at + key.size(), "%lf,%lf,%lf", &s.x, &y, &s.z) == 3;
    return s;
}

VornaxRun read_the_post(const std::string& keys) {
    return run_demo_course(450, {{"VORNAX_HOST_KEY", "41@20-45,57@60-90,58@110-111," + keys}});
}

TEST(SignPostRoad, ATalkEndsWhenAIsPressedThroughItsLastPageAndThePlayerWalksAgain) {
    struct Case {
        const char* what;
        const char* a_presses;  // the A key's frames, before the right key's
        bool walks;
    };
    const Case cases[] = {
        {"no A", "", false},
        {"A on the first page", "20@200-201,", false},
        {"A on both pages", "20@200-201,20@260-261,", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const VornaxRun run = read_the_post(std::string(c.a_presses) + "44@360-420");
        ASSERT_EQ(run.exit_code, 0);
        // The post's shadow is the shared cylinder's, loaded with the level.
        EXPECT_EQ(run.err.find("the cylinder shadow's model did not load"), std::string::npos);
        const Spot reading = position_at(run.err, 150), last = position_at(run.err, 420);
        ASSERT_TRUE(reading.found && last.found) << "no frame trace of the Player";
        // The post's reading spot, in front of it (the post stands at (-180, -250)).
        EXPECT_NEAR(reading.x, -180, 2);
        EXPECT_NEAR(reading.z, -160, 2);
        if (c.walks) {
            EXPECT_GT(last.x, reading.x + 200) << "the talk did not end: the Player did not walk on";
        } else {
            EXPECT_NEAR(last.x, reading.x, 1) << "the Player walked away from an open talk";
            EXPECT_NEAR(last.z, reading.z, 1);
        }
    }
}

}  // namespace
