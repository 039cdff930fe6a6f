// Small accessors of the versus entry that other scenes, the start-up and the
// level read too, and the shared flag bytes through which the consoles of a
// lobby keep step.
#include "hosting/image_band.h"
#include "hosting/p32.h"
#include "src/framework/soft_reset.h"
#include "src/game_services.h"
#include "src/message/text_box_printer.h"
#include "src/player/player_entries.h"
#include "src/player/player_services.h"
#include "src/twod/twod_game.h"
#include "src/versus/vs_entry.h"
#include "src/versus/vs_entry_internal.h"
#include "src/versus/vs_entry_scene.h"
#include "src/versus/vs_entry_services.h"
#include "src/versus/vs_lineup_services.h"

int VsLanguageIndex(int language) { return language >= 2 && language <= 5 ? language - 1 : 0; }

void SetControlMode(int player, u8 mode) {
    if (auto* r = reinterpret_cast<ControllerRecord*>(PlayerTable_GameRecord(player))) r->controlMode = mode;
}

namespace {

constexpr u8 kReady = 0x08, kRematch = 0x10, kGo = 0x20;

using vs_entry::host;
using vs_entry::local;

// This console's published byte: its own record's byte, changed and published.
void change(int index, u8 set, u8 clear) {
    const u8 now = GetPlayerFlagByte(local(), index);
    SetGlobalFlagByte(index, static_cast<u8>((now & ~clear) | set));
}

bool every_joined(u8 (*test)(int)) {
    const u8* joined = vs_globals().joined;
    for (int p = 0; p < kVsSlots; ++p)
        if (joined[p] && !test(p)) return false;
    return true;
}

}  // namespace

void VsSetReady() { change(0, kReady, 0); }
void VsClearReady() { change(0, 0, kReady); }
void VsSetRematch() { change(2, kRematch, 0); }
void VsClearRematch() { change(2, 0, kRematch); }
void VsSetGo() {
    if (host()) change(2, kGo, 0);
}
void VsClearGo() {
    if (host()) change(2, 0, kGo);
}
void VsPublishStage(u8 stage) {
    if (host()) change(1, stage & 7, 7);
}
u8 VsHostStage() { return GetPlayerFlagByte(0, 1) & 7; }
void VsPublishChoice(u8 choice) {
    if (host()) change(3, choice & 3, 3);
}
u8 VsHostChoice() { return GetPlayerFlagByte(0, 3) & 3; }
void VsPublishControlMode(u8 mode) { change(4, mode & 3, 3); }
bool VsAllReady() { return every_joined(&func_02020364); }
bool VsAllRematch() { return every_joined(&func_020201f0); }

// A sync round: the sync-request bit of the session flags, which the link
// layer sends with this console's record and, once every console's record
// carries it, clears and answers through the sync-arrived byte.
void VsRequestSync() { Session_SetFlag12(); }

// Asks again on every poll (the link drops a request while its loading
// handshake settles) and takes the answer once.
bool VsSyncArrived() {
    Session_SetFlag12();
    u8& arrived = session_sync_arrived();
    if (arrived == 0) return false;
    arrived = 0;
    return true;
}

int VsSlotOfOrdinal(int ordinal) {
    const u8* ordinals = vs_globals().ordinal;
    for (int s = 0; s < kVsSlots; ++s)
        if (ordinals[s] == ordinal) return s;
    return -1;
}

// The globals as the lineup stage reads them, slot by slot.
bool vs_slot_joined(int slot) { return slot >= 0 && slot < kVsSlots && vs_globals().joined[slot] != 0; }
u8 vs_slot_ordinal(int slot) { return slot >= 0 && slot < kVsSlots ? vs_globals().ordinal[slot] : 255; }
bool vs_slot_winner(int slot) { return slot >= 0 && slot < kVsSlots && vs_globals().winners[slot] != 0; }
int vs_match_player_count() { return *vs_globals().playerCount; }

int VsStageLevel(int stage) {
    VsEntrySceneData d{};
    if (!vs_entry_scene_data(&d)) return -1;
    return d.stageLevels[stage & 3];
}

void VsBootMatch(u32, int stage) {
    loopback_configure();
    *vs_globals().selectedStage = static_cast<u8>(stage & 3);
    VsStartMatch();
}

// The level loader's preload-pending byte, in the console image.
VX_IMAGE_BAND_OBJECT(u8, vx_level_preload_pending, 16);
u8& level_preload_pending() { return vx_level_preload_pending; }

void VsAnnounceLevel(int level) {
    Level_PreloadOverlay(level);
    level_preload_pending() = 1;
}

void VsDrawLinkIcon() {
    if (*vs_globals().linkState == 0) return;
    VsEntrySceneData d{};
    if (!vs_entry_scene_data(&d) || !d.linkIcons) return;
    const u32 index = func_0203d9f4();
    if (index >= d.linkIconCount || !d.linkIcons[index]) return;
    OAM::DrawSprite(0, p32_widen<const void>(d.linkIcons[index]), 8, 184, -1, -1, 4096, 4096, 0, 0);
}
