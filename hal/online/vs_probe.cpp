// The versus probe and the conductor's per-frame step that runs it. With
// VORNAX_VS_PROBE set (read once), every frame prints the session's versus
// view (the participant count, this console's slot and the four live flags),
// the first time also the level's entrance-record count, and then one line for
// each of the sixteen player slots: the Player of the slot with its number,
// character, position, touched flags, the slot's pad word and first control
// word, its facing, state, state timer and versus palette word.
#include <cstdio>
#include <cstring>

#include "hal/online/comms_conductor.h"
#include "hal/online/fanout.h"
#include "platform/env.h"
#include "src/framework/soft_reset.h"
#include "src/game_services.h"
#include "src/level/level_objects.h"
#include "src/player/player.h"
#include "src/player/player_services.h"

namespace {

constexpr int kPlayerSlots = 16;
constexpr int kLiveFlags = 4;
constexpr u8 kCharacterBits = 7;

struct Probe {
    int on;  // -1 not read yet
    bool entrances_said;
};
Probe g = {-1, false};

bool probe_on() {
    if (g.on < 0) g.on = env_get("VORNAX_VS_PROBE") ? 1 : 0;
    return g.on == 1;
}

// The first word of the slot's controller record; the game keeps four, so a
// slot past them has none (0).
u32 first_control_word(int slot) {
    const u8* record = PlayerTable_GameRecord(slot);
    if (!record) return 0;
    u32 word;
    std::memcpy(&word, record, sizeof word);
    return word;
}

void slot_line(int frame, int slot) {
    const auto* p = static_cast<const Player*>(game_player_actor(slot));
    if (!p) {
        std::fprintf(stderr, "[vs] f%d slot%d actor=NULL\n", frame, slot);
        return;
    }
    std::fprintf(stderr,
                 "[vs] f%d slot%d actor=%p no=%d char=%d pos=(%d,%d,%d) touched=%u pad=%04x ctrl0=%08x ang=%04x state=%08x st_timer=%u pal=%d\n",
                 frame, slot, static_cast<const void*>(p), int(p->mPlayerNo), int(p->mCharacter & kCharacterBits),
                 int(p->position.x), int(p->position.y), int(p->position.z), unsigned(p->mBodyCyl.hitFlags),
                 unsigned(fanout_words().pad[slot].held), unsigned(first_control_word(slot)), unsigned(p->rotation[1]),
                 unsigned(p->mCurrentState.raw), unsigned(p->mTimer), int(p->mVsPaletteWord));
}

}  // namespace

void vs_probe_frame(int frame) {
    if (!probe_on()) return;
    int live[kLiveFlags];
    for (int i = 0; i < kLiveFlags; ++i) live[i] = player_seat_active(i) ? 1 : 0;
    std::fprintf(stderr, "[vs] f%d count=%d me=%d live=%d,%d,%d,%d\n", frame, int(game_player_count()),
                 GetLocalPlayerIndex(), live[0], live[1], live[2], live[3]);
    if (!g.entrances_said) {
        g.entrances_said = true;
        std::fprintf(stderr, "[vs] entrance records on this level: %d (player i spawns from record p3+i)\n",
                     GetDebugSpawnParam());
    }
    for (int slot = 0; slot < kPlayerSlots; ++slot) slot_line(frame, slot);
}

void comms_frame_step(int frame) { vs_probe_frame(frame); }
