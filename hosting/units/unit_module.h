// The module data of a hosting row: what a course module's static
// initialisers and once block give a class of the module, declared as one
// column of the class's row, and the rows of the modules whose mount runs a
// set-up of their own.
//
// A class of a module names its data in its row:
//
//     static constexpr char kFileIds[] = "looping_platform.file_ids";
//     static constexpr char kUnit[] = "looping platform";
//     static constexpr char kAttributes[] = "looping_platform.attributes.";
//     using module_data = RowModuleData<NoModule, FileIdsAt<kFileIds, 6, kUnit>,
//                                    VariantKeys<kAttributes, 3>, BgActorFiles>;
//
// and its methods reach it through the row: UnitModule<Row>::file(i) (the
// i-th file reference, null until built; use(i) sets the column up first),
// file_of(number) (by the file's
// number, for a fixed list), variant(v) (the bytes bound under the key of
// variant v: the prefix and the number, "looping_platform.attributes.2"),
// record(v) (a record of the row's own type per variant, in the band, that
// the class fills from the others).
//
// The parts of the column, in order:
//   the module          NoModule, or Module<number> (its layout check and
//                       relink once per process, shared by every class of
//                       the module; Module<number, false> for none)
//   the files           NoFiles; FileNumbers<n...> (the numbers the module
//                       gives, a number below 0x8000 a handle of the file
//                       table); FileList<array> (the same, from an array
//                       of the module's header); FileIdsAt<key, count,
//                       unit> (count u16 file ids the build's tables bind
//                       under key: a build that gives fewer builds none
//                       and says so in one line naming unit)
//   the variants        NoVariants, or VariantKeys<prefix, count>
//   the record type     void, or a trivial type kept once per variant
// The unit's seat builder runs the column's set-up first, once per process
// (the module's once block, then the files, each file reference entered on
// the game's destructor chain so that it is given back at exit).
//
// A module whose mount runs a set-up of its own (state seats and static
// initialisers of classes whose seats do not run them, or run them too) has a
// row: a struct named <Name>_module at the start of a line of a header below
// src/, one line, derived from ModuleSetUp<number, routines...> (the routines
// run in order) or, for a module whose mount makes file references no class
// row names, ModuleWithData<number, column, routines...> (the column's set-up
// first):
//
//     struct Ov015b_module : ModuleSetUp<15, &KnockDownPlank::CheckStates> {};
//     struct Ov066_module : ModuleWithData<66, RowModuleData<NoModule, FileList<kOv066Files>>> {};
//
// A module's once block is Module<number, relinks, body...>::set_up: on its
// first call the layout check and relink (when relinks), then each body
// routine in order; a row's prelude or a module row names it.
//
// The build lists every such row in the overlays' set-up list
// (cmake/HostedUnits.cmake writes generated/hosted_units/hosted_modules.cpp),
// which the actor overlays' mount runs by module number.
//
// State: each column's once flag, its file references and its records (one
// block for every row that names the same column), and each module's once
// flag, live in the console memory image, so a savestate carries them; game
// thread only. They are zero-filled template members, which both compilers
// give a section of their own named for the symbol
// (.bss._ZN14ModuleDataUnitI..., .bss._ZN6ModuleI...); the image's layout
// (hosting/modules/qvstate.ld) takes those sections after its bands. A
// section attribute would not do: g++ ignores it on template members. A row
// and the texts its column names must have external linkage for this (every
// row of a header has, its texts `inline constexpr`): one in an unnamed
// namespace keeps its module data in the host's own memory. The file references' type and
// their building are the game's (ModuleFileOps, src/framework/module_files.h).
#pragma once

#include <array>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "hosting/modules/module_data.h"
#include "hosting/romdata/game_data.h"
#include "hosting/types.h"

// What a column's file references are and how they are built (the game's:
// src/framework/module_files.h defines it for every column).
template <class Data> struct ModuleFileOps;

// ---- The module ----

struct NoModule {
    static void set_up() {}
};
template <int Number, bool Relinks = true, auto... Body> struct Module {
    static_assert(Number > 0, "a module has a number");
    static constexpr int number = Number;
    // The module's once block: its layout check and relink, then its body,
    // once per process.
    static void set_up() {
        if (once) return;
        once = 1;
        if constexpr (Relinks) module_check_and_relink(Number);
        (Body(), ...);
    }
    static inline u8 once{};  // in the image (see the top)
};

// ---- The files ----

