// The object module's unit (ov062): the checks of Heftrog's state sources and
// Pilfro's template cells, the factories of the two, Pilfro's behaviour probe
// and the module's heap-arena stub. The rows (object_module_unit.h) give the
// seats.
#include "src/actors/courses/object_module_unit.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <utility>

#include "hosting/romdata/game_data.h"
#include "hosting/units/unit_cells.h"
#include "src/framework/hosting_parts.h"
#include "platform/env.h"
#include "src/player/player.h"
#include "src/save/save_data.h"

namespace {

constexpr UnitPlainCheck kHeftrogCheck = unit_plain_check(
    "ov062", "heftrog.state_sources", "heftrog.state_source_words", kHeftrogStateSources, "Heftrog state sources",
    "FATAL: Heftrog state source %u: the mount holds %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n");
constexpr UnitPlainCheck kPilfroCheck = unit_plain_check(
    "ov062", "pilfro.state_template", "pilfro.state_template_words", kPilfroTemplateCells,
    "Pilfro state template cells",
    "FATAL: PILFRO state template %u: the mount holds %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n");

// The state adapters: cell I's routine of the class on the actor.
template <u32 I> s32 heftrog_cell(void* self) { return idle_state<Heftrog_row>(static_cast<Heftrog*>(self), I); }
template <u32 I> s32 pilfro_cell(void* self) { return idle_state<Pilfro_row>(static_cast<Pilfro*>(self), I); }

// Heftrog's cell 16 only returns 1: it shares the common body.
template <std::size_t... I> constexpr auto heftrog_entries(std::index_sequence<I...>) {
    return std::array<StateEntry*, sizeof...(I)>{(I == 16 ? state_returns_one : &heftrog_cell<I>)...};
}
template <std::size_t... I> constexpr auto pilfro_entries(std::index_sequence<I...>) {
    return std::array<StateEntry*, sizeof...(I)>{&pilfro_cell<I>...};
}
constexpr auto kHeftrogEntries = heftrog_entries(std::make_index_sequence<kHeftrogStateSources>{});
constexpr auto kPilfroEntries = pilfro_entries(std::make_index_sequence<kPilfroTemplateCells>{});

bool g_heftrog_checked = false;
bool g_pilfro_checked = false;
bool g_arena_said = false;

}  // namespace

void heftrog_check_cells(StateMemberFn* cells, const u32* words) {
    unit_plain_check_cells(g_heftrog_checked, kHeftrogCheck, cells, words, kHeftrogEntries);
}

void pilfro_check_cells(StateMemberFn* cells, const u32* words) {
    unit_plain_check_cells(g_pilfro_checked, kPilfroCheck, cells, words, kPilfroEntries);
}

void Heftrog::CheckStateSources() { unit_plain_check_once(g_heftrog_checked, kHeftrogCheck, kHeftrogEntries); }
void Pilfro::CheckStateTemplate() { unit_plain_check_once(g_pilfro_checked, kPilfroCheck, kPilfroEntries); }

fBase_c* Heftrog::Create() { return HostingUnit<Heftrog_row>::create(); }
fBase_c* Pilfro::Create() { return HostingUnit<Pilfro_row>::create(); }

u32 ov062_arena_base_stub() {
    if (!g_arena_said) {
        g_arena_said = true;
        // clang-format off
        std::fputs("  [link21] UNMATCHED arena base entered: data_ov062_0211d9c0 (returns 0; the ov062 heap arena is deliberately not mounted)\n", stderr);
        // clang-format on
        std::fflush(stderr);
    }
    return 0;
}

void ov062_arena_cell_seat() {
    if (u32* cell = data_binding<u32>("ov062.arena_cell"))
        *cell = p32_narrow(reinterpret_cast<const void*>(&ov062_arena_base_stub));
}

void ov062_unit_init() {
    Heftrog::CheckStateSources();
    Pilfro::CheckStateTemplate();
    ov062_arena_cell_seat();
}

// ---- Pilfro's probe ----

namespace {

enum class Latch : s8 { NotRead = -1, Off = 0, On = 1 };
Latch g_pilfro_probe = Latch::NotRead;

template <class T> T word_at(const void* object, u32 offset) {
    T v;
    std::memcpy(&v, static_cast<const u8*>(object) + offset, sizeof v);
    return v;
}

void pilfro_report(Pilfro* bird) {
    // The state row as its place past the module's template cells.
    const u8* fixed = data_binding<u8>("pilfro.state_template");
    const u32 row = bird->state.raw && fixed ? (bird->state.raw - p32_narrow(fixed)) & 0xFFF : 0;
    std::printf("[pilfro] %p pos (%d,%d,%d) state e%03x held %08x t100 %u t444 %u item %d lostcap %d\n",
                static_cast<void*>(bird), bird->position.x >> 12, bird->position.y >> 12, bird->position.z >> 12, row,
                bird->carriedId, unsigned(word_at<u16>(bird, 0x100)), unsigned(word_at<u16>(bird, 0x444)),
                static_cast<int>(bird->item), static_cast<int>(SaveData::IsCharacterBitSet()));
    if (Player* player = bird->ClosestPlayer()) {
        std::printf("[pilfro]   player (%d,%d,%d) floor %d f6fb %d hit134 %08x hit168 %08x\n", player->position.x >> 12,
                    player->position.y >> 12, player->position.z >> 12, player->mProbeFloorY >> 12,
                    static_cast<int>(word_at<u8>(player, 0x6FB)), bird->body.hitFlags, bird->claws.hitFlags);
    }
    std::fflush(stdout);
}

// The probed behaviour: the switch read on the first call, then the body and,
// when on, the report.
__attribute__((noinline)) s32 pilfro_behavior_probed(Pilfro* bird) {
    if (g_pilfro_probe == Latch::NotRead) g_pilfro_probe = env_present("VORNAX_PILFRO_PROBE") ? Latch::On : Latch::Off;
    const s32 result = idle_entry<Pilfro_row, slot::Behavior>(bird);
    if (g_pilfro_probe == Latch::On) pilfro_report(bird);
    return result;
}

}  // namespace

// With the probe off, the body's own call: one latched test in front of it.
s32 ov062_behavior_Pilfro(void* self) {
    auto* bird = static_cast<Pilfro*>(self);
    if (g_pilfro_probe == Latch::Off) [[likely]]
        return idle_entry<Pilfro_row, slot::Behavior>(bird);
    return pilfro_behavior_probed(bird);
}
