// The game's data by name: how game code reaches a cartridge table, record or
// word once romdata.bin is in place. Calls only the rest of hosting.
//
// Four ways in, and no other:
//   - a key of the registry (hosting/romdata/data_keys.tsv): data_binding<T>
//     and data_table<T>. A build-tables folder binds each key to a symbol of
//     its manifest in data_bindings.tsv (a key the game's data names itself is
//     bound to that symbol by the registry); the table generator resolves the
//     rows, and a key no row binds answers null;
//   - the span of a console object, game_data_span: the object of the game's
//     data (a code module's row, a level overlay's image, an object of the
//     main program) a pointer lies in;
//   - the console address of an object, game_data_at: where in the host an
//     address the game's data holds (a pointer word, a relink target) lies;
//   - the profile records by class id, game_actor_profile_record: every
//     object named g_profile_NAME, indexed by the class id at its +4; and by
//     class name, game_actor_profile_record_named, for a class whose id only
//     its record gives.
//
// Start and stop: game_data_start runs once at start-up, right after the
// loader has put romdata.bin in place; it builds the span list and the profile
// index and prints the one line that says how many keys are bound and which
// are missing. Nothing stops it: the tables live for the whole process.
// A test world mounts sets of its own over the build's (game_data_mount), as
// a cartridge of the test's making; their objects and bindings are looked up
// first, the last mounted first of all.
//
// Where the state lives: the bound homes are the game data's own (module
// homes in .qvstate, the main program's objects in host globals); the lists
// and indexes here are the host's own caches of fixed addresses, rebuilt from
// the sets at every mount.
#pragma once

#include <cstddef>
#include <type_traits>

#include "data_keys.h"
#include "hosting/types.h"

struct SpawnInfo;

// The first byte and the end of one object of the game data.
struct GameDataSpan {
    const u8* begin;
    const u8* end;
};
// The object `p` lies in, or both null when it lies in none.
GameDataSpan game_data_span(const void* p);

// One named object of a set: its manifest name, its home and its size.
struct GameDataObject {
    const char* name;
    u8* home;
    u32 size;
};
// The object of that name, mounted sets first; null when no set has one.
const GameDataObject* game_data_object(const char* name);

// The host place of a console address of the game data: inside the object
// whose console range holds it (a code module's row by its cartridge address,
// an object named for its address, data_hhhhhhhh or data_ovNNN_hhhhhhhh),
// mounted sets first; null when the address lies in no such object.
void* game_data_at(u32 address);

// The profile record whose class id (the halfword at +4) is `id`, mounted sets
// first; null when no record carries it.
SpawnInfo* game_actor_profile_record(u16 id);
// The profile record of the class named `class_name`: the object
// g_profile_NAME of the first set that has an object of that name (the last
// mounted first, the build's last). `named` says how many objects of that
// name that set holds; the record is answered only when it holds one, long
// enough to carry a class id.
SpawnInfo* game_actor_profile_record_named(const char* class_name, u32* named);

// One binding of a set: the key, the symbol it names, the home it resolves to
// (the symbol's home plus the row's offset) and the bytes from there to the
// symbol's end.
struct DataBindingRow {
    const char* key;
    const char* symbol;
    u8* home;
    u32 size;
};
struct DataBindingRows {
    const DataBindingRow* rows;
    u32 count;
};
// The bindings of this build's tables (the generated data_bindings.cpp of the
// set the program links; none without tables).
DataBindingRows data_binding_rows();

// A set of game data a test world mounts over the build's.
struct GameDataSet {
    const GameDataObject* objects;
    u32 object_count;
    const DataBindingRow* bindings;
    u32 binding_count;
};
// Mounts `set` over the build's tables and the sets mounted before it (a set
// mounted again keeps its place, its rows read afresh); unmount takes it away.
// The caller keeps the set and everything it points at alive while it is
// mounted.
void game_data_mount(const GameDataSet* set);
void game_data_unmount(const GameDataSet* set);

// The start-up step: indexes the build's tables and prints their one line.
void game_data_start();

// ---- Keys ----

namespace data_keys_detail {
consteval int compare(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (*a != *b) return static_cast<unsigned char>(*a) < static_cast<unsigned char>(*b) ? -1 : 1;
        if (!*a) return 0;
    }
}
consteval u32 index_of(const char* key) {
    u32 lo = 0, hi = kDataKeyCount;
    while (lo < hi) {
        u32 mid = (lo + hi) / 2;
        int c = compare(kDataKeys[mid].key, key);
        if (c == 0) return mid;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    throw "not a key of hosting/romdata/data_keys.tsv";
}
}  // namespace data_keys_detail

// A key of the registry, checked while the code compiles: it must be listed,
// and a T must fit in the bytes the key's readers are promised.
template <class T> struct DataKeyFor {
    u32 index;
    consteval DataKeyFor(const char* key) : index(data_keys_detail::index_of(key)) {
        if constexpr (!std::is_void_v<T>)
            if (sizeof(T) > kDataKeys[index].least) throw "the type is larger than the key's least size";
    }
};

// What a key resolves to: its home and the bytes from there (both 0 when
// unbound, or refused for being smaller than the key's least size).
struct DataBound {
    u8* home;
    u32 size;
};
const DataBound& data_bound(u32 index);

// The bytes under `key` as a T, or null when the key is unbound.
template <class T> T* data_binding(DataKeyFor<std::type_identity_t<T>> key) {
    return reinterpret_cast<T*>(data_bound(key.index).home);
}

// A table of Ts under `key`: as many whole rows as its binding holds.
template <class T> struct DataTable {
    T* rows;
    u32 count;
    explicit operator bool() const { return rows != nullptr; }
    T& operator[](u32 i) const { return rows[i]; }
    T* begin() const { return rows; }
    T* end() const { return rows + count; }
};
template <class T> DataTable<T> data_table(DataKeyFor<std::type_identity_t<T>> key) {
    const DataBound& b = data_bound(key.index);
    if (!b.home) return {nullptr, 0};
    return {reinterpret_cast<T*>(b.home), static_cast<u32>(b.size / sizeof(T))};
}

// The registry's name of key `index`.
inline const char* data_key_name(u32 index) { return index < kDataKeyCount ? kDataKeys[index].key : "?"; }
