/*
 * Connects a group of course actors to their hosting: it reports table slots that have no body,
 * prepares modules, finds class tables in the image and wraps the painting's and the egg's steps
 * with diagnostics. Preparing clk goes through cav first; cav runs once, while the clk part
 * repeats on each call. The painting's init wrapper reads its view after the resources are set up,
 * and its tick runs only once that view holds a plausible buffer. The surface draw multiplies
 * model by view and sends the grid to the geometry ports as strips. Most diagnostics depend on
 * switches read once.
 */
#include "hosting/seats/course_cast_seats.h"
#include "src/framework/course_cast_rows.h"

#include <cstdio>
#include <cstring>

#include "host/settings/env_switch.h"
#include "hosting/modules/module_data.h"
#include "hosting/romdata/game_data.h"
#include "hosting/seats/actor_tables.h"
#include "hosting/seats/base_templates.h"
#include "hosting/seats/census.h"
#include "hosting/seats/common_actor_entries.h"
#include "hosting/models/model_services.h"
#include "hosting/seats/course_cast_entries.h"
#include "hosting/seats/level_common_entries.h"
#include "hosting/seats/seat_services.h"
#include "hosting/seats/traps.h"
#include "hosting/states/actor_state_ex.h"
#include "hosting/units/hosting_unit.h"
#include "src/actors/common/dinnet_egg.h"
#include "src/framework/runtime_spawn_row.h"
#include "src/actors/common/fireball.h"
#include "src/actors/common/small_objects.h"
#include "src/framework/hosting_parts.h"
#include "qvo/io/io.h"
#include "src/actors/castle/painting.h"
#include "src/actors/courses/cave_module_files.h"
#include "src/actors/courses/cave_module_states.h"
#include "src/framework/actor.h"
#include "src/framework/hosting_parts.h"
#include "src/framework/fx_math.h"
#include "src/particle/particle_services.h"
#include "src/actors/common/shared_bodies.h"

namespace {

using namespace slot;

// ---- The two traps ----

char g_cast_reason[128];
// Each trap formats into its own static buffer, so the text outlives the call and a report from
// one trap does not overwrite the other's.
char g_spawn_reason[128];

// Each trap's line and quarantine reason: the slot, the profile id (0 for a
// null object) and the class name.
[[noreturn]] void trap_report(void* object, int slot, const char* line, const char* reason, char* buffer) {
    const u32 id = object ? process_profile_id(object) : 0;
    const char* name = actor_class_name(id);
    // The formats arrive as parameters, so both must take the same arguments in this order: an int
    // slot, an unsigned id, then the name string.
    std::fprintf(stderr, line, slot, id, name);
    // 128 must match the size of both reason buffers; a longer text is cut there and still
    // terminated.
    std::snprintf(buffer, 128, reason, slot, id, name);
    // This call must not come back: the function is declared noreturn, and running off its end
    // would be undefined behaviour.
    actor_quarantine_msg(object, buffer);
}

// ---- Module preparation ----

int g_cav_preparations, g_clk_preparations;
bool g_cav_prepared;

}  // namespace

void course_cast_trap_report(void* object, int slot) {
    trap_report(object, slot, "UNHOSTED: cav-cast vtable slot %d is not hosted (actor id %u %s)\n",
                "unhosted cav-cast vtable slot %d on id %u %s", g_cast_reason);
}

void course_cast_prepare_cav() {
    if (g_cav_prepared) return;
    // Set before the work starts, so a nested call during the preparation returns at once instead
    // of running it again.
    g_cav_prepared = true;
    ++g_cav_preparations;
    module_check_and_relink(65);
    module_check_and_relink(21);
    ov065_state_record_check();
    cave_module_state_tables();
    ModuleDataUnit<CaveModuleFiles>::set_up();
}
void course_cast_prepare_clk() {
    // Runs on every clk call, but after the first one the cav guard makes it return immediately.
    course_cast_prepare_cav();
    ++g_clk_preparations;
    module_check_and_relink(35);
    seat_shared_actor_base_tables();
    // Nothing guards the clk steps, so the relink, the shared base tables and this set-up are
    // repeated each time, and the counter above rises with them.
    ModuleDataUnit<ClockUnitFiles>::set_up_every_call();
}

