/*
 * Fills the module's bound tables and objects once per process and registers their destructions.
 * One entry point checks a once word and then runs four construction steps in a fixed order; each
 * looks its places up by name in the build's data and copies the source values over. A part whose
 * binding is absent is reported on stderr and left unfilled, while the remaining parts still run.
 * The once word and the destructor nodes share one image-band object, which every step that
 * registers something draws its nodes from.
 */
#include "src/minigames/framework/mg_overlay4_statics.h"

#include <cstdio>
#include <cstring>

#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"
#include "hosting/states/mg_state_table.h"
#include "src/files/shared_file.h"
#include "src/minigames/framework/mg_base.h"

namespace {

// Each registration is handed the address of its own node here, so the nodes must stay in place
// until the destructions have run and cannot be locals.
struct Overlay4Statics {
    u32 constructed;
    GlobalDestructorNode effects_exit;
    GlobalDestructorNode messages_exit;
    GlobalDestructorNode hit_size_exits[kMgHitSizes];
};
VX_IMAGE_BAND_OBJECT(Overlay4Statics, vornax_band_mg_overlay4_statics, 256);

void missing(const char* what) {
    std::fprintf(stderr, "[scene] this build's tables give no %s: overlay 4's static construction filled none\n", what);
}

// A table copied word by word from its source pairs, when both are bound whole.
void copy_pairs(u32 table_key, u32 source_key, u32 pairs, const char* what) {
    // Sizes are in bytes and a pair takes 8, so 13 pairs need 104 on both sides; a shorter table
    // is left wholly untouched, not partly filled.
    const DataBound& to = data_bound(table_key);
    const DataBound& from = data_bound(source_key);
    if (!to.home || !from.home || to.size < pairs * 8 || from.size < pairs * 8) return missing(what);
    auto* table = reinterpret_cast<MgStateTableEntry*>(to.home);
    const auto* source = reinterpret_cast<const MgStateTableEntry*>(from.home);
    for (u32 i = 0; i < pairs; ++i) {
        // Only a pair with both words zero becomes the null pair; a zero function with a nonzero
        // adjustment is copied as it is.
        if (source[i].function == 0 && source[i].adjustment == 0) {
            table[i] = kMgNullPair;
            continue;
        }
        table[i].function = source[i].function;
        table[i].adjustment = source[i].adjustment;
    }
}

// The effect records and the message slots have no destruction of their own
// to run: their arrays are registered with one that walks them last to first.
void destroy_effect_records(void*) {
    for (u32 i = kMgEffectRecords; i-- > 0;) {
    }
}
void destroy_message_slots(void*) {
    for (u32 i = kMgMessageSlots; i-- > 0;) {
    }
}
// Gives the hit sizes a callback to register although they have nothing to release.
void destroy_nothing(void*) {}

}  // namespace

void mg_overlay4_construct_effects() {
    Overlay4Statics& m = vornax_band_mg_overlay4_statics;
    dScMgBase_c::graphCallback_c& callback = mg_graph_callback();
    seat_bind(&callback, mg_graph_seat());
    // No scene's hooks are attached yet, so the callback starts without a target.
    callback.target = nullptr;
    if (u8* records = data_binding<u8>("mg.effect_records"))
        RegisterGlobalDestructor(records, &destroy_effect_records, &m.effects_exit);
    else
        missing("effect records");
    copy_pairs(DataKeyFor<void>("mg.effect_update_table").index, DataKeyFor<void>("mg.effect_update_source").index, 2,
               "effect update table");
    copy_pairs(DataKeyFor<void>("mg.effect_draw_table").index, DataKeyFor<void>("mg.effect_draw_source").index, 2,
               "effect draw table");
}

void __sinit_ov004_020b955c() {
    Overlay4Statics& m = vornax_band_mg_overlay4_statics;
    if (u8* slots = data_binding<u8>("mg.message_slots")) {
        // Only the 4-byte kind is written and the rest of a slot keeps its contents; for slot 2
        // that word lies at 2 * 308 + 32 = 648.
        for (u32 i = 0; i < kMgMessageSlots; ++i)
            std::memcpy(slots + i * kMgMessageBytes + kMgMessageKindOffset, &kMgMessageFree, 4);
        RegisterGlobalDestructor(slots, &destroy_message_slots, &m.messages_exit);
    } else {
        missing("message slots");
    }
    // This copy checks only that both bindings exist, so each must hold at least 29 words, 116
    // bytes.
    u32* lists = data_binding<u32>("mg.message_sprite_lists");
    const u32* words = data_binding<u32>("mg.message_sprite_list_words");
    if (lists && words)
        std::memcpy(lists, words, 29 * 4);
    else
        missing("message sprite-list words");
    constexpr u32 kStyles = 13;
    copy_pairs(DataKeyFor<void>("mg.message_init_table").index, DataKeyFor<void>("mg.message_init_source").index,
               kStyles, "message animation init table");
    copy_pairs(DataKeyFor<void>("mg.message_update_table").index, DataKeyFor<void>("mg.message_update_source").index,
               kStyles, "message animation update table");
    copy_pairs(DataKeyFor<void>("mg.message_draw_table").index, DataKeyFor<void>("mg.message_draw_source").index,
               kStyles, "message animation draw table");
}

// The card records' constructor and destructor do nothing, and nothing is
// registered for them.
void mg_overlay4_construct_card_records() {}

void mg_overlay4_construct_hit_sizes() {
    Overlay4Statics& m = vornax_band_mg_overlay4_statics;
    s16* sizes = data_binding<s16>("mg.settings_hit_sizes");
    const s16* words = data_binding<s16>("mg.settings_hit_size_words");
    if (!sizes || !words) return missing("settings hit sizes");
    // A hit size is two 16-bit values, so entry i starts at element 2 * i, and that address is
    // registered with node i.
    for (u32 i = 0; i < kMgHitSizes; ++i) {
        sizes[2 * i] = words[2 * i];
        sizes[2 * i + 1] = words[2 * i + 1];
        RegisterGlobalDestructor(sizes + 2 * i, &destroy_nothing, &m.hit_size_exits[i]);
    }
}

u32 mg_overlay4_static_constructors() {
    Overlay4Statics& m = vornax_band_mg_overlay4_statics;
    if (m.constructed) return 0;
    // Set before the steps run, so a repeated call returns 0 and cannot register the same nodes
    // twice.
    m.constructed = 1;
    mg_overlay4_construct_effects();
    __sinit_ov004_020b955c();
    mg_overlay4_construct_card_records();
    mg_overlay4_construct_hit_sizes();
    // Counts the steps run, not the parts filled: it is 4 even when some tables were missing.
    return 4;
}
