// Models: the synthetic BMD loads, uploads its two textures and its palette,
// draws through the geometry ports into the expected triangle list and picture,
// and its material switches and refusals behave.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "render/gx/frame_triangle.h"
#include "render/picture/picture_geometry.h"
#include "render/raster/raster.h"
#include "src/g3d/g3.h"
#include "src/g3d/model_draw.h"
#include "tests/src/models/model_fixture.h"

namespace {

using namespace modeltest;
namespace sm = synthetic_model;

// Follows a small model file from its bytes to the finished picture, checking the texture memory,
// the runtime materials and bones, the triangle list and the pixels on the way. The usual path is
// to load a file through the fixture, bind it to a Model, and then read model.data or render and
// take the frame's triangles. Several tests first patch words or append tables in the raw bytes,
// where links are still file offsets. The triangles are returned as a copy, so one frame can be
// compared with a later one.
std::vector<FrameTriangle> frame() {
    int n = 0;
    const FrameTriangle* t = raster_frame_triangles(&n);
    return std::vector<FrameTriangle>(t, t + n);
}

// Widens each 5-bit channel to 8 bits by repeating its top bits at the bottom, so 31 becomes 248 +
// 7 = 255 and 16 becomes 128 + 4 = 132. Red moves from the low bits of c to bits 16 to 23, and the
// top byte is set to opaque.
u32 colour_word(u16 c) {
    auto w = [](u32 v) { return (v << 3) | (v >> 2); };
    return 0xFF000000u | w(c & 31) << 16 | w((c >> 5) & 31) << 8 | w((c >> 10) & 31);
}

// Where a model-space point lands in the picture: the camera 8 back, a
// 40-degree vertical field, aspect 4:3, the viewport over the whole picture.
struct Projected {
    double x, y;
};
// Valid for points at z = 0 only, because w is fixed at the camera's distance of 8. g is cos 20 /
// sin 20, half the vertical field, about 2.747. Picture rows run downwards, hence the flip of y:
// with 384 rows, y = 0.75 gives ny = 0.2576 and lands at about row 142.5.
Projected project(double x, double y) {
    const double g = 3849.0 / 1401.0, aspect = 5461.0 / 4096.0, w = 8.0;
    const double nx = x * g / aspect / w, ny = y * g / w;
    return {(nx + 1.0) * 0.5 * picture_width, (1.0 - (ny + 1.0) * 0.5) * picture_height};
}

class ModelDraw : public ModelTest {
protected:
    // The reset makes the frame hold this draw alone: a test that draws 2 triangles and then 4
    // must read 4 the second time, not 6.
    void draw(Model* model) {
        gx_reset();
        G3::InitDefaultState(31);
        Model::Render(model, nullptr);
    }
};

TEST_F(ModelDraw, TheModelUploadsItsTexturesAndPaletteIntoTextureMemory) {
    void* file = load_bmd(sm::bmd());
    Model model;
    model.Model::Construct();
    ModelBase::SetFile(&model, file, 0, -1);
    // A refused file leaves node_buffer null, so the test stops here before it reads materials
    // that were not set up.
    ASSERT_NE(model.node_buffer.get(), nullptr);
    const BmdHeader* h = bmd_header(file);
    const BmdTexture* t = bmd_ptr<const BmdTexture>(h->textures);
    const BmdPalette* p = bmd_ptr<const BmdPalette>(h->palettes);
    const u8* image = reinterpret_cast<const u8*>(std::uintptr_t{kTexImageWindow});
    const u8* palettes = reinterpret_cast<const u8*>(std::uintptr_t{kTexPaletteWindow});
    for (int i = 0; i < 2; ++i) {
        // The upload writes the place it chose back into the file's own record: the low 16 bits
        // count units of 8 bytes, so 0x10 there means byte 0x80 of the window.
        const u32 at = (t[i].teximage_param & 0xFFFF) * 8;
        // Format 7 is direct colour and 3 is 16 colours with a palette. The shift keeps bits 26 to
        // 31, so the flags above the format must be zero as well.
        EXPECT_EQ(t[i].teximage_param >> 26, i ? 3u : 7u) << "texture " << i << " keeps its format";
        EXPECT_EQ(std::memcmp(image + at, bmd_ptr<const u8>(t[i].data), t[i].size), 0) << "texture " << i;
    }
    EXPECT_NE(t[0].teximage_param & 0xFFFF, t[1].teximage_param & 0xFFFF);
    EXPECT_EQ(std::memcmp(palettes + p[0].vram_offset, bmd_ptr<const u8>(p[0].data), 32), 0);
    // The materials store this offset divided by 16, so a palette placed off that boundary could
    // not be named exactly.
    EXPECT_EQ(p[0].vram_offset % 16, 0u);
    // The runtime materials take the uploaded words: PLTT_BASE of a 16-colour
    // texture is the palette offset / 16.
    EXPECT_EQ(model.data.materials[0].teximage_param, t[0].teximage_param);
    EXPECT_EQ(model.data.materials[1].teximage_param, t[1].teximage_param);
    EXPECT_EQ(model.data.materials[1].pltt_base, p[0].vram_offset >> 4);
    // The file's palette word is its first paletted material's (material 0
    // is direct colour).
    EXPECT_EQ(bmd_palette_word(file), p[0].vram_offset >> 4);
    static u32 unchecked[16];
    EXPECT_EQ(bmd_palette_word(unchecked), 0u) << "a file never checked and relocated has none";
    EXPECT_EQ(bmd_palette_word(nullptr), 0u);
    // A second model of the same file uploads nothing more.
    const TextureUploadWindows before = texture_upload_windows();
    Model again;
    again.Model::Construct();
    ModelBase::SetFile(&again, file, 0, -1);
    // The copy taken before the second SetFile must match byte for byte, so no texture space was
    // claimed. The count of 1 shows that both models share the entry made for this file pointer.
    EXPECT_EQ(std::memcmp(&before, &texture_upload_windows(), sizeof before), 0);
    EXPECT_EQ(model_file_table().count, 1u);
    again.Model::Destroy();
    model.Model::Destroy();
}

TEST_F(ModelDraw, DrawnThroughTheGeometryPortsItGivesTwoTexturedSquares) {
    void* file = load_bmd(sm::bmd());
    Model model;
    model.Model::Construct();
    ModelBase::SetFile(&model, file, 0, -1);
    draw(&model);
    const std::vector<FrameTriangle> tris = frame();
    ASSERT_EQ(tris.size(), 4u) << "two quads, two triangles each";
    const BmdTexture* t = bmd_ptr<const BmdTexture>(bmd_header(file)->textures);
    // Triangles 0-1 are bone 0's square (material 0), 2-3 bone 1's, moved by
    // the bone's translation.
    const double shift = sm::kBone1X / 4096.0;
    // The left square spans x from -2 to -0.5 and the right one 0.5 to 2 before its bone moves it.
    // The texture word tells which material drew a triangle.
    const struct {
        double x0, x1;
        u32 teximage;
    } squares[2] = {{-2.0, -0.5, t[0].teximage_param}, {0.5 + shift, 2.0 + shift, t[1].teximage_param}};
    for (int q = 0; q < 2; ++q) {
        // lo is the upper left corner in the picture and hi the lower right, since y = 0.75
        // projects to a smaller row than y = -0.75. Each vertex must lie within one pixel of one
        // of these two columns and one of these two rows.
        const Projected lo = project(squares[q].x0, 0.75), hi = project(squares[q].x1, -0.75);
        for (int k = 0; k < 2; ++k) {
            const FrameTriangle& tri = tris[size_t(q * 2 + k)];
            EXPECT_EQ(tri.teximage_param, squares[q].teximage) << "square " << q;
            for (const FrameVertex& v : tri.v) {
                EXPECT_TRUE(std::fabs(v.x - lo.x) < 1.0 || std::fabs(v.x - hi.x) < 1.0)
                    << "square " << q << " x " << v.x << " not at " << lo.x << " or " << hi.x;
                EXPECT_TRUE(std::fabs(v.y - lo.y) < 1.0 || std::fabs(v.y - hi.y) < 1.0)
                    << "square " << q << " y " << v.y << " not at " << lo.y << " or " << hi.y;
            }
            // Both formats decode to the same picture.
            ASSERT_NE(tri.pixels.get(), nullptr);
            // The size is asserted, not just expected, because the loop below indexes pixels with
            // a row length of 8.
            ASSERT_EQ(tri.tex_width, 8);
            ASSERT_EQ(tri.tex_height, 8);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    EXPECT_EQ(tri.pixels[y * 8 + x], colour_word(sm::texel(x, y))) << "texel " << x << "," << y;
        }
    }
    model.Model::Destroy();
}

// FNV-1a of the picture.
u64 checksum(const u32* picture) {
    u64 h = 0xcbf29ce484222325ull;
    for (int y = 0; y < picture_height; ++y)
        for (int x = 0; x < picture_width; ++x) {
            // Rows are PICTURE_STRIDE apart but only picture_width pixels of each are hashed, so
            // whatever lies beyond the visible part has no effect on the sum. The bytes of a pixel
            // are taken lowest first by shifting, which gives the same sum on a host of either
            // byte order.
            const u32 p = picture[y * PICTURE_STRIDE + x];
            for (int i = 0; i < 4; ++i) h = (h ^ ((p >> (8 * i)) & 0xFF)) * 0x100000001b3ull;
        }
    return h;
}

// Writes binary PPM, three bytes per pixel in the order red, green, blue, and drops the top byte.
// The stream is opened as binary so that a colour byte of 10 is not turned into a line ending of
// two bytes.
void write_ppm(const u32* picture, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << picture_width << " " << picture_height << "\n255\n";
    for (int y = 0; y < picture_height; ++y)
        for (int x = 0; x < picture_width; ++x) {
            const u32 p = picture[y * PICTURE_STRIDE + x];
            const char rgb[3] = {char((p >> 16) & 0xFF), char((p >> 8) & 0xFF), char(p & 0xFF)};
            out.write(rgb, 3);
        }
}

TEST_F(ModelDraw, RasterisedTheModelGivesTheExpectedPicture) {
    void* file = load_bmd(sm::bmd());
    Model model;
    model.Model::Construct();
    ModelBase::SetFile(&model, file, 0, -1);
    draw(&model);
    // Both are set to 0 before rendering, because the test asks for pure checker colours and an
    // exact checksum, and blending between texels or along edges would change both.
    raster_set_texture_filter(0);
    raster_set_edge_smoothing(0);
    std::vector<u32> picture(size_t(PICTURE_STRIDE) * PICTURE_MAX_ROWS);
    raster_clear_picture(picture.data());
    raster_render_frame(picture.data());
    // Inside each square the checker's two colours, outside the clear colour.
    const Projected a = project(-1.25, 0.0), b = project(1.25 + sm::kBone1X / 4096.0, 0.0);
    // a and b are the centres of the squares: halfway between -2 and -0.5 is -1.25, and the right
    // one is its mirror image plus the bone's shift.
    for (const Projected& c : {a, b}) {
        const u32 p = picture[size_t(c.y) * PICTURE_STRIDE + size_t(c.x)];
        EXPECT_TRUE(p == colour_word(sm::kRed) || p == colour_word(sm::kBlue)) << std::hex << p;
    }
    // Pixel (5, 5) is well clear of the model, whose left edge projects to about column 124 and
    // whose top edge to about row 142.
    const u32 corner = picture[5 * PICTURE_STRIDE + 5];
    EXPECT_EQ(corner, raster_clear_colour());
    const u64 want = 0x820614ceead84bdull;  // the 512 x 384 picture above, checked by eye
    const u64 got = checksum(picture.data());
    // On a mismatch the picture is saved before the failure is reported, so that it can be looked
    // at before want is changed.
    if (got != want) {
        const std::string path = ::testing::TempDir() + "model_picture.ppm";
        write_ppm(picture.data(), path);
        ADD_FAILURE() << "picture checksum " << std::hex << got << ", expected " << want << "; written to " << path;
    }
    model.Model::Destroy();
}

TEST_F(ModelDraw, MaterialSwitchesReachThePolygonWords) {
    void* file = load_bmd(sm::bmd());
    Model model;
    model.Model::Construct();
    // The last two arguments come back in each polygon word: 1 as the fog bit, bit 15, and 5 as
    // the polygon id in bits 24 to 29.
    ModelBase::SetFile(&model, file, 1, 5);
    for (int i = 0; i < 2; ++i) {
        const u32 w = model.data.materials[i].polygon_attr;
        EXPECT_EQ(w & 0x8000, 0x8000u) << "fog";
        EXPECT_EQ((w >> 24) & 63, 5u) << "polygon id";
        EXPECT_EQ(w & 0x80000000u, 0u) << "the id leaves the hidden bit";
    }
    const u32 before = model.data.materials[1].polygon_attr;
    Model::SetAlpha(&model.data, 9);
    for (int i = 0; i < 2; ++i) EXPECT_EQ((model.data.materials[i].polygon_attr >> 16) & 31, 9u) << "every material";
    EXPECT_EQ(model.data.materials[1].polygon_attr & ~0x001F0000u, before & ~0x001F0000u) << "only the alpha bits";
    // A hidden material is not drawn.
    model.SetMaterialHidden(0, 0);
    draw(&model);
    // Each material draws one quad, so hiding material 0 leaves the two triangles of material 1.
    EXPECT_EQ(frame().size(), 2u);
    model.ShowMaterial(0, 0);
    draw(&model);
    EXPECT_EQ(frame().size(), 4u);
    // Saved texture words come back after a clear.
    u32* saved = model.SaveTexImageParams();
    const u32 w1 = model.data.materials[1].teximage_param;
    model.ClearTexImageParams();
    for (int i = 0; i < 2; ++i) EXPECT_EQ(model.data.materials[i].teximage_param, 0u);
    model.RestoreTexImageParams(saved);
    // Restoring reads the saved array without changing it. The array stays the caller's, which is
    // why the test frees it at the end.
    EXPECT_EQ(saved[1], w1);
    EXPECT_EQ(model.data.materials[1].teximage_param, w1);
    Model::SetAmbient(&model.data, 0x1234);
    EXPECT_EQ(model.data.materials[0].dif_amb, 0x12340000u | 0xFFFF) << "the diffuse half kept";
    Memory::FreeToHeap(saved, nullptr);
    model.Model::Destroy();
}

TEST_F(ModelDraw, AScaledParentMakesItsChildTakeTheScaledPath) {
    std::vector<u8> bytes = sm::bmd();
    const BmdHeader* h0 = reinterpret_cast<const BmdHeader*>(bytes.data());
    const u32 bones = h0->bones;
    // Bone 0 scaled 2 in x; bone 1's rotation y = 0x0FFF.
    const u32 two = 8192;
    // Patched in the raw bytes before loading. A bone record is 64 bytes, with the x scale at 0x10
    // and the y rotation at 0x1E, so bone 1's rotation lies at 64 + 0x1E; 8192 is 2.0.
    std::memcpy(&bytes[bones + 0x10], &two, 4);
    const u16 rot = 0x0FFF;
    std::memcpy(&bytes[bones + 64 + 0x1E], &rot, 2);
    void* file = load_bmd(bytes);
    Model model;
    model.Model::Construct();
    ModelBase::SetFile(&model, file, 0, -1);
    EXPECT_EQ(model.data.bones[0].scaled, 1);
    EXPECT_EQ(model.data.bones[1].scaled, 1) << "inherited";
    EXPECT_EQ(model.data.bones[2].scaled, 1) << "inherited";
    // The file's angle is shifted left by 4 on loading: 0x0FFF becomes 0xFFF0. Shifted back, it
    // gives the table entry 4095 used below.
    EXPECT_EQ(model.data.bones[1].rotation[1], 0xFFF0);
    // Bone 1's world x axis: its own rotation (entry 4095 of the table) scaled
    // by its parent's x scale of 2.
    const s16* table = SinCosTable();
    // The table holds sine and cosine in pairs, so entry i has its cosine at 2 * i + 1. Entry 4095
    // is one step short of a full turn, which makes cy nearly 4096 and the expected matrix entry
    // nearly 8192, or 2.0.
    const s32 cy = table[4095 * 2 + 1];
    EXPECT_NEAR(model.data.matrices[1].m[0][0], s32((s64(cy) * 8192) >> 12), 2);
    model.Model::Destroy();
}

// Damaged files are refused before any offset in them is used.
TEST_F(ModelTest, DamagedModelsAreRefusedWithALineNamingThem) {
    // One word of a good file is replaced per case, so the reason reported must come from that
    // word. An at of 0 is no offset but marks the command list case, whose place has to be looked
    // up. why must match the text of bmd_check exactly.
    struct Case {
        const char* what;
        u32 at;
        u32 value;
        const char* why;
    };
    const std::vector<u8> good = sm::bmd();
    const BmdHeader* h = reinterpret_cast<const BmdHeader*>(good.data());
    const Case cases[] = {
        {"bone records past the end", 0x08, u32(good.size()) - 32, "bone records leave the file"},
        {"a huge bone count", 0x04, 0x10000000, "bone count out of range"},
        {"a material naming texture 7", h->materials + 4, 7, "material names a texture the file lacks"},
        {"a child pointing backwards", h->bones + 64 + 0x08, 0xFFFFFFFF, "bone link points backwards"},
        {"texture data past the end", h->textures + 4, u32(good.size()) - 4, "texture data leaves the file"},
        {"a command list past the end", 0, 0, "command list leaves the file"},
        {"a name without its end", h->materials, u32(good.size()) - 1, "material name leaves the file"},
        {"a bone list under a texture word the upload rewrites", h->bones + 64 + 0x38, h->textures + 16,
         "texture records overlap the model's tables"},
        {"a misaligned material table", 0x28, h->materials + 2, "material records leave the file"},
    };
    for (const Case& c : cases) {
        std::vector<u8> bytes = good;
        if (c.at) {
            std::memcpy(&bytes[c.at], &c.value, 4);
        } else {
            // The first display list's first header: its size word.
            u32 lists, headers;
            // Three steps through file offsets: the header's word at 0x10 leads to the display
            // lists, the word 4 bytes into the first list leads to its headers, and the size lies
            // 8 bytes into the first of these. The size written, 1 MiB, reaches past the end of
            // the file.
            std::memcpy(&lists, &bytes[0x10], 4);
            std::memcpy(&headers, &bytes[lists + 4], 4);
            const u32 size = 0x100000;
            std::memcpy(&bytes[headers + 8], &size, 4);
        }
        EXPECT_STREQ(bmd_check(bytes.data(), u32(bytes.size())), c.why) << c.what;
        void* file = heap_copy(bytes);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(bmd_relocate_checked(file, u32(bytes.size()), "model X"));
        const std::string line = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(line, std::string("[model] model X: ") + c.why + "; the model is refused\n") << c.what;
        // Relocation rewrites offsets in place, so the whole check has to come first: a refusal
        // halfway would leave a file with some words converted and some not.
        EXPECT_EQ(std::memcmp(file, bytes.data(), bytes.size()), 0) << c.what << ": a refused file is left as it was";
        Model model;
        model.Model::Construct();
        ::testing::internal::CaptureStderr();
        // Binding must fail for a file that was not relocated, and must not set up a node buffer
        // for it.
        EXPECT_EQ(model.Model::DoSetFile(file, 0, -1), 0) << c.what;
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(model.node_buffer.get(), nullptr);
    }
    // The unpatched file passes, so each refusal above is due to its patch. The short size is
    // refused by length, before header fields beyond it are used.
    EXPECT_EQ(bmd_check(good.data(), u32(good.size())), nullptr);
    EXPECT_STREQ(bmd_check(good.data(), 0x20), "shorter than its header");
}

TEST_F(ModelTest, TheShadowListTakesEachShadowOnceAFrameUntilItIsLocked) {
    static ShadowModel a, b, c;
    a.Construct();
    b.Construct();
    c.Construct();
    // Starts from an empty, unlocked list, whatever ran before.
    List_UnlinkAll();
    static Matrix4x3 m{};
    ShadowList_Add(&a, &m, 1, 2, 3, 4);
    ShadowList_Add(&b, &m, 0, 0, 0, 0);
    // New shadows go in at the front: b, added second, is the head and links on to a.
    EXPECT_EQ(shadow_list_head(), &b);
    EXPECT_EQ(b.next.get(), &a);
    EXPECT_EQ(a.params[3], 4u);
    shadow_list_locked() = true;
    ShadowList_Add(&c, &m, 0, 0, 0, 0);
    EXPECT_EQ(shadow_list_head(), &b) << "a shadow added after the draw is dropped";
    b.Destroy();
    EXPECT_EQ(shadow_list_head(), &a) << "the head moves on when the first shadow goes";
    // a is still linked here. The list is emptied and the lock opened again, so nothing of these
    // static models stays behind for a later test.
    List_UnlinkAll();
    EXPECT_EQ(shadow_list_head(), nullptr);
    EXPECT_FALSE(shadow_list_locked());
}

}  // namespace

