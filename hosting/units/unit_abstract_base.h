// hosting/units: the abstract bases of the common module (overlay 2) as rows.
// Each is a 32-slot table of the game's image over the default template; the
// slots its class owns are its own where the cartridge gives a word, and a
// base_slot_trap ("abstract base InitResources, ROM word is zero", ...) where
// the cartridge's word is zero; 13 and 14 keep the default template's traps,
// 31 the dBgActor_c slot-31 entry. The cartridge's words are read once, before
// the row's seat builder first writes the table.
//
//     struct SomeBase_row : AbstractBaseRow<&some_base_table> {
//         static constexpr Unbuilt unbuilt{"SomeBase"};
//         using own = OwnSlots<AbstractBaseSlots, ...>;
//     };
//
// State: per row, the cartridge's words as first read (game thread).
#pragma once

#include "hosting/seats/actor_tables.h"
#include "hosting/seats/traps.h"
#include "hosting/units/hosting_unit.h"

// The cartridge's words of an abstract base's table, as the seat builder
// first found them.
struct CartridgeWords {
    bool taken = false;
    u32 word[32] = {};
};

template <BgActorSeat* (*Table)()> struct AbstractBaseRow : UnitRow {
    static constexpr int words = 32;
    static u32* image_table() {
        BgActorSeat* t = Table();
        return t ? t->word : nullptr;
    }
    static inline CartridgeWords cartridge{};
    // The prelude: the table's words before the first seat (a world without
    // the table has none: every owned slot is then a zero word).
    static void take_cartridge_words() {
        if (cartridge.taken) return;
        cartridge.taken = true;
        if (const u32* w = image_table())
            for (int i = 0; i < 32; ++i) cartridge.word[i] = w[i];
    }
    using prelude = Calls<&take_cartridge_words>;
};

// Slot S keeps a base_slot_trap where the cartridge's word is zero; else the
// word the row's earlier items (or the unit) put there stays.
template <class S> struct TrapWhereZero {
    template <class Row, class T> static void put(T& t) {
        if (Row::cartridge.word[S::index] == 0) t.template put<S>(base_slot_trap<S>);
    }
};
// The slots every abstract base owns by this rule: its three main slots by
// their cartridge words, 13 and 14 the default template's traps.
using AbstractBaseSlots = OwnSlots<TrapWhereZero<slot::InitResources>, TrapWhereZero<slot::CleanupResources>,
                                   TrapWhereZero<slot::Behavior>, OwnWord<slot::Virtual34, base_slot_trap<slot::Virtual34>>,
                                   OwnWord<slot::Virtual38, base_slot_trap<slot::Virtual38>>>;

// The common module's four abstract bases: their tables and bodies are not
// given (ov002_abstract_base_table, a stand-in, finds none), so each row is
// marked unbuilt; slot 9 of each is the one shared render body, not built yet.
struct Ov002AbstractBases_row : UnitRow {
    static constexpr Unbuilt unbuilt{"Ov002AbstractBases"};
};
inline constexpr const char* kOv002AbstractBaseNames[4] = {"Ov002AbstractBase0", "Ov002AbstractBase1",
                                                           "Ov002AbstractBase2", "Ov002AbstractBase3"};
template <int K> BgActorSeat* ov002_abstract_base_table_of() { return ov002_abstract_base_table(K); }
template <int K> struct Ov002AbstractBase_row : AbstractBaseRow<&ov002_abstract_base_table_of<K>> {
    static constexpr Unbuilt unbuilt{kOv002AbstractBaseNames[K]};
    using own = OwnSlots<AbstractBaseSlots, OwnWord<slot::Render, idle_entry<Ov002AbstractBases_row, slot::Render>>>;
};
