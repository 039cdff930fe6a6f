// The named bindings of a build-tables folder: data_bindings.tsv, held to the
// key registry (hosting/romdata/data_keys.tsv) and to the folder's manifest.
//
//   # data-bindings v1
//   <key>	<symbol>[	<offset>]
//
// A key of the registry, a symbol of the manifest (any part), and the byte in
// it where the key's bytes begin (decimal, 0 when left out). Each key once.
// A key the registry names a symbol for is bound to that symbol without a row.
// A set of the game's tables binds every key and gives each at least the
// registry's least bytes; a set made for the tests may leave keys unbound and
// may bind one short, which start-up then refuses.
#pragma once

#include <string>
#include <vector>

#include "hosting/types.h"

inline constexpr const char* kDataBindingsName = "data_bindings.tsv";
inline constexpr const char* kDataBindingsHeader = "# data-bindings v1";
inline constexpr const char* kDataKeysHeader = "# data-keys v1";

struct DataKeyRow {
    std::string key;
    std::string type;
    u64 least = 0;
    std::string symbol;  // empty: bound by a folder's row
};

// One resolved binding: the key, the symbol, the C++ name of its home, the
// offset in it and the bytes from there to the symbol's end.
struct DataBindingOut {
    std::string key;
    std::string symbol;
    std::string home;
    u64 offset = 0;
    u64 size = 0;
};

// A symbol of the set: its manifest name, the C++ name of its home, its size.
struct DataSymbol {
    std::string name;
    std::string home;
    u64 size = 0;
};

// Reads the registry; false with the reason in `error`.
bool data_keys_read(const std::string& text, std::vector<DataKeyRow>& keys, std::string& error);

// Reads a folder's bindings (text may be empty: the folder has none) against the
// registry and the set's symbols and resolves every key that is bound, the
// registry's own symbols included, in registry order. False, with one line in
// `error`, on a row that breaks the format, names an unknown key or symbol,
// binds a key twice, or reaches past its symbol; a set of the game's tables
// (`synthetic` false) also fails on a key bound under its least bytes.
bool data_bindings_resolve(const std::string& text, const std::vector<DataKeyRow>& keys,
                           const std::vector<DataSymbol>& symbols, bool synthetic,
                           std::vector<DataBindingOut>& out, std::string& error);
// False, naming the first, when a key is left unbound (a set of the game's
// tables binds every key).
bool data_bindings_complete(const std::vector<DataKeyRow>& keys, const std::vector<DataBindingOut>& bound,
                            std::string& error);

// The generated unit: the rows of data_binding_rows() of this set.
std::string data_bindings_emit(const std::vector<DataBindingOut>& bindings, const std::string& folder);
