// The minigame framework's own check rows: the groups the build tables give
// for its effect tables, message animation tables and pair globals, each
// with the seats of the bodies its rows name.
#include "hosting/romdata/game_data.h"
#include "hosting/states/mg_state_census.h"
#include "hosting/states/mg_state_checks.h"
#include "hosting/states/state_services.h"

namespace {

using C = MgSeatCount;

// mg_seats calls these at compile time, once for each seat number, to pick what that seat counts;
// these five give one answer whatever the number.
constexpr C plain(u32) { return C::plain; }
constexpr C message_init(u32) { return C::message_init; }
constexpr C message_body(u32) { return C::message_body; }
constexpr C closure(u32) { return C::closure; }
constexpr C flow_enter(u32) { return C::flow_enter; }
// The bodies that other bodies install count as closure entries, every other
// execute and draw body as a per-frame tick.
constexpr C flow_body(u32 n) {
    return n == kMgFlowFadeBackBody || n == kMgFlowBonusCheckBody || n == kMgFlowGameOverBody ? C::closure : C::tick;
}

constexpr u32 kEffectKinds = 2, kStyles = 13;

// The position in each array is the body's number, and a check record's seat field picks from the
// array by that position.
constexpr auto kEffectUpdate = mg_seats<&mg_effect_update, kEffectKinds, &plain>;
constexpr auto kEffectDraw = mg_seats<&mg_effect_draw, kEffectKinds, &plain>;
constexpr auto kStyleUpdate = mg_seats<&mg_message_style_update, kStyles, &message_body>;
constexpr auto kStyleDraw = mg_seats<&mg_message_style_draw, kStyles, &message_body>;
constexpr auto kStyleInit = mg_seats<&mg_message_style_init, kStyles, &message_init>;
constexpr auto kHelpers = mg_seats<&mg_message_helper, kMgMessageHelpers, &closure>;
constexpr auto kFlowBodies = mg_seats<&mg_flow_body, kMgFlowBodies, &flow_body>;
constexpr auto kFlowEnters = mg_seats<&mg_flow_enter, kMgFlowStates, &flow_enter>;

const MgCheckGroup kEffectGroups[] = {
    {DataKeyFor<void>("mg.effect_update_checks").index, MgCheckForm::framework_table, nullptr, kEffectUpdate, 2},
    {DataKeyFor<void>("mg.effect_draw_checks").index, MgCheckForm::framework_table, nullptr, kEffectDraw, 2},
};
// The last number is how many rows the build tables must give, not how many seats there are: 11
// update rows choose among 13 style seats, so at least two of those seats go unnamed.
const MgCheckGroup kMessageGroups[] = {
    {DataKeyFor<void>("mg.message_update_checks").index, MgCheckForm::sinit_table, nullptr, kStyleUpdate, 11},
    {DataKeyFor<void>("mg.message_draw_checks").index, MgCheckForm::sinit_table, nullptr, kStyleDraw, 7},
    {DataKeyFor<void>("mg.message_init_checks").index, MgCheckForm::sinit_table, nullptr, kStyleInit, 12},
};
// The flow enter group alone sets seat_is_row: its 20 records must name seats 0 to 19 in order,
// which ties each pair to its own state number.
const MgCheckGroup kPairGroups[] = {
    {DataKeyFor<void>("mg.message_helper_checks").index, MgCheckForm::pair_global, nullptr, kHelpers, 7},
    {DataKeyFor<void>("mg.flow_body_checks").index, MgCheckForm::pair_global, nullptr, kFlowBodies, 29},
    {DataKeyFor<void>("mg.flow_enter_checks").index, MgCheckForm::pair_global, nullptr, kFlowEnters, 20, true},
};

// One latch for each set of groups; mg_run_check sets it before it does any work.
bool g_effect_checked = false;
bool g_message_checked = false;
bool g_pairs_checked = false;

}  // namespace

void mg_effect_table_check() {
    // mg_run_check tests the latch too, but this early return is what keeps the two base checks
    // below from being called again.
    if (g_effect_checked) return;
    mg_run_check(g_effect_checked, kEffectGroups);
    mg_single3d_base_table_check();
    mg_dual3d_base_table_check();
}

void mg_message_table_check() { mg_run_check(g_message_checked, kMessageGroups); }

void mg_pair_global_check() { mg_run_check(g_pairs_checked, kPairGroups); }

void mg_framework_table_checks() {
    mg_effect_table_check();
    mg_message_table_check();
    mg_pair_global_check();
}
