// The deleting destructors of Clipper and ShadowModel in their image tables
// (word 1 of each): traced versions that, with VORNAX_SEAT2_TRACE present,
// name themselves the first time they run, then give the object back. The
// Clipper has no destructor body of its own (the one in the image is a static
// object nothing deletes); the ShadowModel leaves the global shadow list first,
// so that no freed shadow stays linked.

#include <cstdio>

#include "host/settings/env_switch.h"
#include "hosting/init/init_services.h"
#include "hosting/models/model_services.h"
#include "hosting/seats/seat.h"
#include "src/framework/heap.h"

namespace {

bool trace_on() {
    static const bool on = switch_present("VORNAX_SEAT2_TRACE");
    return on;
}

void first_entry(bool& entered, const char* name, void* self) {
    if (entered || !trace_on()) return;
    entered = true;
    std::fprintf(stderr, "  [seat2] %s entered for the first time, this=%p\n", name, self);
}

bool g_clipper_entered, g_shadow_entered;

void* clipper_deleting_destructor(void* self) {
    first_entry(g_clipper_entered, "Clipper D0 (_ZTV7Clipper+0x04)", self);
    Deallocate(self);
    return self;
}

void* shadow_model_deleting_destructor(void* self) {
    first_entry(g_shadow_entered, "ShadowModel D0 (_ZTV11ShadowModel+0x04)", self);
    shadow_model_destroy(static_cast<Model*>(self));
    Deallocate(self);
    return self;
}

}  // namespace

void seat2_traced_deleting_destructors() {
    using namespace model_slot;
    image_model_table(ModelTable::ShadowModel).put<DestroyAndFree>(&shadow_model_deleting_destructor);
    clipper_image_table()[1] = entry_word(&clipper_deleting_destructor);
}
