// The heavy course, the demo cartridge's level 22 (demo/heavy_level.h),
// through the program built from the synthetic tables: VORNAX_LEVEL=22 on a
// demo folder of its own, no window, a frame budget. The level boots in the
// Stage refusing nothing the playable course's road does not, its records
// make every placed actor (the level survey after the boot lists them), and
// those actors stand through the run: the spawn watch (VORNAX_ACTOR_WATCH,
// on the split tick's list pass) finds each class's count unchanged every 60
// frames while the Player stands at the entrance. The run reaches no
// stand-in beyond those the level road reaches.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/demo/heavy_level.h"
#include "tests/support/demo_road.h"
#include "tests/support/level_road.h"
#include "tests/support/stand_in_list.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr int kFrames = 600;

// The classes the heavy course's records place: name and class id.
struct PlacedClass {
    const char* name;
    int id;
};
constexpr PlacedClass kPlaced[] = {
    {"COIN", 288}, {"RED_COIN", 289}, {"QUESTION_BLOCK", 20}, {"SIGN_POST", 184}, {"FIZ_ZOT", 206}, {"ROTATING_UP_DOWN_PLATFORM", 29},
};

VornaxRun run_level(int level, int frames) {
    std::string watch;
    for (const PlacedClass& c : kPlaced) watch += (watch.empty() ? "" : ",") + std::to_string(c.id);
    return run_demo_course(frames, {{"VORNAX_LEVEL", std::to_string(level)},
                                    {"VORNAX_K1_SPLIT", "1"},
                                    {"VORNAX_ACTOR_WATCH", watch},
                                    {"VORNAX_STAND_INS", "1"}});
}

// The lines of a run that refuse something or stop on a broken invariant.
std::set<std::string> refusals(const VornaxRun& run) {
    std::set<std::string> lines;
    std::istringstream in(run.out + run.err);
    for (std::string line; std::getline(in, line);)
        for (const char* mark : {"refused", "REFUSED", "FATAL", "UNHOSTED", "could not be made"})
            if (line.find(mark) != std::string::npos) lines.insert(line);
    return lines;
}

// The count the level survey gives a class: "[pos] NAME (x,y,z) ...  [n]".
int surveyed_count(const std::string& out, const std::string& name) {
    std::istringstream in(out);
    static const std::regex count(R"(\[(\d+)\]\s*$)");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("[pos] " + name + " ", 0) != 0) continue;
        std::smatch m;
        if (std::regex_search(line, m, count)) return std::stoi(m[1]);
    }
    return 0;
}

// The behaviour list's size after the boot: "[lists] behaviour N".
int behaviour_list(const std::string& out) {
    std::smatch m;
    static const std::regex line(R"(\[lists\] behaviour\s+(\d+))");
    return std::regex_search(out, m, line) ? std::stoi(m[1]) : -1;
}

TEST(HeavyCourseRoad, TheHeavyCourseBootsWithEveryPlacedActorAndTheyStandThroughTheRun) {
    const VornaxRun run = run_level(kDemoHeavyLevel, kFrames);
    ASSERT_TRUE(ended_at_level_road_end(run)) << run.err;
    EXPECT_THAT(run.err, HasSubstr("[level] " + std::to_string(kDemoHeavyLevel) + " = "));
    // It refuses nothing the playable course's road does not (the start-up's
    // own refused arms are the same on both).
    const VornaxRun course = run_level(1, 60);
    ASSERT_TRUE(ended_at_level_road_end(course)) << course.err;
    const std::set<std::string> known_refusals = refusals(course);
    for (const std::string& line : refusals(run)) EXPECT_TRUE(known_refusals.count(line)) << "a refusal: " << line;
    const StandInList list = stand_in_list(run.err);
    ASSERT_GE(list.count, 0) << run.err;
    const std::set<std::string> known = known_stand_ins("tests/data/stand_ins_level_road.txt");
    for (const std::string& n : list.names) EXPECT_TRUE(known.count(n)) << "a stand-in reached: " << n;

    int placed = 0;
    for (const PlacedClass& c : kPlaced) {
        SCOPED_TRACE(c.name);
        EXPECT_THAT(run.err, Not(HasSubstr(std::string("[reg] ") + c.name + " "))) << "the class is registered";
        const int made = surveyed_count(run.out, c.name);
        EXPECT_GT(made, 0) << run.out;
        placed += made;
        const std::vector<int> counts = watch_live_counts(run.out, c.id);
        ASSERT_EQ(counts.size(), std::size_t(kFrames / 60)) << run.out;
        for (std::size_t i = 0; i < counts.size(); ++i)
            EXPECT_EQ(counts[i], made) << "the class's actors stand, watch line " << i;
    }
    EXPECT_EQ(placed, kDemoHeavyPlaced) << run.out;
    EXPECT_EQ(surveyed_count(run.out, "PLAYER"), 1) << run.out;
    // The placed actors, the Player, the HUD and the minimap and the level's
    // own processes: about a hundred and fifty on the behaviour list.
    EXPECT_GE(behaviour_list(run.out), kDemoHeavyPlaced + 3) << run.out;
}

}  // namespace
