#include "hosting/actors/actor_registry.h"

#include <cstdio>
#include <cstring>

#include "hosting/actors/actor_services.h"
#include "platform/env.h"

namespace {

const ActorClassRow* g_rows = nullptr;  // the table in use; actor_class_rows() until another is installed
ActorClassNameHook* g_name_hook = nullptr;

const ActorClassRow* rows_in_use() { return g_rows ? g_rows : actor_class_rows(); }

// VORNAX_SKIP_CLASS, read once: rows whose name occurs anywhere in it are not installed.
const char* skip_text() {
    static const char* const text = env_get("VORNAX_SKIP_CLASS");
    return text;
}

// A row that holds an id: its own, or its record's once that was found.
bool holds_id(const ActorClassRow& r) { return r.id_from == RowIdFrom::Row || r.id_from == RowIdFrom::Record; }

// The row of `rows` other than `skip` that holds `id`: the first whose id is
// its own, else the first whose id is its record's; null when none does.
const ActorClassRow* holder_of(const ActorClassRow* rows, u32 id, const ActorClassRow* skip) {
    const ActorClassRow* by_record = nullptr;
    for (const ActorClassRow* o = rows; o && o->name && o->name[0]; ++o) {
        if (o == skip || !holds_id(*o) || o->id != id) continue;
        if (o->id_from == RowIdFrom::Row) return o;
        if (!by_record) by_record = o;
    }
    return by_record;
}

// False, with its line, for a row whose id is its record's and which cannot
// take it: no record or several of its name, an id outside the actor classes'
// or one another row holds.
bool record_id_usable(const ActorClassRow* rows, const ActorClassRow* r) {
    switch (r->id_from) {
        case RowIdFrom::Row: return true;
        case RowIdFrom::NoRecord:
            std::fprintf(stderr, "  [reg] %s: no profile record is named g_profile_%s -- not registered\n", r->name,
                         r->name);
            return false;
        case RowIdFrom::SeveralRecords:
            std::fprintf(stderr,
                         "  [reg] %s: more than one profile record is named g_profile_%s, so its id is not known -- "
                         "not registered\n",
                         r->name, r->name);
            return false;
        case RowIdFrom::Record: break;
    }
    // An id outside the actor classes' would take a scene's entry (0 is also
    // what a record reads before the game's data is in place).
    if (r->id < kFirstActorClassId || r->id > kLastActorClassId) {
        std::fprintf(stderr,
                     "  [reg] %s: its profile record says id %u, not an actor class's (%u..%u) -- not registered\n",
                     r->name, static_cast<unsigned>(r->id), static_cast<unsigned>(kFirstActorClassId),
                     static_cast<unsigned>(kLastActorClassId));
        return false;
    }
    if (const ActorClassRow* o = holder_of(rows, r->id, r)) {
        std::fprintf(stderr, "  [reg] %s: its profile record says id %u, which %s holds -- not registered\n", r->name,
                     static_cast<unsigned>(r->id), o->name);
        return false;
    }
    return true;
}

}  // namespace

const char* actor_class_name(u32 id) {
    if (const ActorClassRow* r = holder_of(rows_in_use(), id, nullptr)) return r->name;
    const char* known = actor_class_name_of_id(id);
    return known ? known : "?";
}

ActorClassNameHook* actor_class_name_hook() { return g_name_hook; }

void actor_registry_install_rows(const ActorClassRow* rows) {
    g_rows = rows;
    g_name_hook = &actor_class_name;
    seat_hit_cylinder_tables();
    P32<SpawnInfo>* profiles = profile_table().get();
    const char* skip = skip_text();
    int registered = 0;
    for (const ActorClassRow* r = rows; r && r->name && r->name[0]; ++r) {
        if (skip && std::strstr(skip, r->name)) {
            std::printf("  [reg] %s skipped by VORNAX_SKIP_CLASS\n", r->name);
            continue;
        }
        if (!record_id_usable(rows, r)) continue;
        if (!r->spawn_info || !r->factory || r->id >= kProfileTableEntries) {
            std::fprintf(stderr, "  [reg] %s has no SpawnInfo or factory\n", r->name);
            continue;
        }
        SpawnInfo* info = r->spawn_info;
        if (spawn_info_record_id(info) != r->id)
            std::fprintf(stderr, "  [reg] %s: SpawnInfo at %p says id %u, registry says %u -- WRONG RECORD\n", r->name,
                         static_cast<void*>(info), static_cast<unsigned>(spawn_info_record_id(info)),
                         static_cast<unsigned>(r->id));
        info->factory = r->factory;
        profiles[r->id] = info;
        if (r->setup) r->setup();
        ++registered;
    }
    pre_create_hook() = &spawn_gate;
    std::printf("[reg] %d actor classes registered, the gate is armed\n", registered);
}

void actor_registry_install() { actor_registry_install_rows(actor_class_rows()); }