namespace {

using namespace modeltest;

TEST_F(ModelTest, TheMinigameExtraModelsDrawOnlyTheShownOnesAtTheirPlace) {
    void* file = load_bmd(synthetic_model::bmd());
    static EspExtraModelSet set;
    // Clears the show flags and the changers' file pointers; the models are constructed only
    // afterwards, since this would wipe them.
    std::memset(&set, 0, sizeof set);
    for (ModelAnim& m : set.models) {
        m.ModelAnim::Construct();
        ASSERT_EQ(m.Model::DoSetFile(file, 0, -1), 1);
    }
    // Changer 1 sets material 0's alpha to 7; the others have no file.
    static std::vector<u8> bma(0x10 + 60 + 8, 0);
    // The file is a header of 0x10 bytes, one record of 60 and then the value bytes, which
    // therefore start at 0x4C. The header words at 4, 8 and 12 hold the offset of the values, the
    // number of records and the offset of the records. The record itself stays zero.
    const u32 values = 0x10 + 60, records = 0x10, one = 1;
    std::memcpy(&bma[4], &values, 4);
    std::memcpy(&bma[8], &one, 4);
    std::memcpy(&bma[12], &records, 4);
    bma[values] = 7;
    void* bma_file = heap_copy(bma);
    set.changers[1].file = static_cast<u8*>(bma_file);
    set.show[1] = 1;
    // The camera 8 units in front of the fixed placement.
    s32* camera = game_camera_matrix();
    // The view's translation is the negated placement: 0x8C000, 0x80000 and 0x40000 are 140, 128
    // and 64. With 8 more taken off z, the model ends up at 64 - 72 = -8, straight ahead of the
    // camera.
    camera[9] = -0x8C000;
    camera[10] = -0x80000;
    camera[11] = -0x40000 - 8 * 4096;
    gx_reset();
    G3::InitDefaultState(31);
    EspExtraModels_Render(&set);
    int n = 0;
    raster_frame_triangles(&n);
    EXPECT_EQ(n, 4) << "one model of three drawn";
    EXPECT_EQ((set.models[1].data.materials[0].polygon_attr >> 16) & 31, 7u) << "its changer applied";
    EXPECT_EQ((set.models[0].data.materials[0].polygon_attr >> 16) & 31, 31u) << "the hidden model's left alone";
    const Matrix4x3& t = set.models[1].transform;
    EXPECT_EQ(t.m[3][0], 0x8C000);
    EXPECT_EQ(t.m[3][1], 0x80000);
    EXPECT_EQ(t.m[3][2], 0x40000);
    EXPECT_EQ(t.m[0][0], 4096);
    EXPECT_EQ(t.m[1][1], 4096);
    EXPECT_EQ(set.models[0].transform.m[3][0], 0) << "not placed";
    for (ModelAnim& m : set.models) m.ModelAnim::Destroy();
}

}  // namespace