struct NoFiles {
    static constexpr u32 count = 0;
    template <class Ops, class Ref> static bool build(Ref*) { return true; }
};
template <u16... Numbers> struct FileNumbers {
    static_assert(sizeof...(Numbers) > 0, "a list of files has a file");
    static constexpr u32 count = sizeof...(Numbers);
    static constexpr u16 numbers[] = {Numbers...};
    template <class Ops, class Ref> static bool build(Ref* refs) {
        for (u32 i = 0; i < count; ++i) Ops::build(refs[i], numbers[i]);
        return true;
    }
    template <class Ops, class Ref> static void build_again(Ref* refs) {
        for (u32 i = 0; i < count; ++i) Ops::build_again(refs[i], numbers[i]);
    }
};
// The same over a list the module's header keeps (an array of u16).
template <auto& List> struct FileList {
    static constexpr u32 count = u32(std::size(List));
    static_assert(count > 0, "a list of files has a file");
    static constexpr const u16* numbers = List;
    template <class Ops, class Ref> static bool build(Ref* refs) {
        for (u32 i = 0; i < count; ++i) Ops::build(refs[i], List[i]);
        return true;
    }
    template <class Ops, class Ref> static void build_again(Ref* refs) {
        for (u32 i = 0; i < count; ++i) Ops::build_again(refs[i], List[i]);
    }
};
template <const char* Key, u32 Count, const char* Unit> struct FileIdsAt {
    static_assert(Count > 0, "a list of files has a file");
    static constexpr u32 count = Count;
    static constexpr u32 key = DataKeyFor<void>(Key).index;
    template <class Ops, class Ref> static bool build(Ref* refs) { return Ops::build_from_ids(Unit, key, refs, Count); }
};

// ---- The variants ----

namespace unit_module_detail {
constexpr std::size_t length(const char* s) {
    std::size_t n = 0;
    while (s[n]) ++n;
    return n;
}
// The key of variant N: the prefix, then N in decimal.
template <const char* Prefix, u32 N> struct NumberedKey {
    static constexpr std::size_t prefix = length(Prefix);
    static constexpr std::array<char, prefix + 11> text = [] {
        std::array<char, prefix + 11> a{};
        for (std::size_t i = 0; i < prefix; ++i) a[i] = Prefix[i];
        char digits[10] = {};
        std::size_t d = 0;
        u32 v = N;
        do {
            digits[d++] = char('0' + v % 10);
            v /= 10;
        } while (v);
        for (std::size_t i = 0; i < d; ++i) a[prefix + i] = digits[d - 1 - i];
        return a;
    }();
    static constexpr u32 index = DataKeyFor<void>(text.data()).index;
};
template <const char* Prefix, class Seq> struct NumberedKeys;
template <const char* Prefix, u32... N> struct NumberedKeys<Prefix, std::integer_sequence<u32, N...>> {
    static constexpr u32 indices[] = {NumberedKey<Prefix, N>::index...};
};
}  // namespace unit_module_detail

struct NoVariants {
    static constexpr u32 count = 0;
    static u32 key(u32) { return 0; }
};
template <const char* Prefix, u32 Count> struct VariantKeys {
    static_assert(Count > 0, "a class with variants has one");
    static constexpr u32 count = Count;
    // The key index of variant v (v below count).
    static u32 key(u32 v) {
        return unit_module_detail::NumberedKeys<Prefix, std::make_integer_sequence<u32, Count>>::indices[v];
    }
};

// ---- The column ----

template <class Mod, class Files, class Variants = NoVariants, class Record = void> struct RowModuleData {
    using module = Mod;
    using files = Files;
    using variants = Variants;
    using record = Record;
};
struct NoModuleData {};

namespace unit_module_detail {
template <class Row> constexpr bool has_data = !std::is_same_v<typename Row::module_data, NoModuleData>;
template <class Record, u32 Count> struct Records {
    static_assert(std::is_trivial_v<Record>, "a module record lives in zeroed image bytes");
    Record rows[Count > 0 ? Count : 1];
};
template <u32 Count> struct Records<void, Count> {};
template <class Ref, u32 Files, class Record, u32 Variants> struct Block {
    Ref refs[Files > 0 ? Files : 1];
    [[no_unique_address]] Records<Record, Variants> records;
    u8 once;   // the files' static initialiser has run
    u8 built;  // it built the references
};
}  // namespace unit_module_detail

