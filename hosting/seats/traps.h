// Slot traps: what a seat word holds when no host method is behind it, so that
// a dispatch never runs silently, and the slot-name tables their messages print.
//
// Three strengths:
// - fatal: one "FATAL:" line on standard error, then abort;
// - quarantining: one "UNHOSTED:" line, then the actor goes to the fault
//   quarantine (actor_quarantine_msg, which does not return) and the frame
//   goes on without it;
// - tolerant: one "UNHOSTED:" line, the slot returns 0; with VORNAX_FAULTS_FATAL
//   set (to any value) the process ends with exit code 3 instead.
// Every trap takes the dispatched object as receiver and ignores the slot's
// other arguments. State: the last-trapped-slot words of the two fatal
// per-slot families and one 128-byte reason buffer, all on the game thread.
#pragma once

#include "hosting/seats/slots.h"

// The 31 actor-interface names in slot order, then an empty entry; slots 16 and
// 17 are "~Player (D1)" and "~Player (D0)". The Player traps print these.
extern const char* const SlotNameTable[32];
// The process-interface names: the first 16 of SlotNameTable, "~D1", "~D0".
extern const char* const ProcessSlotNameTable[18];
// What a report prints for a slot its trap did not record.
inline constexpr const char* kUnrecordedSlotText = "the trap did not record its slot -- fix the thunk";

namespace trap_detail {

// The reports behind the entries, each given the receiver and the slot.
[[noreturn]] void player_slot(void* object, int slot);
[[noreturn]] void process_slot(void* object, int slot);
[[noreturn]] void arrow_sign_slot(void* object, int slot);
[[noreturn]] void unhosted_slot(void* object, int slot);
[[noreturn]] void base_table_dispatch(void* object, int slot);
[[noreturn]] void dbgactor_base_dtor(void* object, int slot);
void base_slot(void* object, int slot);
void type_info_slot(void* object, int slot);

template <class S, auto Report, class Args = typename S::arguments> struct Trap;
template <class S, auto Report, class... A> struct Trap<S, Report, std::tuple<A...>> {
    static typename S::result run(void* self, A...) {
        Report(self, S::index);
        if constexpr (!std::is_void_v<typename S::result>) return typename S::result{};
    }
};

template <class S> using UnhostedSlot = Trap<S, &unhosted_slot>;
template <class S> using BaseTableDispatch = Trap<S, &base_table_dispatch>;
template <class S> using PlayerSlot = Trap<S, &player_slot>;
template <class S> using ProcessSlot = Trap<S, &process_slot>;

}  // namespace trap_detail

// ---- Fatal ----

// The 31 Player traps: word k is the trap of slot k, which records k in the
// Player family's last-trapped-slot word and prints
// "FATAL: Player vtable slot %d (%s) is not hosted". The Player's seat builder
// copies them whole and then hosts the slots it can.
const ActorSeat& player_slot_trap_table();
// The 18 process traps, read-only beside ProcessSlotNameTable, which scene
// builders copy whole: "FATAL: %s vtable slot %d (%s) is not hosted" with the
// class name of the object's profile id (id 0 for no object).
const ProcessSeat& process_slot_trap_table();
// The shared reports, which read the family's last-trapped-slot word back (-1
// until a trap ran; outside the family's slots the name is kUnrecordedSlotText).
[[noreturn]] void player_slot_trap_report(void* object);
[[noreturn]] void process_slot_trap_report(void* object);
s32& player_last_trapped_slot();
s32& process_last_trapped_slot();

// "FATAL: ArrowSignRight vtable slot %d trap" (slots 13, 14, 16-31 of the
// ArrowSignRight table).
template <class S> inline constexpr typename S::entry_type* arrow_sign_slot_trap =
    &trap_detail::Trap<S, &trap_detail::arrow_sign_slot>::run;

// The Bird state that has no host body (a state-table row's entry):
// "FATAL: Bird state 2 (ov009 0x0211145c) is an asm hatch, not C -- no host body exists".
[[noreturn]] void bird_state2_trap(void* bird);

// ---- Quarantining ----

// Slots 13 and 14 of the actor template: "UNHOSTED: vtable slot %d is not hosted
// (actor id %u %s, phase %d, spawn step %d)", reason
// "unhosted vtable slot %d on id %u %s".
template <class S> inline constexpr typename S::entry_type* unhosted_slot_trap = &trap_detail::UnhostedSlot<S>::run;
// Any slot of the default actor table and the shared dBgActor_c base table:
// "UNHOSTED: a dBgActor_c base-table slot dispatched (actor id %u %s, phase %d,
// spawn step %d)", reason with slot -1.
template <class S> inline constexpr typename S::entry_type* base_table_dispatch_trap =
    &trap_detail::BaseTableDispatch<S>::run;
// Slot 16 of the shared base table as first built: counts like a destructor
// census wrapper, then reports and quarantines as base_table_dispatch_trap
// instead of destroying.
inline constexpr slot::CompleteDestructor::entry_type* dbgactor_base_dtor_trap =
    &trap_detail::Trap<slot::CompleteDestructor, &trap_detail::dbgactor_base_dtor>::run;
// Slot 28 of the Player table: "UNHOSTED: Player vtable slot 28
// (OnHitFromUnderneath) is not hosted -- two call sites, two conventions", then
// the Player declines.
s32 player_slot28_refusal(void* player, Player* other);

// ---- Tolerant ----

// Slots 0, 3, 6, 13 and 14 of the overlay-2 base tables:
// "  UNHOSTED: ov002 base-table slot %d is not hosted (%s, object %p)" with the
// slot's text; returns 0.
template <class S> inline constexpr typename S::entry_type* base_slot_trap =
    &trap_detail::Trap<S, &trap_detail::base_slot>::run;
// The texts of base_slot_trap by slot (null for a slot it does not serve).
const char* base_slot_trap_text(int slot);

// Slot 1 (the deleting destructor) of the cartridge's std::type_info table:
// "  UNHOSTED: _ZTVSt9type_info slot 1, _ZNSt9type_infoD0Ev -- an .exceptix
// census row, not this lane's to seat"; returns null.
namespace type_info_slot {
using DeletingDestructor = Slot<SmallTableInterface, 1, void*()>;
}
inline constexpr type_info_slot::DeletingDestructor::entry_type* type_info_slot_trap =
    &trap_detail::Trap<type_info_slot::DeletingDestructor, &trap_detail::type_info_slot>::run;

// ---- The seat check ----

// Proves that the 13 particle tables and the four billboard dispatch words were
// seated: a zero word or a console address (0x01FF0000-0x023FFFFF) prints its
// "FATAL:" line and aborts. Run by the particle tracker's seat routine. An
// image without the tables (null) has nothing to prove.
void particle_seat_check();
// The same over given tables: tables[i] is the two words of the table at console
// 0x0208F3A4 + 16 i; billboard is the handler table (words 2-5 are tested) at
// console address billboard_address.
void particle_seat_check_words(const u32* const tables[13], const u32* billboard, u32 billboard_address);