namespace {

using namespace modeltest;

// Overwrites four bytes that must already exist; the vector is not grown. memcpy also allows
// offsets that are not word aligned.
void put32(std::vector<u8>& b, u32 at, u32 v) { std::memcpy(&b[at], &v, 4); }

TEST_F(ModelTest, AnEnvelopeMatrixIsTheWeightedSumOfItsBones) {
    std::vector<u8> bytes = synthetic_model::bmd();
    // One weighted matrix: half bone 0, half bone 1; identity bind matrices.
    while (bytes.size() % 4) bytes.push_back(0);
    // block is a table of four offsets: weight records, bone indices, weights and bind matrices.
    // Its words are filled in last, once each part has been appended and its place is known.
    const u32 block = u32(bytes.size());
    bytes.resize(bytes.size() + 16, 0);
    const u32 records = u32(bytes.size());
    bytes.resize(bytes.size() + 4, 0);
    bytes[records] = 2;  // count 2, first 0
    const u32 bone_index = u32(bytes.size());
    bytes.resize(bytes.size() + 4, 0);
    // The indices are 16 bits wide, so the second one starts at + 2. The first stays 0, which
    // names bones 0 and 1.
    bytes[bone_index + 2] = 1;
    const u32 weights = u32(bytes.size());
    // Weights are parts of 256: 128 + 128 makes a whole, so the unit diagonal of the two bones
    // comes out as 4096 again.
    bytes.push_back(128);
    bytes.push_back(128);
    while (bytes.size() % 4) bytes.push_back(0);
    const u32 binds = u32(bytes.size());
    for (int b = 0; b < synthetic_model::kBones; ++b) {
        const s32 id[12] = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096, 0, 0, 0};
        bytes.insert(bytes.end(), reinterpret_cast<const u8*>(id), reinterpret_cast<const u8*>(id) + 48);
    }
    put32(bytes, block, records);
    put32(bytes, block + 4, bone_index);
    put32(bytes, block + 8, weights);
    put32(bytes, block + 12, binds);
    // The header's count of weighted matrices and the offset of their table.
    put32(bytes, 0x30, 1);
    put32(bytes, 0x34, block);
    void* file = load_bmd(bytes);
    static Model model;
    model.Model::Construct();
    ASSERT_EQ(model.Model::DoSetFile(file, 0, -1), 1);
    Model::EvalEnvelopes(&model.data);
    // The weighted matrices follow the bones' own in the array, so the first has the index kBones.
    // Bone 0 is not moved and bone 1 is moved by kBone1X, and half of each gives kBone1X / 2.
    const Matrix4x3& out = model.data.matrices[synthetic_model::kBones];
    EXPECT_EQ(out.m[3][0], synthetic_model::kBone1X / 2);
    EXPECT_EQ(out.m[0][0], 4096);
    EXPECT_EQ(out.m[2][2], 4096);
    model.Model::Destroy();
    // An influence naming a bone the model lacks is refused.
    bytes[bone_index + 2] = 9;
    // The patch goes into the raw bytes, not into the loaded copy, since the check reads links as
    // file offsets.
    EXPECT_STREQ(bmd_check(bytes.data(), u32(bytes.size())), "envelope names a bone the model lacks");
}

