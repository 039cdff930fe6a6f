/*
 * Registers cap icons by linking them into one doubly linked list per character in the stage
 * globals, and takes them out again. The links point at the embedded view, so of() steps back to
 * the enclosing record to reach prev. Construct has to come first, since Register and Unlink both
 * test the unregistered flag it sets. Unlink returns the view to that same state, so a second call
 * does nothing.
 */
#include "src/actors/common/cap_icon.h"

#include <cstddef>

#include "hosting/seats/seat.h"
#include "src/framework/actor.h"
#include "src/framework/heap.h"
#include "src/stage/stage_services.h"
#include "src/stage/stage_words.h"

namespace {

constexpr u8 kRedrawBits = 0x03, kKind3Mark = 0x08;

void deleting(dCapIcon_c* icon) {
    icon->Destroy();
    Memory::operator_delete(icon);
}

SmallSeat<1>& icon_seat() {
    static SmallSeat<1> table = [] {
        SmallSeat<1> t{};
        t.word[0] = entry_word(&deleting);
        return t;
    }();
    return table;
}

CapIconList* list_of(u8 character) {
    return character < kCapIconCharacters ? &stage_words().capIcons[character] : nullptr;
}

}  // namespace

dCapIcon_c* dCapIcon_c::of(CapIcon* view) {
    return view ? reinterpret_cast<dCapIcon_c*>(reinterpret_cast<u8*>(view) - offsetof(dCapIcon_c, view)) : nullptr;
}

void dCapIcon_c::Construct() {
    seat = p32_narrow(&icon_seat());
    view = CapIcon{};
    view.slot = -1;
    view.kind = 3;
    view.flags = kCapIconUnregistered;
    prev = nullptr;
}

void dCapIcon_c::Destroy() { Unlink(); }

void dCapIcon_c::Register(dActor_c* owner, u8 character, u8 icon_kind, u8 flag) {
    CapIconList* list = list_of(character);
    if (!list || !owner) return;
    // An icon that is still linked leaves its old list first, or its old neighbours would keep
    // pointing at it.
    if (!(view.flags & kCapIconUnregistered)) Unlink();
    CapIcon& v = view;
    v.kind = character;
    v.actor = owner;
    v.actorId = owner->serialId;
    v.priority = icon_kind;
    v.blink = 0;
    v.slot = -1;
    v.next = list->head;
    if (CapIcon* head = list->head) dCapIcon_c::of(head)->prev = &v;
    prev = nullptr;
    list->head = &v;
    ++list->show;
    if (icon_kind == 3) list->state |= kKind3Mark;
    v.flags = flag & kCapIconFixed;
    if ((flag & kCapIconFixed) || icon_kind == 3) list->state &= ~kRedrawBits;
}

void dCapIcon_c::Unlink() {
    CapIcon& v = view;
    if (v.flags & kCapIconUnregistered) return;
    CapIconList* list = list_of(v.kind);
    StageWords& s = stage_words();
    // The entry may have passed to another actor since, so it is vacated only while it still names
    // this icon's actor.
    if (v.slot >= 0 && v.slot < kCapIconSlots && s.capIconSlots[v.slot].actor.get() == v.actor.get()) {
        s.capIconSlots[v.slot].actor = nullptr;
        s.capIconSlots[v.slot].visible = 0;
        if (list) list->state &= ~kRedrawBits;
    }
    if (list) {
        if (CapIcon* next = v.next) dCapIcon_c::of(next)->prev = this->prev;
        if (CapIcon* prev = this->prev) prev->next = v.next;
        else if (list->head.get() == &v) list->head = v.next;
        // The count is not taken below 0.
        if (list->show) --list->show;
    }
    v = CapIcon{};
    v.slot = -1;
    v.kind = 3;
    v.flags = kCapIconUnregistered;
    this->prev = nullptr;
}

// The Stage's step hands its view back here.
void dCapIcon_c_Unlink(CapIcon* view) {
    if (dCapIcon_c* icon = dCapIcon_c::of(view)) icon->Unlink();
}

// Looks the owner up by id, so the stored actor pointer is not followed after the owner is gone.
bool cap_icon_actor_gone(const CapIcon* view) { return !dActor_c::FindWithUniqueId(view->actorId); }
