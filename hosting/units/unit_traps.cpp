#include <cstdio>
#include <cstdlib>

#include "hosting/units/hosting_unit.h"

namespace unit_detail {

void word_trap(void* object, int slot, const char* word, char* reason) {
    const u32 id = object ? process_profile_id(object) : 0;
    const char* name = actor_class_name(id);
    std::fprintf(stderr, "UNHOSTED: %s vtable slot %d is not hosted (actor id %u %s)\n", word, slot, id, name);
    std::snprintf(reason, 128, "unhosted %s vtable slot %d on id %u %s", word, slot, id, name);
    actor_quarantine_msg(object, reason);
}

void compiled_slot17(void* object) {
    std::fprintf(stderr, "ACTORPORT TRAP: a COMPILER vtable destructor slot was dispatched on %p\n", object);
    std::fflush(stderr);
    std::abort();
}

void census_then_trap(void* object) {
    dtor_census_count(object);
    trap_detail::unhosted_slot(object, slot::CompleteDestructor::index);
}

}  // namespace unit_detail