TEST_F(ModelTest, TheShrinkGivesTheTexelDataBackAndTheModelStillDraws) {
    const std::vector<u8> bytes = synthetic_model::bmd();
    void* file = load_bmd(bytes);
    // Has to come before the shrink, which drops the texels this upload reads.
    ASSERT_NE(model_file_enter(file), nullptr);  // uploads the textures
    const u32 base_length = bmd_header(file)->base_length;
    ASSERT_LT(base_length, bytes.size());
    bmd_shrink(file);
    // Both the heap block and the noted extent must drop to base_length, so that later checks use
    // the size that is really left.
    EXPECT_EQ(ExpandingArena::GetBlockSize(file), base_length);
    EXPECT_EQ(file_extent(file), base_length);
    const BmdTexture* t = bmd_ptr<const BmdTexture>(bmd_header(file)->textures);
    EXPECT_EQ(t[0].data, 0u) << "the texel data is gone";
    static Model model;
    model.Model::Construct();
    ASSERT_EQ(model.Model::DoSetFile(file, 0, -1), 1);
    gx_reset();
    G3::InitDefaultState(31);
    Model::Render(&model, nullptr);
    int n = 0;
    const FrameTriangle* tris = raster_frame_triangles(&n);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(tris[0].pixels[0], 0xFFFF0000u) << "the texture is still in texture memory";
    model.Model::Destroy();
    // A second entry in a new scene uploads nothing from the shrunk file.
    ReleaseSceneFileList();
    // With the scene's list released the file is entered anew, now with data words of 0, and must
    // still be accepted.
    EXPECT_NE(model_file_enter(file), nullptr);
}

