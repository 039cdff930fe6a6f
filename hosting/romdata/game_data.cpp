#include "hosting/romdata/game_data.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hosting/actors/actor_registry.h"
#include "hosting/modules/level_overlay.h"
#include "hosting/modules/module_data.h"
#include "hosting/romdata/romdata_build.h"

namespace {

constexpr const char* kProfilePrefix = "g_profile_";
// A record's class id is the halfword at +4: a shorter object holds none.
constexpr u32 kProfileIdEnd = 6;

struct Span {
    const u8* begin;
    const u8* end;
};

// One object's console range and its home.
struct Placed {
    u32 address;
    u32 size;
    u8* home;
};

// Everything derived from the build's tables and the mounted set: rebuilt on
// the first use and at every mount.
struct Index {
    bool built = false;
    std::vector<GameDataObject> build_objects;  // the build's own, gathered once
    bool build_gathered = false;
    std::vector<std::string> image_names;       // the overlays' image symbols
    std::vector<Span> spans;                    // sorted by begin
    std::vector<Placed> placed;                 // in lookup order
    std::vector<Placed> build_placed;           // the module rows, by their cartridge address
    std::vector<const GameDataObject*> profiles;  // in lookup order
    std::vector<std::string> notes;             // lines the last build of the index found
    DataBound bound[kDataKeyCount] = {};
    const char* bound_symbol[kDataKeyCount] = {};
};

// Never destroyed: sets are unmounted by static destructors of their own.
Index& index() {
    static Index* const i = new Index;
    return *i;
}

// The mounted sets, the last mounted first in every lookup.
std::vector<const GameDataSet*>& mounted() {
    static auto* const sets = new std::vector<const GameDataSet*>;
    return *sets;
}

void gather_build_objects(Index& ix) {
    if (ix.build_gathered) return;
    ix.build_gathered = true;
    const ModuleDataSet modules = module_data();
    for (u32 m = 0; m < modules.count; ++m)
        for (u32 r = 0; r < modules.modules[m].row_count; ++r) {
            const ModuleDataRow& row = modules.modules[m].rows[r];
            ix.build_objects.push_back({row.name, row.home, row.size});
            if (!row.gap && row.address && row.home && row.size) ix.build_placed.push_back({row.address, row.size, row.home});
        }
    // A level overlay's image is the bytes its part loads; the zero tail
    // after them is the overlay's own variables, not data of the cartridge.
    const LevelOverlayImages images = level_overlay_images();
    ix.image_names.reserve(images.count);  // no name moves once taken
    for (u32 i = 0; i < images.count; ++i) {
        ix.image_names.push_back(std::string("port_") + images.rows[i].name + "_image");
        ix.build_objects.push_back({ix.image_names.back().c_str(), images.rows[i].image, images.rows[i].image_size});
    }
    const RomdataBuild& build = romdata_build();
    for (u32 i = 0; i < build.host_sym_count; ++i)
        ix.build_objects.push_back({build.host_syms[i].name, build.host_syms[i].home, u32(build.host_syms[i].size)});
}

// The objects in lookup order: the mounted set's, then the build's.
template <class F> void each_object(Index& ix, F&& f) {
    for (auto set = mounted().rbegin(); set != mounted().rend(); ++set)
        for (u32 i = 0; i < (*set)->object_count; ++i)
            if (!f((*set)->objects[i])) return;
    for (const GameDataObject& o : ix.build_objects)
        if (!f(o)) return;
}

const GameDataObject* find_object(Index& ix, const char* name) {
    const GameDataObject* found = nullptr;
    each_object(ix, [&](const GameDataObject& o) {
        if (o.name && std::strcmp(o.name, name) == 0) found = &o;
        return found == nullptr;
    });
    return found;
}

void build_spans(Index& ix) {
    ix.spans.clear();
    each_object(ix, [&](const GameDataObject& o) {
        if (o.home && o.size) ix.spans.push_back({o.home, o.home + o.size});
        return true;
    });
    // Mounted objects come first, so a stable sort keeps them ahead of a
    // build object at the same place.
    std::stable_sort(ix.spans.begin(), ix.spans.end(), [](const Span& a, const Span& b) { return a.begin < b.begin; });
}

// The console address an object's name gives: data_hhhhhhhh or
// data_ovNNN_hhhhhhhh, eight hex digits to the end; false for any other name.
bool address_of_name(const char* name, u32* address) {
    if (!name || std::strncmp(name, "data_", 5) != 0) return false;
    const char* digits = name + 5;
    if (std::strncmp(digits, "ov", 2) == 0) {
        const char* p = digits + 2;
        while (*p >= '0' && *p <= '9') ++p;
        if (p == digits + 2 || *p != '_') return false;
        digits = p + 1;
    }
    if (std::strlen(digits) != 8) return false;
    u32 value = 0;
    for (const char* p = digits; *p; ++p) {
        const char c = *p;
        const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (v < 0) return false;
        value = value << 4 | u32(v);
    }
    *address = value;
    return true;
}

void build_placed(Index& ix) {
    ix.placed.clear();
    for (auto set = mounted().rbegin(); set != mounted().rend(); ++set)
        for (u32 i = 0; i < (*set)->object_count; ++i) {
            const GameDataObject& o = (*set)->objects[i];
            u32 address = 0;
            if (o.home && o.size && address_of_name(o.name, &address)) ix.placed.push_back({address, o.size, o.home});
        }
    ix.placed.insert(ix.placed.end(), ix.build_placed.begin(), ix.build_placed.end());
    for (const GameDataObject& o : ix.build_objects) {
        u32 address = 0;
        if (o.home && o.size && address_of_name(o.name, &address)) ix.placed.push_back({address, o.size, o.home});
    }
}

// A record's class id, read where it lies: the index holds only where the
// records are, so that it stays right while their bytes are filled.
u16 profile_id(const GameDataObject& o) { return u16(o.home[4] | o.home[5] << 8); }

void build_profiles(Index& ix) {
    ix.profiles.clear();
    const std::size_t prefix = std::strlen(kProfilePrefix);
    each_object(ix, [&](const GameDataObject& o) {
        if (!o.name || std::strncmp(o.name, kProfilePrefix, prefix) != 0) return true;
        if (!o.home || o.size < kProfileIdEnd) {
            ix.notes.push_back("[data] " + std::string(o.name) + " is " + std::to_string(o.size) +
                               " bytes, too short to carry a class id; not indexed");
            return true;
        }
        ix.profiles.push_back(&o);
        return true;
    });
}

// One line for every class id that two records carry.
void report_profile_twins(const Index& ix) {
    std::vector<std::pair<u16, const GameDataObject*>> ids;
    for (const GameDataObject* o : ix.profiles) ids.push_back({profile_id(*o), o});
    std::stable_sort(ids.begin(), ids.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 1; i < ids.size(); ++i)
        if (ids[i].first == ids[i - 1].first)
            std::fprintf(stderr, "[data] class id %u has two profile records, %s and %s; the first is used\n",
                         unsigned(ids[i].first), ids[i - 1].second->name, ids[i].second->name);
}

// A key's binding: the mounted set's row, else the build's, else the symbol
// the registry names.
void resolve_key(Index& ix, u32 k, const DataBindingRows& build_rows) {
    const DataKeyDef& def = kDataKeys[k];
    const DataBindingRow* row = nullptr;
    for (auto set = mounted().rbegin(); set != mounted().rend() && !row; ++set)
        for (u32 i = 0; i < (*set)->binding_count && !row; ++i)
            if (std::strcmp((*set)->bindings[i].key, def.key) == 0) row = &(*set)->bindings[i];
    for (u32 i = 0; i < build_rows.count && !row; ++i)
        if (std::strcmp(build_rows.rows[i].key, def.key) == 0) row = &build_rows.rows[i];
    DataBound bound = {nullptr, 0};
    const char* symbol = nullptr;
    if (row) {
        bound = {row->home, row->size};
        symbol = row->symbol;
    } else if (def.symbol) {
        if (const GameDataObject* o = find_object(ix, def.symbol)) {
            bound = {o->home, o->size};
            symbol = o->name;
        }
    }
    if (bound.home && bound.size < def.least) {
        ix.notes.push_back("[data] key " + std::string(def.key) + ": " + (symbol ? symbol : "?") + " holds " +
                           std::to_string(bound.size) + " bytes, under the " + std::to_string(def.least) +
                           " its readers need; not bound");
        bound = {nullptr, 0};
        symbol = nullptr;
    }
    ix.bound[k] = bound;
    ix.bound_symbol[k] = symbol;
}

// The index, built afresh after a mount; what the build found is said once.
Index& built_index() {
    Index& ix = index();
    if (ix.built) return ix;
    ix.built = true;
    ix.notes.clear();
    gather_build_objects(ix);
    build_spans(ix);
    build_placed(ix);
    build_profiles(ix);
    const DataBindingRows rows = data_binding_rows();
    for (u32 k = 0; k < kDataKeyCount; ++k) resolve_key(ix, k, rows);
    for (const std::string& n : ix.notes) std::fprintf(stderr, "%s\n", n.c_str());
    return ix;
}

}  // namespace