// The module data of a column: one block for every row that names the same
// column (a family's base row names it once for all the module's classes).
template <class Data> struct ModuleDataUnit {
    using data = Data;
    using ops = ModuleFileOps<Data>;
    using files = typename data::files;
    using variants = typename data::variants;
    using record_type = typename data::record;
    using file_type = typename ops::file;
    using block_type =
        unit_module_detail::Block<typename ops::ref, files::count, record_type, variants::count ? variants::count : 1>;
    static_assert(std::is_trivial_v<block_type>, "a row's module data lives in zeroed image bytes");

    // The module's once block, then the files' static initialiser; once.
    static void set_up() {
        data::module::set_up();
        block_type& b = block;
        if (b.once) return;
        b.once = 1;
        b.built = files::template build<ops>(b.refs) ? 1 : 0;
    }
    // The same for a module whose static initialiser runs at every call of
    // its preparation: the first call as set_up, every later one makes each
    // reference again from its number, keeping its one place on the
    // destructor chain (so that the chain never runs into itself).
    static void set_up_every_call() {
        if (!block.once) return set_up();
        files::template build_again<ops>(block.refs);
    }
    // File reference i; null past the list, or until it was built.
    static file_type* file(u32 i) {
        block_type& b = block;
        return b.built && i < files::count ? ops::pointer(b.refs[i]) : nullptr;
    }
    // File reference i of a column that a class may reach before any seat
    // builder ran it (a class whose references the module makes on first
    // use): the column set up first, once.
    static file_type* use(u32 i) {
        set_up();
        return file(i);
    }
    // The reference of file `number` of a fixed list; null for any other.
    static file_type* file_of(u16 number) {
        static_assert(files::count > 0);
        for (u32 i = 0; i < files::count; ++i)
            if (files::numbers[i] == number) return file(i);
        return nullptr;
    }
    // The bytes bound under variant v's key (none past the variants, or when
    // the build binds none).
    static DataBound variant(u32 v) {
        static_assert(variants::count > 0, "the row names no variants");
        if (v >= variants::count) return {nullptr, 0};
        return data_bound(variants::key(v));
    }
    // The row's record of variant v (of its only record without variants).
    static record_type* record(u32 v) {
        static_assert(!std::is_void_v<record_type>, "the row names no record type");
        return v < (variants::count ? variants::count : 1) ? &block.records.rows[v] : nullptr;
    }
    // The row's only record, filled with the file references in list order
    // (a record of one reference a file), each made on first use as by use().
    static record_type* files_record() {
        static_assert(!std::is_void_v<record_type> && variants::count == 0, "the row names one record");
        record_type* r = record(0);
        fill_files(r, std::make_index_sequence<files::count>{});
        return r;
    }
    // Whether the files' static initialiser has run, and whether it built the
    // references.
    static bool ran() { return block.once != 0; }
    static bool built() { return block.built != 0; }

    static inline block_type block{};  // in the image (see the top)

  private:
    template <class Record, std::size_t... I> static void fill_files(Record* r, std::index_sequence<I...>) {
        *r = Record{use(I)...};
    }
};

// The module data of a row.
template <class Row> using UnitModule = ModuleDataUnit<typename Row::module_data>;

// The column's set-up, as a routine (for a module row's set-up list).
template <class Data> void module_data_set_up() { ModuleDataUnit<Data>::set_up(); }
template <class Row> void unit_module_set_up() { module_data_set_up<typename Row::module_data>(); }

// Run by the unit's seat builder first: the row's module data, when it has one.
template <class Row> void unit_module_seat() {
    if constexpr (unit_module_detail::has_data<Row>) UnitModule<Row>::set_up();
}

// ---- The module rows ----

struct UnitModuleRow {
    static constexpr int number = 0;
};
template <class T>
concept ModuleRow = std::is_base_of_v<UnitModuleRow, T>;

// A module row's number and set-up: the routines, in order.
template <int Number, auto... Routines> struct ModuleSetUp : UnitModuleRow {
    static_assert(Number > 0, "a module row gives its number");
    static constexpr int number = Number;
    struct setup {
        static void run() { (Routines(), ...); }
    };
};
// The same for a module whose mount makes file references of its own: the
// column Data set up first (UnitModule<Row> reaches it), then the routines.
template <int Number, class Data, auto... Routines>
struct ModuleWithData : ModuleSetUp<Number, &module_data_set_up<Data>, Routines...> {
    using module_data = Data;
};

// The set-up list of the listed module rows: runs the set-up of every row of
// the given number, in list order.
template <class... Rows> struct UnitModuleList {
    static_assert((ModuleRow<Rows> && ...), "a module row derives from UnitModuleRow");
    static_assert(((Rows::number > 0) && ...), "a module row gives its number");
    static void run(int module) { ((Rows::number == module ? Rows::setup::run() : void()), ...); }
};