TEST_F(ModelTest, ATextureCoordinateTransformLoadsATextureMatrix) {
    void* file = load_bmd(synthetic_model::bmd());
    static Model model;
    model.Model::Construct();
    ASSERT_EQ(model.Model::DoSetFile(file, 0, -1), 1);
    MaterialRecord& m = model.data.materials[0];
    // Sets the coordinate transform field, bits 30 and 31, to mode 1. This is the model's own
    // material record, so the file's word is not changed.
    m.teximage_param |= 1u << 30;
    m.scale_s = 2 * 4096;
    m.scale_t = 4096;
    m.rotation = 0;
    m.translation_s = 0;
    m.translation_t = 0;
    gx_reset();
    G3::SetMaterial(&model.data, 0);
    EXPECT_EQ(model_draw_tex_mode(), 1u);
    // Scale s 2, no rotation: s doubles, t stays.
    const GxMatrix& x = gx_state().texture;
    EXPECT_EQ(gx_state().matrix_mode, 3) << "the texture matrix is current";
    EXPECT_FLOAT_EQ(x.m[0][0], 2.0f);
    EXPECT_FLOAT_EQ(x.m[1][1], 1.0f);
    EXPECT_FLOAT_EQ(x.m[0][1], 0.0f);
    EXPECT_FLOAT_EQ(x.m[3][0], 0.0f);
    EXPECT_FLOAT_EQ(x.m[3][1], 0.0f);
    // A quarter turn (table entry 1024) on the 8 x 8 texture: s from t and t
    // from -s, and t moved by 0x10000 times the height (128.0).
    m.rotation = 1024;
    // x refers to the live state, so the checks below see the matrix this second call loads. The
    // scale of 2 belongs to s even now that s is taken from t, hence the 2 in m[1][0]. The shift
    // of t is 0x10000 * 8 = 0x80000, which is 128.0 at 4096 to the unit.
    G3::SetMaterial(&model.data, 0);
    EXPECT_FLOAT_EQ(x.m[0][0], 0.0f);
    EXPECT_FLOAT_EQ(x.m[0][1], -1.0f);
    EXPECT_FLOAT_EQ(x.m[1][0], 2.0f);
    EXPECT_FLOAT_EQ(x.m[1][1], 0.0f);
    EXPECT_FLOAT_EQ(x.m[3][0], 0.0f);
    EXPECT_FLOAT_EQ(x.m[3][1], 128.0f);
    model.Model::Destroy();
}

}  // namespace

