// The cap icons the Stage's frame steps: the part of each cap icon (the icon
// actor of the actors' service, dCapIcon_c) that the step reads and writes,
// linked into one list per character 0..2; the nine shared icon slots; and the
// step's helpers. The lists, the slots and the step's bytes live in the stage
// globals (stage_words.h).
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"

struct dActor_c;

// The icon flags.
inline constexpr u8 kCapIconFixed = 1 << 0, kCapIconShown = 1 << 1, kCapIconKeepLinked = 1 << 2,
                    kCapIconSeen = 1 << 3;

struct CapIcon {
    P32<dActor_c> actor;
    u32 actorId;
    P32<CapIcon> next;
    s32 slot;  // -1: none
    u8 kind;
    u8 priority;  // 0 plain; 1..4 higher; 3 always shown in versus; 4 shown when single play releases
    u8 blink;
    u8 flags;
};
static_assert(sizeof(CapIcon) == 20);

// The first free of the nine slots for (actor, kind); -1 when all are taken.
int CapIcons_TakeSlot(dActor_c* actor, u8 kind);
// The visibility byte of the icon's slot (nothing without a slot).
void CapIcon_SetVisible(CapIcon* icon, bool on);
// Marks character i shown with the priority; see the step.
void CapIcons_MarkShown(int character, u8 priority, CapIcon* icon);
void CapIcons_ReleaseAll();
// Empties the three characters' lists; a character unlocked in the save
// starts with state 0x10.
void ResetCapIconState();
void CapIcons_StepSingle();
// The cap icons' step of a frame in which the Stage did not draw (the world
// render's cap manager pass): the same step as the Stage's own draw runs.
void cap_manager_draw();
