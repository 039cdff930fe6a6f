// The title's character figures on the real file cache, model library and
// particle engine, over synthetic files behind a synthetic slot table: the
// files each kind and variant loads, the flags of its instance, pause and
// play, hiding under the face's own animations, the trail of a figure
// standing still and of a hidden one, and the slots a deleted figure gives
// back.
#include <gtest/gtest.h>

#include <vector>

#include "src/models/model.h"
#include "src/particle/particle_engine.h"
#include "src/title/figure.h"
#include "src/title/model_instance.h"
#include "src/title/resources.h"
#include "src/title/title_screen_services.h"
#include "tests/src/models/model_fixture.h"
#include "tests/src/title/file_cache_fixture.h"
#include "src/title/engine.h"
#include "src/title/engine_record.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/particle_archive.h"

namespace figure_test {
// Entry 2 + kind + 2 x variant: slots 5 to 10.
const u16 kAnimSlots[8] = {0, 0, 5, 6, 7, 8, 9, 10};
// Built on first use and kept for the whole program, so a binding outlasts the test that made it
// until set_anim_slots clears it.
TestGameData& data() {
    static TestGameData d;
    return d;
}
// Clears first, so a new table replaces the old one and null leaves none bound. The size comes
// from kAnimSlots because `slots` is only a pointer: a table passed here must have 8 entries.
void set_anim_slots(const u16* slots) {
    data().clear();
    if (slots) data().bind("title.figure.anim_slots", slots, sizeof kAnimSlots);
}
// Whether a save file is written yet, as the engine record's menu summary
// says: no record at all (none written), or one whose summary marks file 1
// written.
void set_no_file_yet(bool none) {
    title::title_engine_words().record = nullptr;
    if (none) return;
    // Builds the chain from record to menu to summary. The blocks are zeroed, so byte 11 is the
    // only one set in the summary, and the record is published only when the chain is complete.
    auto* e = static_cast<title::TitleEngineRecord*>(title::Engine::AllocZeroed(sizeof(title::TitleEngineRecord)));
    auto* menu = static_cast<title::MenuContext*>(title::Engine::AllocZeroed(sizeof(title::MenuContext)));
    auto* summary = static_cast<u8*>(title::Engine::AllocZeroed(64));
    summary[11] = 1;  // file 1's written byte
    menu->resume = summary;
    e->menu = menu;
    title::title_engine_words().record = e;
}
}  // namespace figure_test

