// Nine hundred frames of the Player's whole frame in a synthetic level with a
// pool, the pool's edge (a wall up to the ground above the water) and a pole:
// falling into the pool, the player swims with the stroke button held,
// surfaces against the wall, leaves the water over the edge, walks to the
// pole, jumps at it and takes hold, climbs and jumps off. The script only
// gives the pad (and the pole's contact, as the pole's own actor would); the
// states and positions are checked against the recorded course in
// data/pool_pole_run.txt; VORNAX_WRITE_POOL_RUN=<file> writes the course this
// build runs (to look at, or to replace the record when a behaviour of the
// frame changes on purpose).
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/src/player/ground/ground_world.h"
#include "tests/support/build_paths.h"

namespace ground {
namespace {

constexpr u16 kJump = 0x2;
constexpr fx32 kPoleReach = 60 * U, kJumpAtPole = 120 * U;

std::string line_of(int frame, const Player* p) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%d %s %d %d %d %d", frame, kPlayerStateNames[player_state_index_of(p->mCurrentState)],
                  p->position.x, p->position.y, p->position.z, p->horzSpeed);
    return buf;
}

// The level: the pool (bottom at -290, water up to 0) for z below 0, its
// wall at z = 0 up to the ground at 60 that runs on to z = 2048.
void pool_level() {
    std::vector<kcl_fixture::Tri> t;
    auto quad = [&t](double a0, double a1, double a2, double b0, double b1, double b2, double c0, double c1, double c2,
                     double d0, double d1, double d2, u16 attribute) {
        const double a[3] = {a0, a1, a2}, b[3] = {b0, b1, b2}, c[3] = {c0, c1, c2}, d[3] = {d0, d1, d2};
        kcl_fixture::quad(&t, a, b, c, d, attribute);
    };
    quad(-512, -290, -1024, -512, -290, 0, 512, -290, 0, 512, -290, -1024, 0);  // the pool's bottom
    quad(-512, 0, -1024, -512, 0, 0, 512, 0, 0, 512, 0, -1024, 1);              // the water's surface
    quad(-512, -290, 0, -512, 60, 0, 512, 60, 0, 512, -290, 0, 0);              // the edge, facing the pool
    quad(-512, 60, 0, -512, 60, 2048, 512, 60, 2048, 512, 60, 0, 0);            // the ground
    use_mesh(t, {CLPS{0, 255}, CLPS{0x20, 255}});
}

class PoolPoleRun : public GroundTest {};

TEST_F(PoolPoleRun, SwimsSurfacesClimbsOutGrabsThePoleAndJumpsOff) {
    for (u16& f : world().tables.swimFactor) f = 4096;
    use_jumps();
    world().jumps = {{40 * U, 50 * U, 60 * U}, {60, 61, 62}, {70, 71, 72}};
    pool_level();
    p->position = p->prevPosition = p->mPrevPos = {0, -200 * U, -400 * U};
    p->velocity = {0, -U, 0};
    p->mAirborne = 1;
    p->mGroundY = kNoHeight;
    enter(ST_FALL);
    // The pole: its base on the ground, 400 units tall.
    static ClimbPole g_pole;
    g_pole.set({0, 60 * 4096, 1024 * 4096}, 400 * 4096);
    ClimbNode* pole = g_pole.node();

    std::vector<std::string> course;
    std::vector<PlayerStateId> visited;
    u32 last_state = 0xFFFF;
    int climb_frames = 0;
    bool jumped_at_pole = false;
    for (int f = 0; f < 900; ++f) {
        // The pad of this frame, by what the player is doing.
        ControllerRecord& pad = *world().pad;
        pad.held = 0;
        pad.stickY = 0;
        stick(0, 0);
        const bool on_ground = !p->mAirborne && !p->mInWater;
        if (in(ST_SWIM) || in(ST_SWIM_SURFACE)) {
            pad.held = kJump;  // the stroke
        } else if (in(ST_CLIMB)) {
            if (++climb_frames < 60) {  // up the pole
                stick(4096, 0);
                pad.stickY = -4096;
            }
            else if (climb_frames < 62) pad.held = kJump;  // and off
        } else if (!jumped_at_pole && p->position.z > g_pole.cylinder.position.z - kJumpAtPole && on_ground) {
            stick(2000, 0);
            pad.held = kJump;
            jumped_at_pole = true;
        } else if (!jumped_at_pole || p->mAirborne) {
            stick(2000, 0);
            if (jumped_at_pole && p->mAirborne) pad.held = kJump;
        }
        frame();
        // The pole's contact: an airborne player that reaches it takes hold.
        const fx32 dz = p->position.z - g_pole.cylinder.position.z;
        if (jumped_at_pole && !p->mPoleNode && climb_frames == 0 && p->mAirborne && dz > -kPoleReach && dz < kPoleReach)
            p->AttachToNode(pole);
        const u32 s = player_state_index_of(p->mCurrentState);
        if (s != last_state || f % 25 == 0) course.push_back(line_of(f, p));
        if (s != last_state) visited.push_back(PlayerStateId(s));
        last_state = s;
    }
    course.push_back(line_of(900, p));

    // What the course must show whatever the record says.
    auto seen = [&visited](PlayerStateId s) {
        for (PlayerStateId v : visited)
            if (v == s) return true;
        return false;
    };
    for (PlayerStateId s : {ST_SWIM, ST_WATER_JUMP, ST_CLIMB, ST_CLIMB_JUMP})
        EXPECT_TRUE(seen(s)) << kPlayerStateNames[s];
    EXPECT_EQ(visited.front(), ST_SWIM) << "into the water";
    EXPECT_FALSE(p->mInWater);
    EXPECT_GT(p->position.z, 0) << "out of the pool";
    EXPECT_EQ(p->mPoleNode.get(), nullptr) << "off the pole";

    if (const char* out = std::getenv("VORNAX_WRITE_POOL_RUN")) {
        std::ofstream file(out);
        for (const std::string& l : course) file << l << "\n";
    }
    std::ifstream in(build_paths::source("tests/src/player/ground/data/pool_pole_run.txt"));
    ASSERT_TRUE(in.good()) << "the recorded course is missing";
    std::vector<std::string> recorded;
    for (std::string l; std::getline(in, l);)
        if (!l.empty() && l[0] != '#') recorded.push_back(l);
    ASSERT_EQ(course.size(), recorded.size());
    for (size_t i = 0; i < course.size(); ++i)
        ASSERT_EQ(course[i], recorded[i]) << "line " << i << " (frame state x y z speed)";
}

}  // namespace
}  // namespace ground
