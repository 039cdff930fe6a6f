// The cutscene object: its two model companions, the cast's model built by
// InitResources, the per-frame movement and matrix, the drawing, and the
// release.
#include "src/cutscene/cutscene_object.h"

#include <new>

#include "hal/cartridge/load_file.h"
#include "src/collision/bg_check.h"
#include "src/cutscene/cutscene_object_services.h"
#include "src/cutscene/cutscene_services.h"
#include "src/framework/heap.h"
#include "src/game_services.h"
#include "hosting/image_band.h"
#include "src/cutscene/ending_scroll_screen.h"

namespace {

constexpr fx32 kOne = 4096;
constexpr fx32 kGroundProbe = 0x96000;  // 150.0
constexpr u32 kFirstBird = 26, kLastBird = 45;

bool is_bird(u32 cast) { return cast >= kFirstBird && cast <= kLastBird; }
bool is_animated(u32 cast) { return cast == 18 || cast == 19 || is_bird(cast); }
bool is_simple(u32 cast) { return cast >= 20 && cast <= 25; }

// The set-file argument of a cast's model.
s32 set_file_argument(u32 cast) {
    switch (cast) {
        case 19: return 22;
        case 23: return 25;
        case 25: return 19;
        default: return -1;
    }
}

// Loads the model file and sets the model up from it; `held` says whether the
// file's reference was taken (a refused file holds none), so that only a held
// one is given back.
s32 model_setfile(Model* model, SharedFilePtr* file, s32 fog, s32 argument, bool* held) {
    *held = false;
    if (!file) return 0;
    void* data = SharedFilePtr::LoadBMD(file);
    if (!data) return 0;
    *held = true;
    return model->Model::DoSetFile(data, fog, argument);
}

// Starts an animation whose file the model's load took.
void anim_start(ModelAnim* m, SharedFilePtr* file, u32 mode) {
    if (void* data = file->data.get()) m->ModelAnim::SetAnim(data, mode, 0x1000, 0);
}

daDemo_c::anmModel_c* new_animated() {
    void* block = Memory::operator_new(sizeof(daDemo_c::anmModel_c));
    if (!block) return nullptr;
    auto* m = static_cast<daDemo_c::anmModel_c*>(block);
    m->ModelAnim::Construct();
    return m;
}
daDemo_c::simpleModel_c* new_simple() {
    void* block = Memory::operator_new(sizeof(daDemo_c::simpleModel_c));
    if (!block) return nullptr;
    auto* m = static_cast<daDemo_c::simpleModel_c*>(block);
    m->Model::Construct();
    return m;
}

}  // namespace

// ---- The companions ----

s32 daDemo_c::simpleModel_c::Load(simpleModel_c* m, SharedFilePtr* file, s32 argument) {
    bool held = false;
    const s32 r = model_setfile(m, file, 1, argument, &held);
    m->file = held ? file : nullptr;
    return r != 0;
}

void daDemo_c::simpleModel_c::Destroy(simpleModel_c* m) {
    if (SharedFilePtr* f = m->file.get()) SharedFilePtr::Release(f);
    m->file = nullptr;
    m->Model::Destroy();
}

s32 daDemo_c::anmModel_c::Load(anmModel_c* m, SharedFilePtr* file, u8 anim_count, P32<SharedFilePtr>* anims,
                                u8 follow_ground, u8 tex_count, P32<SharedFilePtr>* tex_anims, s32 argument) {
    // The counts name the files whose references are held: the release gives
    // back exactly those.
    m->anims = anims;
    m->animCount = 0;
    m->texAnims = tex_anims;
    m->texAnimCount = 0;
    bool held = false;
    const s32 set = model_setfile(m, file, 1, argument, &held);
    m->file = held ? file : nullptr;
    if (!set) return 0;
    for (u32 i = 0; i < anim_count; ++i) {
        SharedFilePtr* a = anims[i].get();
        if (!a || !SharedFilePtr::LoadBCA(a)) return 0;
        m->animCount = static_cast<u8>(i + 1);
    }
    if (anim_count) anim_start(m, anims[0].get(), 0);
    if (tex_count) {
        void* block = Memory::operator_new(sizeof(TextureSequence));
        if (!block) return 0;
        auto* seq = static_cast<TextureSequence*>(block);
        TextureSequence_Construct(seq);
        m->texSeq = seq;
        // Every texture animation bound to the model's textures; the first
        // one starts.
        for (u32 i = 0; i < tex_count; ++i) {
            SharedFilePtr* t = tex_anims[i].get();
            void* data = t ? SharedFilePtr::Load(t) : nullptr;
            if (!data) return 0;
            m->texAnimCount = static_cast<u8>(i + 1);
            if (m->data.file.get()) BTP::BindToModel(m->data.file.get(), data);
        }
        if (void* data = tex_anims[0].get()->data.get()) seq->SetAnim(data, 0, 0x1000, 0);
    }
    m->followGround = follow_ground;
    return 1;
}

