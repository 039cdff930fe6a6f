// The course-1 object set's second unit (ov015 unit B): the fang bloom's
// two-mount state check, the knock-down plank's plain check, the module's
// set-up, Crunda's factory and the looping platform's drawing. The rows (course1_unit_b.h) give the
// seats.
#include "src/actors/courses/course1_unit_b.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <utility>

#include "hosting/romdata/game_data.h"
#include "hosting/seats/seat_services.h"
#include "hosting/states/unit_state_checks.h"
#include "hosting/units/unit_cells.h"
#include "src/framework/hosting_parts.h"

namespace {

// Seats state routines for two classes, builds one actor in raw heap memory and draws one
// platform. For each class a table of entry functions, one per cell, is made at compile time; a
// check then hands the cells, the cartridge's words and that table to a shared checker, and a flag
// per class keeps the check from running twice.
constexpr const char* kFangBloomLine =
    "FATAL: Fangbloom state %u (%s): the mount holds %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n";
constexpr UnitPlainCheck kPlankCheck = unit_plain_check(
    "ov015", "knock_down_plank.states", "knock_down_plank.state_words", kKnockDownPlankCells,
    "knock-down plank state cells",
    "FATAL: KnockDownPlank state %u: the mount holds %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n");

// A cell's entry receives only the object, so the row number has to be a template argument: each
// index gets a function of its own that passes it to the idle routine.
template <u32 I> s32 fang_bloom_row(void* self) { return idle_state<daHjx_c_row>(static_cast<daHjx_c*>(self), I); }
template <u32 I> s32 plank_cell(void* self) { return idle_state<KnockDownPlank_row>(static_cast<KnockDownPlank*>(self), I); }
// Expands the indices 0 to 8 into nine addresses in order, so entry i idles as row i.
template <std::size_t... I> constexpr auto fang_bloom_entries(std::index_sequence<I...>) {
    return std::array<StateEntry*, sizeof...(I)>{&fang_bloom_row<I>...};
}
template <std::size_t... I> constexpr auto plank_entries(std::index_sequence<I...>) {
    return std::array<StateEntry*, sizeof...(I)>{&plank_cell<I>...};
}
constexpr auto kFangBloomEntries = fang_bloom_entries(std::make_index_sequence<kFangBloomStates>{});
constexpr auto kPlankEntries = plank_entries(std::make_index_sequence<kKnockDownPlankCells>{});

bool g_fang_bloom_checked = false;
bool g_plank_checked = false;

void no_cells(const char* what) {
    std::fprintf(stderr, "[ov015] this build's tables give no %s: not checked, none seated\n", what);
}

}  // namespace

// Row i of both mounts shares one word and one entry. The flag is neither read nor set here, so a
// direct call checks again.
void fang_bloom_check_cells(StateMemberFn* statics, StateMemberFn* table, const u32* words) {
    StateTwoMountRecord records[kFangBloomStates];
    for (u32 i = 0; i < kFangBloomStates; ++i) records[i] = {&statics[i], &table[i], words[i], kFangBloomEntries[i]};
    state_seat_two_mount(kFangBloomLine, records);
}

void knock_down_plank_check_cells(StateMemberFn* cells, const u32* words) {
    unit_plain_check_cells(g_plank_checked, kPlankCheck, cells, words, kPlankEntries);
}

void daHjx_c::CheckStates() {
    if (g_fang_bloom_checked) return;
    // Set before the tables are looked up, so a build that lacks them prints its line once and
    // later calls return at once.
    g_fang_bloom_checked = true;
    const DataTable<StateMemberFn> statics = data_table<StateMemberFn>("fang_bloom.state_statics");
    const DataTable<StateMemberFn> table = data_table<StateMemberFn>("fang_bloom.states");
    const DataTable<const u32> words = data_table<const u32>("fang_bloom.state_words");
    // The check reads nine rows from each table, so a single short one leaves all of them
    // unseated.
    if (statics.count < kFangBloomStates || table.count < kFangBloomStates || words.count < kFangBloomStates)
        return no_cells("fang bloom state cells");
    fang_bloom_check_cells(statics.rows, table.rows, words.rows);
}

void KnockDownPlank::CheckStates() { unit_plain_check_once(g_plank_checked, kPlankCheck, kPlankEntries); }

daGqsBase_c* daGqsBase_c::New() {
    using Unit = HostingUnit<daGqsBase_c_row>;
    if (!Unit::is_seated()) return static_cast<daGqsBase_c*>(Unit::create());  // says why, makes none
    void* block = Memory::operator_new(Unit::size);
    if (!block) return nullptr;
    // Clearing must come before the base is constructed, or it would wipe what the constructor
    // wrote.
    std::memset(block, 0, Unit::size);
    BgActorRoot::construct(block);
    auto* self = static_cast<daGqsBase_c*>(block);
    // The cartridge's own table word while the members are built: nothing
    // dispatches through the object before the factory returns.
    const u32* word = data_binding<const u32>("crunda.table_word");
    *static_cast<u32*>(block) = word ? *word : 0;
    MemberOps<TextureSequence>::construct(&self->sequence);
    MemberOps<ShadowModel>::construct(&self->shadow);
    // Comes last because it replaces the word stored above.
    seat_bind(block, Unit::hosted_table());
    return self;
}

fBase_c* daGqsBase_c::Create() {
    daGqsBase_c* self = New();
    if (!self) return nullptr;
    seat_bind(self, HostingUnit<daGqsBase_c_row>::hosted_table());
    return self;
}

s32 ov015b_render_RotatingUpDownPlatformUtm(void* self) {
    auto* platform = static_cast<RotatingUpDownPlatformUtm*>(self);
    // Reported ahead of the draw test, so a platform that is not drawn still reaches the probe.
    actor_probe_report(kRotatingUpDownPlatformProbe, solid_actor_model(platform));
    if (platform->hidden == 0 && platform->param != 0xFFFF) Model::Render(solid_actor_model(platform), nullptr);
    return 1;
}
