// Animations: the frame counter's loop and hold rules, channel sampling, and a
// bone animation blended into another with the joint matrices checked against
// a floating-point reference at chosen steps.
#include <cmath>

#include "tests/src/models/model_fixture.h"

namespace {

using namespace modeltest;
namespace sm = synthetic_model;

// One whole frame in the counters' fixed point with 12 fraction bits, and also 1.0 for blend
// weights and matrix entries: 29 * F + F / 2 is frame 29.5.
constexpr s32 F = 4096;

TEST(AnimationCounter, LoopAndHoldStepsAsTheCounterRules) {
    struct Case {
        const char* what;
        u32 mode;
        u32 frames;
        s32 frame, speed, want;
    };
    // Looping adds or takes off the whole length and keeps the fraction: 29.5 + 1 = 30.5 becomes
    // 0.5, and 0.25 - 1 = -0.75 becomes 29.25. Holding going up stops at 30 * F - 1, the last step
    // below frame 30, so the whole part still reads 29.
    const Case cases[] = {
        {"loop wraps past the end", 0, 30, 29 * F + F / 2, F, F / 2},
        {"loop wraps below 0", 0, 30, F / 4, -F, 29 * F + F / 4},
        {"hold stops at 0", kAnimHold, 30, F / 4, -F, 0},
        {"hold stops at n - 1", kAnimHold, 30, 29 * F, F, 30 * F - 1},
        {"no frames loops to 0", 0, 0, 5, F, 0},
    };
    for (const Case& c : cases) {
        Animation a{};
        a.Start(c.frames, c.mode, c.speed, 0);
        // Set after Start, whose last argument is a whole frame (2 gives 2 * F below), while these
        // cases begin between frames.
        a.frame = c.frame;
        a.Advance();
        EXPECT_EQ(a.frame, c.want) << c.what;
    }
    Animation a{};
    a.Start(30, kAnimHold, F, 2);
    EXPECT_EQ(a.frame, 2 * F);
    EXPECT_EQ(a.GetFrameCount(), 30);
    EXPECT_EQ(a.GetFlags(), kAnimHold);
    // One step short of the hold's stopping place is not yet the end, so a held animation reports
    // its end only once it can go no further.
    a.frame = 30 * F - 2;
    EXPECT_FALSE(a.IsAtEnd());
    a.frame = 30 * F - 1;
    EXPECT_TRUE(a.IsAtEnd()) << "from n - 1/4096 on";
    a.SetFlags(0);
    EXPECT_EQ(a.GetFlags(), 0u);
    EXPECT_EQ(a.GetFrameCount(), 30) << "the count survives a mode change";
}

TEST(AnimationCounter, WillPassFrameCoversTheStepItTakes) {
    struct Case {
        const char* what;
        u32 mode;
        s32 frame, speed, f;
        bool want;
    };
    // Going forwards a step covers its start but not its end: 4 to 5 covers 4 only. Going
    // backwards it covers its end but not its start: 5 to 4 covers 4, and a held 0 covers nothing.
    // A wrapping step is two pieces: 29.5 to 30.5 covers 29.5 up to 30 and 0 up to 0.5, so frame 0
    // is in it while 1 and 29 are not.
    const Case cases[] = {
        {"loop wrap covers frame 0", 0, 29 * F + F / 2, F, 0, true},
        {"loop wrap misses frame 1", 0, 29 * F + F / 2, F, 1, false},
        {"loop wrap starts past frame 29", 0, 29 * F + F / 2, F, 29, false},
        {"plain step covers its start", 0, 4 * F, F, 4, true},
        {"plain step ends before its end", 0, 4 * F, F, 5, false},
        {"backwards below 0 covers frame 0", 0, F / 2, -F, 0, true},
        {"backwards below 0 misses 29 (the wrap lands at 29.5)", 0, F / 2, -F, 29, false},
        {"hold at the end still covers its start", kAnimHold, 29 * F, F, 29, true},
        {"hold at 0 going down covers nothing", kAnimHold, 0, -F, 0, false},
        {"hold backwards covers the frame below", kAnimHold, 5 * F, -F, 4, true},
    };
    for (const Case& c : cases) {
        Animation a{};
        a.Start(30, c.mode, c.speed, 0);
        a.frame = c.frame;
        EXPECT_EQ(a.WillPassFrame(c.f), c.want) << c.what;
    }
}

TEST(AnimationSampling, StepsInterpolateAndRotationsWrap) {
    // s = 1 over 11 frames: samples for frames 0, 2, ..., 10 (L = 10).
    const s32 values[6] = {0, -3, 0, 100, 200, 300};
    // Byte 0 is s, one sample every 2^s frames; byte 1 is 1 for a channel that changes over the
    // frames and 0 for a constant one.
    const u8 channel[4] = {1, 1, 0, 0};
    struct Case {
        u32 frame;
        s32 want;
    };
    // Even frames read a sample as it is, odd ones the mean of their neighbours: frame 5 lies
    // between 0 and 100, giving 50. Frame 3 lies between -3 and 0, and -1.5 becomes -2, so halves
    // round down and not toward zero.
    const Case cases[] = {{0, 0}, {2, -3}, {3, -2}, {4, 0}, {5, 50}, {10, 300}, {9, 250}};
    for (const Case& c : cases) EXPECT_EQ(bca_sample(channel, values, 11, c.frame, false), c.want) << c.frame;
    // s = 2 over 7 frames: L = 4, the frames after it one value each.
    const s32 tail[4] = {0, 40, 41, 42};
    // Samples stand at frames 0 and 4, then one at each of 5 and 6. Frame 2 is halfway from 0 to
    // 40; frame 6 is entry 1 + (6 - 4) = 3, which is 42.
    const u8 step2[4] = {2, 1, 0, 0};
    EXPECT_EQ(bca_sample(step2, tail, 7, 2, false), 20);
    EXPECT_EQ(bca_sample(step2, tail, 7, 4, false), 40);
    EXPECT_EQ(bca_sample(step2, tail, 7, 6, false), 42);
    // A rotation across the wrap blends the short way round.
    const u16 turns[2] = {0xFF0, 0x010};
    // A turn is 0x1000 units, so 0xFF0 and 0x010 are 0x20 apart across the wrap and their middle
    // is 0x1000, that is 0. A plain mean would give 0x800, half a turn off.
    const u8 rot[4] = {1, 1, 0, 0};
    EXPECT_EQ(bca_sample(rot, turns, 3, 1, true), 0);
    const u16 plain[2] = {0x100, 0x300};
    EXPECT_EQ(bca_sample(rot, plain, 3, 1, true), 0x200);
    // A constant channel is its first value at every frame.
    const s32 one[1] = {77};
    // The list has one entry, so using frame 7 as an index would read past it.
    const u8 constant[4] = {0, 0, 0, 0};
    EXPECT_EQ(bca_sample(constant, one, 11, 7, false), 77);
    // A file of no frames has one value even for an animated channel.
    EXPECT_EQ(bca_sample(channel, one, 0, 5, false), 77);
}

class BlendTest : public ModelTest {};

TEST_F(BlendTest, ABoneAnimationBlendsIntoTheNextOverItsFrames) {
    void* file = load_bmd(sm::bmd());
    // The first file turns joint 1 by 0x100 a frame and moves its x from 0x400 by 0x100 a frame;
    // the second holds it unturned at x 0x2000.
    void* a = load_bca(sm::bca(8, 0x100, 0x400, 0x100));
    void* b = load_bca(sm::bca(8, 0, 0x2000, 0));
    static BlendModelAnim m;
    m.Construct();
    ASSERT_EQ(BlendModelAnim::DoSetFile(&m, file, 0, -1), 1);
    // The arguments after the file are the blend's frames, the mode, the speed and the start
    // frame.
    m.SetAnim(a, 0, 0, F, 0);
    EXPECT_EQ(m.weight, F) << "no blend for the first file";
    // Advance moves only the counters; the matrices follow at UpdateVerts, which here poses frame
    // 3.
    for (int i = 0; i < 3; ++i) m.Advance();
    m.UpdateVerts();
    const double pi = std::acos(-1.0);
    // 3 * 0x100 = 768 of 4096 units is 0.1875 of a turn, or 67.5 degrees.
    double theta = 3 * 0x100 / 4096.0 * 2 * pi;
    const Matrix4x3& j1 = m.data.matrices[1];
    // The rotation is about y, with the joint's axes in rows 0 to 2 and its translation in row 3.
    // The margin of 2 takes up fixed-point rounding; the translation, 0x400 + 3 * 0x100, must be
    // exact.
    EXPECT_NEAR(j1.m[0][0], std::cos(theta) * F, 2);
    EXPECT_NEAR(j1.m[0][2], -std::sin(theta) * F, 2);
    EXPECT_NEAR(j1.m[2][0], std::sin(theta) * F, 2);
    EXPECT_EQ(j1.m[3][0], 0x700);
    EXPECT_EQ(m.data.matrices[0].m[0][0], F) << "the root does not move";

    // The second file starts a blend over 3 frames: a step of 1024, and each
    // step moves the shown pose toward the new one by the weight.
    m.SetAnim(b, 3, 0, F, 0);
    EXPECT_EQ(m.weight, 0);
    // The step is 4096 / (3 + 1): the weight goes 0, 1024, 2048, 3072, 4096, so the first update
    // still shows the old pose and three mixed ones follow.
    EXPECT_EQ(m.step, 1024);
    // The reference is carried from row to row because each update blends from the pose last
    // shown, not from the first file's pose. For x that gives 1792, 3392, 5792, 7592 and 8192,
    // where a straight blend between the two files would pass 4992 at weight 2048.
    double tx = 0x700, r0x = std::cos(theta), r0z = -std::sin(theta);
    struct Row {
        s32 weight;
    };
    const Row rows[] = {{0}, {1024}, {2048}, {3072}, {4096}};
    for (const Row& r : rows) {
        EXPECT_EQ(m.weight, r.weight);
        m.UpdateVerts();
        if (r.weight < F) {
            const double w = r.weight / 4096.0;
            tx += (0x2000 - tx) * w;
            const double x = r0x + (1.0 - r0x) * w, z = r0z * (1.0 - w);
            // Mixing two directions shortens the axis, so it is brought back to length 1. At
            // weight 1024, (0.383, -0.924) becomes (0.537, -0.693), of length 0.877, and then
            // (0.613, -0.790). Without this the next row would start from a shrunken axis.
            const double len = std::sqrt(x * x + z * z);
            r0x = x / len;
            r0z = z / len;
        } else {
            // At full weight nothing of the old pose may remain, so the reference drops its
            // history and takes the second file's pose.
            tx = 0x2000;
            r0x = 1.0;
            r0z = 0.0;
        }
        // Rounding carries over from row to row, hence wider margins than for a single pose, and
        // the widest for the rescaled axes.
        EXPECT_NEAR(m.data.matrices[1].m[3][0], tx, 3) << "weight " << r.weight;
        EXPECT_NEAR(m.data.matrices[1].m[0][0], r0x * F, 8) << "weight " << r.weight;
        EXPECT_NEAR(m.data.matrices[1].m[0][2], r0z * F, 8) << "weight " << r.weight;
        // Advance comes after the checks, so the first row sees weight 0 just as SetAnim left it.
        m.Advance();
    }
    EXPECT_EQ(m.data.matrices[1].m[3][0], 0x2000) << "the new pose once the weight has reached 4096";
    EXPECT_EQ(m.data.matrices[1].m[0][0], F);
    // The same file again changes only mode and speed: no new blend.
    const fx32 frame = m.anim.frame;
    // The blend length 3 and start frame 0 are passed again on purpose: a new blend would put the
    // weight back to 0, and a restart would put the frame back to 0.
    m.SetAnim(b, 3, kAnimHold, 2 * F, 0);
    EXPECT_EQ(m.anim.frame, frame);
    EXPECT_EQ(m.anim.speed, 2 * F);
    EXPECT_EQ(m.anim.GetFlags(), kAnimHold);
    // Not an exact value, since the loop advanced once more after the weight had reached 4096.
    EXPECT_GE(m.weight, F);
    m.Destroy();
}

TEST_F(BlendTest, ABlendOverNoFramesSwitchesAtOnce) {
    void* file = load_bmd(sm::bmd());
    void* a = load_bca(sm::bca(8, 0x100, 0x400, 0x100));
    void* b = load_bca(sm::bca(8, 0, 0x2000, 0));
    static BlendModelAnim m;
    m.Construct();
    ASSERT_EQ(BlendModelAnim::DoSetFile(&m, file, 0, -1), 1);
    m.SetAnim(a, 0, 0, F, 0);
    m.UpdateVerts();
    // With no blend frames the weight starts full, so the next update shows x 0x2000 with no trace
    // of the first file.
    m.SetAnim(b, 0, 0, F, 0);
    EXPECT_EQ(m.weight, F);
    m.UpdateVerts();
    EXPECT_EQ(m.data.matrices[1].m[3][0], 0x2000);
    m.Destroy();
}

TEST_F(BlendTest, DamagedAnimationsAreRefusedWithALine) {
    std::vector<u8> bytes = sm::bca(8, 0x100, 0x400, 0x100);
    // The translation values' offset past the end of the file.
    const u32 far = u32(bytes.size()) - 4;
    std::memcpy(&bytes[16], &far, 4);
    void* file = heap_copy(bytes);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(bca_relocate_checked(file, u32(bytes.size()), "anim Y"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[anim] anim Y: channel values leave the file; the animation is refused\n");
    static ModelAnim m;
    m.ModelAnim::Construct();
    ::testing::internal::CaptureStderr();
    // The file that failed its check is handed over all the same: SetAnim must turn it down by
    // itself and leave the animation pointer null.
    m.ModelAnim::SetAnim(file, 0, F, 0);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(m.bca.get(), nullptr) << "an unchecked file is not taken";
    // A length of 0x10 ends just before the offset stored at byte 16, so the header is not whole.
    // The length is judged first, before the damaged offset could be reported.
    EXPECT_STREQ(bca_check(bytes.data(), 0x10), "shorter than its header");
}

TEST_F(BlendTest, MaterialColoursAndTextureTransformsReachTheMaterials) {
    void* file = load_bmd(sm::bmd());
    static Model model;
    model.Model::Construct();
    ASSERT_EQ(model.Model::DoSetFile(file, 0, -1), 1);
    // BMA: one record for material 1; channels constant but alpha, which
    // takes one value per frame.
    const std::vector<u8> bma = sm::bma();
    void* bma_file = heap_copy(bma);
    static MaterialChanger changer{};
    changer.file = static_cast<u8*>(bma_file);
    // Starts at frame 2, so a channel with one value per frame must read its third value, while
    // the constant ones don't depend on the frame.
    changer.anim.Start(4, 0, F, 2);
    EXPECT_EQ(changer.Apply(&model.data), 0xFFFFu);
    const MaterialRecord& m1 = model.data.materials[1];
    // Each word holds two colours of three 5-bit channels, at bits 0, 5, 10 and 16, 21, 26; the
    // first word also has bit 15 set. The channels count up from 0 to 11, so one put in the wrong
    // place changes the word.
    EXPECT_EQ(m1.dif_amb, 0x8000u | 0 | 1 << 5 | 2 << 10 | 3u << 16 | 4u << 21 | 5u << 26);
    EXPECT_EQ(m1.spe_emi, 6u | 7u << 5 | 8u << 10 | 9u << 16 | 10u << 21 | 11u << 26);
    EXPECT_EQ((m1.polygon_attr >> 16) & 31, 5u) << "alpha from value 3 + frame 2";
    // A frame past the values is refused, the material left as it was.
    changer.anim.Start(40, 0, F, 30);
    const MaterialRecord before = model.data.materials[1];
    ::testing::internal::CaptureStderr();
    changer.Apply(&model.data);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("reads past the file"), std::string::npos);
    // The whole record is compared: the constant colours could still be read at this frame, but
    // must not be written when alpha can't be.
    EXPECT_EQ(std::memcmp(&before, &model.data.materials[1], sizeof before), 0);
    model.Model::Destroy();
}

}  // namespace

namespace {

using namespace modeltest;

using synthetic_model::btp;

TEST_F(BlendTest, ATextureSequenceSwitchesTheMaterialsTexture) {
    void* file = load_bmd(synthetic_model::bmd());
    static Model model;
    model.Model::Construct();
    ASSERT_EQ(model.Model::DoSetFile(file, 0, -1), 1);
    void* seq = heap_copy(btp());
    // The order matters: the file is checked and relocated, then its names are bound to the
    // model's textures and palettes, and only then can Update set materials from it.
    ASSERT_TRUE(btp_relocate_checked(seq, file_extent(seq), "the sequence"));
    BTP::BindToModel(file, seq);
    static TextureSequence s{};
    s.file = static_cast<u8*>(seq);
    s.anim.Start(4, 0, 4096, 0);
    const BmdTexture* t = bmd_ptr<const BmdTexture>(bmd_header(file)->textures);
    const BmdPalette* p = bmd_ptr<const BmdPalette>(bmd_header(file)->palettes);
    EXPECT_EQ(TextureSequenceOps::Update(&s, &model.data), 0xFFFFu);
    EXPECT_EQ(model.data.materials[0].teximage_param, t[1].teximage_param) << "frame 0: the 16-colour picture";
    // The material keeps the palette's place in units of 16 bytes, hence the shift by 4.
    EXPECT_EQ(model.data.materials[0].pltt_base, p[0].vram_offset >> 4);
    // Frame 3 has no change of its own; the picture set at frame 2 stays until a later change.
    s.anim.frame = 3 << 12;
    TextureSequenceOps::Update(&s, &model.data);
    EXPECT_EQ(model.data.materials[0].teximage_param, t[0].teximage_param) << "from frame 2: the direct picture";
    btp_forget(seq);
    // A change list past the end of the file is refused.
    std::vector<u8> bad = btp();
    const u16 many = 400;
    // Only two bytes inside the last four are changed and the length stays the same, so it is the
    // list's reach that is refused, not a short file.
    std::memcpy(&bad[bad.size() - 4], &many, 2);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(btp_relocate_checked(heap_copy(bad), u32(bad.size()), "sequence Z"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[anim] sequence Z: change lists leave the file; the texture sequence is refused\n");
    model.Model::Destroy();
}

}  // namespace

namespace {

using namespace modeltest;

// Copies the bytes, so the offset needs no alignment; the caller must make sure that four bytes
// are there.
u32 word_at(const void* p, u32 at) {
    u32 w;
    std::memcpy(&w, static_cast<const u8*>(p) + at, 4);
    return w;
}

// Replaces the first occurrence of `from` in the file's bytes (same length).
std::vector<u8> renamed(std::vector<u8> b, const char* from, const char* to) {
    // The length leaves out the closing zero, so whatever follows the name in the file is kept.
    // The replacement must have at least as many characters.
    const std::size_t n = std::strlen(from);
    for (std::size_t at = 0; at + n <= b.size(); ++at)
        if (std::memcmp(&b[at], from, n) == 0) {
            std::memcpy(&b[at], to, n);
            return b;
        }
    // Marks the test as failed but lets it run on with the bytes unchanged, so a later failure may
    // only follow from this one.
    ADD_FAILURE() << from << " is not in the file";
    return b;
}

// Files a mod may supply that name what the model file lacks: each is refused
// at binding with one line, stays unbound, and its records then set nothing;
// the game goes on.
TEST_F(BlendTest, FilesNamingWhatTheModelLacksAreRefusedAtBindingAndSetNothing) {
    void* file = load_bmd(synthetic_model::bmd());
    static Model model;
    model.Model::Construct();
    ASSERT_EQ(model.Model::DoSetFile(file, 0, -1), 1);
    const MaterialRecord before = model.data.materials[0];

    void* seq = heap_copy(renamed(synthetic_model::btp(), "pic_direct", "pic_XXrect"));
    ASSERT_TRUE(btp_relocate_checked(seq, file_extent(seq), "the sequence"));
    ::testing::internal::CaptureStderr();
    BTP::BindToModel(file, seq);
    static TextureSequence s{};
    s.file = static_cast<u8*>(seq);
    s.anim.Start(4, 0, 4096, 0);
    // 0 says that no material was set; the bound sequence in the test above gives 0xFFFF.
    EXPECT_EQ(TextureSequenceOps::Update(&s, &model.data), 0u);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("\"pic_XXrect\" is not in the model file; nothing bound\n"), std::string::npos) << err;
    EXPECT_NE(err.find("material record 0 is not bound; skipped\n"), std::string::npos) << err;
    // Word 4 of the relocated file leads to the texture indices that binding fills in. Binding is
    // all or nothing: one missing name keeps the found ones from being written too.
    u16 texture_index = 0;
    std::memcpy(&texture_index, bmd_ptr<const u8>(word_at(seq, 4)), 2);
    EXPECT_EQ(texture_index, 0u) << "nothing was written, not even the names that were found";
    EXPECT_EQ(std::memcmp(&before, &model.data.materials[0], sizeof before), 0);
    btp_forget(seq);

    void* bta = heap_copy(synthetic_model::bta(12, "nosuch"));
    ::testing::internal::CaptureStderr();
    TextureTransformer::BindMaterials(file, bta);
    static TextureTransformer t{};
    t.file = static_cast<u8*>(bta);
    t.anim.Start(12, 0, 4096, 0);
    EXPECT_EQ(t.ApplyFrame(&model.data), 0u);
    err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("material record 0 names no material of the model; nothing bound\n"), std::string::npos) << err;
    EXPECT_NE(err.find("[anim] BTA file "), std::string::npos) << err;
    EXPECT_NE(err.find("material record 0 is not bound; skipped\n"), std::string::npos) << err;

    std::vector<u8> unbound = synthetic_model::bma();
    // 0xFFFF in these two bytes marks the material record as unbound. The BMA file is applied
    // without a binding call, so the mark is put into its bytes directly.
    unbound[0x10] = 0xFF, unbound[0x11] = 0xFF;
    static MaterialChanger changer{};
    changer.file = static_cast<u8*>(heap_copy(unbound));
    changer.anim.Start(4, 0, 4096, 0);
    // Both materials are watched, so a skipped record that landed on the wrong one would show as
    // well.
    const u32 colours[2] = {model.data.materials[0].dif_amb, model.data.materials[1].dif_amb};
    ::testing::internal::CaptureStderr();
    changer.Apply(&model.data);
    err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[anim] BMA file "), std::string::npos) << err;
    EXPECT_NE(err.find("material record 0 is not bound; skipped\n"), std::string::npos) << err;
    for (int m = 0; m < 2; ++m) EXPECT_EQ(model.data.materials[m].dif_amb, colours[m]) << m;

    // Applied on every frame, each file tells of its skipped records once.
    ::testing::internal::CaptureStderr();
    changer.Apply(&model.data);
    EXPECT_EQ(t.ApplyFrame(&model.data), 0u);
    err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "") << "a skipped record was told of again on a later frame";
    // Bound again, the file tells again of what it still skips.
    ::testing::internal::CaptureStderr();
    // The name is still missing, so this binding fails like the first; what it does change is that
    // the file's skipped record may be reported once more.
    TextureTransformer::BindMaterials(file, bta);
    EXPECT_EQ(t.ApplyFrame(&model.data), 0u);
    err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("material record 0 is not bound; skipped\n"), std::string::npos) << err;
    model.Model::Destroy();
}

