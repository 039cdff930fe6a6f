// hosting/units: the scene form of the hosting units. A scene class (a class
// derived from dScene_c, and any process the host creates by scene id) is its
// struct, its methods and one row, a struct named <Class>_scene_row beside the
// struct in the class's header:
//
//     struct dScGameOver_c_scene_row : SceneRow {
//         using cls = dScGameOver_c;
//         static constexpr u16 id = kGameOverScene;
//         static constexpr int module = 3;
//         static constexpr u32 clear_from = sizeof(dScene_c);
//         static SceneSlotCounters& counters() { return scene_run_counters().gameover; }
//         using C = SceneSlotCounters;
//         using own = OwnSlots<Counted<slot::InitResources, &C::init, &dScGameOver_c::InitResources>, ...>;
//     };
//
// The columns (SceneRow below gives every default):
//   cls           the class; the factory allocates `size` bytes (sizeof(cls)
//                 when the row gives none)
//   id            the scene id: the scene's table is the image's table of it
//                 (image_scene_table), its factory the registry's for it
//   scene_name    the scene's name in the host's lines ("SCENE_TITLE")
//   sublevel      the scene reads the pending level as its sublevel
//   profile       the name of its profile record in the game's data (null:
//                 "g_profile_" and the scene name after its "SCENE_")
//   table_words   the scene's table where it is not the image's table of its
//                 id (null: nothing to seat)
//   table_key     the data key of the image's table of its id (null: the
//                 scene has none of its own and takes the spare one); where
//                 the game's data binds none, the scenes' own band stands in
//                 (image_scene_table)
//   start         what the seat starts from: the scene base's shared bodies
//                 (Shared) or the cartridge's own words, filled (Filled: the
//                 fill leaves `raw_words` raw words, else `shape_line`, a
//                 format taking the count, is printed at the first seating;
//                 FilledAsIs: the same with the base slots left as filled;
//                 Mapped: the line at every seating, and a base slot the map
//                 leaves raw takes the scenes' shared body)
//   at_exit       a report registered at the first seating of a scene run of
//                 this id
//   module        the overlay whose check and relink runs once per process
//                 before the first seating (shared by the rows that name it)
//   once          routines run once per process before that
//   states        the state table, its operations and its seat (unit_states.h),
//                 seated once after the once routines
//   prelude       routines run at every seating before the writes
//   after         routines run at every seating after the writes
//   clear_from    the factory clears the record from this byte (0: not)
//   members       the member objects the factory constructs, in order
//   census_target the class's own destruction routine: slots 16 and 17 the
//                 census and the deleting entry over it (else the row's own)
//   own           the scene's own slots (Counted and the items of
//                 hosting_unit.h); a Shared row's slots 0, 3, 6 and 9 answer
//                 1, 12 nothing, 16 and 17 are the scene base's destructors
//                 until the row says otherwise
//   notes_table_after   slot 16 notes the object's word 0 after it ran
//   factory, seat_builder   a class hosted outside the unit: its own
//   block         a row family's own unit (template <class Self> using
//                 block = ...; with create and seat), in place of SceneUnit
//   unbuilt       the mark of a class not built yet (the registry lists it)
//
// SceneUnit<Row> gives the seat builder (seat) and the factory (create);
// SceneList<Rows...> finds them by scene id. Every scene row of the headers
// below src/ is listed by the build (cmake/HostedUnits.cmake writes
// hosted_scenes.h).
//
// State: per row, the seated flag, the once flag and the word noted after the
// destructor; per overlay, the check's flag (scene_unit.cpp); all on the game
// thread.
#pragma once

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <type_traits>

#include "hosting/modules/module_data.h"
#include "hosting/romdata/game_data.h"
#include "hosting/seats/census.h"
#include "hosting/seats/hosted_scene_seats.h"
#include "hosting/seats/hosted_scene_services.h"
#include "hosting/seats/seat.h"
#include "hosting/seats/slots.h"
#include "hosting/units/hosting_unit.h"
#include "hosting/units/row_text.h"
#include "hosting/units/unit_services.h"
#include "platform/env.h"

// What a scene row's seat starts from: the scene base's shared bodies; the
// cartridge's words filled, a base slot left raw taking the scene base's body,
// their raw words counted at the first seating; the same with no base slot
// touched; or the cartridge's words mapped at every seating, a base slot left
// raw taking the shared body, their raw words counted every time.
enum class SceneStart { Shared, Filled, FilledAsIs, Mapped };