void daDemo_c::anmModel_c::SetAnimSet(anmModel_c* m, const AnimSetTable& table, u32 entry) {
    if (!table.entries || entry >= table.count) return;
    const AnimSetEntry& e = table.entries[entry];
    m->entry = static_cast<u8>(entry);
    const u32 mode = e.loop == 0 ? kAnimHold : 0;
    if (e.anim < m->animCount && m->anims.get())
        if (SharedFilePtr* a = m->anims.get()[e.anim].get()) anim_start(m, a, mode);
    // The entry's texture animation, when the model has a sequence and the
    // index names one of its texture animations.
    if (TextureSequence* seq = m->texSeq.get(); seq && e.texAnim >= 0 && static_cast<u8>(e.texAnim) < m->texAnimCount &&
                                                m->texAnims.get())
        if (SharedFilePtr* t = m->texAnims.get()[e.texAnim].get())
            if (void* data = t->data.get()) seq->SetAnim(data, mode, 0x1000, 0);
}

void daDemo_c::anmModel_c::Step(anmModel_c* m, const AnimSetTable& table) {
    m->anim.Advance();
    if (!table.entries || m->entry >= table.count) return;
    const AnimSetEntry& e = table.entries[m->entry];
    if (e.loop != 0 || e.next < 0 || !m->anim.IsAtEnd()) return;
    // The chain comes from the game's data: a next entry past the table, or a
    // chain of play-once entries that comes round to one it has passed (it
    // would hop from end to end for ever), is not followed; the model holds.
    u32 at = static_cast<u32>(e.next);
    for (u32 hops = 0;; ++hops) {
        if (at >= table.count || hops >= table.count) return;
        const AnimSetEntry& n = table.entries[at];
        if (n.loop != 0 || n.next < 0) break;
        at = static_cast<u32>(n.next);
    }
    SetAnimSet(m, table, static_cast<u32>(e.next));
}

void daDemo_c::anmModel_c::Destroy(anmModel_c* m) {
    if (SharedFilePtr* f = m->file.get()) SharedFilePtr::Release(f);
    if (P32<SharedFilePtr>* list = m->anims.get())
        for (u32 i = 0; i < m->animCount; ++i)
            if (SharedFilePtr* a = list[i].get()) SharedFilePtr::Release(a);
    if (TextureSequence* seq = m->texSeq.get()) {
        if (P32<SharedFilePtr>* list = m->texAnims.get())
            for (u32 i = 0; i < m->texAnimCount; ++i)
                if (SharedFilePtr* t = list[i].get()) SharedFilePtr::Release(t);
        Memory::operator_delete(seq);
        m->texSeq = nullptr;
    }
    m->file = nullptr;
    m->ModelAnim::Destroy();
}

// ---- The object ----

s32 CutsceneObject::InitResources(CutsceneObject* o) {
    const u32 cast = o->Cast();
    if (is_animated(cast)) {
        const bool variant = cast == 19 && game_play_mode() == 2;
        const CutsceneCastFiles files = cutscene_cast_files(cast, variant);
        if (!files.model) return 0;
        daDemo_c::anmModel_c* m = new_animated();
        if (!m) return 0;
        o->animated = m;
        const u8 follow = is_bird(cast) ? 0 : 1;
        if (!daDemo_c::anmModel_c::Load(m, files.model, files.animCount, files.anims, follow,
                                        is_bird(cast) ? 0 : files.texAnimCount, files.texAnims, set_file_argument(cast)))
            return 0;
    } else if (is_simple(cast)) {
        const CutsceneCastFiles files = cutscene_cast_files(cast, false);
        if (!files.model) return 0;
        daDemo_c::simpleModel_c* m = new_simple();
        if (!m) return 0;
        o->simple = m;
        if (!daDemo_c::simpleModel_c::Load(m, files.model, set_file_argument(cast))) return 0;
    }
    o->classVector = {kOne, kOne, kOne};
    return 1;
}

