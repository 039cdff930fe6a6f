/*
 * Fills the model classes' tables with host functions and wraps two of them, file set-up and
 * rendering, in optional traces. A call through a seated slot reaches its wrapper or the model
 * method directly; the render wrapper can print the matrices before drawing and the screen bounds
 * of what was drawn afterwards. The bounds come from comparing the frame's triangle count on both
 * sides of the draw. The tables are found through one lookup that the seating functions share, and
 * they must be seated before game code calls through those slots.
 */
#include "hosting/models/model_seats.h"

#include <cstdio>

#include "host/settings/env_switch.h"
#include "hosting/models/model_services.h"
#include "hosting/seats/image_seat.h"
#include "hosting/static_init.h"

namespace {

bool trace_setfile() {
    static const bool on = switch_present("PORT_TRACE_SETFILE");
    return on;
}
bool trace_actor_mat() {
    static const bool on = switch_present("VORNAX_TRACE_ACTOR_MAT");
    return on;
}
bool actor_box() {
    static const bool on = switch_present("VORNAX_ACTOR_BOX");
    return on;
}

// Files are told apart by address alone and entries are never removed, so a file later loaded at
// an address already listed counts as reported.
const void* g_box_files[model_box_files];
int g_box_file_count = 0;

// Whether the model file is still to be reported: new files enter the table
// while it has room; once it is full every file not in it reports each time.
bool box_should_report(const void* file) {
    for (int i = 0; i < g_box_file_count; ++i)
        if (g_box_files[i] == file) return false;
    // A null file is entered like any other, so models without a file share one entry.
    if (g_box_file_count < model_box_files) g_box_files[g_box_file_count++] = file;
    return true;
}

void box_report(const Model* model, u32 before) {
    const ModelDrawView v = model_draw_view(model);
    // The file is entered here, before the triangles are counted, so a first draw that yields none
    // uses up that file's report while the table has room.
    if (!box_should_report(v.file)) return;
    const unsigned shift = v.file ? v.file[0] : 0;
    const u32 after = frame_triangle_count();
    // Besides catching an empty draw, this keeps the unsigned difference after - before from
    // wrapping further down.
    if (after <= before) {
        std::printf("[abox] file %p shift %u: NO TRIANGLES\n", static_cast<const void*>(v.file), shift);
        std::fflush(stdout);
        return;
    }
    float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    for (u32 t = before; t < after; ++t) {
        const FrameTriangleScreen s = frame_triangle_screen(t);
        for (int k = 0; k < 3; ++k) {
            // The very first vertex sets all four bounds whatever its value. Without that the
            // initial zeros would count as a point: vertices between x 100 and 140 would give
            // 0..140 instead of 100..140.
            if ((t == before && k == 0) || s.x[k] < x0) x0 = s.x[k];
            if ((t == before && k == 0) || s.x[k] > x1) x1 = s.x[k];
            if ((t == before && k == 0) || s.y[k] < y0) y0 = s.y[k];
            if ((t == before && k == 0) || s.y[k] > y1) y1 = s.y[k];
        }
    }
    // The shift drops the 12 fraction bits and rounds down: 6144 (1.5) prints as 1, -2048 (-0.5)
    // as -1.
    const s32 tx = v.matrix ? v.matrix[9] >> 12 : 0;
    const s32 ty = v.matrix ? v.matrix[10] >> 12 : 0;
    const s32 tz = v.matrix ? v.matrix[11] >> 12 : 0;
    std::printf("[abox] file %p shift %u scene(%d,%d,%d) %zu tris screen x[%.0f..%.0f] y[%.0f..%.0f] h=%.0f\n",
                static_cast<const void*>(v.file), shift, tx, ty, tz, static_cast<std::size_t>(after - before),
                static_cast<double>(x0), static_cast<double>(x1), static_cast<double>(y0), static_cast<double>(y1),
                static_cast<double>(y1 - y0));
    std::fflush(stdout);
}

void mat_trace(const Model* model, const fx32* scale) {
    const ModelDrawView v = model_draw_view(model);
    static const s32 zero[12] = {};
    // A model without a matrix prints twelve zeros, so the line keeps its shape. The words are
    // printed raw, so 4096 stands for 1.0, unlike the whole units of the box report.
    const s32* m = v.matrix ? v.matrix : zero;
    std::fprintf(stderr,
                 "  [amat] file %p shift %u bones %u scale %d | %d %d %d | %d %d %d | %d %d %d | %d %d %d\n",
                 static_cast<const void*>(v.file), v.file ? v.file[0] : 0u, v.bones, scale ? scale[0] : 0, m[0], m[1],
                 m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11]);
    if (const s32* n = v.node_matrix) {
        std::fprintf(stderr, "  [abone] %d %d %d | %d %d %d | %d %d %d | %d %d %d\n", n[0], n[1], n[2], n[3], n[4],
                     n[5], n[6], n[7], n[8], n[9], n[10], n[11]);
    }
}

