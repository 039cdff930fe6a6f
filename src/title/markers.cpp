// The marker layer: its group and records, the figure it follows, the
// figure's arrow and the particle markers.
#include "src/title/markers.h"

#include <cstdio>

#include "hosting/image_band.h"
#include "src/title/camera.h"
#include "src/title/figure.h"
#include "src/title/model_instance.h"
#include "src/title/resources.h"
#include "src/title/title_screen_services.h"

namespace title {

namespace {

struct MarkerWords {
    MarkerLayer layer;
    u32 slot;  // the emitter slot used last
};
VX_IMAGE_BAND_OBJECT(MarkerWords, vornax_band_title_markers, 272);
MarkerWords& words() { return vornax_band_title_markers; }

constexpr s32 kOpeningState = 11;
constexpr s16 kFaceFrame = 123;
constexpr s16 kArrowSwitchFrame = 550;

s16 joint_frame(const ModelInstance* instance) {
    return instance && instance->joint_cursor ? instance->joint_cursor->frame : 0;
}

void place_arrow(SpriteNode* arrow, const Figure* f) {
    const s16 frame = joint_frame(f->instance);
    const u32 anim = f->variant == 1 && frame >= kArrowSwitchFrame ? 1 : 0;
    s32 cell = -1;
    if (anim == 0) {
        const u32 direction = static_cast<u16>(f->heading) >> 4;  // 0..4095
        const u32 arrow = 18 * direction / 4096;
        cell = static_cast<s32>(arrow < 17 ? arrow : 17);
    }
    if (anim < arrow->anim_count) SpriteNode::SetCell(arrow, anim, arrow->play_mode, arrow->direction, cell);
    s16 x = 0, y = 0;
    Markers::Project(&f->last_position, &x, &y);
    arrow->x = x * 4096;
    arrow->y = y * 4096;
    arrow->affine = static_cast<s8>(anim == 1 ? 255 : 15);
    arrow->priority = f->last_position.z <= 0 ? 3 : 0;
}

}  // namespace

MarkerLayer* Markers::Layer() { return words().layer.group ? &words().layer : nullptr; }

void Markers::New() {
    MarkerLayer& m = words().layer;
    if (m.group) return;
    const SpriteGroupTemplate* layout = title_marker_template();
    if (!layout) {
        std::fprintf(stderr, "[title] markers: the game data holds no marker template; no markers are made\n");
        return;
    }
    SpriteGroup* group = SpriteGroup::New(layout, kExtraCells);
    const u32 n = layout->count;
    auto* records = static_cast<MarkerRecord*>(Engine::AllocZeroed(sizeof(MarkerRecord) * (n ? n : 1)));
    if (!group || !records) {
        std::fprintf(stderr, "[title] markers: no memory for the marker layer; no markers are made\n");
        SpriteGroup::Delete(group);
        Engine::Free(records);
        return;
    }
    m.group = group;
    m.records = records;
    if (SpriteList* list = title_engine_main_sprites()) SpriteGroup::Attach(group, list);
    for (u32 i = 0; i < n; ++i) {
        ItemHolder* item = group->items[i];
        SpriteNode* node = item->node;
        if (node->anim_count > 0) {
            node->anims[0] = title_engine_marker_anim();
            SpriteNode::SetCell(node, 0, SpriteNode::kLoop, 0, 0);
        }
        item->margin = kItemMargin;
        records[i] = MarkerRecord{};
    }
    SpriteNode* arrow = group->extra->node;
    for (u32 k = 0; k < kExtraCells && k < arrow->anim_count; ++k) arrow->anims[k] = title_engine_arrow_anim(k);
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
        place_arrow(extra->node, f);
        words().slot = f->marker;
        group->root->visible = 1;
        Place(TitleParticles::Emitter(words().slot), group);
    } else {
        f = nullptr;
        group->root->visible = 0;
    }
    ItemHolder::Cull(extra);
    if (!f || !f->instance->visible) extra->node->visible = 0;
    return f != nullptr;
}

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
        node->affine = static_cast<s8>(r.scale >> 8);
        if (node->visible) ItemHolder::Cull(item);
    }
}

void Markers::Project(const Vec3* world, s16* x, s16* y) {
    const TitleCamera* camera = title_engine_camera(0);
    *x = *y = 0;
    if (camera) TitleCamera::WorldToScreen(camera, world, x, y);
    s32 offset = 0;
    if (title_engine_camera_preset() == 4) {
        offset = kPresetOffset;
    } else if (const s16* offsets = title_marker_face_offsets()) {
        const TitleFaceWords* face = title_engine_face();
        offset = offsets[face && face->index < 2 ? face->index : 0];
    }
    *y = static_cast<s16>(*y + offset);
}

void Markers::UploadAffine() {
    MarkerLayer* m = Layer();
    if (!m || !TitleParticles::Emitter(0) || !TitleParticles::Emitter(1)) return;
    u16(*buffer)[4] = title_engine_sprite_buffer(1);
    if (!buffer) return;
    for (u32 c = 0; c < kScaleLevels; ++c)
        for (u32 k = 0; k < 4; ++k) buffer[4 * c + k][3] = static_cast<u16>(m->affine[c][k] / 16);
}

}  // namespace title