GameDataSpan game_data_span(const void* p) {
    const Index& ix = built_index();
    const u8* at = static_cast<const u8*>(p);
    if (!at) return {nullptr, nullptr};
    // The last span that begins at or before `at`, then the ones before it
    // while they could still reach it (spans of mounted objects may overlap).
    auto it = std::upper_bound(ix.spans.begin(), ix.spans.end(), at,
                               [](const u8* a, const Span& s) { return a < s.begin; });
    while (it != ix.spans.begin()) {
        --it;
        if (at < it->end) return {it->begin, it->end};
        if (mounted().empty()) break;
    }
    return {nullptr, nullptr};
}

void* game_data_at(u32 address) {
    for (const Placed& p : built_index().placed)
        if (address >= p.address && address - p.address < p.size) return p.home + (address - p.address);
    return nullptr;
}

const GameDataObject* game_data_object(const char* name) { return name ? find_object(built_index(), name) : nullptr; }

SpawnInfo* game_actor_profile_record(u16 id) {
    for (const GameDataObject* o : built_index().profiles)
        if (profile_id(*o) == id) return reinterpret_cast<SpawnInfo*>(o->home);
    return nullptr;
}

SpawnInfo* game_actor_profile_record_named(const char* class_name, u32* named) {
    *named = 0;
    if (!class_name || !class_name[0]) return nullptr;
    const std::string name = std::string(kProfilePrefix) + class_name;
    const GameDataObject* found = nullptr;
    auto count = [&](const GameDataObject* objects, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            if (objects[i].name && name == objects[i].name) {
                found = &objects[i];
                ++*named;
            }
        return *named > 0;
    };
    Index& ix = built_index();
    bool seen = false;
    for (auto set = mounted().rbegin(); set != mounted().rend() && !seen; ++set)
        seen = count((*set)->objects, (*set)->object_count);
    if (!seen) count(ix.build_objects.data(), ix.build_objects.size());
    if (*named != 1 || !found->home || found->size < kProfileIdEnd) return nullptr;
    return reinterpret_cast<SpawnInfo*>(found->home);
}

