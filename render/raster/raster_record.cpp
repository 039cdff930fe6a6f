// The frame recording: written by the frame driver under VORNAX_RASTER_RECORD,
// read back by the raster benchmark. Every count, size and texture number of a
// recording is checked against the bytes before use.
#include "render/raster/raster_record.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

#include "host/settings/env_switch.h"
#include "platform/env.h"
#include "platform/low_arena.h"
#include "qvo/io/io.h"
#include "render/picture/picture_geometry.h"
#include "render/texture/texture_cache.h"

namespace {

// Eight characters with no terminator, so it is written and compared by its length of 8 and cannot
// be used as a C string.
constexpr char kMagic[8] = {'V', 'X', 'R', 'A', 'S', 'T', 'E', 'R'};
constexpr u32 kVersion = 1;
constexpr char kFrameMagic[4] = {'F', 'R', 'M', 'E'};
// The console addresses of the registers the rasteriser reads.
constexpr u32 kDispcnt = 0x04000000, kDisp3dcnt = 0x04000060, kClearColor = 0x04000350, kToon = 0x04000380,
              kBackdrop = 0x05000000;
// A texture of the recording is at most this many texels (an 8 x HD 1024 x 1024).
constexpr u64 kMostTexels = u64{8192} * 8192;
constexpr u32 kMostTriangles = 1u << 20;

// The recorder's state for the whole process. `file` is non-null only while a recording is open,
// `read` records that the switches have been looked at, and `frames_left` counts down while
// `written` counts up.
struct Recorder {
    bool read = false;
    std::FILE* file = nullptr;
    std::string path;
    long frames_left = 0;
    int written = 0;
};
Recorder g_recorder;

// The result of fwrite is not looked at here: a failed write leaves the stream's error flag set,
// and finish() checks that flag once for the whole recording.
void put(std::FILE* f, const void* p, std::size_t n) { std::fwrite(p, 1, n, f); }
void put32(std::FILE* f, u32 v) { put(f, &v, 4); }

// Reached both from raster_record_frame when the frame budget is used up and from atexit; the null
// `file` turns the second call into a no-op. The error flag is read before fclose because the
// stream is gone afterwards, and fclose's own result counts too because it flushes what is still
// buffered.
void finish() {
    Recorder& r = g_recorder;
    if (!r.file) return;
    const bool ok = std::ferror(r.file) == 0;
    if (std::fclose(r.file) != 0 || !ok)
        std::fprintf(stderr, "[raster] the recording %s could not be written whole\n", r.path.c_str());
    else
        std::fprintf(stderr, "[raster] recorded %d frame(s) of triangles into %s\n", r.written, r.path.c_str());
    r.file = nullptr;
}

bool recorder_on() {
    Recorder& r = g_recorder;
    if (!r.read) {
        // Set before anything can fail, so an unset variable or a file that cannot be opened is
        // not tried again, or reported again, on each frame.
        r.read = true;
        const char* path = env_get("VORNAX_RASTER_RECORD");
        if (!path || !*path) return false;
        r.path = path;
        // A count of 0 or less still creates the file: the header is written, and the first
        // frame's call then closes it with 0 frames recorded.
        r.frames_left = switch_present("VORNAX_RASTER_RECORD_FRAMES") ? switch_number("VORNAX_RASTER_RECORD_FRAMES") : 60;
        r.file = std::fopen(path, "wb");
        if (!r.file) {
            std::fprintf(stderr, "[raster] the recording %s cannot be made (%s); nothing is recorded\n", path,
                         std::strerror(errno));
            return false;
        }
        raster_record_write_header(r.file);
        // Closes the file when the program ends before the budget is used up. The `read` latch
        // keeps this to one registration.
        std::atexit(finish);
    }
    return r.file != nullptr;
}

// Gives 0 while the register block is not ready, so a frame can be written without it and keeps
// its fixed layout.
u32 reg(u32 address, unsigned size) { return io_is_ready() ? static_cast<u32>(io_read(address, size)) : 0u; }

// Reads from bytes, each read checked against what is left.
class Reader {
public:
    Reader(const u8* data, std::size_t size) : p_(data), left_(size) {}
    // All or nothing: when fewer than n bytes are left, neither `out` nor the position changes.
    // Comparing n with the count left, instead of advancing a pointer first, keeps a huge n from
    // overflowing.
    bool take(void* out, std::size_t n) {
        if (n > left_) return false;
        std::memcpy(out, p_, n);
        p_ += n;
        left_ -= n;
        return true;
    }
    bool u32_(u32& v) { return take(&v, 4); }
    std::size_t left() const { return left_; }

private:
    const u8* p_;
    std::size_t left_;
};

// Empties `out` as well as reporting, so that a failed read leaves no half-built frames. Frames
// and textures go together because the triangles hold addresses of the textures freed here. It
// returns false so that callers can report and return in one statement.
bool fail(std::string* error, RasterRecording& out, const std::string& why) {
    if (error) *error = why;
    for (u32* t : out.textures) low_free(t);
    out.textures.clear();
    out.frames.clear();
    return false;
}

}  // namespace