// The switches that put a no-op seat in slot 0 or slot 9 (a value starting
// with the digit zero).
inline constexpr char kSceneSlot0Switch[] = "VORNAX_SCENE_SLOT0";
inline constexpr char kSceneSlot9Switch[] = "VORNAX_SCENE_SLOT9";

struct SceneRow {
    using cls = void;
    static constexpr int id = -1;
    static constexpr const char* scene_name = nullptr;
    static constexpr bool sublevel = false;
    static constexpr const char* profile = nullptr;
    static constexpr u32 size = 0;
    static constexpr std::nullptr_t table_words = nullptr;
    static constexpr const char* table_key = nullptr;
    static constexpr SceneStart start = SceneStart::Shared;
    static constexpr int raw_words = 0;
    static constexpr const char* shape_line = nullptr;
    static constexpr std::nullptr_t at_exit = nullptr;
    static constexpr int module = -1;
    using once = Calls<>;
    using states = NoStates;
    using prelude = Calls<>;
    using after = Calls<>;
    static constexpr u32 clear_from = 0;
    using members = Members<>;
    static constexpr std::nullptr_t census_target = nullptr;
    using own = OwnSlots<>;
    static constexpr bool notes_table_after = false;
    static constexpr std::nullptr_t factory = nullptr;
    static constexpr std::nullptr_t seat_builder = nullptr;
    static constexpr bool unbuilt = false;
};

template <class T>
concept SceneHostingRow = std::is_base_of_v<SceneRow, T>;

template <class Row> struct SceneUnit;

namespace scene_detail {

// Whether a switch's value starts with the digit zero (read at every seat).
inline bool switch_zero(const char* name) {
    const char* v = env_get(name);
    return v && v[0] == '0';
}

template <class Row, class S, auto Field, auto Body, class Args = typename S::arguments> struct CountThen;
template <class Row, class S, auto Field, auto Body, class... A> struct CountThen<Row, S, Field, Body, std::tuple<A...>> {
    static typename S::result run(void* self, A... args) {
        ++(Row::counters().*Field);
        return seat_detail::Thunk<S, Body>::run(self, args...);
    }
};
template <class Row, class S, auto Field, auto Body, auto V, class Args = typename S::arguments> struct CountCallAnswer;
template <class Row, class S, auto Field, auto Body, auto V, class... A>
struct CountCallAnswer<Row, S, Field, Body, V, std::tuple<A...>> {
    static typename S::result run(void* self, A... args) {
        ++(Row::counters().*Field);
        seat_detail::call<Body>(self, args...);
        return static_cast<typename S::result>(V);
    }
};
template <class Row, class S, auto Field, auto V, class Args = typename S::arguments> struct CountAnswer;
template <class Row, class S, auto Field, auto V, class... A> struct CountAnswer<Row, S, Field, V, std::tuple<A...>> {
    static typename S::result run(void*, A...) {
        ++(Row::counters().*Field);
        return static_cast<typename S::result>(V);
    }
};
// Counts into a counter outside the row's own (a shared no-op's).
template <class S, auto Counter, auto V, class Args = typename S::arguments> struct CountElsewhere;
template <class S, auto Counter, auto V, class... A> struct CountElsewhere<S, Counter, V, std::tuple<A...>> {
    static typename S::result run(void*, A...) {
        ++Counter();
        return static_cast<typename S::result>(V);
    }
};

// The scene-level once flag of an overlay's check and relink.
bool* module_once_flag(int module);

}  // namespace scene_detail

// The destructors of a scene with a destruction part of its own: Destroy (a
// routine taking the object), then the scene base's complete destructor (the
// object counted in the destructor census first) or its deleting one.
template <auto Destroy> void* scene_complete_after(void* self, u32 ignored) {
    dtor_census_count(self);
    std::invoke(Destroy, static_cast<typename seat_detail::Body<decltype(Destroy)>::receiver>(self));
    return dbase_complete(self, ignored);
}
template <auto Destroy> void* scene_deleting_after(void* self) {
    std::invoke(Destroy, static_cast<typename seat_detail::Body<decltype(Destroy)>::receiver>(self));
    return dbase_deleting(self);
}

