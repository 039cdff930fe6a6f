// The pieces every minigame scene's host block shares: the seat lists that map
// the cartridge's code words of a slot table to host seats, the framework's
// own list of 28 rows (the words of dScMgBase_c's slots that every minigame
// table inherits), the counted seats' hit counters, the word walks of a fill
// and the slot names the hosting's lines print.
//
// Start: the fills at the scene registration. Stop: never. State: the shared
// hit counters (host statics, never reset), game thread only.
#pragma once

#include <span>

#include "hosting/types.h"

// One row of a seat list: a word equal to `console` takes `seat`.
struct MgSeatRow {
    u32 console;
    u32 seat;
};
using MgSeatList = std::span<const MgSeatRow>;

// A counter set: counter k counts the entries into the seats of slot k (slot
// 36 is the ladder lottery's own).
inline constexpr int kMgHitSlots = 37;
struct MgHitCounters {
    u32 hit[kMgHitSlots];
};
// The entries into a block's two no-op seats.
struct MgNoopCounters {
    u32 init;
    u32 render;
};
// The shared counters: the framework list's seats and the class seats of
// Curling, Coin, Garro, Panel and Smartball count here.
MgHitCounters& mg_shared_hits();

// The framework seat list, 28 rows in slot order.
MgSeatList mg_framework_seat_list();

// Replaces each of the `count` words of `table` that equals a row's console
// word by the first such row's seat; returns how many it replaced.
u32 mg_seat_words(u32* table, u32 count, MgSeatList list);
// Replaces one word from the list; true when a row matched.
bool mg_seat_word(u32& word, MgSeatList list);
// How many of the `count` words still lie in console main memory
// (0x02000000-0x023FFFFF), a cartridge address in place of a host entry.
u32 mg_count_raw_words(const u32* table, u32 count);
constexpr bool mg_word_is_raw(u32 word) { return word >= 0x02000000u && word <= 0x023FFFFFu; }
// The graphics block once, then the scene-fill of the base operations and
// the framework list over the table's `count` words.
void mg_fill_framework_slots(u32* table, u32 count);

// The name of slot `slot` of a minigame table as the hosting's lines print
// it ("InitResources" ... "HasSpawnFlag", "slot 36").
const char* mg_slot_name(int slot);

// ---- Counted seats ----

#include "hosting/seats/seat.h"

namespace mg_seat_detail {
template <class S, auto B, MgHitCounters& (*Hits)(), class Args = typename S::arguments> struct Counted;
template <class S, auto B, MgHitCounters& (*Hits)(), class... A> struct Counted<S, B, Hits, std::tuple<A...>> {
    static typename S::result run(void* self, A... args) {
        ++Hits().hit[S::index];
        return seat_detail::Thunk<S, B>::run(self, args...);
    }
};
}  // namespace mg_seat_detail

// The seat of slot S that counts its entry in the set Hits gives, then runs
// Body on the object with the slot's arguments.
template <class S, auto B, MgHitCounters& (*Hits)()>
    requires SlotBody<S, B>
inline constexpr typename S::entry_type* mg_counted = &mg_seat_detail::Counted<S, B, Hits>::run;
// The same seat as a word of a seat list.
template <class S, auto B, MgHitCounters& (*Hits)()> u32 mg_counted_word() { return entry_word(mg_counted<S, B, Hits>); }
