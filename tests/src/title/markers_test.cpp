// The title's 3D markers over synthetic engine words: the figure they follow
// by the face's animation, frame and state, the arrow's direction, cell,
// affine slot and priority, the particle markers placed from their records
// and culled with their margin, and the scale matrices uploaded into the sub
// screen's buffer only while both emitters exist.
#include <gtest/gtest.h>

#include <vector>

#include "src/particle/particle_engine.h"
#include "src/title/camera.h"
#include "src/title/engine_record.h"
#include "src/title/figure.h"
#include "src/title/markers.h"
#include "src/title/model_instance.h"
#include "src/title/resources.h"
#include "src/title/sprite_set.h"
#include "src/title/title_screen_services.h"
#include "tests/src/models/model_fixture.h"
#include "tests/src/title/file_cache_fixture.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/particle_archive.h"

// The markers read the engine record's face words, top state, camera preset
// and sub screen's sprite buffer: a record of the cases' own is the engine's.
namespace markers_test {
const s16 kFaceOffsets[2] = {-7, 9};
u16 g_sub_buffer[128][4];
}  // namespace markers_test

namespace title {
namespace {

namespace fc = file_cache_fixture;

struct MarkersTest : modeltest::ModelTest {
    struct Data {
        u32 layout[1 + 4];
        ModelInstance face_model;
        ModelInstance figure_models[2];
        Figure figures[2];
    };
    Data* d = nullptr;
    TitleEngineRecord* e = nullptr;
    // The game data's template (the four items of one cell each) and face
    // offsets.
    TestGameData data;