// Slot S counts into the row's counters (Row::counters().*Field), then runs
// Body and answers its result.
template <class S, auto Field, auto Body> struct Counted {
    template <class Row, class T> static void put(T& t) {
        t.template put<S>(&scene_detail::CountThen<Row, S, Field, Body>::run);
    }
};
// Slot S counts, runs Body and answers V whatever Body answered.
template <class S, auto Field, auto Body, auto V> struct CountedThen {
    template <class Row, class T> static void put(T& t) {
        t.template put<S>(&scene_detail::CountCallAnswer<Row, S, Field, Body, V>::run);
    }
};
// Slot S counts and answers V.
template <class S, auto Field, auto V> struct CountedReturns {
    template <class Row, class T> static void put(T& t) {
        t.template put<S>(&scene_detail::CountAnswer<Row, S, Field, V>::run);
    }
};
// Slot S counts into Counter() (a counter the scenes share) and answers V.
template <class S, auto Counter, auto V> struct CountedShared {
    template <class Row, class T> static void put(T& t) {
        t.template put<S>(&scene_detail::CountElsewhere<S, Counter, V>::run);
    }
};
// Under the switch Switch (a value starting with zero) slot takes Noop's
// word, else Item's; the switch is read at every seating.
template <auto Switch, class Noop, class Item> struct UnlessSwitchZero {
    template <class Row, class T> static void put(T& t) {
        if (scene_detail::switch_zero(Switch))
            Noop::template put<Row>(t);
        else
            Item::template put<Row>(t);
    }
};

// Slot S counts and runs Body, as Counted; a null Body leaves the slot as it is.
template <class S, auto Field, auto Body> struct CountedIfGiven {
    template <class Row, class T> static void put(T& t) {
        if constexpr (!std::is_null_pointer_v<decltype(Body)>) Counted<S, Field, Body>::template put<Row>(t);
    }
};

// ---- A filled scene that counts the slots it seats ----

// The counters of such a scene's slots (cleanup stays 0 for a scene without
// a CleanupResources of its own).
struct FilledSceneCounts {
    u32 init, cleanup, behavior, render, pending_destroy, d2, d0;
};

namespace scene_detail {
// "  [<tag>] VTABLE SHAPE: port_scene_fill_rom left %u raw QV word(s) in the
// 18-slot table, expected <raw>\n", built while the code compiles.
template <RowText Tag, int Raw> struct FilledShapeLine {
    static constexpr std::size_t kBytes = 160;
    static constexpr std::array<char, kBytes> make() {
        std::array<char, kBytes> out{};
        std::size_t at = 0;
        auto put = [&](const char* s) {
            while (*s) out[at++] = *s++;
        };
        put("  [");
        put(Tag.text);
        put("] VTABLE SHAPE: port_scene_fill_rom left %u raw QV word(s) in the 18-slot table, expected ");
        char digits[12]{};
        int n = 0;
        for (int v = Raw; v > 0 || n == 0; v /= 10) digits[n++] = static_cast<char>('0' + v % 10);
        while (n) out[at++] = digits[--n];
        put("\n");
        return out;
    }
    static_assert(Raw >= 0 && sizeof(Tag.text) < 40, "a short tag and a count of raw words");
    static constexpr std::array<char, kBytes> line = make();
};
}  // namespace scene_detail

// The row form of a scene whose seat starts from the cartridge's words,
// filled (the fill leaves RawWords raw, else the shape line tagged Tag is
// printed at the first seating), whose own slots count into Counters() and
// whose report AtExit is registered in a scene run of its id; TableKey is
// its table's data key. Its own slots are CountedSceneSlots.
template <class Cls, int Id, RowText Name, RowText TableKey, RowText Tag, int RawWords, FilledSceneCounts& (*Counters)(),
          void (*AtExit)()>
struct CountedFilledSceneRow : SceneRow {
    using cls = Cls;
    static constexpr int id = Id;
    static constexpr const char* scene_name = Name.text;
    static constexpr SceneStart start = SceneStart::Filled;
    static constexpr int raw_words = RawWords;
    static constexpr const char* shape_line = scene_detail::FilledShapeLine<Tag, RawWords>::line.data();
    static constexpr auto at_exit = AtExit;
    static constexpr const char* table_key = TableKey.text;
    static FilledSceneCounts& counters() { return Counters(); }
};
// The slots such a scene seats, each counted: its InitResources, its
// CleanupResources (null: none of its own), its Behavior, Render answering
// 1, OnPendingDestroy answering false, and its complete and deleting
// destructors.
template <auto Init, auto Cleanup, auto Behavior, auto Complete, auto Deleting>
using CountedSceneSlots = OwnSlots<Counted<slot::InitResources, &FilledSceneCounts::init, Init>,
                                   CountedIfGiven<slot::CleanupResources, &FilledSceneCounts::cleanup, Cleanup>,
                                   Counted<slot::Behavior, &FilledSceneCounts::behavior, Behavior>,
                                   CountedReturns<slot::Render, &FilledSceneCounts::render, 1>,
                                   CountedReturns<slot::OnPendingDestroy, &FilledSceneCounts::pending_destroy, false>,
                                   Counted<slot::CompleteDestructor, &FilledSceneCounts::d2, Complete>,
                                   Counted<slot::DeletingDestructor, &FilledSceneCounts::d0, Deleting>>;