void raster_record_frame(const FrameTriangle* triangles, int count) {
    if (!recorder_on()) return;
    Recorder& r = g_recorder;
    // The file is closed by the call after the last recorded frame: with a budget of 2, calls one
    // and two write and call three closes. If there is no third call, the atexit handler closes
    // it.
    if (r.frames_left <= 0) {
        finish();
        return;
    }
    --r.frames_left;
    raster_record_write_frame(r.file, triangles, count);
    ++r.written;
}

void raster_record_write_header(std::FILE* f) {
    put(f, kMagic, 8);
    put32(f, kVersion);
}

void raster_record_write_frame(std::FILE* f, const FrameTriangle* triangles, int count) {
    // A null list or a negative count is recorded as a frame with no triangles, keeping the file
    // well formed.
    if (!triangles || count < 0) count = 0;
    put(f, kFrameMagic, 4);
    const int scale = ppu_get_render_scale();
    // 0 marks a picture that is not wide; otherwise this is the ratio itself, for example 1280 x
    // 720 gives about 1.78.
    const double aspect = picture_is_wide ? static_cast<double>(picture_width) / picture_height : 0.0;
    put32(f, static_cast<u32>(scale));
    put(f, &aspect, 8);
    put32(f, ppu_qv_aspect() ? 1u : 0u);
    // The order must match the reader's geometry[0] to geometry[5]: width, height, left edge, 3D
    // width, 3D height, filter.
    for (int v : {picture_width, picture_height, ppu_3d_left(), ppu_3d_width(), ppu_3d_height(), raster_texture_filter()})
        put32(f, static_cast<u32>(v));
    put32(f, reg(kDispcnt, 4));
    put32(f, reg(kClearColor, 4));
    put32(f, reg(kDisp3dcnt, 2));
    put32(f, reg(kBackdrop, 2));
    for (u32 i = 0; i < 32; ++i) put32(f, reg(kToon + 2 * i, 2));
    // The textures the triangles sample, each once.
    std::map<std::pair<const u32*, u64>, u32> numbers;
    // Kept beside the map because the map is ordered by its key, while the file needs the textures
    // in the order in which they were numbered.
    std::vector<std::pair<const u32*, std::pair<int, int>>> textures;
    std::vector<u32> index(static_cast<std::size_t>(count), 0);
    for (int i = 0; i < count; ++i) {
        const FrameTriangle& t = triangles[i];
        const u32* words = t.pixels.get();
        if (!words || t.tex_width < 1 || t.tex_height < 1) continue;
        // Width goes in the high half and height in the low half. The same texels used at two
        // sizes become two textures, which the reader needs since it demands that a triangle's
        // size equals its texture's.
        const u64 key = static_cast<u64>(t.tex_width) << 32 | static_cast<u32>(t.tex_height);
        auto [at, fresh] = numbers.try_emplace({words, key}, static_cast<u32>(textures.size()));
        if (fresh) textures.push_back({words, {t.tex_width, t.tex_height}});
        // One-based, because 0 means no texture: the third distinct texture has position 2 in the
        // list and is stored as 3.
        index[static_cast<std::size_t>(i)] = at->second + 1;
    }
    put32(f, static_cast<u32>(textures.size()));
    for (const auto& [words, size] : textures) {
        put32(f, static_cast<u32>(size.first));
        put32(f, static_cast<u32>(size.second));
        put(f, words, sizeof(u32) * static_cast<std::size_t>(size.first) * static_cast<std::size_t>(size.second));
    }
    put32(f, static_cast<u32>(count));
    for (int i = 0; i < count; ++i) {
        // Works on a copy, since the caller still draws from the original and its `pixels` must
        // stay intact. The struct's bytes go out as they lie in memory, so a change to
        // FrameTriangle's layout is a change to the file format.
        FrameTriangle t = triangles[i];
        t.pixels.raw = index[static_cast<std::size_t>(i)];
        put(f, &t, sizeof t);
    }
}

