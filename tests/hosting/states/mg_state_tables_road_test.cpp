// The minigame framework's state tables on the real program (vornax_synthetic
// on the demo cartridge, a child in a folder of its own): the demo's tables
// bind every place, source pair and check row the framework's construction
// and checks read, so the program's start-up names none of them as missing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/support/demo_road.h"
#include "tests/support/level_road.h"
#include "tests/support/run_vornax.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kKeys[] = {
    "mg.effect_update_checks",   "mg.effect_draw_checks",      "mg.message_update_checks", "mg.message_draw_checks",
    "mg.message_init_checks",    "mg.message_helper_checks",   "mg.flow_body_checks",      "mg.flow_enter_checks",
    "mg.effect_records",         "mg.effect_update_table",     "mg.effect_update_source",  "mg.effect_draw_table",
    "mg.effect_draw_source",     "mg.message_slots",           "mg.message_sprite_lists",  "mg.message_sprite_list_words",
    "mg.message_update_table",   "mg.message_update_source",   "mg.message_draw_table",    "mg.message_draw_source",
    "mg.message_init_table",     "mg.message_init_source",     "mg.card_effect_records",   "mg.settings_hit_sizes",
    "mg.settings_hit_size_words"};

TEST(MinigameStateTablesRoad, TheDemosTablesBindEveryPlaceAndCheckRowOfTheFramework) {
    const VornaxRun run = run_demo_course(5);
    ASSERT_TRUE(ended_at_level_road_end(run)) << run.exit_code << " signal " << run.signal << "\n" << run.err;
    const std::size_t at = run.err.find("keys bound");
    ASSERT_NE(at, std::string::npos) << run.err;
    const std::string line = run.err.substr(at, run.err.find('\n', at) - at);
    for (const char* key : kKeys) EXPECT_THAT(line + ",", Not(HasSubstr(std::string(" ") + key + ","))) << key;
    EXPECT_THAT(run.err, Not(HasSubstr("FATAL:")));
}

}  // namespace