template <class Row> struct SceneUnit {
    static_assert(SceneHostingRow<Row>, "a scene row derives from SceneRow");
    static_assert(Row::id >= 0 && Row::id < 512, "a scene row gives its scene id");
    static_assert(unit_detail::has_text(Row::scene_name), "a scene row gives its scene name");
    static_assert(Row::start == SceneStart::Shared || unit_detail::has_text(Row::shape_line),
                  "a filled scene row gives its shape line");
    static constexpr u32 size = unit_detail::size_of<Row>();
    static_assert(unit_detail::fits<Row>(), "the class's struct is larger than its factory's block");
    static_assert(Row::module < 128, "an overlay number below 128");

    // The scene's table: the row's own (table_words; null: none to seat) or
    // the image's table of its id.
    static ProcessSeat* table_or_null() {
        if constexpr (std::is_null_pointer_v<std::remove_cv_t<decltype(Row::table_words)>>) {
            return &image_scene_table(static_cast<u16>(Row::id));
        } else {
            return reinterpret_cast<ProcessSeat*>(Row::table_words());
        }
    }
    static ProcessSeat& table() { return *table_or_null(); }

    // The seat builder.
    static void seat() {
        if (!once_done) {
            once_done = true;
            Row::once::run();
            unit_state_seat<typename Row::states>();
            if constexpr (Row::module >= 0) {
                if (bool* done = scene_detail::module_once_flag(Row::module); !*done) {
                    *done = true;
                    module_check_and_relink(Row::module);
                }
            }
        }
        Row::prelude::run();
        ProcessSeat* where = table_or_null();
        if (!where) return;
        ProcessSeat& t = *where;
        [[maybe_unused]] int raw = 0;
        bool first = !seated;
        if constexpr (Row::start == SceneStart::Filled) {
            first = hosted_scene_fill(static_cast<u16>(Row::id), Row::raw_words, Row::shape_line, &seated);
        } else if constexpr (Row::start == SceneStart::Shared) {
            scene_base_slots(t);
            defaults(t);
        } else {
            raw = port_scene_fill_rom(t.word, 18);
            if constexpr (Row::start == SceneStart::Mapped) {
                // A base slot the map could not give takes the scenes' shared
                // body, so that no console word is ever called.
                ProcessSeat shared{};
                scene_base_slots_into(shared);
                for (int k : {1, 2, 4, 5, 7, 8, 10, 11, 13, 14, 15})
                    if (!seat_word_is_host_entry(t.word[k])) t.word[k] = shared.word[k];
            }
        }
        seated = true;
        if constexpr (!std::is_null_pointer_v<std::remove_cv_t<decltype(Row::census_target)>>) {
            put_census_destructors<Row::census_target>(t);
        }
        Row::own::template put<Row>(t);
        if constexpr (Row::notes_table_after) {
            complete_body = t.template get<slot::CompleteDestructor>();
            t.template put<slot::CompleteDestructor>(&complete_then_note);
        }
        if constexpr (Row::start == SceneStart::Mapped || Row::start == SceneStart::FilledAsIs) {
            if (Row::start == SceneStart::Mapped || first) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
                if (raw != Row::raw_words) std::fprintf(stderr, Row::shape_line, static_cast<unsigned>(raw));
#pragma GCC diagnostic pop
            }
        }
        if constexpr (!std::is_null_pointer_v<std::remove_cv_t<decltype(Row::at_exit)>>) {
            if (first && !exit_registered && requested_scene_run() == Row::id) {
                exit_registered = true;
                std::atexit(Row::at_exit);
            }
        }
        Row::after::run();
    }
    // Whether the row's exit report was registered (in a scene run of its id).
    static bool exit_report_registered() { return exit_registered; }
    static bool is_seated() { return seated; }

    // The factory: the scene record from the game heap bound to the scene's
    // table (flags 0x05), cleared from clear_from, its members constructed
    // first to last; null when the heap is full.
    static fBase_c* create() {
        static_assert(size > 0, "a scene row with a factory names its class or its size");
        fBase_c* process = hosted_scene_new(size, static_cast<u16>(Row::id));
        if (!process) return nullptr;
        if constexpr (Row::clear_from != 0) {
            static_assert(Row::clear_from <= size);
            std::memset(reinterpret_cast<u8*>(process) + Row::clear_from, 0, size - Row::clear_from);
        }
        unit_detail::MemberWalk<Row>::construct(process);
        return process;
    }

    // The object's word 0 after its slot-16 body ran (a row that notes it).
    static u32 table_after_destruction() { return noted; }