// ---- Bodies ----

namespace {

// One whole unit is 4096. Division rounds toward zero, so -6144 (-1.5) gives -1, where a shift by
// 12 would give -2.
s32 whole(fx32 v) { return v / 4096; }

constexpr char kPaintingLabel[] = "PAINTING", kEggLabel[] = "DINNET_EGG";

// ---- The painting ----

bool paint_tex() {
    // The switch is looked up on the first call and kept, so a later change to it has no effect in
    // a running process.
    static const bool on = switch_present("VORNAX_PAINT_TEX");
    return on;
}

u32 g_refusals;
int g_paint_renders, g_egg_renders;

}  // namespace

s32 painting_init(void* self) {
    Painting* p = static_cast<Painting*>(self);
    const s32 r = p->InitResources();
    // Taken after InitResources, so the line below shows the buffer and count that the set-up left
    // behind. That line prints with or without the switch.
    const PaintingView v = painting_view(p);
    std::fprintf(stderr, "[paint] init: obj=%p buf=%p n=%u\n", self,
                 reinterpret_cast<void*>(static_cast<uintptr_t>(v.buffer)), v.count);
    if (paint_tex()) {
        // A negative slot means there is no texture record; the line then shows slot -1 and zeroes
        // for the record's fields.
        const bool has = v.texture_slot >= 0;
        std::fprintf(stderr, "[painttex] init obj=%p texslot=%d record vram=%08x pal=%08x w=%08x h=%08x fmt=%08x\n",
                     self, has ? v.texture_slot : -1, has ? v.vram : 0, has ? v.pal : 0, has ? v.width : 0,
                     has ? v.height : 0, has ? v.format : 0);
    }
    return r;
}

s32 painting_behavior(void* self) {
    Painting* p = static_cast<Painting*>(self);
    const PaintingView v = painting_view(p);
    // A buffer word of 0xFFFF or less, zero included, counts as not set up. Behavior is then
    // skipped, so it never works on such a buffer.
    if (v.buffer <= 0xFFFF) {
        ++g_refusals;
        // Limits the output for a painting refused on every tick: refusals 1, 257, 513 and so on
        // print a line, the others are only counted.
        if (g_refusals == 1 || (g_refusals - 1) % 256 == 0)
            std::fprintf(stderr, "[paint] tick REFUSED: obj=%p buf=%p n=%u (Behavior before Init?)\n", self,
                         reinterpret_cast<void*>(static_cast<uintptr_t>(v.buffer)), v.count);
        return 1;
    }
    return p->Behavior();
}

s32 painting_render(void* self) {
    Painting* p = static_cast<Painting*>(self);
    actor_probe_report(kPaintingLabel, model_member(p));
    if (!paint_tex()) return p->Render();
    // The count must be read before Render, because the summary covers the triangles submitted
    // from this mark onward.
    const u32 first = frame_triangle_count();
    const s32 r = p->Render();
    const int n = ++g_paint_renders;
    const TriangleSummary t = frame_triangles_since(first);
    if (t.count == 0) {
        std::fprintf(stderr, "[painttex] render %d obj=%p: 0 triangles\n", n, self);
        return r;
    }
    const u32* texels = nullptr;
    u32 count = 0;
    // Sums the texels found for the first textured triangle since the mark; when there is none,
    // the sum is printed as 0.
    const u64 sum = frame_first_textured_texels(first, &texels, &count) ? painting_texel_sum(texels, count) : 0;
    std::fprintf(stderr,
                 "[painttex] render %d obj=%p: %u tris screen x[%.0f..%.0f] y[%.0f..%.0f] alpha %u..%u textured %d teximage=%08x tex=%dx%d texelsum=%016llx\n",
                 n, self, t.count, t.x_min, t.x_max, t.y_min, t.y_max, t.alpha_min, t.alpha_max, t.textured,
                 t.teximage, t.tex_w, t.tex_h, static_cast<unsigned long long>(sum));
    return r;
}