// A sequence with a material that has no picture at frame 0 is refused at its
// check; one of no frames stands on frame 0 and shows its pictures there.
TEST_F(BlendTest, ASequenceWithoutAPictureAtFrameZeroIsRefusedAndOneOfNoFramesShowsFrameZero) {
    std::vector<u8> late = synthetic_model::btp();
    // Read from the bytes before relocation, while the word is still an offset from the file's
    // start and can index the vector.
    const u32 frames = word_at(late.data(), 0x10);
    late[frames] = 1;  // the first change at frame 1: nothing to show at frame 0
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(btp_relocate_checked(heap_copy(late), u32(late.size()), "Z"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[anim] Z: a material has no change at frame 0; the texture sequence is refused\n");

    void* file = load_bmd(synthetic_model::bmd());
    static Model model;
    model.Model::Construct();
    ASSERT_EQ(model.Model::DoSetFile(file, 0, -1), 1);
    std::vector<u8> none = synthetic_model::btp();
    // The first two bytes are the file's frame count; the change lists stay, so there is still a
    // picture for frame 0.
    none[0] = none[1] = 0;
    void* seq = heap_copy(none);
    ASSERT_TRUE(btp_relocate_checked(seq, file_extent(seq), "the sequence"));
    BTP::BindToModel(file, seq);
    static TextureSequence s{};
    s.file = static_cast<u8*>(seq);
    s.anim.Start(0, 0, 4096, 0);
    // With a length of 0 there is nothing to wrap by, so the step must leave the counter at 0 and
    // not let it run on to frame 1.
    s.anim.Advance();
    EXPECT_EQ(s.anim.frame, 0);
    const BmdTexture* t = bmd_ptr<const BmdTexture>(bmd_header(file)->textures);
    EXPECT_EQ(TextureSequenceOps::Update(&s, &model.data), 0xFFFFu);
    EXPECT_EQ(model.data.materials[0].teximage_param, t[1].teximage_param) << "frame 0's picture";
    btp_forget(seq);
    model.Model::Destroy();
}

}  // namespace
