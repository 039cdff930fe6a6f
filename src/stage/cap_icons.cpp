// CapIcons_Step: once a frame the cap icons blink, and the icons of each
// character's list take the shared slots: in a versus match by priority, in
// single play by what the player's character change and the level allow.
#include "src/stage/cap_icons.h"

#include "src/framework/actor_services.h"
#include "src/framework/scene_services.h"
#include "src/game_services.h"
#include "src/save/save_data.h"
#include "src/save/save_data_services.h"
#include "src/stage/stage_frame_steps.h"
#include "src/stage/stage_services.h"
#include "src/stage/stage_words.h"

namespace {

// Bits of a list's state. kHeld is one of the two lock bits, so a held list is also locked; kHold
// and kShownOnce together make 0xC0, the value needs_update compares with.
constexpr u8 kLockBits = 0x03, kHeld = 0x02, kBit3 = 0x08, kBit5 = 0x20, kHold = 0x40, kShownOnce = 0x80;
// A damaged list (a cycle) stops after this many icons.
constexpr int kMaxIcons = 256;

template <class F> void for_each_icon(CapIconList& list, F&& f) {
    CapIcon* icon = list.head;
    for (int n = 0; icon && n < kMaxIcons; ++n) {
        // The next pointer is read before the call because the callback may unlink the icon.
        CapIcon* next = icon->next;
        f(icon);
        icon = next;
    }
}

// Stricter than the test in reap: the versus walk drops an icon only once its actor pointer is
// null as well.
bool gone(const CapIcon* icon) { return cap_icon_actor_gone(icon) && !icon->actor; }

// Destroys an icon whose actor is gone; true when it did.
bool reap(CapIconList& list, CapIcon* icon) {
    if (!cap_icon_actor_gone(icon)) return false;
    dCapIcon_c_Unlink(icon);
    // The head moves on if it still names the icon, or the next walk would start at an unlinked
    // one.
    if (list.head.get() == icon) list.head = icon->next;
    return true;
}

const Player* local_player() { return static_cast<const Player*>(game_player_actor(stage_words().localPlayer)); }

// The level's player of character i (null: nobody plays it).
const Player* player_of_character(int i) {
    const int count = stage_words().playerCount;
    for (int p = 0; p < count && p < 16; ++p) {
        void* actor = game_player_actor(p);
        if (actor && (game_player_character(actor) & 3) == i) return static_cast<const Player*>(actor);
    }
    return nullptr;
}

bool changing(const Player* player) { return player && player_is_changing_character(player); }

// Priority 3 shows even while the character's player is changing; other priorities wait for the
// change to end. A character nobody plays has nothing to wait for.
bool should_show(int i, const CapIcon* candidate) {
    if (!candidate) return false;
    if (candidate->priority == 3) return true;
    const Player* player = player_of_character(i);
    return !player || !changing(player);
}

// The shown flag is set even when no slot is free; the slot then stays -1 and CapIcon_SetVisible
// does nothing.
void show(CapIcon* icon) {
    icon->flags |= kCapIconShown;
    if (icon->slot < 0) icon->slot = CapIcons_TakeSlot(icon->actor, icon->kind);
    CapIcon_SetVisible(icon, true);
}

// The blink (step 1).
void blink(StageWords& s) {
    if (s.capBlinkCountdown == 0) return;
    --s.capBlinkCountdown;
    for (CapIconList& list : s.capIcons) {
        for_each_icon(list, [](CapIcon* icon) {
            if (icon->slot < 0 || icon->blink == 0) return;
            --icon->blink;
            if (icon->blink == 0)
                CapIcon_SetVisible(icon, true);
            else if (icon->blink % 10 == 0)
                CapIcon_SetVisible(icon, (icon->blink / 10) % 2 == 1);
        });
    }
    if (s.capBlinkCountdown == 0) s.capBlink = 0;
}

// The versus walk (step 2).
void versus_step(StageWords& s) {
    // Carried from one list to the next, unlike in CapIcons_StepSingle: after a priority 2 in the
    // first list, a later list needs 3 or more for a candidate.
    u8 best = 0;
    for (int i = 0; i < kCapIconLists; ++i) {
        CapIconList& list = s.capIcons[i];
        // A choice of 0 means undecided. The first walk settles it: 1 if some icon has priority 1,
        // else 2, which also covers an empty list and keeps the list out of the walk until a
        // reset.
        if (list.choice == 0) {
            bool any_first = false;
            for_each_icon(list, [&](CapIcon* icon) {
                icon->flags &= static_cast<u8>(~kCapIconShown);
                any_first = any_first || icon->priority == 1;
            });
            list.choice = any_first ? 1 : 2;
        }
        // CapIcons_MarkShown sets a lock bit and the versus path never clears it, so a marked list
        // is settled here.
        if ((list.state & kLockBits) || list.choice == 2 || list.show == 0) continue;
        CapIcon* candidate = nullptr;
        bool fixed_seen = false;
        for_each_icon(list, [&](CapIcon* icon) {
            if (gone(icon)) {
                dCapIcon_c_Unlink(icon);
                if (list.head.get() == icon) list.head = icon->next;
                return;
            }
            if (icon->flags & kCapIconFixed) {
                if (icon->slot < 0) show(icon);
                best = icon->priority;
                fixed_seen = true;
            } else if (icon->priority > best) {
                candidate = icon;
                // A strict comparison keeps the first of several icons with equal priority.
                // Priority 0 works differently: such an icon is only flagged as seen on its first
                // walk, can become the candidate on a later one, and the last of them wins.
                best = icon->priority;
            } else if (icon->priority == 0 && best == 0) {
                if (icon->flags & kCapIconSeen)
                    candidate = icon;
                else
                    icon->flags |= kCapIconSeen;
            }
        });
        if (should_show(i, candidate)) {
            show(candidate);
            CapIcons_MarkShown(i, candidate->priority, candidate);
        } else if (fixed_seen && changing(player_of_character(i))) {
            CapIcons_MarkShown(i, best, nullptr);
        }
    }
}

// Changes the state as well as testing it. Hold is dropped once kShownOnce has joined it (0xC0
// becomes 0x80), and bit 3 is a one-time request that is used up here and overrides the other
// tests. The local player's own list then needs only to be unlocked; the others also need show set
// and no hold.
bool needs_update(StageWords& s, int i) {
    u8& st = s.capIcons[i].state;
    if (st >= 0xC0) st &= static_cast<u8>(~kHold);
    if (st & kBit3) {
        st &= static_cast<u8>(~kBit3);
        return true;
    }
    const Player* player = local_player();
    if (player && (game_player_character(const_cast<Player*>(player)) & 3) == i) return (st & kLockBits) == 0;
    return s.capIcons[i].show != 0 && !(st & kLockBits) && !(st & kHold) && st != 2;
}

bool free_slot(const StageWords& s) {
    for (const CapIconSlot& slot : s.capIconSlots)
        if (!slot.actor) return true;
    return false;
}

}  // namespace

