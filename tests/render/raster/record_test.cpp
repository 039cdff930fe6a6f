// The frame recording: what the writer puts down reads back into the same
// triangles, textures, geometry and registers and draws the same picture; a
// damaged recording is refused whole with a reason.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qvo/io/io.h"
#include "raster_fixture.h"
#include "render/raster/raster_record.h"

namespace {

using namespace rtest;

// Writes a small scene through the recorder into memory, reads it back and checks it by content,
// by the picture it draws and by how damage is refused. The fixture sets registers, scale and
// filter to values unlike the base fixture's, then builds four triangles over two textures;
// recorded() turns them into bytes that the tests parse with raster_recording_read. The damage
// test patches single words at offsets worked out from the file layout, so it depends on the
// fixture's texture sizes and the order in which its triangles use them.
constexpr u32 kRecDispcnt = 0x04000000, kRecDisp3dcnt = 0x04000060, kRecClearColor = 0x04000350, kRecToon = 0x04000380;

class RasterRecord : public RasterTest {
protected:
    void SetUp() override {
        // The base goes first: it sets scale and filter to 0 and would undo the 2 and 1 chosen
        // below.
        RasterTest::SetUp();
        ASSERT_TRUE(io_init());
        io_write(kRecDispcnt, 0x108, 4);
        io_write(kRecClearColor, 0x001F4210, 4);
        io_write(kRecDisp3dcnt, 0x0008, 2);  // translucency on
        // Multiples of 33 make the 32 entries distinct, from 0 up to 31 * 33 = 1023, so a shifted
        // or swapped entry shows.
        for (u32 i = 0; i < 32; ++i) io_write(kRecToon + 2 * i, i * 33, 2);
        render_set_scale_and_aspect(0.0, 2);
        raster_set_texture_filter(1);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) checker(x, y) = (x ^ y) & 1 ? 0xFF30C040u : 0x80FFFFFFu;
        // Two triangles share the checker, one has a texture of its own, one none.
        rect(triangles, 10, 10, 300, 200, 0.4f, 0xFFFFFFFFu, 1);
        // Both halves of the rectangle point at the same words, which is what lets the tests see
        // whether the recorder stores a shared texture once.
        textured(triangles[0], checker, 3);
        textured(triangles[1], checker, 3);
        // Sets translucent, an alpha of 12 and its own poly_id, so fields the rectangle leaves at
        // their defaults are carried through the file as well.
        triangles.push_back(tri({50, 40, 0.3f, 0xFF00FF00u, 0, 0}, {400, 60, 0.3f, 0xFF0000FFu, 4, 0},
                                {200, 300, 0.3f, 0xFFFF0000u, 4, 4}, 2, 1, 0, 12));
        textured(triangles[2], plain);
        triangles.push_back(tri({0, 0, 0.2f, 0xFFFF00FFu}, {100, 0, 0.2f}, {0, 100, 0.2f}, 3, 0, 2));
    }

    // The header and `frames` copies of the triangles, as the frame driver writes them.
    std::vector<u8> recorded(int frames) {
        // A temporary file that disappears when closed. The helper returns a value, so a failure
        // is noted with EXPECT and an empty vector is returned instead of using ASSERT.
        std::FILE* f = std::tmpfile();
        EXPECT_NE(f, nullptr);
        if (!f) return {};
        raster_record_write_header(f);
        for (int i = 0; i < frames; ++i)
            raster_record_write_frame(f, triangles.data(), static_cast<int>(triangles.size()));
        // After the last write the position equals the file's length.
        std::vector<u8> bytes(static_cast<std::size_t>(std::ftell(f)));
        // Besides going back to the start, this is the repositioning C requires between writing to
        // a stream and reading from it.
        std::rewind(f);
        EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
        std::fclose(f);
        return bytes;
    }

    // Members rather than locals of SetUp, since the triangles keep their addresses for the whole
    // test.
    Texture checker{8, 8};
    Texture plain{4, 4, 0xFF808080u};
    std::vector<FrameTriangle> triangles;
};

TEST_F(RasterRecord, ReadsBackWhatWasWritten) {
    const std::vector<u8> bytes = recorded(2);
    RasterRecording rec;
    std::string error;
    ASSERT_TRUE(raster_recording_read(bytes.data(), bytes.size(), rec, &error)) << error;
    ASSERT_EQ(rec.frames.size(), 2u);
    // Sharing works within a frame, not across frames: checker and plain are stored again for the
    // second one, giving 2 * 2 = 4.
    EXPECT_EQ(rec.textures.size(), 4u);  // two a frame: the shared one once
    for (const RasterRecordedFrame& f : rec.frames) {
        EXPECT_EQ(f.scale, 2);
        EXPECT_EQ(f.width, picture_width);
        EXPECT_EQ(f.height, picture_height);
        EXPECT_EQ(f.filter, 1);
        EXPECT_EQ(f.dispcnt, 0x108u);
        EXPECT_EQ(f.clear_color, 0x001F4210u);
        EXPECT_EQ(f.disp3dcnt, 0x0008);
        EXPECT_EQ(f.toon[31], 31 * 33);
        ASSERT_EQ(f.triangles.size(), triangles.size());
        for (std::size_t i = 0; i < triangles.size(); ++i) {
            const FrameTriangle& a = triangles[i];
            const FrameTriangle& b = f.triangles[i];
            EXPECT_EQ(std::memcmp(a.v, b.v, sizeof a.v), 0) << i;
            // Compares from tex_width to the end of the struct. The texture pointer is left out
            // because the reader gives the triangle memory of its own, as checked below.
            EXPECT_EQ(std::memcmp(&a.tex_width, &b.tex_width, sizeof a - offsetof(FrameTriangle, tex_width)), 0) << i;
            // Has to stop the test on a mismatch, because the texel comparison below reads through
            // both pointers.
            ASSERT_EQ(a.pixels.get() == nullptr, b.pixels.get() == nullptr) << i;
            if (a.pixels.get()) {
                EXPECT_NE(a.pixels.get(), b.pixels.get()) << i;
                EXPECT_EQ(std::memcmp(a.pixels.get(), b.pixels.get(), 4u * a.tex_width * a.tex_height), 0) << i;
            }
        }
        // The sharing must survive reading: one loaded texture serves both halves.
        EXPECT_EQ(f.triangles[0].pixels.get(), f.triangles[1].pixels.get());
    }
}