namespace {

using namespace modeltest;

std::vector<FrameTriangle> draw_frame(Model* model) {
    gx_reset();
    G3::InitDefaultState(31);
    Model::Render(model, nullptr);
    int n = 0;
    const FrameTriangle* t = raster_frame_triangles(&n);
    return std::vector<FrameTriangle>(t, t + n);
}

TEST_F(ModelTest, ABillboardBoneFacesTheCamera) {
    std::vector<u8> bytes = synthetic_model::bmd();
    const u32 bones = reinterpret_cast<const BmdHeader*>(bytes.data())->bones;
    void* plain = load_bmd(bytes);
    const u32 billboard = 1;
    // Sets the flag word of bone 0 only. The plain file was copied into the heap before this
    // patch, so the two files differ in just this word.
    std::memcpy(&bytes[bones + 0x3C], &billboard, 4);
    void* facing = load_bmd(bytes);
    static Model a, b;
    a.Model::Construct();
    b.Model::Construct();
    ASSERT_EQ(a.Model::DoSetFile(plain, 0, -1), 1);
    ASSERT_EQ(b.Model::DoSetFile(facing, 0, -1), 1);
    // Turned a quarter about y, the billboard still faces the camera: its
    // square lands where the plain model's square lies unturned.
    const std::vector<FrameTriangle> reference = draw_frame(&a);
    // Angles here count 0x10000 to the full turn, so 0x4000 is a quarter.
    Mtx43::LoadRotationY(&b.transform, 0x4000);
    const std::vector<FrameTriangle> facing_camera = draw_frame(&b);
    ASSERT_EQ(reference.size(), 4u);
    ASSERT_EQ(facing_camera.size(), 4u);
    // Only the first two triangles are compared: they are the square of bone 0, the one with the
    // flag.
    for (int k = 0; k < 2; ++k)
        for (int v = 0; v < 3; ++v) {
            EXPECT_NEAR(facing_camera[size_t(k)].v[v].x, reference[size_t(k)].v[v].x, 1.0f) << k << "," << v;
            EXPECT_NEAR(facing_camera[size_t(k)].v[v].y, reference[size_t(k)].v[v].y, 1.0f) << k << "," << v;
        }
    // The plain model turned the same way shows its first square edge on.
    Mtx43::LoadRotationY(&a.transform, 0x4000);
    const std::vector<FrameTriangle> edge_on = draw_frame(&a);
    for (const FrameTriangle& t : edge_on) {
        // The square is recognised by its texture word, since its place in this frame's list may
        // differ from the reference.
        if (t.teximage_param != reference[0].teximage_param) continue;
        float lo = t.v[0].x, hi = t.v[0].x;
        for (const FrameVertex& v : t.v) lo = std::min(lo, v.x), hi = std::max(hi, v.x);
        // Seen from the front the square is about 99 pixels wide; edge on, its corners fall into
        // nearly one column.
        EXPECT_LT(hi - lo, 2.0f);
    }
    a.Model::Destroy();
    b.Model::Destroy();
}

}  // namespace