// Takes the first slot without an actor and leaves it invisible, so the caller has to switch it
// on. Returns -1 when all are taken. It does not look for a slot the actor already has; callers
// check icon->slot first.
int CapIcons_TakeSlot(dActor_c* actor, u8 kind) {
    StageWords& s = stage_words();
    for (int k = 0; k < kCapIconSlots; ++k) {
        CapIconSlot& slot = s.capIconSlots[k];
        if (slot.actor) continue;
        slot.actor = actor;
        slot.kind = kind;
        slot.visible = 0;
        return k;
    }
    return -1;
}

void CapIcon_SetVisible(CapIcon* icon, bool on) {
    if (!icon || icon->slot < 0 || icon->slot >= kCapIconSlots) return;
    stage_words().capIconSlots[icon->slot].visible = on ? 1 : 0;
}

void CapIcons_MarkShown(int i, u8 priority, CapIcon* icon) {
    StageWords& s = stage_words();
    u8& st = s.capIcons[i].state;
    st |= 1;
    // With bit 0 just set, a value below 129 means bit 7 was clear, so this is the list's first
    // showing: state 0x10 becomes 0x91 without sound or blink. Later showings start at 0x81 or
    // above and go on to the blink, unless a release is in force.
    if (st < 129 || s.capRelease) {
        st |= 0x81;
        return;
    }
    if (icon && priority <= 2 && game_play_mode() != 2 && cap_icon_on_minimap(icon)) {
        s.capBlink = 1;
        Sound::PlayBank2(36);
        // Both counters start at 60 together, so the shared countdown cannot stop blink() before
        // this icon has finished.
        icon->blink = 60;
        s.capBlinkCountdown = 60;
    }
}

void ResetCapIconState() {
    StageWords& s = stage_words();
    for (int i = 0; i < kCapIconLists; ++i) {
        s.capIcons[i] = {};
        if (SaveData::IsUnlockBitSet(i) != 0) s.capIcons[i].state = 0x10;
    }
}

// The level boot's reset of the three characters' cap-icon lists.
void level_part_records_reset() { ResetCapIconState(); }