    void SetUp() override {
        ModelTest::SetUp();
        Engine::ResetHooks();
        d = static_cast<Data*>(Engine::AllocZeroed(sizeof(Data)));
        e = static_cast<TitleEngineRecord*>(Engine::AllocZeroed(sizeof(TitleEngineRecord)));
        e->top = StateCursor::New(0);
        auto* sprites = static_cast<SpriteSet*>(Engine::AllocZeroed(sizeof(SpriteSet)));
        sprites->buffers[1] = reinterpret_cast<SpriteEntry*>(markers_test::g_sub_buffer);
        e->sprites = sprites;
        title_engine_words().record = e;
        d->layout[0] = 4;
        for (u32 i = 1; i <= 4; ++i) d->layout[i] = 1;
        data.bind("title.markers.template", d->layout, sizeof d->layout)
            .bind("title.markers.face_offsets", markers_test::kFaceOffsets);
        e->face.loaded = 1;
        e->face.model = &d->face_model;
        d->face_model.joint_cursor = FrameCursor::New();
        for (u32 i = 0; i < 2; ++i) {
            d->figure_models[i].joint_cursor = FrameCursor::New();
            d->figure_models[i].visible = 1;
            d->figures[i].instance = &d->figure_models[i];
            d->figures[i].marker = static_cast<u8>(i);
            e->face.figures[i] = &d->figures[i];
        }
        title_engine_camera(0) = TitleCamera::New();
        // The main camera 20.0 in front of the scene, so that points of every
        // case's z lie in front of it.
        Mtx43::LoadTranslation(&title_engine_camera(0)->view, 0, 0, -kViewDistance);
        Markers::New();
        ASSERT_NE(Markers::Layer(), nullptr);
    }
    void TearDown() override {
        Markers::Delete();
        title_engine_camera(0) = nullptr;
        data.clear();
        title_engine_words().record = nullptr;
        ModelTest::TearDown();
    }
    static constexpr fx32 kViewDistance = 20 * 4096;
    // The world point of world depth z that the main camera shows at (x, y).
    static Vec3 seen_at(s16 x, s16 y, fx32 z) {
        Vec3 w;
        title_engine_camera(0)->ScreenToWorld(x * 4096, y * 4096, z - kViewDistance, &w);
        return w;
    }
    void face_plays(s16 index, s16 frame) {
        d->face_model.joint_cursor->index = index;
        d->face_model.joint_cursor->frame = frame;
    }
};

TEST_F(MarkersTest, TablesThatRunPastTheGameDataAreRefused) {
    // A cell animation whose frames lie in no object of the game data: the
    // items keep no animation.
    auto* cell = static_cast<SpriteCell*>(Engine::AllocZeroed(sizeof(SpriteCell)));
    auto* frames = static_cast<P32<const SpriteCell>*>(Engine::AllocZeroed(2 * sizeof(P32<const SpriteCell>)));
    frames[0] = frames[1] = cell;
    auto* anim = static_cast<CellAnim*>(Engine::AllocZeroed(sizeof(CellAnim)));
    anim->frames = frames;
    anim->frame_count = 2;
    data.bind("title.markers.cell_anim", anim, sizeof *anim);
    Markers::Delete();
    testing::internal::CaptureStderr();
    Markers::New();
    std::string log = testing::internal::GetCapturedStderr();
    ASSERT_NE(Markers::Layer(), nullptr);
    EXPECT_EQ(Markers::Layer()->group->items[0]->node->anims[0].get(), nullptr);
    EXPECT_NE(log.find("[title] markers: cell animation 0 of title.markers.cell_anim reaches past the game data; "
                       "not shown"),
              std::string::npos)
        << log;
    // Frames and cell in the game data: the items take it.
    data.object("marker frames", frames, 2 * sizeof(P32<const SpriteCell>)).object("marker cell", cell, sizeof *cell);
    Markers::Delete();
    Markers::New();
    ASSERT_NE(Markers::Layer(), nullptr);
    EXPECT_EQ(Markers::Layer()->group->items[0]->node->anims[0].get(), anim);
    // A template whose five items run past its twenty bytes: no markers.
    Markers::Delete();
    d->layout[0] = 5;
    testing::internal::CaptureStderr();
    Markers::New();
    log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Markers::Layer(), nullptr);
    EXPECT_NE(log.find("[title] markers: the template's 5 items run past the game data; no markers are made"),
              std::string::npos)
        << log;
}

TEST_F(MarkersTest, TheSourceFollowsTheFacesAnimationFrameAndState) {
    struct Case {
        u32 face_index;
        s16 anim, frame;
        s32 top_state;
        u32 loaded;
        s32 figure;  // -1 none
    };
    const Case cases[] = {
        {0, 0, 500, 0, 1, 0}, {1, 0, 123, 0, 1, 0}, {1, 0, 124, 0, 1, 1}, {1, 1, 500, 0, 1, -1},
        {1, 1, 500, 11, 1, 0}, {0, -1, 0, 11, 1, 0}, {1, 0, 124, 0, 0, -1},
    };
    for (const Case& c : cases) {
        e->face.index = c.face_index;
        e->face.loaded = c.loaded;
        face_plays(c.anim, c.frame);
        e->top->current = static_cast<s16>(c.top_state);
        Figure* want = c.figure < 0 ? nullptr : &d->figures[c.figure];
        EXPECT_EQ(Markers::Source(), want) << c.face_index << " " << c.anim << " " << c.frame << " " << c.top_state;
        EXPECT_EQ(Markers::Step(), want != nullptr);
        EXPECT_EQ(Markers::Layer()->group->root->visible, want ? 1u : 0u);
    }
}

TEST_F(MarkersTest, TheArrowPointsTheHeadingAndSwitchesCellAndSlotByVariantAndFrame) {
    face_plays(0, 0);
    Figure& f = d->figures[0];
    SpriteNode* arrow = Markers::Layer()->group->extra->node;
    struct Case {
        u32 variant;
        s16 frame;
        s32 heading;
        fx32 z;
        u32 anim;
        s16 cell;
        s8 affine;
        u8 priority;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 15, 3},          {0, 0, 0x8000, 4096, 0, 9, 15, 0},
        {0, 900, 0xFFFF, -1, 0, 17, 15, 3}, {1, 549, 0x4000, 0, 0, 4, 15, 3},
        {1, 550, 0x4000, 0, 1, 4, -1, 3},   {2, 900, 0x2000, 0, 0, 2, 15, 3},
    };
    for (const Case& c : cases) {
        f.variant = static_cast<u8>(c.variant);
        f.instance->joint_cursor->frame = c.frame;
        f.heading = c.heading;
        f.last_position = seen_at(100, 60, c.z);
        ASSERT_EQ(f.last_position.z, c.z);
        Markers::Step();
        EXPECT_EQ(arrow->current, c.anim) << c.variant << " " << c.frame;
        EXPECT_EQ(arrow->frame, c.cell) << c.heading;
        EXPECT_EQ(arrow->affine, c.affine);
        EXPECT_EQ(arrow->priority, c.priority);
        EXPECT_EQ(arrow->x, 100 * 4096);
        EXPECT_EQ(arrow->y, (60 + markers_test::kFaceOffsets[0]) * 4096) << "the face's y offset";
        EXPECT_EQ(arrow->visible, 1u);
    }
    e->camera_preset = 4;
    Markers::Step();
    EXPECT_EQ(arrow->y, (60 + Markers::kPresetOffset) * 4096) << "preset 4's offset";
    f.instance->visible = 0;
    Markers::Step();
    EXPECT_EQ(arrow->visible, 0u) << "hidden with the figure";
}

