// The host-pointer check of the level bring-up: four tables the game reads
// through must hold host pointers only.
#include <cstdio>

#include "hosting/init/init_services.h"
#include "hosting/init/static_inits.h"
#include "platform/fatal.h"

namespace {

// Zero, or a console address of main memory and its surroundings.
bool is_host_pointer(u32 word) { return word != 0 && !(word >= 0x01FF0000 && word <= 0x023FFFFF); }

}  // namespace

// Each value is read through the slot's `word`; `console_address` serves only the message. Zero
// fails, and so does a word that still holds a console address: 0x02086758 lies between 0x01FF0000
// and 0x023FFFFF. A table with a count of 0 passes, so the slots have to be listed for the check
// to mean anything.
void host_pointer_table_check() {
    const HostPointerSlots card = card_command_table_slots();
    for (int i = 0; i < card.count; ++i)
        if (const u32 v = *card.slots[i].word; !is_host_pointer(v))
            fatal("FATAL: card command table word %08x holds %08x, not a host pointer\n", card.slots[i].console_address, v);
    // The slot index is printed as the command number, which holds only while the slots are listed
    // in command order.
    const HostPointerSlots camera = camera_script_record_slots();
    for (int i = 0; i < camera.count; ++i)
        if (const u32 v = *camera.slots[i].word; !is_host_pointer(v))
            fatal("FATAL: camera script record %08x (command %d) holds %08x, not a host pointer\n",
                  camera.slots[i].console_address, i, v);
    const HostPointerSlots tarko = tarko_script_slots();
    for (int i = 0; i < tarko.count; ++i)
        if (const u32 v = *tarko.slots[i].word; !is_host_pointer(v))
            fatal("FATAL: tarko script table slot %d (ROM %08x) holds %08x, not a host pointer\n", i,
                  tarko.slots[i].console_address, v);
    // The ov002 address tells where the entry came from, not where the tested word now lies.
    const HostPointerSlots models = shared_model_slots();
    for (int i = 0; i < models.count; ++i)
        if (const u32 v = *models.slots[i].word; !is_host_pointer(v))
            fatal("FATAL: shared-model table slot %d (ov002 %08x) holds %08x, not a host pointer\n", i,
                  models.slots[i].console_address, v);
}
