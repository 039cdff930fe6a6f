/*
 * Decides whether an actor renders by its distance from the camera's look-at point, and prints
 * diagnostic lines about what renders. The actor slot runs the distance gate first and hands on
 * its answer unchanged; the probe behind it only reports. Switches are read once and kept, while
 * latches and fixed-size lists hold down repeated lines. None of this state is locked, so the code
 * relies on a single calling thread.
 */
#include "hosting/seats/render_gate.h"

#include <cstdio>

#include "host/settings/env_switch.h"
#include "host/settings/settings.h"
#include "hosting/seats/common_actor_entries.h"
#include "platform/env.h"

namespace {

// Profile ids from this one up are not actors the setting applies to.
constexpr u32 first_unculled_id = 331;

bool g_culled_latch = false;

constexpr int render_id_slots = 64;
u16 g_render_ids[render_id_slots];

constexpr int probe_name_slots = 32;
const char* g_probe_names[probe_name_slots];
int g_probe_name_count = 0;

bool g_tree_latch = false;

// The shift rounds down, not toward zero: raw -2048 (-0.5) gives -1.
s32 whole(fx32 v) { return v >> 12; }

// The base BeforeRender with flag bit 3 cleared for the call; the flag word
// is stored back whole.
bool base_with_range_rule_lifted(dActor_c* actor) {
    // A reference into the actor, so the base call sees the cleared bit: 0xB reads as 0x3
    // meanwhile. Any flag change the base makes is lost when the saved word returns.
    u32& flags = dactor_flag_word(actor);
    const u32 saved = flags;
    flags = saved & ~0x8u;
    const bool r = dactor_before_render(actor);
    flags = saved;
    return r;
}

bool render_probe_on() {
    // Needs a value beginning with 2; the "[actor]" lines need only the variable's presence.
    static const bool on = [] {
        const char* v = env_get("VORNAX_ACTOR_PROBE");
        return v && v[0] == '2';
    }();
    return on;
}


// Whether the id is new to the list; added when a free entry is left.
bool render_id_new(u16 id) {
    int free_slot = -1;
    for (int i = 0; i < render_id_slots; ++i) {
        // Zero marks a free entry, so id 0 is never stored and counts as new each time. Once the
        // list is full, so does an unlisted id.
        if (g_render_ids[i] == id && id != 0) return false;
        if (g_render_ids[i] == 0 && free_slot < 0) free_slot = i;
    }
    if (free_slot >= 0 && id != 0) g_render_ids[free_slot] = id;
    return true;
}

}  // namespace

signed char seat_detail::g_actor_probe = -1;

bool seat_detail::actor_probe_read() {
    g_actor_probe = env_present("VORNAX_ACTOR_PROBE") ? 1 : 0;
    return g_actor_probe != 0;
}

int object_distance_limit(int index) {
    static constexpr int limits[5] = {-1, 2000, 6000, 16000, 0};
    return index >= 0 && index < 5 ? limits[index] : -1;
}

bool object_distance_gate(dActor_c* actor) {
    const int setting = settings_object_view_distance();
    const fx32* look = setting ? current_camera_look_at() : nullptr;
    // Without a setting or a camera, or for an exempt id, the game's own range rule decides alone.
    if (setting == 0 || !look || process_profile_id(actor) >= first_unculled_id) {
        return dactor_before_render(actor);
    }
    const int limit = object_distance_limit(setting);
    // Setting 4 (limit 0) and out-of-range settings (-1) skip the distance test and still lift the
    // range rule.
    if (limit > 0) {
        const fx32* pos = dactor_position(actor);
        double d2 = 0;
        for (int axis = 0; axis < 3; ++axis) {
            // Subtracting as doubles avoids 32-bit overflow; 4096 raw steps make one unit.
            const double d = (static_cast<double>(pos[axis]) - static_cast<double>(look[axis])) / 4096.0;
            d2 += d * d;
        }
        const double l = limit;
        // Squares are compared, so no root is needed. At limit 2000, exactly 2000 units away gives
        // 4000000 < 4000000, false, and the actor stays.
        if (l * l < d2) {
            // The switch is read on the first cull, and kept.
            static const bool probe = env_present("VORNAX_GAMEPLAY_PROBE");
            if (!g_culled_latch && probe) {
                std::fprintf(stderr, "[object-distance] culled actor=%u limit=%d\n",
                             static_cast<unsigned>(process_profile_id(actor)), limit);
                g_culled_latch = true;
            }
            return false;
        }
    }
    return base_with_range_rule_lifted(actor);
}

bool actor_before_render(dActor_c* actor) {
    const bool r = object_distance_gate(actor);
    if (render_probe_on()) {
        const u16 id = process_profile_id(actor);
        if (render_id_new(id)) {
            const ActorRenderInfo info = dactor_render_info(actor);
            std::printf("[bren] id %3u -> %d  flags %08x area %d radius %d cull %d view (%d,%d,%d)\n",
                        static_cast<unsigned>(id), r ? 1 : 0, dactor_flag_word(actor), info.area, info.radius,
                        info.cull, info.view[0], info.view[1], info.view[2]);
            std::fflush(stdout);
        }
    }
    return r;
}

void actor_probe_report(const char* name, Model* model) {
    if (!actor_probe_on()) return;
    for (int i = 0; i < g_probe_name_count; ++i) {
        if (g_probe_names[i] == name) return;
    }
    // Only the pointer is kept, so the name must outlive the list. With 32 names stored, a further
    // one prints on every render.
    if (g_probe_name_count < probe_name_slots) g_probe_names[g_probe_name_count++] = name;
    const ModelProbeInfo m = model_probe_info(model);
    std::printf("[actor] %-17s model %p file %p transforms %p mat.t (%d,%d,%d) scene\n", name,
                static_cast<void*>(model), m.file, m.transforms, whole(m.translation[0]), whole(m.translation[1]),
                whole(m.translation[2]));
    std::fflush(stdout);
}

// VORNAX_TREE_PROBE: 0 unset, 1 set, 2 set to a value that begins with 2.
static int tree_probe_level() {
    static const int level = [] {
        const char* v = env_get("VORNAX_TREE_PROBE");
        return v ? (v[0] == '2' ? 2 : 1) : 0;
    }();
    return level;
}

s32 tree_render_probe(daTree_c* tree) {
    const int level = tree_probe_level();
    if (level && !g_tree_latch) {
        g_tree_latch = true;
        for (int variant = 0; variant < 5; ++variant) {
            std::printf("[tree] variant %d:", variant);
            u32 n = tree_variant_count(variant);
            // Caps the line at 64 trees; the closing bracket shows the capped count.
            if (n > 64) n = 64;
            for (u32 i = 0; i < n; ++i) {
                // Raw words are scaled by 8 in 64 bits, since the product can exceed 32. Raw x 512
                // prints 1; y first drops 0xF0000, which is 240 units.
                const s32* p = tree_variant_position(variant, i);
                // Integer division rounds toward zero, as the line wants.
                std::printf(" (%d,%d,%d)", static_cast<int>(static_cast<s64>(p[0]) * 8 / 4096),
                            static_cast<int>((static_cast<s64>(p[1]) * 8 - 0xF0000) / 4096),
                            static_cast<int>(static_cast<s64>(p[2]) * 8 / 4096));
            }
            std::printf("  [%d]\n", static_cast<int>(n));
        }
        std::fflush(stdout);
    }
    // Unlike the list above, this runs on every render.
    if (level == 2) model_probe(tree_model(tree), tree_variant_byte(tree));
    return datree_render(tree);
}