// The particles of the figure's trail, through the framework's projection: a
// particle takes the first free record, with the arrow's priority, only while
// the arrow was shown; it keeps its record and priority after; a record whose
// particle is gone is freed. Each marker shows at its particle's screen point,
// at the scale level of its age, culled with its margin.
TEST_F(MarkersTest, ParticleMarkersTakeTheirRecordsAndAreCulledWithTheirMargin) {
    fc::install();
    fc::put(TitleParticles::kResourceSlot, particle_fixture::archive({particle_fixture::EffectSpec{}}, 1));
    TitleParticles::Init();
    const Vec3 origin{0, 0, 0};
    TitleParticles::Start(0, &origin);
    ParticleEmitter* trail = TitleParticles::Emitter(0);
    ASSERT_NE(trail, nullptr);
    trail->particles = {};
    auto* particles = static_cast<Particle*>(Engine::AllocZeroed(5 * sizeof(Particle)));
    // Appended at the list's end: the walk meets them in the order they came.
    auto add = [&](int i, s16 x, s16 y, u16 age) {
        Particle& p = particles[i];
        p.origin = seen_at(x, y, 0);
        p.life = 16;
        p.age = age;
        p.link = {};
        ParticleLink* last = trail->particles.first.get();
        if (!last) {
            trail->particles.first = &p.link;
        } else {
            while (last->next) last = last->next.get();
            last->next = &p.link;
            p.link.prev = last;
        }
        ++trail->particles.count;
    };
    auto drop = [&](int i) {
        Particle& p = particles[i];
        if (ParticleLink* prev = p.link.prev.get()) prev->next = p.link.next;
        else trail->particles.first = p.link.next;
        if (ParticleLink* next = p.link.next.get()) next->prev = p.link.prev;
        --trail->particles.count;
    };
    face_plays(0, 0);
    Figure& f = d->figures[0];
    f.last_position = seen_at(128, 96, -4096);  // behind: the arrow's priority 3
    // Ages 0, 13 and 8 of 16: scale levels 15, 3 and 8.
    add(0, 255 + 8, 20, 0);
    add(1, 256 + 8, 30, 13);
    add(2, -8, 191 + 8 + 7, 8);
    const SpriteGroup* group = Markers::Layer()->group;
    const MarkerRecord* records = Markers::Layer()->records;
    Markers::Step();
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_EQ(group->items[i]->node->visible, 0u) << "the arrow was not shown yet: no record taken, " << i;
        EXPECT_EQ(records[i].particle.get(), nullptr) << i;
    }
    Markers::Step();
    struct Want {
        u32 visible;
        s8 affine;
        u8 priority;
        s32 x, y;
    };
    const Want want[4] = {{1, 15, 3, 263, 13}, {0, 3, 3, 264, 23}, {1, 8, 3, -8, 199}, {0, 0, 0, 0, 0}};
    for (u32 i = 0; i < 4; ++i) {
        const SpriteNode* node = group->items[i]->node;
        EXPECT_EQ(node->visible, want[i].visible) << i;
        EXPECT_EQ(node->affine, want[i].affine) << i;
        EXPECT_EQ(node->priority, want[i].priority) << i;
        EXPECT_EQ(node->x, want[i].x * 4096) << i;
        EXPECT_EQ(node->y, want[i].y * 4096) << i << ": the face's y offset applied";
    }
    EXPECT_EQ(records[0].particle.get(), &particles[0]);
    EXPECT_EQ(records[3].particle.get(), nullptr);
    // The figure in front: a new particle takes the free record with priority
    // 0, the others keep theirs.
    f.last_position = seen_at(128, 96, 4096);
    add(3, 100, 100, 0);
    Markers::Step();
    EXPECT_EQ(records[3].particle.get(), &particles[3]);
    EXPECT_EQ(group->items[3]->node->priority, 0);
    EXPECT_EQ(group->items[0]->node->priority, 3);
    // The arrow hidden at the end of one frame takes no record on the next;
    // the record of a particle that is gone is freed.
    f.instance->visible = 0;
    Markers::Step();
    drop(3);
    add(4, 50, 50, 0);
    Markers::Step();
    EXPECT_EQ(records[3].particle.get(), nullptr) << "its particle is gone and the new one takes no record";
    EXPECT_EQ(group->items[3]->node->visible, 0u);
    EXPECT_EQ(records[0].particle.get(), &particles[0]) << "a followed particle keeps its record";
    TitleParticles::Delete();
    TitleFiles::ReleaseAll();
    fc::set_slot_ids(nullptr);
}

TEST_F(MarkersTest, TheScaleMatricesGoUpOnlyWhileBothEmittersExist) {
    fc::install();
    fc::put(TitleParticles::kResourceSlot, particle_fixture::archive({particle_fixture::EffectSpec{}}, 1));
    TitleParticles::Init();
    for (auto& e : markers_test::g_sub_buffer) e[3] = 0xBEEF;
    Markers::UploadAffine();
    EXPECT_EQ(markers_test::g_sub_buffer[0][3], 0xBEEF) << "no emitters";
    const Vec3 origin{0, 0, 0};
    TitleParticles::Start(0, &origin);
    Markers::UploadAffine();
    EXPECT_EQ(markers_test::g_sub_buffer[0][3], 0xBEEF) << "one emitter";
    TitleParticles::Start(1, &origin);
    Markers::UploadAffine();
    for (u32 c = 0; c < Markers::kScaleLevels; ++c) {
        fx32 m[4];
        Markers::ScaleMatrix(c, m);
        for (u32 k = 0; k < 4; ++k) EXPECT_EQ(markers_test::g_sub_buffer[4 * c + k][3], static_cast<u16>(m[k] / 16));
    }
    EXPECT_EQ(markers_test::g_sub_buffer[60][3], 0x100) << "level 15 is the identity (1.0 as 8.8)";
    EXPECT_EQ(markers_test::g_sub_buffer[64][3], 0xBEEF) << "nothing past the sixteen matrices";
    TitleParticles::Delete();
    TitleFiles::ReleaseAll();
    fc::set_slot_ids(nullptr);
}

}  // namespace
}  // namespace title