private:
    static inline bool once_done = false;
    static inline bool seated = false;
    static inline bool exit_registered = false;
    static inline u32 noted = 0;
    static inline slot::CompleteDestructor::entry_type* complete_body = nullptr;

    // What a shared-base row's own slots start from: the main slots answer 1,
    // slot 12 nothing, the destructors the scene base's (the complete one
    // counted in the destructor census).
    static void defaults(ProcessSeat& t) {
        using namespace slot;
        t.template put<InitResources>(returns<InitResources, 1>);
        t.template put<CleanupResources>(returns<CleanupResources, 1>);
        t.template put<Behavior>(returns<Behavior, 1>);
        t.template put<Render>(returns<Render, 1>);
        t.template put<OnPendingDestroy>(empty<OnPendingDestroy>);
        t.template put<CompleteDestructor>(&dbase_complete);
        t.template put<DeletingDestructor>(&dbase_deleting);
    }
    static void* complete_then_note(void* self, u32 ignored) {
        void* r = complete_body(self, ignored);
        std::memcpy(&noted, self, sizeof noted);
        return r;
    }
};

namespace scene_detail {
template <class Row>
concept HasBlock = requires { typename Row::template block<Row>; };

template <class Row> constexpr HostedSceneFactory* factory_of() {
    if constexpr (HasBlock<Row>) {
        return &Row::template block<Row>::create;
    } else if constexpr (!std::is_null_pointer_v<std::remove_cv_t<decltype(Row::factory)>>) {
        return Row::factory;
    } else if constexpr (unit_detail::size_of<Row>() > 0) {
        return &SceneUnit<Row>::create;
    } else {
        return nullptr;
    }
}
template <class Row> constexpr void (*seat_of())() {
    if constexpr (HasBlock<Row>) {
        return &Row::template block<Row>::seat;
    } else if constexpr (!std::is_null_pointer_v<std::remove_cv_t<decltype(Row::seat_builder)>>) {
        return Row::seat_builder;
    } else {
        return &SceneUnit<Row>::seat;
    }
}
}  // namespace scene_detail

namespace scene_detail {
// The data key of a row's table (kNoTableKey: none).
inline constexpr u32 kNoTableKey = 0xFFFFFFFF;
template <class Row> constexpr u32 table_key_of() {
    if constexpr (Row::table_key != nullptr) {
        return DataKeyFor<ProcessSeat>(Row::table_key).index;
    } else {
        return kNoTableKey;
    }
}
}  // namespace scene_detail

// One scene row's entry in the registry: with its table's data key, the
// place of its own table in the scenes' band (the keyed rows in id order).
struct SceneEntry {
    u16 id;
    HostedSceneFactory* factory;
    void (*seat)();
    bool unbuilt;
    u32 table_key;
    u8 table_place;
};

// The listed rows by scene id (no id twice).
template <class... Rows> struct SceneList {
    // How many keyed rows come before a row of this id.
    static constexpr u8 keyed_before(int id) {
        u8 n = 0;
        ((n += (Rows::table_key != nullptr && Rows::id < id) ? 1 : 0), ...);
        return n;
    }
    static constexpr std::size_t keyed = ((Rows::table_key != nullptr ? 1 : 0) + ... + 0);
    static constexpr SceneEntry entries[] = {
        {static_cast<u16>(Rows::id), scene_detail::factory_of<Rows>(), scene_detail::seat_of<Rows>(), Rows::unbuilt,
         scene_detail::table_key_of<Rows>(), keyed_before(Rows::id)}...,
        {0xFFFF, nullptr, nullptr, false, scene_detail::kNoTableKey, 0}};
    static constexpr bool ids_apart() {
        constexpr int ids[] = {Rows::id..., -1};
        for (std::size_t i = 0; i < sizeof...(Rows); ++i)
            for (std::size_t j = i + 1; j < sizeof...(Rows); ++j)
                if (ids[i] == ids[j]) return false;
        return true;
    }
    static const SceneEntry* find(u16 id) {
        static_assert(ids_apart(), "one scene row per scene id");
        for (std::size_t i = 0; i < sizeof...(Rows); ++i)
            if (entries[i].id == id) return &entries[i];
        return nullptr;
    }
};
