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

}  // namespace

const char* actor_class_name(u32 id) {
    for (const ActorClassRow* r = rows_in_use(); r && r->name && r->name[0]; ++r)
        if (r->id == id) return r->name;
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