TEST_F(RasterRecord, AReplayedFrameDrawsTheSamePicture) {
    raster_clear_picture(picture.data());
    draw(triangles);
    // A copy, as the same picture buffer is drawn into again below.
    const std::vector<u32> original = picture;
    const std::vector<u8> bytes = recorded(1);
    RasterRecording rec;
    std::string error;
    ASSERT_TRUE(raster_recording_read(bytes.data(), bytes.size(), rec, &error)) << error;
    // Everything the frame read, put elsewhere, then back by the recording.
    io_write(kRecClearColor, 0, 4);
    io_write(kRecDisp3dcnt, 0, 2);
    for (u32 i = 0; i < 32; ++i) io_write(kRecToon + 2 * i, 0, 2);
    // Scale 1 and filter 0 differ from the recorded 2 and 1, so the pictures can't match merely
    // because the old state was still in place.
    render_set_scale_and_aspect(0.0, 1);
    raster_set_texture_filter(0);
    ASSERT_TRUE(raster_recorded_frame_apply(rec.frames[0], &error)) << error;
    // Entry 31 sits at byte 2 * 31 = 62.
    EXPECT_EQ(io_read(kRecToon + 62, 2), 31u * 33);
    // Wipes the first drawing, so pixels left over from it can't make the comparison pass.
    picture.assign(kPixels, kGrey);
    raster_clear_picture(picture.data());
    draw(rec.frames[0].triangles);
    EXPECT_EQ(picture, original);
}

TEST_F(RasterRecord, ADamagedRecordingIsRefusedWhole) {
    const std::vector<u8> good = recorded(2);
    // The first triangle record of the first frame: after the header, the
    // frame's fixed part and its two textures (8 x 8 and 4 x 4).
    const std::size_t frame_fixed = 4 + 4 + 8 + 4 + 6 * 4 + 4 * 4 + 32 * 4 + 4;
    // 12 bytes of header, 192 of fixed part, 264 and 72 for the textures (width and height, then 4
    // bytes a texel) and 4 for the triangle count: 12 + 192 + 264 + 72 + 4 = 544. The count itself
    // is therefore at 540.
    const std::size_t first_triangle = 12 + frame_fixed + (8 + 64 * 4) + (8 + 16 * 4) + 4;
    auto patched = [&](std::size_t at, u32 word) {
        // Works on a copy, so each case differs from the good recording in one word only.
        std::vector<u8> b = good;
        std::memcpy(&b[at], &word, 4);
        return b;
    };
    // Each reason is searched for within the message, so a case refused for some other cause
    // fails. With two textures in the frame, number 3 is past the list, while 2 is valid but names
    // the 4 x 4 one for a triangle that says 8 x 8.
    const struct {
        const char* name;
        std::vector<u8> bytes;
        const char* reason;
    } cases[] = {
        {"empty", {}, "not a raster recording"},
        {"another magic", patched(0, 0x21212121u), "not a raster recording"},
        {"another version", patched(8, 2), "another version"},
        {"no frame mark", patched(12, 0), "frame 0: no frame mark"},
        {"a scale of 9", patched(16, 9), "frame 0: a geometry out of range"},
        {"a huge picture", patched(32, 0x7FFFFFFFu), "frame 0: a geometry out of range"},
        {"a huge texture", patched(12 + frame_fixed, 0x10000u), "frame 0: texture 0 is larger than the file holds"},
        {"a texture of width 0", patched(12 + frame_fixed, 0), "frame 0: texture 0 is larger than the file holds"},
        {"too many triangles", patched(first_triangle - 4, 1000), "frame 0: more triangles than the file holds"},
        {"a texture number past the list", patched(first_triangle + 168, 3),
         "frame 0: a triangle names a texture it does not have"},
        {"the other texture's number", patched(first_triangle + 168, 2),
         "frame 0: a triangle's texture size differs from the texture's"},
    };
    for (const auto& c : cases) {
        RasterRecording rec;
        std::string error;
        EXPECT_FALSE(raster_recording_read(c.bytes.data(), c.bytes.size(), rec, &error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        // A refusal must leave nothing half-read behind, including frames parsed before the
        // damage.
        EXPECT_TRUE(rec.frames.empty() && rec.textures.empty()) << c.name;
    }
    // Cut anywhere inside, the file is refused; at a frame's end it is not.
    for (std::size_t n = 1; n < good.size(); ++n) {
        RasterRecording rec;
        std::string error;
        // Two cuts are legal: the 12-byte header alone, a recording of no frames, and the end of
        // the first frame. Both frames hold the same triangles and textures, so that end is
        // halfway through what follows the header.
        const bool whole = n == 12 || n == 12 + (good.size() - 12) / 2;
        EXPECT_EQ(raster_recording_read(good.data(), n, rec, &error), whole) << n << ": " << error;
        if (!whole) EXPECT_TRUE(rec.frames.empty() && rec.textures.empty()) << n;
    }
}

}  // namespace