// Runs every frame while the level mode gate holds, but kHeld makes the work happen once per list.
// The first loop frees the slots and holds every list except the local player's; the second shows
// one priority 4 icon there and then holds that list too. Without such an icon the list stays open
// and is tried again next frame.
void CapIcons_ReleaseAll() {
    StageWords& s = stage_words();
    const Player* player = local_player();
    const int own = player ? (game_player_character(const_cast<Player*>(player)) & 3) : -1;
    for (int i = 0; i < kCapIconLists; ++i) {
        CapIconList& list = s.capIcons[i];
        if (list.state & kHeld) continue;
        for_each_icon(list, [&](CapIcon* icon) {
            icon->flags &= static_cast<u8>(~kCapIconShown);
            // Hiding comes before the slot is cleared and the index reset, since
            // CapIcon_SetVisible finds the slot through icon->slot.
            CapIcon_SetVisible(icon, false);
            if (icon->slot >= 0 && icon->slot < kCapIconSlots) s.capIconSlots[icon->slot] = {};
            icon->slot = -1;
        });
        if (i != own) list.state |= kHeld;
    }
    for (int i = 0; i < kCapIconLists; ++i) {
        CapIconList& list = s.capIcons[i];
        if (list.state & kHeld) continue;
        bool held = false;
        for_each_icon(list, [&](CapIcon* icon) {
            // reap runs first, so icons without an actor are still removed after one has been
            // shown.
            if (reap(list, icon) || held || icon->priority != 4) return;
            show(icon);
            CapIcons_MarkShown(i, 4, nullptr);
            held = true;
        });
        if (held) list.state |= kHeld;
    }
}

void CapIcons_StepSingle() {
    StageWords& s = stage_words();
    const bool player_changing = changing(local_player());
    // Adding kShownOnce to a held list brings its state to 0xC0 or more, which makes needs_update
    // drop the hold in this same pass.
    if (player_changing)
        for (CapIconList& list : s.capIcons)
            if (list.state & kHold) list.state |= kShownOnce;
    const int course = GetCourseOfLevel(game_current_level());
    for (int i = 0; i < kCapIconLists; ++i) {
        CapIconList& list = s.capIcons[i];
        if (needs_update(s, i)) {
            CapIcon* candidate = nullptr;
            u8 best = 0, last_fixed = 0;
            bool slot_seen = false, fixed_held = false, fixed_shown = false;
            for_each_icon(list, [&](CapIcon* icon) {
                if (reap(list, icon)) return;
                if (icon->flags & kCapIconFixed) {
                    // A fixed icon holds a slot: the one it has, or the first free.
                    if (icon->slot < 0) icon->slot = CapIcons_TakeSlot(icon->actor, icon->kind);
                    if (icon->slot >= 0) {
                        fixed_held = true;
                        fixed_shown = fixed_shown || (icon->flags & kCapIconShown);
                    }
                    if (icon->priority > 1) list.state |= kBit5;
                    last_fixed = icon->priority;
                } else if (icon->flags & kCapIconShown) {
                    slot_seen = true;
                } else if (icon->priority > best) {
                    candidate = icon;
                    best = icon->priority;
                } else if (icon->priority == 0 && best == 0) {
                    if (icon->flags & kCapIconSeen)
                        candidate = icon;
                    else
                        icon->flags |= kCapIconSeen;
                }
            });
            // The free slot is checked before show(), because an icon flagged as shown without a
            // slot would count as already shown in later walks and never be a candidate again.
            if (candidate && free_slot(s)) {
                show(candidate);
                CapIcons_MarkShown(i, candidate->priority, candidate);
            } else if (fixed_held && (player_changing || (list.state & kHold))) {
                // A null icon updates the list's state without sound or blink.
                CapIcons_MarkShown(i, fixed_shown ? 3 : last_fixed, nullptr);
            } else if (slot_seen) {
                CapIcons_MarkShown(i, 3, nullptr);
            }
        }
        // A list this pass did not mark still gets a lock bit. Outside courses 15 to 17 it is
        // 0x02, which is also kHeld, so CapIcons_ReleaseAll skips that list; in those courses bit
        // 0 leaves it open to a release.
        if ((list.state & kLockBits) == 0) list.state |= (course < 15 || course > 17) ? 0x02 : 0x01;
    }
}

// blink() runs first, so a blink started later in this frame begins counting on the next one.
void CapIcons_Step() {
    StageWords& s = stage_words();
    blink(s);
    if (game_play_mode() == 1) {
        versus_step(s);
        return;
    }
    const Player* player = local_player();
    if (player && player_level_mode_gate(player) && !changing(player)) {
        CapIcons_ReleaseAll();
        s.capRelease = 1;
        return;
    }
    // Clearing the lock bits reopens the lists for this frame's pass and undoes the hold a release
    // left behind.
    for (CapIconList& list : s.capIcons) list.state &= static_cast<u8>(~kLockBits);
    CapIcons_StepSingle();
    // Cleared only after the pass, so icons that return in the first frame after a release do so
    // without sound or blink.
    s.capRelease = 0;
}

void cap_manager_draw() { CapIcons_Step(); }