RasterRecording::~RasterRecording() {
    for (u32* t : textures) low_free(t);
}

bool raster_recording_read(const u8* data, std::size_t size, RasterRecording& out, std::string* error) {
    // Used here only to free and clear whatever an earlier read left in `out`.
    fail(nullptr, out, "");
    Reader in(data, size);
    char magic[8];
    u32 version = 0;
    if (!in.take(magic, 8) || std::memcmp(magic, kMagic, 8) != 0) return fail(error, out, "not a raster recording");
    if (!in.u32_(version) || version != kVersion) return fail(error, out, "a recording of another version");
    // A recording must end exactly at a frame's end; stray bytes after it are taken as another
    // frame and refused.
    while (in.left() > 0) {
        const std::string at = "frame " + std::to_string(out.frames.size());
        char fm[4];
        if (!in.take(fm, 4) || std::memcmp(fm, kFrameMagic, 4) != 0) return fail(error, out, at + ": no frame mark");
        RasterRecordedFrame frame;
        u32 scale, qv, geometry[6], regs[4], toon[32], texture_count, triangle_count;
        if (!in.u32_(scale) || !in.take(&frame.aspect, 8) || !in.u32_(qv) || !in.take(geometry, sizeof geometry) ||
            !in.take(regs, sizeof regs) || !in.take(toon, sizeof toon) || !in.u32_(texture_count))
            return fail(error, out, at + ": cut short in its header");
        // The comparison of aspect with itself is false only for a NaN.
        if (scale > 4 || qv > 1 || !(frame.aspect == frame.aspect)) return fail(error, out, at + ": a geometry out of range");
        // A negative value was written as a large unsigned one (-1 becomes 0xFFFFFFFF), so this
        // single upper bound refuses it too.
        for (u32 g : geometry)
            if (g > 0x10000) return fail(error, out, at + ": a geometry out of range");
        frame.scale = static_cast<int>(scale);
        frame.qv_aspect = qv != 0;
        frame.width = static_cast<int>(geometry[0]);
        frame.height = static_cast<int>(geometry[1]);
        frame.rect_left = static_cast<int>(geometry[2]);
        frame.rect_width = static_cast<int>(geometry[3]);
        frame.rect_height = static_cast<int>(geometry[4]);
        frame.filter = static_cast<int>(geometry[5]);
        frame.dispcnt = regs[0];
        frame.clear_color = regs[1];
        frame.disp3dcnt = static_cast<u16>(regs[2]);
        frame.backdrop = static_cast<u16>(regs[3]);
        for (int i = 0; i < 32; ++i) frame.toon[i] = static_cast<u16>(toon[i]);
        // Texture numbers start again in each frame, but out.textures grows over all of them. If
        // frame 0 brought 3 textures, number 2 in frame 1 is entry 3 + 2 - 1 = 4.
        const std::size_t first_texture = out.textures.size();
        std::vector<std::pair<int, int>> sizes;
        for (u32 k = 0; k < texture_count; ++k) {
            u32 w, h;
            if (!in.u32_(w) || !in.u32_(h)) return fail(error, out, at + ": cut short in its textures");
            // The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32. The limit is
            // tested before the multiplication by 4, so that cannot overflow either, and both
            // sides then fit an int.
            const u64 texels = u64{w} * h;
            if (w < 1 || h < 1 || texels > kMostTexels || texels * 4 > in.left())
                return fail(error, out, at + ": texture " + std::to_string(k) + " is larger than the file holds");
            u32* words = static_cast<u32*>(low_alloc(static_cast<std::size_t>(texels) * 4, 16, "a recorded texture"));
            // Listed before it is filled, so that fail() frees it if a later check refuses the
            // file.
            out.textures.push_back(words);
            in.take(words, static_cast<std::size_t>(texels) * 4);
            sizes.push_back({static_cast<int>(w), static_cast<int>(h)});
        }
        // Checked before the resize, so a damaged count cannot ask for a huge allocation, and the
        // reads in the loop below cannot run short.
        if (!in.u32_(triangle_count) || triangle_count > kMostTriangles ||
            u64{triangle_count} * sizeof(FrameTriangle) > in.left())
            return fail(error, out, at + ": more triangles than the file holds");
        frame.triangles.resize(triangle_count);
        for (FrameTriangle& t : frame.triangles) {
            in.take(&t, sizeof t);
            const u32 n = t.pixels.raw;
            if (n == 0) continue;
            if (n > texture_count) return fail(error, out, at + ": a triangle names a texture it does not have");
            const auto& [w, h] = sizes[n - 1];
            if (t.tex_width != w || t.tex_height != h)
                return fail(error, out, at + ": a triangle's texture size differs from the texture's");
            // Turns the stored number back into an address, after the checks above have shown that
            // it is in range and the sizes agree.
            t.pixels = out.textures[first_texture + n - 1];
        }
        out.frames.push_back(std::move(frame));
    }
    return true;
}

