// The census of the core's writable data. A savestate and a rollback carry the
// host arena, the console memory image (.qvstate, with the bands the host keeps
// there), the hardware stores and a few host words they name; a word outside
// all of them that the game's behaviour reads would not come back with the
// world. So every writable symbol the core library defines is listed in
// tests/data/state_census.tsv with its class, and this test fails on a symbol
// that is not listed, on a listed one that is gone, and on an entry whose class
// its section contradicts. An entry is keyed by the object's source path and
// the symbol's demangled name, so a rename or a move shows. An entry whose
// object or symbol holds a '*' stands for every symbol it matches ('*' for
// any text): the statics of a template that every class instantiates (the
// hosting units'), one entry for them all; it is stale when it matches none.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/hal/state_census/writable_symbols.h"
#include "tests/support/build_paths.h"

namespace {

// The classes of tests/data/state_census.tsv and the reasons each allows.
const std::map<std::string, std::set<std::string>> kClasses = {
    // In a band of the console memory image: the image carries it.
    {"image", {"band"}},
    // Outside the image but carried: the rollback ring's host words, put back
    // in line with the restored world by the reseat, or set back by every
    // restore itself (the arena cursor, the timer record's words).
    {"carried", {"ring-word", "reseated", "restored"}},
    // The host's own: nothing the game's behaviour reads.
    {"host",
     {"log",        // log and trace switches, counters only printed
      "latch",      // once-latches of reports and warnings
      "switch",     // environment switches read once
      "probe",      // diagnostics and probes
      "device",     // window, display, audio, input, the graphics card
      "thread",     // host threads' own state and thread-locals
      "fixed",      // built once from the program or the game data, never changed by play
      "cache",      // caches of the host's that do not change what the game does
      "transient",  // set and used within one call, never held between frames
      "front-end",  // the host's menus, settings and profiles
      "machinery"}},  // the savestate, rollback and census machinery itself
    // A word the game's behaviour reads that still lives in host memory: it
    // must move into an image band. Counted and listed, not failed.
    {"game-pending-move", {"locked-folder", "to-move"}},
};

struct Entry {
    std::string klass;
    std::string reason;
    int line;
};
using Key = std::pair<std::string, std::string>;  // object (its source path), symbol

// Whether `text` matches `pattern`, where '*' stands for any text.
bool glob_match(const std::string& pattern, const std::string& text) {
    std::size_t p = 0, t = 0, star = std::string::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}
bool is_pattern(const Key& key) {
    return key.first.find('*') != std::string::npos || key.second.find('*') != std::string::npos;
}
// The entry that classifies a symbol: its own, else the first pattern that
// matches it (null when none does).
const std::pair<const Key, Entry>* classify(const std::map<Key, Entry>& list, const Key& key) {
    const auto own = list.find(key);
    if (own != list.end()) return &*own;
    for (const auto& item : list)
        if (is_pattern(item.first) && glob_match(item.first.first, key.first) && glob_match(item.first.second, key.second))
            return &item;
    return nullptr;
}

std::map<Key, Entry> read_list(std::vector<std::string>& faults) {
    std::map<Key, Entry> list;
    const std::string path = build_paths::source("tests/data/state_census.tsv");
    std::ifstream in(path);
    if (!in) {
        faults.push_back("cannot read " + path);
        return list;
    }
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        ++number;
        if (text.empty() || text[0] == '#') continue;
        std::vector<std::string> fields;
        std::stringstream row(text);
        for (std::string field; std::getline(row, field, '\t');) fields.push_back(field);
        // A fifth field, when present, says why (free text).
        if (fields.size() != 4 && !(fields.size() == 5 && !fields[4].empty())) {
            faults.push_back("line " + std::to_string(number) + ": not four tab-separated fields (and a why)");
            continue;
        }
        const auto klass = kClasses.find(fields[2]);
        if (klass == kClasses.end() || !klass->second.count(fields[3])) {
            faults.push_back("line " + std::to_string(number) + ": unknown class or reason " + fields[2] + "/" + fields[3]);
            continue;
        }
        if (!list.emplace(Key{fields[0], fields[1]}, Entry{fields[2], fields[3], number}).second) {
            faults.push_back("line " + std::to_string(number) + ": " + fields[0] + " " + fields[1] + " listed twice");
        }
    }
    return list;
}

