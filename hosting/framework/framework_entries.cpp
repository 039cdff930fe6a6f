#include "hosting/framework/framework_entries.h"

#include "hosting/framework/framework_services.h"
#include "hosting/models/model_seats.h"

void cshim_Model_Render(Model* model, const fx32* argument) { slot_call<model_slot::Render>(model, argument); }

u32 cshim_Actor_SetLevelFlagBit(dActor_c* actor) {
    const s8 bit = dactor_level_flag_bit(actor);
    u32* words = level_part_flag_words();
    if (bit < 0 || !words) return 0;
    u32& word = words[bit / 32];
    word |= 1u << (bit % 32);
    return word;
}

u32 cshim_CLPS_GetFlag20(const void* checker) {
    const u32* info = bg_checker_polygon_info(checker);
    return info ? info[0] & 0x20u : 0;
}

u32* cshim_PathRef_FromIndex(u32* ref, u32 n) {
    *ref = p32_narrow(level_path_table() + 6 * n);
    return ref;
}
