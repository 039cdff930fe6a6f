// The character figures: their files, animations, visibility and trail.
#include "src/title/figure.h"

#include <cstdio>

#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"
#include "src/particle/particle_engine.h"
#include "src/title/engine.h"
#include "src/title/model_instance.h"
#include "src/title/resources.h"
#include "src/title/title_display_services.h"
#include "src/title/title_screen_services.h"

namespace title {

namespace {

// Each kind's two-entry joint animation table.
struct FigureTables {
    // One row per kind, not per figure: New overwrites the row of its kind, so a second figure of
    // the same kind would share it with the first.
    P32<u8> anims[Figure::kKinds][2];
};
VX_IMAGE_BAND_OBJECT(FigureTables, vornax_band_title_figure_tables, 16);

constexpr u32 kHiddenBit = 2;

// The slot of the kind's and variant's joint animation file; 0 without one.
u32 anim_slot(u32 kind, u32 variant) {
    // The first two entries are skipped, then each variant takes a pair, one entry per kind. Kind
    // 1 of variant 2 reads entry 2 + 1 + 4 = 7.
    const u16* slots = data_binding<const u16>("title.figure.anim_slots");
    return slots ? slots[2 + kind + 2 * variant] : 0;
}

u32 second_slot() { return title_no_file_yet() ? Figure::kFirstFileSlot : Figure::kWrittenFileSlot; }

const Matrix4x3* first_node(const ModelInstance* instance) {
    return instance->matrix_buffer ? reinterpret_cast<const Matrix4x3*>(instance->matrix_buffer.get()) : nullptr;
}

}  // namespace

// The checks run from cheap to costly: table ranges, then the files, then the heap record and its
// instance. The range test must come first, because kind indexes the animation tables and both
// numbers index the slot table.
Figure* Figure::New(u32 kind, u32 variant) {
    if (kind >= kKinds || variant >= kVariants) {
        std::fprintf(stderr, "[title] figure: kind %u variant %u is past the figures' tables; none is made\n", kind,
                     variant);
        return nullptr;
    }
    void* model = TitleFiles::Get(kModelSlot);
    const u32 slot = anim_slot(kind, variant);
    void* first = slot ? TitleFiles::Get(slot) : nullptr;
    void* second = TitleFiles::Get(second_slot());
    if (!model || !first || !second) {
        std::fprintf(stderr, "[title] figure: kind %u variant %u has no model or animation file; none is made\n",
                     kind, variant);
        return nullptr;
    }
    // The row is filled before the instance exists, so SetJointAnims below is handed a complete
    // table.
    P32<u8>* table = vornax_band_title_figure_tables.anims[kind];
    table[0] = static_cast<u8*>(first);
    table[1] = static_cast<u8*>(second);
    auto* f = static_cast<Figure*>(Engine::AllocZeroed(sizeof(Figure)));
    if (!f) return nullptr;
    f->kind = static_cast<u8>(kind);
    f->variant = static_cast<u8>(variant);
    f->marker = kind != 0 ? 1 : 0;
    f->instance = ModelInstance::New(model, kind == 1 ? ModelInstance::kInBetween | ModelInstance::kUploaded
                                                      : ModelInstance::kInBetween);
    // The record has no other owner yet, so it is freed here when its instance cannot be made.
    if (!f->instance) {
        Engine::Free(f);
        return nullptr;
    }
    f->instance->SetJointAnims(table, 2);
    return f;
}

void Figure::Delete(Figure* f) {
    if (!f) return;
    // The instance goes before its files do.
    ModelInstance::Delete(f->instance);
    TitleFiles::Release(kModelSlot);
    if (const u32 slot = anim_slot(f->kind, f->variant)) TitleFiles::Release(slot);
    TitleFiles::Release(kFirstFileSlot);
    Engine::Free(f);
}

// Only a playing cursor is changed. A second call finds it paused and returns that state, so
// calling it again does no harm.
u32 Figure::Pause() {
    FrameCursor* cursor = instance->joint_cursor;
    if (!cursor) return FrameCursor::kStopped;
    if (cursor->state == FrameCursor::kPlaying) {
        cursor->state = FrameCursor::kPaused;
        return 1;
    }
    return cursor->state;
}

// Sets both flags again, since Update may have cleared visible and Trail records heading and
// position only while animate is set.
void Figure::Play(s32 animation, s32 frame) {
    ModelInstance::StartJointAnim(instance, animation, frame);
    instance->visible = 1;
    instance->animate = 1;
}

// The order matters: visibility is settled first, the instance update then works with the parent
// matrix, the callback may adjust the result, and Trail reads the node matrix last.
void Figure::Update(const ModelInstance* pose_source, const Matrix4x3* parent) {
    ModelInstance* instance = this->instance;
    if (pose_source && pose_source->joint_cursor) {
        const s16 index = pose_source->joint_cursor->index;
        // This only hides. Nothing in Update shows the figure again; that is left to Play.
        if (index == 1 || index == 2) instance->visible = 0;
    }
    // Applied on each update, so this combination stays hidden even after Play has set visible.
    if (kind == 1 && variant == 0) instance->visible = 0;
    ModelInstance::Update(instance, parent);
    if (callback) callback(this);
    Trail();
}

void Figure::Trail() {
    ModelInstance* instance = this->instance;
    const Matrix4x3* node = first_node(instance);
    if (!node) return;
    const Vec3 p{node->m[3][0], node->m[3][1], node->m[3][2]};
    // Row 2 of the node matrix is its z axis, so the angle of its x and z parts is the turn about
    // the vertical axis.
    const s32 h = cstd::atan2(node->m[2][0], node->m[2][2]);
    Vec3 motion;
    Vec3::SubOut(&p, &last_position, &motion);
    // While the animation is off the last position stays put, so the motion is measured from where
    // the figure last animated, not from the frame before.
    if (instance->animate) {
        heading = h;
        last_position = p;
    }
    ParticleEmitter* e = TitleParticles::Emitter(marker);
    if (!e) return;
    const FrameCursor* cursor = instance->joint_cursor;
    if (!instance->visible || !cursor || cursor->state == FrameCursor::kStopped) {
        // The emitter is hidden by its state bit rather than stopped, so the same slot shows again
        // once the figure is visible and its cursor runs.
        e->state |= kHiddenBit;
        return;
    }
    const TrailShape shape = figure_trail_shape(motion);
    // Without movement there is no direction to take, so the emitter keeps its previous axis.
    if (shape.moved)
        for (int i = 0; i < 3; ++i) e->axis[i] = shape.direction[i];
    e->speedAway = static_cast<s32>(shape.spread);
    e->interval = static_cast<u8>(shape.level);
    e->position = p;
    e->state &= ~kHiddenBit;
}

// The frame a part figure's animation stands at.
s32 figure_anim_frame(const Figure* figure) {
    const FrameCursor* c = figure && figure->instance ? figure->instance->joint_cursor.get() : nullptr;
    return c && c->index >= 0 ? c->frame : -1;
}

}  // namespace title