namespace {

using namespace modeltest;

// Memory a heap gives back takes what was known of the files in it along, so
// a new file in the same place is checked afresh.
TEST_F(ModelTest, AFreedFileIsForgottenWithItsBlock) {
    const std::vector<u8> good = synthetic_model::bmd();
    void* file = load_bmd(good);
    ASSERT_TRUE(bmd_is_relocated(file));
    ASSERT_NE(model_file_enter(file), nullptr);
    Memory::FreeToHeap(file, nullptr);
    EXPECT_FALSE(bmd_is_relocated(file));
    EXPECT_EQ(file_extent(file), 0u);
    // The entry keeps its slot but loses its file pointer, so a new file at the same address
    // cannot be mistaken for the old one.
    EXPECT_EQ(model_file_table().entries[0].file.get(), nullptr) << "the table's entry no longer matches";
    std::vector<u8> damaged = good;
    const u32 far = u32(good.size());
    std::memcpy(&damaged[0x08], &far, 4);
    void* again = heap_copy(damaged);
    // The rest of the test depends on this: only at the same address could a remembered relocation
    // let the damaged file through unchecked.
    ASSERT_EQ(again, file) << "the heap gives the same block back";
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(bmd_relocate_checked(again, u32(damaged.size()), "the new file"));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("bone records leave the file"), std::string::npos);
    // A frame heap emptied at once forgets everything it held.
    SolidHeap* solid = SolidHeap::Create(0x4000, nullptr, 4);
    ASSERT_NE(solid, nullptr);
    void* in_solid = solid->Allocate(u32(good.size()), 4);
    std::memcpy(in_solid, good.data(), good.size());
    ASSERT_TRUE(bmd_relocate_checked(in_solid, u32(good.size()), "the frame-heap file"));
    slot_call<heap_slot::FreeAll>(solid);
    // Asked between FreeAll and Teardown, so it is the emptying of the heap that made the file
    // forgotten, not the end of the heap itself.
    EXPECT_FALSE(bmd_is_relocated(in_solid));
    solid->Teardown();
}

}  // namespace