struct Census {
    std::map<Key, census::WritableSymbol> symbols;
    std::vector<std::string> faults;
};

// The writable symbols of the objects a list file names (one a line), keyed
// by the object's source path below `object_dir`.
void census_of(const char* objects, const char* object_dir, Census& census) {
    std::ifstream in(objects);
    if (!in) {
        census.faults.push_back(std::string("cannot read ") + objects);
        return;
    }
    const std::string root = std::string(object_dir) + "/";
    for (std::string line; std::getline(in, line);) {
        // The list also names the precompiled header, which is no object.
        const std::string path = std::filesystem::path(line).lexically_normal().string();
        if (path.size() < 3 || path.compare(path.size() - 2, 2, ".o") != 0) continue;
        std::string object = path.rfind(root, 0) == 0 ? path.substr(root.size()) : path;
        if (object.size() > 2 && object.compare(object.size() - 2, 2, ".o") == 0) object.resize(object.size() - 2);
        std::vector<census::WritableSymbol> symbols;
        std::string error;
        if (!census::read_writable_symbols(path, symbols, error)) {
            census.faults.push_back(error);
            continue;
        }
        for (const auto& symbol : symbols) census.symbols.emplace(Key{object, symbol.name}, symbol);
    }
}

// The core's objects and the stand-ins' (seams/), whose host statics can
// hold game words too.
Census take_census() {
    Census census;
    census_of(build_paths::core_objects, build_paths::core_object_dir, census);
    census_of(build_paths::seams_objects, build_paths::seams_object_dir, census);
    return census;
}

std::string row(const Key& key) { return key.first + "\t" + key.second; }

TEST(StateCensus, EveryWritableSymbolOfTheCoreAndTheStandInsIsClassified) {
    std::vector<std::string> faults;
    const auto list = read_list(faults);
    Census census = take_census();
    faults.insert(faults.end(), census.faults.begin(), census.faults.end());
    ASSERT_TRUE(faults.empty()) << faults.front();
    ASSERT_GT(census.symbols.size(), 100u) << "the core's objects were not read";
    std::size_t stand_ins = 0;
    for (const auto& [key, symbol] : census.symbols) stand_ins += key.first.rfind("seams/", 0) == 0 ? 1 : 0;
    ASSERT_GT(stand_ins, 0u) << "the stand-ins' objects were not read";

    std::vector<std::string> unlisted, stale, wrong;
    std::set<Key> patterns_used;
    for (const auto& [key, symbol] : census.symbols) {
        const auto* entry = classify(list, key);
        if (entry && is_pattern(entry->first)) patterns_used.insert(entry->first);
        if (!entry) {
            unlisted.push_back(row(key) + (symbol.in_image ? "\timage\tband" : ""));
        } else if (symbol.in_image != (entry->second.klass == "image")) {
            wrong.push_back(row(key) + (symbol.in_image ? ": lies in the image, so its class is image"
                                                        : ": is listed as in the image but lies in host memory"));
        } else if (symbol.thread_local_ && entry->second.klass != "host") {
            wrong.push_back(row(key) + ": a thread-local cannot be carried with the world");
        }
    }
    for (const auto& [key, entry] : list) {
        if (is_pattern(key) ? !patterns_used.count(key) : !census.symbols.count(key)) stale.push_back(row(key) + " (line " + std::to_string(entry.line) + ")");
    }
    std::string report;
    for (const auto& s : unlisted) report += "  not classified: " + s + "\n";
    for (const auto& s : stale) report += "  listed but no longer defined: " + s + "\n";
    for (const auto& s : wrong) report += "  wrong class: " + s + "\n";
    // The game's words still in host memory are the image bands' debt: named
    // in the log and counted in the test's recorded property.
    int pending = 0;
    for (const auto& [key, entry] : list) {
        if (entry.klass != "game-pending-move") continue;
        ++pending;
        std::printf("[census] still to move (%s): %s\n", entry.reason.c_str(), row(key).c_str());
    }
    std::printf("[census] %d game word(s) still live in host memory\n", pending);
    RecordProperty("game_words_pending_move", pending);
    EXPECT_TRUE(report.empty()) << unlisted.size() << " unclassified, " << stale.size() << " stale, " << wrong.size()
                                << " wrongly classed symbol(s) in tests/data/state_census.tsv:\n"
                                << report;
}

}  // namespace