const DataBound& data_bound(u32 k) {
    static const DataBound none = {nullptr, 0};
    if (k >= kDataKeyCount) return none;
    return built_index().bound[k];
}

void game_data_mount(const GameDataSet* set) {
    std::vector<const GameDataSet*>& sets = mounted();
    if (std::find(sets.begin(), sets.end(), set) == sets.end()) sets.push_back(set);
    index().built = false;
}

void game_data_unmount(const GameDataSet* set) {
    std::vector<const GameDataSet*>& sets = mounted();
    sets.erase(std::remove(sets.begin(), sets.end(), set), sets.end());
    index().built = false;
}

void game_data_start() {
    Index& ix = built_index();
    report_profile_twins(ix);
    if (!romdata_build().present) {
        std::fputs("[data] this build carries no game-data tables: no key is bound\n", stderr);
        return;
    }
    u32 bound = 0;
    std::string missing;
    for (u32 k = 0; k < kDataKeyCount; ++k) {
        if (ix.bound[k].home) {
            ++bound;
            continue;
        }
        missing += missing.empty() ? "" : ", ";
        missing += kDataKeys[k].key;
    }
    if (missing.empty())
        std::fprintf(stderr, "[data] %u of %u keys bound\n", bound, kDataKeyCount);
    else
        std::fprintf(stderr, "[data] %u of %u keys bound; missing: %s\n", bound, kDataKeyCount, missing.c_str());
}