namespace title {
namespace {

namespace fc = file_cache_fixture;
namespace sm = synthetic_model;

// Prepares what a figure needs before Figure::New. The cache is installed before the first put,
// because installing empties the files, and the particle archive is in its slot before the
// particles are started.
struct FigureTest : modeltest::ModelTest {
    void SetUp() override {
        ModelTest::SetUp();
        Engine::ResetHooks();
        fc::install();
        figure_test::set_anim_slots(figure_test::kAnimSlots);
        figure_test::set_no_file_yet(true);
        fc::put(Figure::kModelSlot, sm::bmd());
        for (u32 s = 5; s <= 10; ++s) fc::put(s, sm::bca(6, 0, 0, 0x800));
        fc::put(14, sm::bca(4, 0, 0, 0x800));
        fc::put(15, sm::bca(4, 0, 0, 0x800));
        fc::put(TitleParticles::kResourceSlot, particle_fixture::archive({particle_fixture::EffectSpec{}}, 1));
        TitleParticles::Init();
        const Vec3 origin{0, 0, 0};
        TitleParticles::Start(0, &origin);
        TitleParticles::Start(1, &origin);
    }
    void TearDown() override {
        // Undone from the top down: the particles go while the file cache still stands, the cached
        // files are released while the slot tables are still bound, and the base fixture goes
        // last.
        TitleParticles::Delete();
        TitleFiles::ReleaseAll();
        figure_test::set_anim_slots(nullptr);
        fc::set_slot_ids(nullptr);
        figure_test::set_no_file_yet(true);
        ModelTest::TearDown();
    }
};

TEST_F(FigureTest, EachKindAndVariantLoadsItsFilesAndItsInstanceFlags) {
    struct Case {
        u32 kind, variant;
        bool no_file_yet;
        u32 anim_slot, second_slot;
        u8 flags, marker;
    };
    // The animation slot is entry 2 + kind + 2 x variant of kAnimSlots: kind 0 variant 2 reads
    // entry 6, slot 9, and kind 1 variant 1 reads entry 5, slot 8. The second animation depends on
    // the save file alone: slot 14 with none written, 15 with one. Kind 1 adds the uploaded flag
    // and marker 1.
    const Case cases[] = {
        {0, 0, true, 5, 14, ModelInstance::kInBetween, 0},
        {0, 2, false, 9, 15, ModelInstance::kInBetween, 0},
        {1, 1, true, 8, 14, ModelInstance::kInBetween | ModelInstance::kUploaded, 1},
    };
    for (const Case& c : cases) {
        // Has to come before New, which picks the second animation from the save state at that
        // moment.
        figure_test::set_no_file_yet(c.no_file_yet);
        Figure* f = Figure::New(c.kind, c.variant);
        ASSERT_NE(f, nullptr) << c.kind << " " << c.variant;
        EXPECT_EQ(f->instance->flags, c.flags);
        EXPECT_EQ(f->marker, c.marker);
        ASSERT_EQ(f->instance->joint_count, 2u);
        EXPECT_EQ(f->instance->joint_anims[0].get(), TitleFiles::Peek(c.anim_slot));
        EXPECT_EQ(f->instance->joint_anims[1].get(), TitleFiles::Peek(c.second_slot));
        EXPECT_NE(TitleFiles::Peek(c.anim_slot), nullptr);
        Figure::Delete(f);
        EXPECT_EQ(TitleFiles::Peek(Figure::kModelSlot), nullptr);
        EXPECT_EQ(TitleFiles::Peek(c.anim_slot), nullptr);
        EXPECT_EQ(TitleFiles::Peek(14), nullptr);
        // Called in each round, also in those that loaded slot 14, so that the next round starts
        // with slot 15 given back.
        TitleFiles::Release(15);
    }
    testing::internal::CaptureStderr();
    // Kind and variant need a range check each. Kind 2 variant 0 would give entry 4, which lies
    // inside the table but belongs to kind 0 variant 1; kind 0 variant 3 would give entry 8, one
    // past the end.
    EXPECT_EQ(Figure::New(2, 0), nullptr);
    EXPECT_EQ(Figure::New(0, 3), nullptr);
    figure_test::set_anim_slots(nullptr);
    EXPECT_EQ(Figure::New(0, 0), nullptr);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[title] figure: kind 2 variant 0 is past the figures' tables"), std::string::npos) << log;
    EXPECT_NE(log.find("[title] figure: kind 0 variant 0 has no model or animation file"), std::string::npos) << log;
}

TEST_F(FigureTest, PausePlayAndTheFacesOwnAnimationsHideTheFigure) {
    Figure* f = Figure::New(0, 1);
    ASSERT_NE(f, nullptr);
    // Cleared by hand so that the 1 read below can only come from Play.
    f->instance->visible = 0;
    f->Play(0, 0);
    EXPECT_EQ(f->instance->visible, 1u);
    EXPECT_EQ(f->instance->joint_cursor->state, FrameCursor::kPlaying);
    EXPECT_EQ(f->Pause(), 1u);
    EXPECT_EQ(f->instance->joint_cursor->state, FrameCursor::kPaused);
    EXPECT_EQ(f->Pause(), static_cast<u32>(FrameCursor::kPaused)) << "already paused: its state";

    Figure* face = Figure::New(1, 2);
    ASSERT_NE(face, nullptr);
    // The identity in fixed point, where 4096 is one, with the translation in the last row left at
    // zero.
    Matrix4x3 parent{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}, {0, 0, 0}}};
    struct Case {
        s32 face_anim;
        u32 visible;
    };
    // Face animation 0 and no animation at all (-1) leave the figure showing; 1 and 2 hide it.
    for (const Case& c : {Case{0, 1}, Case{1, 0}, Case{2, 0}, Case{-1, 1}}) {
        if (c.face_anim >= 0) ModelInstance::StartJointAnim(face->instance, c.face_anim, 0);
        else face->instance->joint_cursor->index = -1;
        // Play makes the figure visible again after a case that hid it, so each result comes from
        // this round's Update alone.
        f->Play(0, 0);
        f->Update(face->instance, &parent);
        EXPECT_EQ(f->instance->visible, c.visible) << "face animation " << c.face_anim;
    }
    Figure* hidden = Figure::New(1, 0);
    ASSERT_NE(hidden, nullptr);
    hidden->Play(0, 0);
    // No face is passed, so the hiding here comes from the figure's own kind and variant and not
    // from a face animation.
    hidden->Update(nullptr, &parent);
    EXPECT_EQ(hidden->instance->visible, 0u) << "kind 1 variant 0 never shows";
    Figure::Delete(hidden);
    Figure::Delete(face);
    Figure::Delete(f);
}

TEST_F(FigureTest, AStillFigureTrailsAtLevelFiveWithNoSpreadAndAHiddenOneHidesItsEmitter) {
    Figure* f = Figure::New(0, 1);
    ASSERT_NE(f, nullptr);
    ParticleEmitter* e = TitleParticles::Emitter(0);
    ASSERT_NE(e, nullptr);
    Matrix4x3 parent{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}, {0, 0, 0}}};
    f->Play(0, 0);
    // Both values differ from the expected 0 and 5, so the checks pass only if Update has really
    // written them.
    e->speedAway = 77;
    e->interval = 0;
    for (int i = 0; i < 4; ++i) f->Update(nullptr, &parent);  // the pose settles on the still animation
    EXPECT_EQ(e->interval, 5) << "level 5";
    EXPECT_EQ(e->speedAway, 0) << "spread 0";
    EXPECT_EQ(e->state & 2u, 0u) << "shown";
    f->instance->visible = 0;
    // A 9 instead of the 5 left by the updates: if Trail went on past the hidden check and set the
    // level again, the interval would change and show it.
    e->interval = 9;
    f->Trail();
    EXPECT_EQ(e->state & 2u, 2u) << "hidden with the instance";
    EXPECT_EQ(e->interval, 9) << "and nothing else changes";
    Figure::Delete(f);
}

}  // namespace
}  // namespace title
