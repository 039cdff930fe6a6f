// The marker layer: its group and records, the figure it follows, the
// figure's arrow and the particle markers.
#include "src/title/markers.h"

#include <cstdio>

#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"
#include "src/title/camera.h"
#include "src/title/figure.h"
#include "src/title/model_instance.h"
#include "src/title/resources.h"
#include "src/title/title_screen_services.h"

namespace title {

namespace {

// Keeps one sprite group, an arrow and a marker per template item, over the title's figures. New
// builds the group, its records and the scale matrices and has to come first, since Step, Place
// and UploadAffine do nothing without a layer. Each Step picks the source figure, places the
// arrow, then has Place match the emitter's particles to records and copy those to the sprite
// nodes. UploadAffine separately writes the scale matrices into the sprite buffer. One shared
// block of words holds the state, and Delete clears it so that New can run again.
struct MarkerWords {
    MarkerLayer layer;
    u32 slot;  // the emitter slot used last
};
VX_IMAGE_BAND_OBJECT(MarkerWords, vornax_band_title_markers, 272);
MarkerWords& words() { return vornax_band_title_markers; }

constexpr s32 kOpeningState = 11;
constexpr s16 kFaceFrame = 123;
constexpr s16 kArrowSwitchFrame = 550;

// True when the `bytes` from p lie in one object of the game's data.
bool in_game_data(const void* p, u64 bytes) {
    // p may point into the middle of an object, so the bytes left are counted from p to the end. A
    // pointer that belongs to no object has a null begin and fails.
    const GameDataSpan span = game_data_span(p);
    return span.begin && static_cast<u64>(span.end - static_cast<const u8*>(p)) >= bytes;
}

// The marker group's template: a count, then each item's cell count; null
// when the game's data holds none or its counts run past it.
const SpriteGroupTemplate* marker_template() {
    const auto* t = data_binding<const SpriteGroupTemplate>("title.markers.template");
    // The 64-bit product keeps a huge count from wrapping: 0x40000000 items would come out as 4
    // bytes in 32 bits.
    if (t && !in_game_data(t, 4 + 4ull * t->count)) {
        std::fprintf(stderr, "[title] markers: the template's %u items run past the game data; no markers are made\n",
                     t->count);
        return nullptr;
    }
    return t;
}

// A cell animation whose frames, durations and cells lie in the game's data.
bool anim_in_game_data(const CellAnim& a) {
    const u64 n = a.frame_count;
    if (a.durations && !in_game_data(a.durations.get(), 2 * n)) return false;
    // Without a frame list there are no cells to check; a null cell inside a list is accepted too.
    if (!a.frames) return true;
    if (!in_game_data(a.frames.get(), 4 * n)) return false;
    for (u64 f = 0; f < n; ++f) {
        const SpriteCell* cell = a.frames[f].get();
        if (!cell) continue;
        if (!in_game_data(cell, sizeof(SpriteCell))) return false;
        if (cell->entries && !in_game_data(cell->entries.get(), 6ull * cell->count)) return false;
    }
    return true;
}

// Cell animation n of the rows under `key` (the marker items' one, the arrow's
// two); null when it is missing or reaches past the game's data (one line).
const CellAnim* cell_anim(DataKeyFor<const CellAnim> key, u32 n) {
    const DataTable<const CellAnim> anims = data_table<const CellAnim>(key);
    // An index past the table is silent; only an animation that is there but damaged gets the line
    // below.
    if (n >= anims.count) return nullptr;
    if (anim_in_game_data(anims[n])) return &anims[n];
    std::fprintf(stderr, "[title] markers: cell animation %u of %s reaches past the game data; not shown\n", n,
                 data_key_name(key.index));
    return nullptr;
}

// A figure without an instance or a joint cursor counts as frame 0, which is below both frame
// thresholds.
s16 joint_frame(const ModelInstance* instance) {
    return instance && instance->joint_cursor ? instance->joint_cursor->frame : 0;
}

void place_arrow(SpriteNode* arrow, const Figure* f) {
    const s16 frame = joint_frame(f->instance);
    const u32 anim = f->variant == 1 && frame >= kArrowSwitchFrame ? 1 : 0;
    s32 cell = -1;
    if (anim == 0) {
        // Eighteen cells cover the full turn: heading 0x8000 gives direction 2048 and cell 9,
        // heading 0xFFFF gives 4095 and cell 17.
        const u32 direction = static_cast<u16>(f->heading) >> 4;  // 0..4095
        const u32 arrow = 18 * direction / 4096;
        cell = static_cast<s32>(arrow < 17 ? arrow : 17);
    }
    if (anim < arrow->anim_count) arrow->SetCell(anim, arrow->play_mode, arrow->direction, cell);
    s16 x = 0, y = 0;
    Markers::Project(&f->last_position, &x, &y);
    arrow->x = x * 4096;
    arrow->y = y * 4096;
    // Level 15 is also what a particle of age 0 gets; 255 becomes -1 as an s8, outside the levels
    // 0 to 15.
    arrow->affine = static_cast<s8>(anim == 1 ? 255 : 15);
    arrow->priority = f->last_position.z <= 0 ? 3 : 0;
}

}  // namespace

// The group stands for the whole layer, which is why New stores it only once the records exist as
// well.
MarkerLayer* Markers::Layer() { return words().layer.group ? &words().layer : nullptr; }

void Markers::New() {
    MarkerLayer& m = words().layer;
    if (m.group) return;
    const SpriteGroupTemplate* layout = marker_template();
    if (!layout) {
        std::fprintf(stderr, "[title] markers: the game data holds no marker template; no markers are made\n");
        return;
    }
    SpriteGroup* group = SpriteGroup::New(layout, kExtraCells);
    const u32 n = layout->count;
    // At least one record is asked for, so that null means no memory and not an empty template.
    auto* records = static_cast<MarkerRecord*>(Engine::AllocZeroed(sizeof(MarkerRecord) * (n ? n : 1)));
    if (!group || !records) {
        std::fprintf(stderr, "[title] markers: no memory for the marker layer; no markers are made\n");
        SpriteGroup::Delete(group);
        Engine::Free(records);
        return;
    }
    m.group = group;
    m.records = records;
    if (SpriteList* list = title_engine_main_sprites()) group->Attach(list);
    for (u32 i = 0; i < n; ++i) {
        ItemHolder* item = group->items[i];
        SpriteNode* node = item->node;
        if (node->anim_count > 0) {
            node->anims[0] = cell_anim("title.markers.cell_anim", 0);
            node->SetCell(0, SpriteNode::kLoop, 0, 0);
        }
        item->margin = kItemMargin;
        records[i] = MarkerRecord{};
    }
    SpriteNode* arrow = group->extra->node;
    for (u32 k = 0; k < kExtraCells && k < arrow->anim_count; ++k) arrow->anims[k] = cell_anim("title.markers.arrow_anims", k);
    group->extra->margin = kExtraMargin;
    for (u32 c = 0; c < kScaleLevels; ++c) ScaleMatrix(c, m.affine[c]);
    words().slot = 0;
}

void Markers::Delete() {
    MarkerLayer& m = words().layer;
    SpriteGroup::Delete(m.group);
    Engine::Free(m.records);
    words() = MarkerWords{};
}

// While the face's model plays joint animation 0, face index 1 changes figures after frame 123:
// frame 123 still gives figure 0, frame 124 gives figure 1. Without that animation, figure 0 is
// followed in the opening state and nothing otherwise.
Figure* Markers::Source() {
    const TitleFaceWords* face = title_engine_face();
    if (!face || !face->loaded) return nullptr;
    const ModelInstance* model = face->model;
    if (model && model->joint_cursor && model->joint_cursor->index == 0)
        return face->index == 1 && joint_frame(model) > kFaceFrame ? face->figures[1].get() : face->figures[0].get();
    return title_engine_top_state() == kOpeningState ? face->figures[0].get() : nullptr;
}

bool Markers::Step() {
    MarkerLayer* m = Layer();
    if (!m) return false;
    SpriteGroup* group = m->group;
    ItemHolder* extra = group->extra;
    const Figure* f = Source();
    if (f && f->instance) {
        // The arrow goes first because Place reads its priority for the markers of new particles.
        place_arrow(extra->node, f);
        words().slot = f->marker;
        group->root->visible = 1;
        Place(TitleParticles::Emitter(words().slot), group);
    } else {
        f = nullptr;
        group->root->visible = 0;
    }
    extra->Cull();
    // This follows Cull so that the arrow stays hidden whatever Cull decided. A figure whose
    // instance is hidden still makes Step return true.
    if (!f || !f->instance->visible) extra->node->visible = 0;
    return f != nullptr;
}

// The layer's records are indexed by the given group's item count, so that group must not have
// more items than the one New made. A null source clears the records and so hides the markers.
void Markers::Place(const ParticleEmitter* source, SpriteGroup* group) {
    MarkerLayer* m = Layer();
    if (!m || !group) return;
    const SpriteNode* arrow = group->extra->node;
    const u32 priority = arrow->visible ? arrow->priority : SpriteNode::kInherit;
    const u32 n = group->layout->count;
    ProjectAll(source, m->records, n, priority, &Project);
    for (u32 i = 0; i < n; ++i) {
        const MarkerRecord& r = m->records[i];
        ItemHolder* item = group->items[i];
        SpriteNode* node = item->node;
        node->visible = r.particle ? 1 : 0;
        node->x = r.x * 4096;
        node->y = r.y * 4096;
        node->priority = static_cast<u8>(r.flags & 3);
        // The high byte of the scale is the level: 4095 at age 0 gives 15, 2048 at half the
        // lifetime gives 8.
        node->affine = static_cast<s8>(r.scale >> 8);
        if (node->visible) item->Cull();
    }
}

// Without a camera the point is (0, 0) and only the y offset moves it.
void Markers::Project(const Vec3* world, s16* x, s16* y) {
    const TitleCamera* camera = title_engine_camera(0);
    *x = *y = 0;
    if (camera) TitleCamera::WorldToScreen(camera, world, x, y);
    s32 offset = 0;
    if (title_engine_camera_preset() == 4) {
        offset = kPresetOffset;
    } else if (const s16* offsets = data_binding<const s16>("title.markers.face_offsets")) {
        const TitleFaceWords* face = title_engine_face();
        // A missing face or an index above 1 falls back to the first offset; the table has to hold
        // two.
        offset = offsets[face && face->index < 2 ? face->index : 0];
    }
    *y = static_cast<s16>(*y + offset);
}

void Markers::UploadAffine() {
    MarkerLayer* m = Layer();
    if (!m || !TitleParticles::Emitter(0) || !TitleParticles::Emitter(1)) return;
    u16(*buffer)[4] = title_engine_sprite_buffer(1);
    if (!buffer) return;
    // Each level takes four consecutive entries, one matrix term in halfword 3 of each, so level 2
    // fills entries 8 to 11. Dividing by 16 turns 12 fraction bits into 8: 4096 becomes 256.
    for (u32 c = 0; c < kScaleLevels; ++c)
        for (u32 k = 0; k < 4; ++k) buffer[4 * c + k][3] = static_cast<u16>(m->affine[c][k] / 16);
}

}  // namespace title