// The comma expression gives the caller a fixed 0 after the call, since the handler's own outcome
// is not used.
s32 painting_turn_aim(void* self) { return static_cast<dActor_c*>(self)->OnAimedAtWithEgg(), 0; }

s32 dinnet_egg_probed_render(void* self) {
    static const bool tris = switch_present("VORNAX_EGG_TRIS");
    DinnetEgg* egg = static_cast<DinnetEgg*>(self);
    actor_probe_report(kEggLabel, model_member(egg));
    if (!tris) return egg->Render();
    // Same measuring as for the painting: mark, draw, then summarise what came after the mark.
    // Render's result is passed back unchanged either way.
    const u32 first = frame_triangle_count();
    const s32 r = egg->Render();
    const int n = ++g_egg_renders;
    const TriangleSummary t = frame_triangles_since(first);
    if (t.count == 0)
        std::fprintf(stderr, "[eggtris] render %d: 0 triangles submitted\n", n);
    else
        std::fprintf(stderr,
                     "[eggtris] render %d: %u triangles screen x[%.0f..%.0f] y[%.0f..%.0f] alpha %u..%u textured %d\n",
                     n, t.count, t.x_min, t.x_max, t.y_min, t.y_max, t.alpha_min, t.alpha_max, t.textured);
    return r;
}


// ---- The image's tables ----

// Each key's least size is the class's whole table (31 or 32 words; PLESKO_CAP
// 33, its two words past slot 30 with it).
BgActorSeat* image_course_cast_table(int profile_id) {
    // Stays null for an id outside the list, so a caller must be ready for a null table.
    u32* words = nullptr;
    switch (profile_id) {
        case kClkRotatingCube: words = data_binding<u32>("course_casts.clk_rotating_cube.class_table"); break;
        case kClkPendulum: words = data_binding<u32>("course_casts.clk_pendulum.class_table"); break;
        case kClkConveyor: words = data_binding<u32>("course_casts.clk_conveyor_belt.class_table"); break;
        case kClkMovingBar: words = data_binding<u32>("course_casts.clk_moving_bar.class_table"); break;
        case kClkRotatingGear: words = data_binding<u32>("course_casts.clk_rotating_gear.class_table"); break;
        case kClkMovingCube: words = data_binding<u32>("course_casts.clk_moving_cube.class_table"); break;
        case kClkMovingBeam: words = data_binding<u32>("course_casts.clk_moving_beam.class_table"); break;
        case kShutterCav: words = data_binding<u32>("course_casts.shutter_cav.class_table"); break;
        case kWorkElevator: words = data_binding<u32>("course_casts.work_elevator.class_table"); break;
        default: break;
    }
    return reinterpret_cast<BgActorSeat*>(words);
}

ActorSeat* image_actor_table(int profile_id) {
    u32* words = nullptr;
    switch (profile_id) {
        case kPlesko: words = data_binding<u32>("course_casts.plesko.class_table"); break;
        case kPleskoCap: words = data_binding<u32>("course_casts.plesko_cap.class_table"); break;
        case kRollingRock: words = data_binding<u32>("course_casts.rolling_rock.class_table"); break;
        case kMasklet: words = data_binding<u32>("course_casts.masklet.class_table"); break;
        case kDuskflap: words = data_binding<u32>("course_casts.duskflap.class_table"); break;
        case kPaintingId: words = data_binding<u32>("castle.painting.class_table"); break;
        case kFireballId: words = data_binding<u32>("runtime_spawns.fireball.class_table"); break;
        case kBubble: words = data_binding<u32>("runtime_spawns.bubble.class_table"); break;
        case kDinnetEgg: words = data_binding<u32>("runtime_spawns.dinnet_egg.class_table"); break;
        default: break;
    }
    return reinterpret_cast<ActorSeat*>(words);
}