namespace {

TEST(SceneJoints, EachJointEndsAsTheInverseOfItsWorldMatrix) {
    // A root moved 2 along x, its child 1 further along x and turned a quarter
    // about z (4096 / 16 stored: 0x400 is a quarter turn).
    JointNode nodes[2] = {};
    for (JointNode& n : nodes)
        for (int k = 0; k < 3; ++k) n.scale[k] = 4096;
    nodes[0] = {0, 0, 1, 0, {4096, 4096, 4096}, {0, 0, 0}, 0, {2 * 4096, 0, 0}};
    nodes[1] = {1, -1, 0, 0, {4096, 4096, 4096}, {0, 0, 0x400}, 0, {4096, 0, 0}};
    Matrix4x3 m[2];
    ASSERT_TRUE(Model::EvalJoints(nodes, 2, m, 2, true));
    // The root's world matrix is a translation by 2: its inverse moves back.
    EXPECT_EQ(m[0].m[3][0], -2 * 4096);
    EXPECT_EQ(m[0].m[0][0], 4096);
    // The child's world: turned a quarter, at x = 3. Its inverse maps (3, 0, 0)
    // to the origin.
    Vec3 p{3 * 4096, 0, 0}, q;
    // The child's origin is at 2 + 1 = 3 in the world. An inverse of its local matrix alone would
    // leave this point 2 units from the origin.
    Vec3::MulMtx43(&p, &m[1], &q);
    EXPECT_NEAR(q.x, 0, 2);
    EXPECT_NEAR(q.y, 0, 2);
    // Without the flag nothing is touched; a link past the records is refused.
    Matrix4x3 untouched[2] = {};
    // Skipping the work counts as success: the call returns true and the zeroed matrices stay
    // zero.
    EXPECT_TRUE(Model::EvalJoints(nodes, 2, untouched, 2, false));
    EXPECT_EQ(untouched[0].m[0][0], 0);
    // There are only two records, so a child link of 5 leads out of the array.
    nodes[0].child = 5;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(Model::EvalJoints(nodes, 2, m, 2, true));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("leaves the hierarchy"), std::string::npos);
}

}  // namespace
