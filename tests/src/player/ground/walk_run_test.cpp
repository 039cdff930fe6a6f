// Six hundred frames of the Player's whole frame in the synthetic level: a
// scripted stick walks the player toward the ledge, lets go (the player
// stops and idles), then walks it over the ledge, where the wall below the
// edge gives the ledge grab; once the grab is done the stick, held away from
// the wall, lets go, and the player lands on the lower floor and walks on. The
// states and positions are checked against the recorded course in
// data/walk_off_ledge.txt; VORNAX_WRITE_PLAYER_WALK=<file> writes the course
// this build runs (to look at, or to replace the record when a behaviour of
// the frame changes on purpose).
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/src/player/ground/ground_world.h"
#include "tests/support/build_paths.h"

namespace ground {
namespace {

struct Leg {
    int frames;
    u16 magnitude;
    u16 yaw;
};
// Toward +z at a walk, let go, then on over the ledge at z = 1536.
constexpr Leg kLegs[] = {{200, 2000, 0}, {150, 0, 0}, {250, 2000, 0}};
// Closer to the ledge than the wall checker's radius the body rolls over the
// edge.
constexpr fx32 kEdgeRoll = 50 * U;

std::string line_of(int frame, const Player* p) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%d %s %d %d %d %d", frame, kPlayerStateNames[player_state_index_of(p->mCurrentState)],
                  p->position.x, p->position.y, p->position.z, p->horzSpeed);
    return buf;
}

class WalkRun : public GroundTest {};

TEST_F(WalkRun, AScriptedStickWalksStopsIdlesAndWalksOffTheLedge) {
    enter(ST_WAIT);
    std::vector<std::string> course;
    std::vector<PlayerStateId> visited;
    int frame_no = 0;
    u32 last_state = 0xFFFF;
    fx32 lowest_on_top = 0;
    fx32 grab_z = 0;
    for (const Leg& leg : kLegs) {
        for (int f = 0; f < leg.frames; ++f, ++frame_no) {
            stick(leg.magnitude, leg.yaw);
            frame();
            const u32 s = player_state_index_of(p->mCurrentState);
            // A line when the state changes and every 25 frames.
            if (s != last_state || frame_no % 25 == 0) course.push_back(line_of(frame_no, p));
            if (s != last_state) visited.push_back(PlayerStateId(s));
            if (s != last_state && s == ST_LEDGE_HANG) grab_z = p->position.z;
            last_state = s;
            if (p->position.z < kLedgeZ - kEdgeRoll && p->position.y < lowest_on_top) lowest_on_top = p->position.y;
        }
    }
    ASSERT_EQ(frame_no, 600);
    course.push_back(line_of(frame_no, p));

    // What the course must show whatever the record says.
    const std::vector<PlayerStateId> expected_states = {ST_WALK, ST_WAIT, ST_WALK, ST_LEDGE_HANG,
                                                        ST_FALL, ST_LAND, ST_WALK};
    EXPECT_EQ(visited, expected_states);
    EXPECT_EQ(lowest_on_top, 0) << "the player stays on the upper floor until the ledge";
    EXPECT_LT(grab_z < kLedgeZ ? kLedgeZ - grab_z : grab_z - kLedgeZ, kEdgeRoll) << "the grab comes at the ledge";

    if (const char* out = std::getenv("VORNAX_WRITE_PLAYER_WALK")) {
        std::ofstream f(out);
        for (const std::string& l : course) f << l << "\n";
    }
    std::ifstream in(build_paths::source("tests/src/player/ground/data/walk_off_ledge.txt"));
    ASSERT_TRUE(in.good()) << "the recorded course is missing";
    std::vector<std::string> recorded;
    for (std::string l; std::getline(in, l);)
        if (!l.empty() && l[0] != '#') recorded.push_back(l);
    ASSERT_EQ(course.size(), recorded.size());
    for (size_t i = 0; i < course.size(); ++i) {
        ASSERT_EQ(course[i], recorded[i]) << "line " << i << " (frame state x y z speed)";
    }
}

}  // namespace
}  // namespace ground