// ---- The seats ----

void course_cast_puwak_cap_extra_words() {
    ActorSeat* table = image_actor_table(kPleskoCap);
    if (!table) return;
    // Starts just past the seat's own words. With 31 of them (slots 0 to 30), these are words 31
    // and 32, the last two of the 33-word table; a shorter table would be overrun.
    u32* extra = table->word + ActorSeat::words;
    extra[0] = 0;
    // The table holds 32-bit words, so the pointer is narrowed to fit one.
    extra[1] = p32_narrow(data_binding<const u32>("course_casts.plesko.type_info"));
}

int course_cast_cav_preparations() { return g_cav_preparations; }
int course_cast_clk_preparations() { return g_clk_preparations; }
u32 painting_refusals() { return g_refusals; }

// ---- The painting's texture cache and surface ----

void painting_texture_cache_clear(int overlay) {
    // Loading any other overlay leaves the texture records as they are.
    if (overlay != 80) return;
    const DataTable<PaintingTexture> records = data_table<PaintingTexture>("castle.painting.texture_records");
    if (records) std::memset(records.rows, 0, records.count * sizeof(PaintingTexture));
    if (paint_tex()) std::fprintf(stderr, "[painttex] overlay load %d: texture cache cleared (%d slots)\n", 80, 19);
}

// A 64-bit running hash kept in two 32-bit halves: each step is sum * 1000003 + texel, modulo
// 2^64. Texels 1, 2 give 1 and then 1000005, while 2, 1 give 2000007, so order counts. No texels
// give 0.
u64 painting_texel_sum(const u32* texels, u32 count) {
    u32 low = 0, high = 0;
    for (u32 i = 0; i < count; ++i) {
        const u64 product = static_cast<u64>(low) * 1000003u + texels[i];
        // 1000003 is below 2^20, so the carry out of the low half fits in 20 bits and the mask
        // drops nothing. This must come before low is replaced, though it reads only the product.
        high = high * 1000003u + static_cast<u32>((product >> 32) & 0xFFFFFu);
        low = static_cast<u32>(product);
    }
    return static_cast<u64>(high) << 32 | low;
}

namespace {

// a x b for 4x3 matrices (rows of 20.12), translation in row 3.
Matrix4x3 concat(const s32* a, const s32* b) {
    Matrix4x3 out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) {
            // Only the last row takes b's translation. It is shifted up by 12 to match the
            // products, which carry 24 fraction bits: 4096 * 4096 is 2^24, and the final shift
            // brings it back to 4096.
            s64 sum = r == 3 ? static_cast<s64>(b[9 + c]) << 12 : 0;
            for (int k = 0; k < 3; ++k) sum += static_cast<s64>(a[r * 3 + k]) * b[k * 3 + c];
            out.m[r][c] = static_cast<fx32>(sum >> 12);
        }
    return out;
}

void gx(u32 address, u32 value) { io_write(address, value, 4); }

s32 vertex_field(const u8* record, int word) {
    s32 v;
    // Copied bytewise, so the record needs no particular alignment.
    std::memcpy(&v, record + 4 * word, 4);
    return v;
}
u32 vtx16(s32 a, s32 b) {
    // Divides by 128, rounding down, and keeps 16 bits: 65536 becomes 512 and -128 becomes 0xFFFF.
    // The left shift is done unsigned so that negative values are well defined. The first value
    // lands in the low half, the second in the high half.
    const u32 lo = static_cast<u16>(static_cast<s32>(static_cast<u32>(a) << 9) >> 16);
    const u32 hi = static_cast<u16>(static_cast<s32>(static_cast<u32>(b) << 9) >> 16);
    return lo | hi << 16;
}

}  // namespace

