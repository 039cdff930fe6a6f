// Model instances on the synthetic model and its bone animations: half-rate
// frames with in-betweens, the cross-fade start, the palette upload's ends,
// the figure trail's shaping, and damaged animation and model files that
// never reach past their bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/fixed_memory.h"
#include "src/particle/particle_manager_services.h"
#include "qvo/io/io.h"
#include "src/title/effect_fader.h"
#include "src/title/model_instance.h"
#include "src/twod/vram_banks.h"
#include "tests/src/models/model_fixture.h"
#include "tests/src/title/file_cache_fixture.h"

namespace model_instance_test {

using namespace title;
namespace sm = synthetic_model;

// Bone 1's x at frame n is kStart + n * kStep, so a matrix value tells which frame is shown. The
// step is even, which keeps half frames exact: frame 0.5 gives 0x400 + 0x400 = 0x800.
constexpr s32 kStart = 0x400, kStep = 0x800;

struct TitleModel : modeltest::ModelTest {
    void SetUp() override {
        ModelTest::SetUp();
        Engine::ResetHooks();
    }
    // The file is relocated in its own heap copy, so the caller's bytes stay as built. A refusal
    // fails the test but does not stop it; the pointer is returned either way.
    void* anim(const sm::Bytes& bytes) {
        void* file = heap_copy(bytes);
        EXPECT_TRUE(AnimFile::Relocate(file, static_cast<u32>(bytes.size()), "the synthetic animation"));
        return file;
    }
    // Loaded on the first call and returned again after that, so all the instances of one test
    // stand on the same file.
    void* model() {
        if (!model_file) model_file = load_bmd(sm::bmd());
        return model_file;
    }
    void* model_file = nullptr;
    // Bone 1's x translation as the instance's matrices hold it.
    static s32 bone1_x(const ModelInstance* m) { return m->render->matrices[1].m[3][0]; }
};

// The clip has four frames, 0 to 3. With in-betweens, update k shows frame k / 2 until the last. A
// looping clip shows 3 twice, because the half step after 3 would average it with frame 0, and
// only then wraps.
TEST_F(TitleModel, HalfRateWithInBetweensShowsHalfFramesAndRepeatsTheLast) {
    struct Case {
        const char* name;
        bool loop;
        u8 flags;
        std::vector<double> frames;  // the frame shown on each update
    };
    const Case cases[] = {
        {"in-betweens, play once", false, ModelInstance::kInBetween, {0, 0.5, 1, 1.5, 2, 2.5, 3, 3, 3, 3}},
        {"in-betweens, looping: no average across the wrap", true, ModelInstance::kInBetween,
         {0, 0.5, 1, 1.5, 2, 2.5, 3, 3, 0, 0.5}},
        {"repeating frames", false, ModelInstance::kHalfRate, {0, 0, 1, 1, 2, 2, 3, 3, 3, 3}},
        {"full rate", false, 0, {0, 1, 2, 3, 3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sm::Bytes bytes = sm::bca(4, 0, kStart, kStep);
        // Byte 4 is the clip's loop flag. It must be set before anim() takes its copy, since later
        // changes to these bytes would not reach the file that is played.
        bytes[4] = c.loop ? 1 : 0;
        static P32<u8> table[1];
        table[0] = static_cast<u8*>(anim(bytes));
        ModelInstance* m = ModelInstance::New(model(), c.flags);
        ASSERT_NE(m, nullptr);
        m->SetJointAnims(table, 1);
        ModelInstance::StartJointAnim(m, 0, 0);
        for (std::size_t k = 0; k < c.frames.size(); ++k)
            {
                ModelInstance::Update(m, nullptr);
                // Frame 2.5 for example expects 0x400 + 0x1400 = 0x1800. The first update must
                // show frame 0, so starting a clip may not already advance it.
                EXPECT_EQ(bone1_x(m), kStart + static_cast<s32>(c.frames[k] * kStep)) << "update " << k;
            }
        ModelInstance::Delete(m);
    }
}

// The first clip moves bone 1 and the second holds its x at 0, so during the fade the measured x
// comes from the old pose's share alone.
TEST_F(TitleModel, ABlendedStartCrossFadesOnlyFromARunningAnimation) {
    static P32<u8> table[2];
    table[0] = static_cast<u8*>(anim(sm::bca(8, 0, kStart, kStep)));
    table[1] = static_cast<u8*>(anim(sm::bca(8, 0, 0, 0)));
    ModelInstance* m = ModelInstance::New(model(), ModelInstance::kCrossFade);
    ASSERT_NE(m, nullptr);
    m->SetJointAnims(table, 2);
    m->StartJointAnimBlended(0, 0, 4);
    EXPECT_EQ(m->blend_countdown, 0) << "nothing was running";
    EXPECT_EQ(m->joint_cursor->index, 0);
    for (int k = 0; k < 3; ++k) ModelInstance::Update(m, nullptr);  // frames 0..2
    // Frames 0 to 2 have been shown, so the old clip's next frame is 3, well inside its eight
    // frames. The running clip moves to the blend cursor and the fade is to last four updates.
    m->StartJointAnimBlended(1, 0, 4);
    EXPECT_EQ(m->blend_countdown, 4);
    EXPECT_EQ(m->blend_cursor->index, 0);
    // Weight 4/4, 3/4, 2/4, 1/4 of the old pose, then the new animation alone.
    std::vector<s32> xs;
    // Four updates carry the fade and the fifth shows what remains once the countdown has reached
    // 0.
    for (int k = 0; k < 5; ++k) {
        ModelInstance::Update(m, nullptr);
        xs.push_back(bone1_x(m));
    }
    EXPECT_EQ(m->blend_countdown, 0);
    // At weight 4/4 this is 0x400 + 3 * 0x800 = 0x1C00. Frame 3 rather than 2 shows that the old
    // clip still advances when the fade starts.
    EXPECT_EQ(xs[0], kStart + 3 * kStep) << "the old animation's next frame, whole";
    EXPECT_GT(xs[1], xs[2]);
    EXPECT_GT(xs[2], xs[3]);
    EXPECT_EQ(xs[4], 0) << "the new animation alone";
    ModelInstance::Delete(m);
}

TEST_F(TitleModel, PalettesComeFromBothEndsAndCrossingThemCrashes) {
    void* file = model();
    // This points into the file itself, where the upload writes each palette's place, so the
    // offsets are read through it only after the upload.
    const BmdPalette* p = bmd_ptr<const BmdPalette>(bmd_header(file)->palettes);
    ModelFile::UploadTextures(file);
    EXPECT_EQ(p[0].vram_offset, 0x18000u - 32) << "a 32-byte palette from the top";
    EXPECT_EQ(tex_vram_marks().paletteHigh, 0x18000u - 32);
    TexVramMarks marks = tex_vram_marks();
    // Only 16 bytes are left between the two marks, too few for the 32-byte palette. The marks are
    // a local copy and count only once written back.
    marks.paletteLow = marks.paletteHigh - 16;
    tex_vram_marks_write_back(marks, 0);
    // The death test runs the upload in a child process, so the crash does not end this one.
    EXPECT_DEATH(ModelFile::UploadTextures(file), "FATAL: game Crash\\(\\) reached");
}

TEST_F(TitleModel, AFigureStandingStillTrailsAtLevelFiveWithNoSpread) {
    struct Case {
        Vec3 motion;
        bool moved;
        u32 spread, level;
    };
    // Each motion lies along one axis, so its length is the one non-zero component whatever its
    // sign. The spread is 0.28 of that length: 500 gives 140 and 4000 gives 1120. The level falls
    // from 5 to 1 as the motion grows.
    const Case cases[] = {
        {{0, 0, 0}, false, 0, 5},
        {{500, 0, 0}, true, 140, 5},
        {{750, 0, 0}, true, 210, 3},
        {{0, 1000, 0}, true, 280, 1},
        {{0, 0, -4000}, true, 1120, 1},
    };
    for (const Case& c : cases) {
        const TrailShape s = figure_trail_shape(c.motion);
        EXPECT_EQ(s.moved, c.moved);
        EXPECT_EQ(s.spread, c.spread) << c.motion.x << " " << c.motion.y << " " << c.motion.z;
        EXPECT_EQ(s.level, c.level) << c.motion.x << " " << c.motion.y << " " << c.motion.z;
    }
    // The direction is scaled to unit length with its sign kept: -4000 along z becomes -4096,
    // which is -1.0.
    EXPECT_EQ(figure_trail_shape({0, 0, -4000}).direction[2], -4096);
}

TEST_F(TitleModel, AnInstanceNeedsACheckedModelFile) {
    const sm::Bytes bytes = sm::bmd();
    // The bytes are a good model, but they are only copied and never go through the checked load,
    // and that alone must make New refuse them.
    void* unchecked = heap_copy(bytes);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ModelInstance::New(unchecked, 0), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("was not checked"), std::string::npos);
}

TEST_F(TitleModel, TheWipeTransitionGrowsItsModelAndHidesItAtTheHold) {
    // Texture banks A and B and palette bank E, for the allocators the
    // transition resets.
    GX::SetBankForTex(0x3);
    GX::SetBankForTexPltt(0x10);
    // The wipe model is slot 36 of the engine's file cache.
    file_cache_fixture::install();
    // The file has to be in its slot before Transition::New, which makes the wipe's instance from
    // it.
    file_cache_fixture::put(36, sm::bmd());
    Transition* tr = Transition::New();
    ASSERT_NE(tr, nullptr);
    ModelInstance* wipe = tr->wipe.get();
    ASSERT_NE(wipe, nullptr);
    EXPECT_EQ(wipe->visible, 0u);
    Transition::Request(1, Transition::kWipe | Transition::kForward, nullptr);
    Transition::Step();
    EXPECT_EQ(wipe->visible, 1u);
    EXPECT_EQ(wipe->render->materials[0].dif_amb, 0x7FFF7FFFu) << "preset 1 is white";
    EXPECT_EQ(tr->fader->screens, 2u) << "the wipe runs on the sub screen";
    EXPECT_EQ(wipe->scale.x, 60);
    EXPECT_EQ(wipe->scale.z, 60);
    Transition::Step();
    EXPECT_EQ(wipe->scale.x, 120);
    // In the blend control register 0x3F selects all six layers and 0x80 is the brighten effect,
    // matching the white preset. The black preset below expects 0xC0, darken.
    EXPECT_EQ(io_read(0x04000050, 2), 0x3Fu | 0x80u) << "the main screen's brightness is cleared";
    int steps = 2;
    // The count starts at the two steps already taken, and the bound of 200 ends the loop if the
    // hold never comes.
    while (tr->fader->state != EffectFader::kHolding && steps < 200) {
        Transition::Step();
        ++steps;
    }
    // After 68 steps the scale is 4080, still short of 4096; the 69th makes it 4140.
    EXPECT_EQ(steps, 69) << "the first step past 4096: 69 x 60";
    EXPECT_EQ(wipe->visible, 0u);
    EXPECT_EQ(tr->flags & Transition::kWipe, 0u);
    // Reversed, preset 2: black colours, and the main screen black at the hold.
    Transition::Request(2, Transition::kWipe, nullptr);
    Transition::Step();
    EXPECT_EQ(wipe->render->materials[0].dif_amb, 0u);
    // Without kForward the wipe runs from full size downwards, so its first step already takes 60
    // off 4096.
    EXPECT_EQ(wipe->scale.x, 4096 - 60);
    while (tr->fader->state != EffectFader::kHolding) Transition::Step();
    EXPECT_EQ(io_read(0x04000050, 2), 0x3Fu | 0xC0u);
    // A brightness factor of 16 is the full effect, so with darken selected the screen is wholly
    // black.
    EXPECT_EQ(io_read(0x04000054, 2), 16u);
    // The pointer is kept now because the slot is empty after Delete, and the unload list is
    // compared with it.
    void* wipe_file = TitleFiles::Peek(36);
    ASSERT_NE(wipe_file, nullptr);
    Transition::Delete();
    EXPECT_EQ(TitleFiles::Peek(36), nullptr) << "the transition's end releases slot 36";
    EXPECT_EQ(file_cache_fixture::files().unloaded, std::vector<void*>{wipe_file});
    TitleFiles::ReleaseAll();
    GX::SetBankForTex(0);
    GX::SetBankForTexPltt(0);
}

// Damaged files at the end of a room whose next page faults when read.
struct GuardedRoom {
    // The size is a multiple of the usual page sizes, so the guard page can begin exactly at the
    // room's end.
    static constexpr std::size_t kRoom = 1 << 16;
    u8* room = nullptr;
    GuardedRoom() {
        const std::size_t page = page_size();
        room = static_cast<u8*>(low_map(kRoom + page));
        if (room) mem_protect(room + kRoom, page, MemProt::None);
    }
    u8* place(const sm::Bytes& bytes) {
        // The file ends at the guard page, with its start kept on a four-byte boundary: 10 bytes
        // start 12 before the end, so up to three bytes past a file can be read without a fault. A
        // file must not be longer than the room.
        u8* at = room + kRoom - ((bytes.size() + 3) & ~std::size_t{3});
        std::memcpy(at, bytes.data(), bytes.size());
        return at;
    }
};

// Works on a copy and picks one of four kinds of damage: a cut, up to eight random bytes, one word
// among the first 60 bytes, or one halfword among the first 36.
sm::Bytes damage(const sm::Bytes& good, std::mt19937& rng) {
    sm::Bytes b = good;
    switch (rng() % 4) {
    case 0:
        // The new length runs from 0 to the full size, so an empty file and an unchanged one are
        // both possible.
        b.resize(rng() % (b.size() + 1));
        break;
    case 1: {
        const int n = 1 + static_cast<int>(rng() % 8);
        for (int i = 0; i < n && !b.empty(); ++i) b[rng() % b.size()] = static_cast<u8>(rng());
        break;
    }
    case 2: {
        // A header word pointed anywhere.
        const std::size_t at = 4 * (rng() % 15);
        // Half of the values are any 32-bit number; the others stay below 0x400, small enough to
        // pass as offsets near the file's own data.
        const u32 v = rng() % 2 ? rng() : rng() % 0x400;
        if (at + 4 <= b.size()) std::memcpy(&b[at], &v, 4);
        break;
    }
    default: {
        const std::size_t at = 2 * (rng() % 18);
        const u16 v = static_cast<u16>(rng() % 2 ? rng() : 0xFFFF);
        if (at + 2 <= b.size()) std::memcpy(&b[at], &v, 2);
        break;
    }
    }
    return b;
}

// Animations, pattern animations and models take turns over 1000 rounds. A refused file is only
// counted; an accepted one is played, and a read that reaches the guard page ends the test
// program. The fixed seed makes every run use the same damage.
TEST_F(TitleModel, DamagedAnimationAndModelFilesNeverReadPastTheirBytes) {
    GuardedRoom room;
    ASSERT_NE(room.room, nullptr);
    std::mt19937 rng(87);
    const sm::Bytes good_bca = sm::bca(6, 0x40, kStart, kStep), good_btp = sm::btp(), good_bmd = sm::bmd();
    // The damaged animations play on this undamaged model, so a fault in those rounds comes from
    // the animation file.
    void* base = model();
    int relocated[3] = {}, refused[3] = {};
    testing::internal::CaptureStderr();
    for (int i = 0; i < 1000; ++i) {
        const int kind = i % 3;
        const sm::Bytes bytes = damage(kind == 0 ? good_bca : kind == 1 ? good_btp : good_bmd, rng);
        u8* file = room.place(bytes);
        const u32 size = static_cast<u32>(bytes.size());
        // The size is noted before the file is checked. Files of equal rounded size land on the
        // same address, so each round must also forget what was noted for its file before the next
        // is placed.
        file_extent_note(file, size);
        static P32<u8> table[1];
        table[0] = file;
        if (kind == 0) {
            if (!AnimFile::Relocate(file, size, "damaged")) {
                ++refused[0];
            } else {
                ++relocated[0];
                ModelInstance* m = ModelInstance::New(base, ModelInstance::kInBetween | ModelInstance::kUploaded);
                m->SetJointAnims(table, 1);
                ModelInstance::StartJointAnim(m, 0, 0);
                // At half rate, twelve updates step through all six frames of the clip as it was
                // before the damage.
                for (int k = 0; k < 12; ++k) ModelInstance::Update(m, nullptr);
                ModelInstance::Delete(m);
            }
            bca_forget(file);
        } else if (kind == 1) {
            if (!PatternFile::Relocate(file, size, "damaged")) {
                ++refused[1];
            } else {
                ++relocated[1];
                ModelInstance* m = ModelInstance::New(base, ModelInstance::kUploaded);
                m->SetPatternAnims(table, 1);
                ModelInstance::StartPatternAnim(m, 0, 0);
                for (int k = 0; k < 6; ++k) ModelInstance::Update(m, nullptr);
                ModelInstance::Delete(m);
            }
            btp_forget(file);
        } else {
            if (!bmd_relocate_checked(file, size, "damaged")) {
                ++refused[2];
            } else {
                ++relocated[2];
                ModelInstance* m = ModelInstance::New(file, ModelInstance::kInBetween | ModelInstance::kCrossFade |
                                                                ModelInstance::kUploaded);
                ASSERT_NE(m, nullptr);
                static P32<u8> joints[1];
                // The only entry is null and no clip is started, so the updates run on the damaged
                // model's data alone.
                joints[0] = nullptr;
                m->SetJointAnims(joints, 1);
                for (int k = 0; k < 3; ++k) ModelInstance::Update(m, nullptr);
                ModelInstance::Delete(m);
            }
            model_file_forget(file);
        }
        file_extent_forget(file);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    for (int k = 0; k < 3; ++k) {
        // Both counts must be above zero for each kind: with no refusals the checks went untested,
        // and with no acceptances nothing was ever played.
        EXPECT_GT(refused[k], 0) << "kind " << k;
        EXPECT_GT(relocated[k], 0) << "kind " << k;
    }
    EXPECT_NE(err.find("damaged: "), std::string::npos) << "a refusal names the file";
}

}  // namespace model_instance_test
