// The scheme the per-frame probes share: a switch counts as set when present
// (read on every call unless a probe says otherwise), frame lists are
// comma-separated numbers with base detection ending at the first entry that
// is no number, the class ids the probes look for, and the player words they
// print.
#pragma once

#include "hosting/types.h"
#include "src/framework/fbase.h"
#include "src/framework/process_list.h"

struct fBase_c;
struct Player;

inline constexpr u16 kPowerStarClass = 178, kSilverStarClass = 179, kStarMarkerClass = 180, kBuddyClass = 181,
                     kSignPostClass = 184, kRabbitClass = 187, kPlayerClass = 191, kChainGnarlClass = 219,
                     kRabbitKeyClass = 229, kPilfroClass = 239, kHudClass = 334, kWingFeatherClass = 345;

bool probe_switch(const char* name);
// Whether `frame` is in the list text (null: no list). An entry below
// `low` stands for `stand_in` when `stand_in` is not negative.
bool probe_frame_listed(const char* text, int frame, long low = 0, long stand_in = -1);
// The value of a switch as a decimal number (0 when unset or no number).
long probe_number(const char* name);
// Whole units of a 20.12 value.
inline int probe_units(s32 fx) { return fx / 4096; }
// The animation of a player's body model: its length and current frame in
// whole frames (0 without a model).
void probe_body_anim(const Player* player, u32* length, u32* current);
// The third word of the player's current state record (0 without one).
u32 probe_state_word(const Player* player);
// The local player, or null.
Player* probe_local_player();

// Visits every actor of the list the lookups search (the behaviour list), at
// most 4096, in order; the visitor returns false to stop.
template <class F> void probe_each_actor(F&& visit) {
    u32 walked = 0;
    for (ProcessListNode* node = ProcessManager::BehaviorList()->head; node && walked < 4096;
         node = node->next, ++walked) {
        fBase_c* owner = node->owner;
        if (owner && !visit(owner)) return;
    }
}
