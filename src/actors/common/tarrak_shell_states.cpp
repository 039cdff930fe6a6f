// The shell's four state rows: what each does when it is entered and on every
// frame, the module's static initialiser that fills the table, and the
// start-up check of its halves.
#include <cstdio>
#include <cstdlib>

#include "hosting/romdata/game_data.h"
#include "src/actors/common/tarrak_shell.h"
#include "src/actors/enemy/enemy_event_helpers.h"
#include "src/player/player.h"

ActorState TarrakShell::State[kShellRows];

namespace {

constexpr u32 kRideFlags = 0x100002, kSlideFlags = 0x102002, kCarriedMark = 0x100, kTalkable = 0x80;
constexpr u32 kBodyTouchOff = 0x4, kBodyPushed = 0x2, kBodyGrabbable = 0x1000;
constexpr u16 kSpin = 0x1000;  // 22.5 degrees a frame
constexpr fx32 kSlideSpeed = 0x1E000, kSlideGravity = -8192, kSlideRadius = 0x28000, kSlideHeight = 0x3C000;
constexpr u8 kRideIdleFrames = 100;

// ---- The rows ----

void smoke_and_go(TarrakShell* s) {
    SpawnSmokePuffAtActor(s);
    s->MarkForDestruction();
}

}  // namespace

s32 TarrakShell::EnterRide() {
    dCcAc_c::Init(&bodyCyl, this, 0, 0, kRideFlags, 0);
    idleTimer = kRideIdleFrames;
    actorFlags &= ~3u;
    return 1;
}

s32 TarrakShell::TickRide() {
    Player* p = rider;
    if (!p || !p->IsInStateKeepingTarget()) {
        smoke_and_go(this);
        return 0;
    }
    position = p->position;
    rotation[1] = u16(rotation[1] + kSpin);
    return 1;
}

s32 TarrakShell::EnterCarried() {
    bodyCyl.kind = (bodyCyl.kind & ~kBodyTouchOff) | kBodyPushed;
    return 1;
}

s32 TarrakShell::TickCarried() {
    if (actorFlags & kCarriedMark) return 1;
    smoke_and_go(this);
    return 0;
}

s32 TarrakShell::EnterIdle() {
    horzSpeed = 0;
    if (carryMode) {
        actorFlags |= kTalkable;
        bodyCyl.kind |= kBodyGrabbable;
        gravity = 0;
    }
    return 1;
}

s32 TarrakShell::TickIdle() { return 1; }

s32 TarrakShell::EnterSlide() {
    rotation[1] = motionAngle[1] = u16(launchYaw);
    horzSpeed = kSlideSpeed;
    gravity = kSlideGravity;
    dCcAc_c::Init(&slideCyl, this, kSlideRadius, kSlideHeight, kSlideFlags, 0);
    return 1;
}

s32 TarrakShell::TickSlide() {
    rotation[1] = u16(rotation[1] + kSpin);
    dCc_c::ClearHits(&slideCyl);
    dCc_c::Register(&slideCyl);
    return 1;
}

// ---- Changing rows ----

u32 TarrakShell::CurrentRow() const {
    const ActorState* row = stateRow;
    return row ? u32(row - State) : kShellRows;
}

// ---- The static initialiser and the check ----

namespace {

// The source pair of each row's enter and tick half, in the module's data
// order.
constexpr u8 kSourceOf[kShellRows][2] = {{5, 1}, {3, 0}, {2, 4}, {6, 7}};
StateEntry* const kHost[kShellRows][2] = {
    {state_forward<&TarrakShell::EnterRide>, state_forward<&TarrakShell::TickRide>},
    {state_forward<&TarrakShell::EnterCarried>, state_forward<&TarrakShell::TickCarried>},
    {state_forward<&TarrakShell::EnterIdle>, state_forward<&TarrakShell::TickIdle>},
    {state_forward<&TarrakShell::EnterSlide>, state_forward<&TarrakShell::TickSlide>},
};
u32 word_of(StateEntry* f) { return p32_narrow(reinterpret_cast<const void*>(f)); }

// The module data's eight static source pairs of the rows, in their data
// order, and the cartridge's own routine address of each (the game data's
// tables); both null unless both are given.
struct TarrakShellStateSources {
    StateMemberFn* pairs;
    const u32* rom_words;
};
TarrakShellStateSources state_sources() {
    StateMemberFn* pairs = data_binding<StateMemberFn>("tarrak_shell.state_pairs");
    const u32* rom = data_binding<const u32>("tarrak_shell.state_rom_words");
    if (!pairs || !rom) return {nullptr, nullptr};
    return {pairs, rom};
}

StateMemberFn& half_of(u32 row, u32 half) { return half ? TarrakShell::State[row].main : TarrakShell::State[row].init; }

// A half must hold the cartridge's routine (or already its host routine) with
// no adjustment.
void prove(u32 half, const char* where, const StateMemberFn& pair, u32 rom, u32 host) {
    if ((pair.function == rom || pair.function == host) && pair.adjustment == 0) return;
    std::fprintf(stderr,
                 "FATAL: ov102 TARRAKSHELL state half %u (%s): the mount holds %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n",
                 half, where, pair.function, pair.adjustment, rom);
    std::fflush(stderr);
    std::abort();
}

bool g_filled = false, g_seated = false;

}  // namespace

void tarrak_shell_state_sinit() {
    const TarrakShellStateSources src = state_sources();
    for (u32 row = 0; row < kShellRows; ++row)
        for (u32 half = 0; half < 2; ++half)
            half_of(row, half) = src.pairs ? src.pairs[kSourceOf[row][half]] : StateMemberFn{word_of(kHost[row][half]), 0};
    g_filled = true;
}

void port_tarrakshell_state_seat() {
    if (g_seated) return;
    if (!g_filled) tarrak_shell_state_sinit();
    const TarrakShellStateSources src = state_sources();
    const bool proven = src.pairs != nullptr;
    for (u32 h = 0; h < 2 * kShellRows; ++h) {
        const u32 row = h / 2, half = h % 2, source = kSourceOf[row][half];
        const u32 host = word_of(kHost[row][half]);
        StateMemberFn& cell = half_of(row, half);
        if (proven) {
            StateMemberFn& pair = src.pairs[source];
            prove(h, "static", pair, src.rom_words[source], host);
            prove(h, "table", cell, src.rom_words[source], host);
            pair = {host, 0};
        }
        cell = {host, 0};
    }
    g_seated = true;
}

void tarrak_shell_state_table_seat(StateTable<ActorState>& table) {
    port_tarrakshell_state_seat();
    if (!table.rows) state_table_bind(table, TarrakShell::State);
}
