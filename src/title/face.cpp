// The title screen's 3D face: its model instance built from the file cache.
#include <cstdio>

#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"
#include "src/models/bmd.h"
#include "src/models/model.h"
#include "src/title/camera.h"
#include "src/title/figure.h"
#include "src/title/model_instance.h"
#include "src/title/resources.h"

namespace title {
namespace {

struct FaceSlots {
    u32 model;
    u32 joint[3], pattern[3];
    P32<u8>* srt;
};

// The animation tables the face's instance keeps pointers to while it lives:
// three pattern and three joint animations.
struct FaceAnimWords {
    P32<u8> patterns[3];
    P32<u8> joints[3];
};
VX_IMAGE_BAND_OBJECT(FaceAnimWords, vornax_band_title_face_anims, 32);

// Three slots (or animations) of one look or face.
struct SlotRow {
    u16 slot[3];
};
struct AnimRow {
    P32<u8> anim[3];
};

// An animation row whose animations all lie in the game's data (or are none).
bool anims_in_game_data(const AnimRow& row) {
    for (const P32<u8>& a : row.anim)
        if (a && !game_data_span(a.get()).begin) return false;
    return true;
}

// The face's slots from the game's face tables: the model slot of each face
// (by face + 1), the joint animation slots (three per look), the pattern
// animation slots (three per face) and the texture-transform animations of
// the game's data (three per look).
bool face_slots(u32 face, u32 variant, FaceSlots* out) {
    const DataTable<const u16> models = data_table<const u16>("title.faces.model_slots");
    const DataTable<const SlotRow> joints = data_table<const SlotRow>("title.faces.joint_slots");
    const DataTable<const SlotRow> patterns = data_table<const SlotRow>("title.faces.pattern_slots");
    const DataTable<AnimRow> srt = data_table<AnimRow>("title.faces.srt_anims");
    const u32 look = TitleFace::Look(face, variant);
    if (face + 1 >= models.count || face >= patterns.count || look >= joints.count || look >= srt.count) {
        std::fprintf(stderr, "[title] face %u (look %u) is past the game data's face tables; no face is built\n",
                     face, look);
        return false;
    }
    if (!anims_in_game_data(srt[look])) {
        std::fprintf(stderr, "[title] face %u (look %u): a texture-transform animation lies outside the game data; "
                             "no face is built\n",
                     face, look);
        return false;
    }
    out->model = models[face + 1];
    for (u32 i = 0; i < 3; ++i) {
        out->joint[i] = joints[look].slot[i];
        out->pattern[i] = patterns[face].slot[i];
    }
    out->srt = srt[look].anim;
    return true;
}

}  // namespace

u32 TitleFace::Look(u32 face, u32 variant) { return face == 0 && variant == 0 ? 2 : face; }

ModelInstance* TitleFace::Build(u32 face, u32 variant) {
    FaceSlots s;
    if (!face_slots(face, variant, &s)) return nullptr;
    void* model = TitleFiles::Get(s.model);
    if (!model) return nullptr;
    ModelInstance* m = ModelInstance::New(model, ModelInstance::kInBetween | ModelInstance::kCrossFade);
    if (!m) return nullptr;
    FaceAnimWords& w = vornax_band_title_face_anims;
    for (u32 i = 0; i < 3; ++i) {
        w.joints[i] = static_cast<u8*>(TitleFiles::Get(s.joint[i]));
        w.patterns[i] = static_cast<u8*>(TitleFiles::Get(s.pattern[i]));
    }
    m->SetJointAnims(w.joints, 3);
    m->SetPatternAnims(w.patterns, 3);
    m->SetSrtAnims(s.srt, 3);
    const auto* header = static_cast<const BmdHeader*>(model);
    MaterialRecord* materials = m->render->materials.get();
    for (u32 i = 0; i < header->material_count; ++i) {
        MaterialRecord& mat = materials[i];
        mat.dif_amb = (mat.dif_amb & 0x8000FFFFu) | (static_cast<u32>(kAmbient) << 16);
        mat.polygon_attr = (mat.polygon_attr & ~0x3Fu) | (2u << 4) | 3u;
    }
    return m;
}

void TitleFace::ReleaseSlots(u32 face, u32 variant) {
    FaceSlots s;
    if (!face_slots(face, variant, &s)) return;
    TitleFiles::Release(s.model);
    for (u32 i = 0; i < 3; ++i) {
        TitleFiles::Release(s.joint[i]);
        TitleFiles::Release(s.pattern[i]);
    }
}

void TitleFace::Load(TitleFaceWords* face, u32 face_texture) {
    Unload(face);
    const u32 variant = face->index < 2 ? face->variants[face->index] : 0;
    face->model = Build(face->index, variant);
    for (u32 i = 0; i < 2; ++i) face->figures[i] = Figure::New(i, face->index);
    const Vec3 origin{0, 0, 0};
    TitleParticles::Start(0, &origin);
    TitleParticles::Start(1, &origin);
    face->zoom = 4096;
    struct Look {
        u16 polygon_id;
        fx32 depth;
        u32 flags;
    };
    static constexpr Look kLooks[3] = {{20, -205055, 2}, {21, -204800, 2}, {22, -204545, 1}};
    const TitleCamera* camera = title_engine_camera(1);
    for (u32 i = 0; i < 3; ++i) {
        Billboard* b = Billboard::New(1);
        face->billboards[i] = b;
        if (!b) continue;
        b->x = 128 << 12;
        b->y = 96 << 12;
        b->width = b->height = 256;
        b->polygon_id = kLooks[i].polygon_id;
        b->depth = kLooks[i].depth;
        b->flags |= kLooks[i].flags;
        if (i == 1) {
            b->values[0] = face_texture;
            // The display words: the first is the record's word after the
            // two 16-bit values, the rest follow it.
            b->word1 = 32;
            b->words[0] = 65540;
        }
        if (i == 2) {
            b->colour = 0x7FFF;
            b->alpha = 1 << 12;
        }
        if (camera) {
            b->Size(camera);
            b->Project(camera);
        }
    }
    face->loaded = 1;
}

void TitleFace::Unload(TitleFaceWords* face) {
    if (!face->loaded) return;
    const u32 variant = face->index < 2 ? face->variants[face->index] : 0;
    // The instance goes before its files do.
    if (face->model) ModelInstance::Delete(face->model.get());
    face->model = nullptr;
    ReleaseSlots(face->index, variant);
    for (auto& f : face->figures) {
        if (f) Figure::Delete(f.get());
        f = nullptr;
    }
    for (auto& b : face->billboards) {
        Billboard::Delete(b.get());
        b = nullptr;
    }
    face->loaded = 0;
}

}  // namespace title
