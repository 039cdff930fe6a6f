// The state wrappers' owner sync, the action dispatch with its mod hook and the
// dispatcher over cartridge addresses with its trace and unhosted count.
#include "src/player/player_state_hosting.h"

#include <cstdio>
#include <cstdlib>

#include "host/settings/settings.h"
#include "src/player/player_hook_state.h"
#include "src/player/player_services.h"

namespace {

constexpr int kTraceRemembered = 64;
constexpr u32 kJumpInit = 0x020e22c0;      // ST_JUMP's Init
constexpr u32 kLongJumpInit = 0x020e127c;  // ST_LONG_JUMP's Init

u32 g_unhosted;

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

bool gameplay_probe() {
    static const bool on = [] {
        const char* v = std::getenv("VORNAX_GAMEPLAY_PROBE");
        return v && v[0] && v[0] != '0';
    }();
    return on;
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
        const ModelAnim* body = p->mBodyModels[Player::CharacterColumn(Player::CurrentCharacter(p))];
        const Animation* anim = body ? &body->anim : nullptr;
        std::fprintf(stderr,
                     "  [enter] fn=%08x mode=%u step=%u hold6de=%u f2bc=%u hold6a6=%u cur=%d nff=0x%08x fin=%d\n",
                     address, unsigned(p->mStep), unsigned(p->mSubStep), unsigned(p->mAirborne),
                     unsigned(player_entry_logic_byte()), unsigned(p->mInvincibleTimer),
                     anim ? anim->frame >> 12 : 0, anim ? anim->count_mode : 0u,
                     anim ? int(Animation::IsAtEnd(anim)) : 0);
    }
}

}  // namespace

u32 unhosted_slot_calls() { return g_unhosted; }

bool player_owner_sync_animates(Player* p, StateEntry* entry) {
    if (settings_owner_sync() == 0) return false;
    if (p->mPlayerNo == GetLocalPlayerIndex()) return false;
    const PlayerState* current = p->mCurrentState;
    if (!current || current->main.function != p32_narrow(reinterpret_cast<const void*>(entry))) return false;
    Player::AdvanceAnim(p);
    return true;
}

s32 player_state_dispatch(Player* p, u32 address) {
    if (const int level = trace_level()) trace(p, address, level);
    if (PlayerStateBody* body = player_state_body(address)) return body(p);
    ++g_unhosted;
    std::fprintf(stderr, "  [state] unhosted state fn 0x%08x (no-op)\n", address);
    return 1;
}

s32 player_action_dispatch(void* player, u32 address) {
    Player* p = static_cast<Player*>(player);
    const float launch = p->horzSpeed / 4096.0f;
    const s32 r = player_state_dispatch(p, address);
    if (player_hooks_held_off()) return r;
    PlayerHookState record;
    player_hook_state_fill(&record, p);
    record.action = address;
    record.launch_speed = launch;
    if (!mods_call_hooks(kHookState, &record)) return r;
    player_hook_state_apply(p, record);
    if (gameplay_probe() && (address == kJumpInit || address == kLongJumpInit))
        std::fprintf(stderr, "[zumel-mod] launch action=%08x vertical=%d horizontal=%d stage=%d\n", address,
                     p->velocity.y, p->horzSpeed, int(p->mJumpStage));
    return r;
}