void painting_surface_draw(const PaintingSurface& s) {
    const Matrix4x3 m = concat(s.model_matrix, s.view_matrix);
    // Pushes the current matrix; the pop at the end must match it, so no path through this
    // function may return early.
    gx(0x04000444, 0);
    g3_load_projection_setup();
    G3::LoadMtx43(&m);
    gx(0x04000440, 2);
    G3::LoadMtx43(&m);
    gx(0x04000488, 0x04000400);
    gx(0x040004C8, 0xE0000000);
    gx(0x040004CC, 0xC0007FFF);
    gx(0x040004C0, s.diffuse | 0x7FFF0000u);
    gx(0x040004C4, s.specular);
    // Keeps bits 20 to 29 of the parameter and puts the address in the low bits in units of 8
    // bytes, so 0x1000 becomes 0x200. The top bits are set here, whatever the parameter holds.
    gx(0x040004A8, (s.tex_param & 0x3FF00000u) | (s.tex_addr / 8) | 0x80000000u);
    const u32 format = (s.tex_param >> 26) & 7;
    // Format 2 counts palette addresses in 8-byte steps, the others in 16-byte steps: 0x100
    // becomes 0x20 or 0x10.
    gx(0x040004AC, format == 2 ? s.pal_addr >> 3 : s.pal_addr >> 4);
    // Bits 8 to 12 of the flags choose the opacity: flags 0x0700 give 7 and so alpha 20, other
    // values the full 31.
    const u32 alpha = ((s.flags >> 8) & 0x1F) == 7 ? 20 : 31;
    gx(0x040004A4, 0x01000088u | alpha << 16);
    // One scale command with x, y and z, each 16.0. It wins back part of the division by 128 in
    // the vertices, leaving them at an eighth of their stored size.
    for (int i = 0; i < 3; ++i) gx(0x0400046C, 0x10000);
    // Each strip joins two neighbouring lines of the grid, so there is one strip fewer than rows,
    // and none for 0 or 1 rows.
    for (int r = 0; r + 1 < s.rows; ++r) {
        gx(0x04000500, 2);
        for (int c = 0; c < s.columns; ++c) {
            // In a 4 by 4 grid, strip 0 takes the pairs 0/1, 4/5, 8/9, 12/13 and strip 1 takes
            // 1/2, 5/6 and so on.
            const u32 k = static_cast<u32>(c * s.columns + r);
            if (k + 1 >= s.count) break;  // a grid larger than its buffer draws only what it has
            for (u32 j = k; j <= k + 1; ++j) {
                const u8* v = s.vertices + 24 * j;
                // The normal, word 4 of the 24-byte record, goes first because a vertex uses the
                // state set before it.
                gx(0x04000484, static_cast<u32>(vertex_field(v, 4)));
                gx(0x0400048C, vtx16(vertex_field(v, 0), vertex_field(v, 1)));
                // A 16-bit vertex takes two words: x and y, then z with an empty upper half.
                gx(0x0400048C, vtx16(vertex_field(v, 2), 0));
            }
        }
        // The break above leaves only the inner loop, so a strip cut short is still closed here.
        gx(0x04000504, 0);
    }
    gx(0x04000448, 1);
}

// ---- The run-time spawns' trap and probe ----

void runtime_spawn_trap_report(void* object, int slot) {
    trap_report(object, slot, "UNHOSTED: runtime_spawns vtable slot %d is not hosted (actor id %u %s)\n",
                "unhosted runtime_spawns vtable slot %d on id %u %s", g_spawn_reason);
}

void runtime_spawn_probe(const char* label, const void* self) {
    static const bool on = switch_present("VORNAX_RS_PROBE");
    // With the switch off, the object is not touched at all; with it on, self must be a dActor_c.
    if (!on) return;
    const dActor_c* a = static_cast<const dActor_c*>(self);
    std::fprintf(stdout, "[rsprobe] %s %p pos (%d,%d,%d) word %d\n", label, self, whole(a->position.x),
                 whole(a->position.y), whole(a->position.z), static_cast<int>(a->param));
}
