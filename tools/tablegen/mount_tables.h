// The mount side of the build tables: the rows of the state-table mounts
// (state_mounts.tsv) and the contested cross words (cross_words.tsv), both
// optional, read strictly against the set's homes and emitted as the set's
// state_mount_build_rows() and cross_word_build_rows() (format in
// tests/data/romdata/build-tables/README.md). A set without them mounts and
// binds nothing, and the program says so.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "hosting/types.h"

inline constexpr const char* kStateMountsName = "state_mounts.tsv";
inline constexpr const char* kCrossWordsName = "cross_words.tsv";
inline constexpr const char* kStateMountsHeader = "# state-mounts v1";
inline constexpr const char* kCrossWordsHeader = "# cross-words v1";

// A home of the set by its manifest name: the C++ name of its home and its size.
struct MountHome {
    std::string ident;
    u64 size = 0;
};
using MountHomes = std::map<std::string, MountHome>;

struct MountRow {
    std::string home;  // ident
    u64 offset = 0;
    u32 rom_word = 0;
    std::string label;
    std::string value_home;  // ident, or empty
    u64 value_offset = 0;
};
struct MountKind {
    std::string kind;
    std::vector<MountRow> rows;
};
struct CrossCopy {
    u32 overlay = 0;
    std::string home;
    u64 offset = 0;
    std::string second_home;
    u64 second_offset = 0;
};
struct CrossWordRow {
    std::string home;
    u64 offset = 0;
    u32 rom_value = 0;
    u32 owner = 0;
    std::vector<CrossCopy> copies;
};
struct MountTables {
    std::vector<MountKind> kinds;
    std::vector<CrossWordRow> words;
};

// Reads either table (an empty text is a table not given); false with the line
// and the reason in `error` when a row breaks a rule.
bool state_mounts_read(const std::string& text, const MountHomes& homes, MountTables& out, std::string& error);
bool cross_words_read(const std::string& text, const MountHomes& homes, MountTables& out, std::string& error);
// False, with the first difference in `error`, when the tables do not hold
// every mount kind with the game's row count and the game's cross words.
bool mount_tables_match_game(const MountTables& tables, std::string& error);
// The generated unit.
std::string mount_tables_emit(const MountTables& tables, const std::string& folder);
