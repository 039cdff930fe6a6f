// The versus tag mode: one player starts as the tagger (Garro, character 1);
// a tagger that touches a survivor makes it a tagger; taggers cannot be hurt
// or converted. The taggers win when nobody is left, the survivors when the
// clock runs out (the cartridge's or the host's timer); the match rules end
// the match. Armed by VORNAX_VS_GARRO_INFECTION, seeded by the start
// countdown, hidden from the minimap, with two self-tests at frame 260.
//
// Start: nothing; the switches are read on first use. State: the tag table
// (the seeded word and one flag per player slot) in a band of the console
// image; the switches, the quiet flag and the probe's counter are the host's.
#pragma once

#include "hosting/types.h"

struct Player;

inline constexpr int kTagSlots = 16;
inline constexpr int kTagTableBytes = 64;  // the per-slot flags a snapshot keeps

struct VsTagTable {
    s32 seeded;
    s32 tagged[kTagSlots];
};
VsTagTable& vs_tag_table();

void VsTag_Arm();
bool VsTag_IsArmed();
bool VsTag_IsSeeded();
int VsTag_TimerFrames();
int VsTag_SeedSlot();
// Whether VORNAX_VS_GARRO_TIME is set at all, and its value in seconds.
bool VsTag_TimeSet();
long VsTag_TimeSeconds();
bool VsTag_IsTagged(const Player* player);
int VsTag_SurvivorsAlive();
int VsTag_PlayersInArena();
void VsTag_Seed(int frame);
// Whether the tag mode's countdown hook draws the countdown sprites (in
// versus with the tag mode on and a HUD process standing); the Stage's
// versus step then leaves them to it, so that they are drawn once.
bool VsTag_DrawsCountdown();
// Turns session slot `slot` (0..15) into Garro once: the slot is marked and
// its player, when it has one, takes the swap; a marked slot is left alone.
// VsTag_TagSlot is the tag mode's name for the same conversion.
void tag_convert_slot(int slot);
void VsTag_TagSlot(int slot);
void VsTag_OnTagged(Player* player);
void VsTag_Reset();
void VsTag_SaveTable(u8 flags[kTagTableBytes], s32* seeded);
void VsTag_LoadTable(const u8 flags[kTagTableBytes], s32 seeded);
void VsTag_MinimapProbe();
s32 VsTag_HitAs(Player* victim, Player* hitter, u32 flags);
void VsTag_SelfTests(int frame);
// While the rollback replays frames the mode prints nothing.
void VsTag_SetQuiet(bool quiet);
bool VsTag_IsQuiet();