bool raster_recording_load(const char* path, RasterRecording& out, std::string* error) {
    std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) return fail(error, out, std::string("cannot open ") + (path ? path : "(no path)"));
    std::vector<u8> bytes;
    u8 block[65536];
    // A read of 0 bytes means either the end or an error; ferror tells them apart afterwards.
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) bytes.insert(bytes.end(), block, block + n);
    const bool ok = std::ferror(f) == 0;
    std::fclose(f);
    if (!ok) return fail(error, out, std::string("cannot read ") + path);
    return raster_recording_read(bytes.data(), bytes.size(), out, error);
}

// Scale and aspect are set first because the comparison below reads the layout that results from
// them. On a mismatch they stay in force, while the filter and registers have not been touched.
bool raster_recorded_frame_apply(const RasterRecordedFrame& frame, std::string* error) {
    render_set_scale_and_aspect(frame.aspect, frame.scale);
    ppu_set_qv_aspect(frame.qv_aspect);
    if (picture_width != frame.width || picture_height != frame.height || ppu_3d_left() != frame.rect_left ||
        ppu_3d_width() != frame.rect_width || ppu_3d_height() != frame.rect_height) {
        if (error)
            *error = "the recorded picture is " + std::to_string(frame.width) + " x " + std::to_string(frame.height) +
                     " with its 3D part at " + std::to_string(frame.rect_left) + ", " + std::to_string(frame.rect_width) +
                     " x " + std::to_string(frame.rect_height) + "; this build lays it out otherwise";
        return false;
    }
    raster_set_texture_filter(frame.filter);
    if (!io_is_ready()) {
        if (error) *error = "the console's register block is not mapped";
        return false;
    }
    io_write(kDispcnt, frame.dispcnt, 4);
    io_write(kClearColor, frame.clear_color, 4);
    io_write(kDisp3dcnt, frame.disp3dcnt, 2);
    io_write(kBackdrop, frame.backdrop, 2);
    for (u32 i = 0; i < 32; ++i) io_write(kToon + 2 * i, frame.toon[i], 2);
    return true;
}
