// What state sync needs of the players' records: a flat view of one slot's
// body and the few changes it makes to a puppet. The Player answers these
// (stand-ins in seams/sync_puppets.cpp until it does).
#pragma once

#include "hosting/types.h"

// One player record as state sync reads and writes it.
struct SyncBody {
    s32 x, y, z;
    u16 facing;
    bool has_anim;    // a body animation is loaded
    u16 anim;         // body animation number
    s32 frame;        // body animation frame (12 fraction bits)
    s32 anim_speed;   // 12 fraction bits
    u32 anim_flags;
    u32 state_id;     // 0xFFFF: none
    u8 character;
    u32 unique_id;
    u8 air;           // 0 on the ground
    s32 speed[2];     // the two speed words
    u32 flags_word;   // bit 2 mirrors noctl
    u32 contact_flags, contact_id;
    u16 inv, hit_timer2;
    u8 hit_param, step, work, action3, phase, noctl, damage, hit_flag;
};

// false when the slot has no player record.
bool sync_body_get(int slot, SyncBody* out);
// Writes position, facing, speeds, flags word, contact and combat fields.
void sync_body_put(int slot, const SyncBody& body);
void sync_body_set_anim(int slot, int anim, u32 flags, s32 speed, u32 whole_frame);
// The sizes of the tables a peer's numbers index.
int sync_body_anim_count();
int sync_body_state_count();
// `reference_only`: only the state reference is replaced (owner sync).
void sync_body_change_state(int slot, u32 state_id, bool reference_only);
// Swaps the character, keeping the game globals the swap would change.
void sync_body_swap_character(int slot, int character);
// Runs the player's contact step on the slot's record; its result.
int sync_body_contact_step(int slot);
