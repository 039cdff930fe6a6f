// The state wrappers' owner sync, the action dispatch with its mod hook, the
// dispatcher over cartridge addresses with its trace and unhosted count, and
// the cartridge's cell table held to its figures.
#include "src/player/player_state_hosting.h"

#include <cstdio>
#include <cstdlib>

#include "host/settings/settings.h"
#include "hosting/states/player_state_cells.h"
#include "src/player/player.h"
#include "src/player/player_services.h"

namespace {

constexpr int kTraceRemembered = 64;

// VORNAX_TRACE_STATE: unset 0; a value whose number is 0, or no number, 1;
// else the number.
int trace_level() {
    static const int level = [] {
        const char* v = std::getenv("VORNAX_TRACE_STATE");
        if (!v) return 0;
        char* end = nullptr;
        const long n = std::strtol(v, &end, 10);
        if (end == v || n <= 0) return 1;
        return n > 1000 ? 1000 : static_cast<int>(n);
    }();
    return level;
}

bool is_entry_substep(u32 address) {
    for (u32 a : kPlayerSubSteps_entry)
        if (a == address) return true;
    return false;
}

// Level 1: each address the first time, up to 64 remembered; one not
// remembered prints every time.
void trace_first_time(u32 address) {
    static u32 seen[kTraceRemembered];
    static int count;
    for (int i = 0; i < count; ++i)
        if (seen[i] == address) return;
    if (count < kTraceRemembered) seen[count++] = address;
    std::printf("  [state] 0x%08x\n", address);
}

void trace(Player* p, u32 address, int level) {
    if (level == 1) {
        trace_first_time(address);
        return;
    }
    static u32 last_printed;
    static bool printed_any;
    if (!printed_any || address != last_printed) {
        std::printf("  [state] 0x%08x y=%.1f\n", address, p->position.y / 4096.0);
        last_printed = address;
        printed_any = true;
    }
    if (level >= 3 && is_entry_substep(address)) {
        const ModelAnim* body = p->mBodyModels[Player::CharacterColumn(p->CurrentCharacter())];
        const Animation* anim = body ? &body->anim : nullptr;
        std::fprintf(stderr,
                     "  [enter] fn=%08x mode=%u step=%u hold6de=%u f2bc=%u hold6a6=%u cur=%d nff=0x%08x fin=%d\n",
                     address, unsigned(p->mStep), unsigned(p->mSubStep), unsigned(p->mAirborne),
                     unsigned(player_entry_logic_byte()), unsigned(p->mInvincibleTimer),
                     anim ? anim->frame >> 12 : 0, anim ? anim->count_mode : 0u,
                     anim ? int(anim->IsAtEnd()) : 0);
    }
}

}  // namespace

u32 g_player_unhosted_calls;

bool player_owner_sync_animates(Player* p, StateEntry* entry) {
    if (settings_owner_sync() == 0) return false;
    if (p->mPlayerNo == GetLocalPlayerIndex()) return false;
    const PlayerState* current = p->mCurrentState;
    if (!current || current->main.function != p32_narrow(reinterpret_cast<const void*>(entry))) return false;
    p->AdvanceAnim();
    return true;
}

s32 player_state_dispatch(Player* p, u32 address) {
    if (const int level = trace_level()) trace(p, address, level);
    if (PlayerStateBody* body = player_state_body(address)) return body(p);
    ++g_player_unhosted_calls;
    std::fprintf(stderr, "  [state] unhosted state fn 0x%08x (no-op)\n", address);
    return 1;
}

// The count of state calls that reached an address without a host body, as
// the frame overlay reads it.
u32 unhosted_slot_calls() { return g_player_unhosted_calls; }

// The cartridge's cell table as the state hosting's check reads it, held to
// the cartridge's figures.
static_assert(kPlayerStateObjects == 78, "the state sync's numbering has 78 states");
static_assert(kPlayerStateCells == kPlayerStateRomFilledCells, "the cartridge fills 185 state cells");
static_assert(kPlayerStateFunctions == 175, "the cells name 175 distinct functions");
static_assert(kPlayerSubSteps == 27, "7 entry sub-steps, 17 pick-up starts, 3 airborne bodies");
static_assert(kPlayerSubStepCount_entry == 7 && kPlayerSubStepCount_special == 17 && kPlayerSubStepCount_airborne == 3);
static_assert(ST_LEDGE_HANG == 0 && ST_WALK == 14 && ST_WAIT == 15 && ST_SPECIAL == 24 && ST_ENTRANCE == 51 &&
              ST_INERT == 69 && ST_POLE_JUMP == 77);

std::span<const u32[3]> player_state_rom_cells() { return kPlayerStateRomCells; }