// The embedded part's destructor pair: back to the whole object, then its
// destructor.
template <u32 (*Offset)(), void* (*Destroy)(Model*)> void* part_destroy(void* part) {
    // The receiver is the embedded part, while Destroy expects the start of the object. With an
    // offset of 0x50, a part at 0x1050 belongs to the object at 0x1000. The offset is asked for at
    // each call, not when the table is seated.
    return Destroy(reinterpret_cast<Model*>(static_cast<u8*>(part) - Offset()));
}

// Both animated classes get the same seven slots. File set-up goes through the tracing wrapper
// shared with Model, but rendering is seated as model_anim_render itself, so a call through slot 5
// here does not enter model_render_entry.
void anim_body(ModelSeat& t) {
    put_animated_model_slots<&model_do_set_file_entry, &model_anim_update_verts, &model_anim_virtual10, &model_anim_render,
                             &model_anim_virtual18>(t);
}

}  // namespace

void model_do_set_file_entry(Model* model, void* file, s32 a, s32 b) {
    if (trace_setfile()) {
        std::fprintf(stderr, "  dosetfile self=%p f=%p a=%d b=%d\n", static_cast<void*>(model), file, a, b);
    }
    model_do_set_file(model, file, a, b);
}

void model_render_entry(Model* model, const fx32* scale) {
    // Traced before the draw, so the line shows the matrices as the renderer is about to find
    // them.
    if (trace_actor_mat()) mat_trace(model, scale);
    const bool box = actor_box();
    // The count has to be taken before the draw, because the report treats the triangles from this
    // index up to the new count as this model's. With 120 before and 150 after, it covers indices
    // 120 to 149.
    const u32 before = box ? frame_triangle_count() : 0;
    model_render(model, scale);
    if (box) box_report(model, before);
}

void model_table_seat() {
    using namespace model_slot;
    // Slots 0 and 1, the destructors, are not written here and keep what the table already holds.
    ModelSeat& t = image_model_table(ModelTable::Model);
    t.put<DoSetFile>(entry<DoSetFile, &model_do_set_file_entry>);
    t.put<UpdateVerts>(entry<UpdateVerts, &model_update_verts>);
    t.put<Virtual10>(entry<Virtual10, &model_virtual10>);
    t.put<Render>(entry<Render, &model_render_entry>);
}

void animated_model_tables_seat() {
    using namespace model_slot;
    ModelSeat& a2 = image_model_table(ModelTable::ModelAnim2);
    anim_body(a2);
    // The pair is put in without the entry adapter because part_destroy already takes the raw
    // receiver. Each table needs its own offset and destructors: mixing them up would step back by
    // the wrong distance and destroy from a wrong address.
    a2.put<Anim2PartDestroy>(&part_destroy<&model_anim2_part_offset, &model_anim2_destroy>);
    a2.put<Anim2PartDestroyAndFree>(&part_destroy<&model_anim2_part_offset, &model_anim2_destroy_and_free>);
    ModelSeat& a = image_model_table(ModelTable::ModelAnim);
    anim_body(a);
    a.put<AnimPartDestroy>(&part_destroy<&model_anim_part_offset, &model_anim_destroy>);
    a.put<AnimPartDestroyAndFree>(&part_destroy<&model_anim_part_offset, &model_anim_destroy_and_free>);
}

void shadow_model_table_seat() {
    using namespace model_slot;
    image_model_table(ModelTable::ShadowModel).put<Destroy>(entry<Destroy, &shadow_model_destroy>);
}

ModelSeat& image_model_table(ModelTable table) {
    // There is no default case, so a value outside the enumeration would also fall through to the
    // shadow table below.
    switch (table) {
    case ModelTable::Model: return image_seat<ModelSeat>("seats.model.model");
    case ModelTable::ModelBase: return image_seat<ModelSeat>("seats.model.model_base");
    case ModelTable::Animation: return image_seat<ModelSeat>("seats.model.animation");
    case ModelTable::ModelAnim: return image_seat<ModelSeat>("seats.model.model_anim");
    case ModelTable::ModelAnim2: return image_seat<ModelSeat>("seats.model.model_anim2");
    case ModelTable::BlendModelAnim: return image_seat<ModelSeat>("seats.model.blend_model_anim");
    case ModelTable::MaterialChanger: return image_seat<ModelSeat>("seats.model.material_changer");
    case ModelTable::TextureSequence: return image_seat<ModelSeat>("seats.model.texture_sequence");
    case ModelTable::TextureTransformer: return image_seat<ModelSeat>("seats.model.texture_transformer");
    case ModelTable::ShadowModel: break;
    }
    // The ShadowModel table is the host's own (a host seat): its deleting
    // destructor is seated before main, ahead of the game data image's fill,
    // so no cartridge bytes may be read into it.
    static ModelSeat shadow_model;
    // Being local to the function, the table is constructed on the first call, so it is ready for
    // a static initialiser in whatever order those run. Later calls return the same object, which
    // keeps the slot seated earlier.
    return shadow_model;
}

// main's static-initialiser stage seats the model tables: the Model table and the ShadowModel table
// first, the animated-model tables after the collision mesh's dispatch.
void model_seats_install() {
    model_table_seat();
    shadow_model_table_seat();
}

void model_dispatch_tables_install() { animated_model_tables_seat(); }