s32 CutsceneObject::CleanupResources(CutsceneObject* o) {
    const u32 cast = o->Cast();
    if (cast == kCastEndingScreen) {
        ending_screen_free(o);
    } else if (cast == kCastScrollScreen) {
        ending_scroll_free(o);
    } else {
        if (daDemo_c::simpleModel_c* m = o->simple.get()) {
            daDemo_c::simpleModel_c::Destroy(m);
            Memory::operator_delete(m);
        }
        if (daDemo_c::anmModel_c* m = o->animated.get()) {
            daDemo_c::anmModel_c::Destroy(m);
            Memory::operator_delete(m);
        }
        o->simple = nullptr;
        o->animated = nullptr;
    }
    return 1;
}

void CutsceneObject::PlaceModels(CutsceneObject* o) {
    Matrix4x3 m;
    if (is_bird(o->Cast()))
        RotateMtxYXZ(&m, o->rotation[0], o->rotation[1], o->rotation[2]);
    else
        Mtx43::RotateZYX(&m, o->rotation[0], o->rotation[1], o->rotation[2]);
    m.m[3][0] = o->position.x >> 3;
    m.m[3][1] = o->position.y >> 3;
    m.m[3][2] = o->position.z >> 3;
    if (daDemo_c::simpleModel_c* s = o->simple.get()) s->transform = m;
    if (daDemo_c::anmModel_c* a = o->animated.get()) {
        a->transform = m;
        daDemo_c::anmModel_c::Step(a, cutscene_anim_set_table());
        if (TextureSequence* seq = a->texSeq.get()) seq->anim.Advance();
    }
}

s32 CutsceneObject::Behavior(CutsceneObject* o) {
    const u32 cast = o->Cast();
    if (cast == kCastEndingScreen) {
        ending_screen_frame(o);
        return 1;
    }
    if (cast == kCastScrollScreen) {
        ending_scroll_frame(o);
        return 1;
    }
    if (is_bird(cast))
        o->ApplyVelocity(nullptr);
    else
        o->Move(nullptr);
    o->ground &= ~1u;
    if (daDemo_c::anmModel_c* a = o->animated.get(); a && a->followGround) {
        Vec3 from = o->position;
        from.y += kGroundProbe;
        fx32 height;
        if (cutscene_ground_below(&from, o->area, &height) && height > o->position.y) {
            o->position.y = height;
            o->ground |= 1;
        }
    }
    PlaceModels(o);
    return 1;
}

s32 CutsceneObject::Render(CutsceneObject* o) {
    if (o->Cast() == 25) {
        daDemo_c::simpleModel_c* s = o->simple.get();
        const Vec3* points = cutscene_cast25_points();
        CutsceneCameraView view;
        if (!s || !points || !cutscene_camera_view(&view) || !view.inverse) return 1;
        for (int k = 0; k < 3; ++k) s->transform.m[k][0] = view.inverse->m[k][0], s->transform.m[k][1] = view.inverse->m[k][1],
                                    s->transform.m[k][2] = view.inverse->m[k][2];
        for (int i = 0; i < 3; ++i) {
            s->transform.m[3][0] = points[i].x;
            s->transform.m[3][1] = points[i].y;
            s->transform.m[3][2] = points[i].z;
            Model::Render(s, &o->classVector.x);
        }
        return 1;
    }
    if (o->alpha == 0) return 1;
    if (daDemo_c::simpleModel_c* s = o->simple.get()) {
        Model::SetAlpha(&s->data, o->alpha);
        Model::Render(s, &o->classVector.x);
    }
    if (daDemo_c::anmModel_c* a = o->animated.get()) {
        if (TextureSequence* seq = a->texSeq.get()) TextureSequenceOps::Update(seq, &a->data);
        Model::SetAlpha(&a->data, o->alpha);
        a->ModelAnim::Render(&o->classVector.x);
    }
    return 1;
}

Model* model_member(CutsceneObject* self) {
    if (daDemo_c::anmModel_c* a = self->animated.get()) return a;
    return self->simple.get();
}

bool cutscene_ground_below(const Vec3* from, s8, fx32* height) {
    dBgCh_Gnd ground;
    dBgCh_Gnd::SetPos(&ground, from, nullptr);
    if (!dBgCh_Gnd::Check(&ground)) return false;
    *height = ground.height;
    return true;
}

// The cutscene's game words: the phase word and the ending-scroll byte, kept in the console image
// so that a savestate carries them.
namespace {

struct CutsceneWords {
    u32 phase;
    u8 endingScroll;
    u8 pad[3];
};
VX_IMAGE_BAND_OBJECT(CutsceneWords, vornax_band_cutscene_words, 16);

}  // namespace

u32& cutscene_phase_word() { return vornax_band_cutscene_words.phase; }
u8& ending_scroll_byte() { return vornax_band_cutscene_words.endingScroll; }
