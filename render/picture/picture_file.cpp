// The shared picture decoder: stb_image built here, for PNG and BMP only and
// from memory only (every file is read and checked here first), its
// allocations through one hook; JPEG through the system's libjpeg-turbo
// (render/picture/jpeg_decode.h), whose pixels come through the same hook; the
// checks before decoding; the front end's two loaders.
#include "render/picture/picture_file.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "render/picture/jpeg_decode.h"

namespace {

// The largest single request so far, shared by the whole process. Relaxed ordering is enough
// because the number guards no other data. For a JPEG only the pixel block is counted, since
// libjpeg's own work space does not pass through this hook.
std::atomic<std::size_t> g_largest{0};

// Raises the maximum without a lock. A failed exchange reloads `seen`, so the loop ends once the
// stored value is at least `size`: two threads noting 100 and 300 leave 300 in either order.
void note_allocation(std::size_t size) {
    std::size_t seen = g_largest.load(std::memory_order_relaxed);
    while (size > seen && !g_largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
}

// The request is noted before it is made, so one that malloc turns down counts too.
void* picture_malloc(std::size_t size) {
    note_allocation(size);
    return std::malloc(size);
}
void* picture_realloc(void* p, std::size_t size) {
    note_allocation(size);
    return std::realloc(p, size);
}

}  // namespace

#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
// These must stay in the malloc family. The JPEG pixels come from picture_malloc as well, which is
// why PictureRgba can release either decoder's block through stbi_image_free.
#define STBI_MALLOC(size) picture_malloc(size)
#define STBI_REALLOC(p, size) picture_realloc(p, size)
#define STBI_FREE(p) std::free(p)
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace {

// A deflate stream gives at most 1032 bytes for each of its own (a 258-byte
// match in two bits), and a JPEG at least one bit for every 8 x 8 block of its
// first component (the DC coefficient of the first scan).
constexpr u64 kDeflateMostExpansion = 1032;

// Each byte is widened to u32 before its shift, since a promoted int shifted by 24 could reach the
// sign bit. The readers here do no bounds check; the caller must know the bytes exist.
u32 be32(const u8* p) { return u32{p[0]} << 24 | u32{p[1]} << 16 | u32{p[2]} << 8 | u32{p[3]}; }
u32 le32(const u8* p) { return u32{p[0]} | u32{p[1]} << 8 | u32{p[2]} << 16 | u32{p[3]} << 24; }
u16 le16(const u8* p) { return static_cast<u16>(p[0] | p[1] << 8); }

// The result is false every time, so a check can refuse and set its reason in one return
// statement.
bool refuse(std::string* why, const std::string& text) {
    if (why) *why = text;
    return false;
}

// Gives one PictureFormat bit, or 0 for an unknown signature. Zero shares no bit with any mask, so
// the caller's test against limits.formats refuses it without a separate case.
unsigned format_of(const u8* b, std::size_t size) {
    static const u8 kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size >= 8 && std::equal(kPng, kPng + 8, b)) return kPicturePng;
    if (size >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return kPictureJpeg;
    if (size >= 2 && b[0] == 'B' && b[1] == 'M') return kPictureBmp;
    return 0;
}

// The PNG's chunks, each inside the file, up to its IEND; and enough
// compressed data for the rows its header claims.
bool png_chunks_fit(const u8* b, std::size_t size, u64 width, u64 height, std::string* why) {
    // 33 bytes are the 8 of the signature and a whole IHDR chunk: 4 length, 4 type, 13 data, 4
    // checksum. This covers the reads at 24 and 25 below.
    if (size < 33) return refuse(why, "its PNG header is cut short");
    // IHDR: bit depth and colour type give the bits of a pixel.
    const u8 depth = b[24], colour = b[25];
    // A palette pixel (type 3) is one index, so it counts as one channel. Zero marks a colour type
    // that PNG does not define.
    const int channels = colour == 0 ? 1 : colour == 2 ? 3 : colour == 3 ? 1 : colour == 4 ? 2 : colour == 6 ? 4 : 0;
    if (channels == 0 || depth == 0 || depth > 16) return refuse(why, "its PNG header names no pixel format");
    // Each row carries one filter byte before its pixels, and the pixel bits round up to whole
    // bytes: 10 pixels of 1 bit give 1 + 17 / 8 = 3.
    const u64 row_bytes = 1 + (width * u64(channels) * depth + 7) / 8;
    const u64 raw_bytes = row_bytes * height;
    u64 data_bytes = 0;
    std::size_t at = 8;
    for (;;) {
        // A chunk takes 12 bytes besides its data: length, type and checksum. `at` never passes
        // `size`, so the unsigned subtraction cannot wrap.
        if (size - at < 12) return refuse(why, "its PNG chunk list ends before its IEND chunk");
        const u32 length = be32(b + at);
        // The length is compared with what is left rather than added to `at`, so a huge value
        // cannot overflow. With 67 bytes left, 55 is the longest data accepted.
        if (length > 0x7FFFFFFFu || length > size - at - 12)
            return refuse(why, "a PNG chunk of " + std::to_string(length) + " bytes runs past the end of the file");
        const u8* type = b + at + 4;
        if (std::equal(type, type + 4, "IDAT")) data_bytes += length;
        if (std::equal(type, type + 4, "IEND")) break;
        at += 12 + std::size_t{length};
    }
    // The added 1032 allows for one byte more than was counted. A 100x100 picture of 8-bit RGBA
    // has 401 * 100 = 40100 raw bytes, so 38 data bytes pass (40248) and 37 do not (39216).
    if (data_bytes * kDeflateMostExpansion + kDeflateMostExpansion < raw_bytes)
        return refuse(why, "its " + std::to_string(data_bytes) + " bytes of PNG data cannot hold the " +
                               std::to_string(width) + "x" + std::to_string(height) + " its header claims");
    return true;
}

// The JPEG's segments, each inside the file, its Huffman tables of at most 256
// codes each and at most kMostJpegScans scans (each scan is a pass over the
// whole picture, however few bytes it takes): walked before any decoder reads
// a byte of it.
constexpr int kMostJpegScans = 100;

bool jpeg_tables_fit(const u8* b, std::size_t size, std::string* why) {
    // The walk begins after the two-byte start marker, which format_of has already matched.
    std::size_t at = 2;
    int scans = 0;
    while (at < size) {
        if (b[at] != 0xFF) {
            // Entropy-coded data after a scan: on to the next marker.
            ++at;
            continue;
        }
        while (at < size && b[at] == 0xFF) ++at;
        // A marker may be preceded by any number of 0xFF fill bytes; the loop above skips the run,
        // which may reach the end of the file.
        if (at >= size) break;
        const u8 marker = b[at++];
        // These carry no length field: a stuffed zero inside scan data, the restart markers and
        // the like. Reading a length here would take picture data for a segment size.
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;
        if (marker == 0xD9) break;
        // Only a start-of-scan marker raises the count, and the hundredth still passes.
        if (marker == 0xDA && ++scans > kMostJpegScans)
            return refuse(why, "it has more than " + std::to_string(kMostJpegScans) + " JPEG scans");
        if (size - at < 2) return refuse(why, "its JPEG segment list ends inside a segment's length");
        // The length counts its own two bytes but not the marker, so anything below 2 is
        // malformed. `at` stays on the length field, and the table data starts at `at + 2`.
        const std::size_t length = std::size_t{b[at]} << 8 | b[at + 1];
        if (length < 2 || length > size - at) return refuse(why, "a JPEG segment runs past the end of the file");
        if (marker == 0xC4) {
            std::size_t t = at + 2;
            const std::size_t end = at + length;
            while (t < end) {
                // A table opens with one byte for its class and number, then 16 counts, one for
                // each code length from 1 to 16 bits.
                if (end - t < 17) return refuse(why, "a JPEG Huffman table is cut short");
                std::size_t codes = 0;
                for (int i = 1; i <= 16; ++i) codes += b[t + i];
                if (codes > 256) return refuse(why, "a JPEG Huffman table claims " + std::to_string(codes) +
                                                        " codes, more than 256");
                // The test above keeps this subtraction from wrapping. In a segment of length 31,
                // 29 bytes follow the length field, leaving room for 12 codes after the 17.
                if (codes > end - t - 17) return refuse(why, "a JPEG Huffman table runs past its segment");
                // One segment may hold several tables, so the loop goes on to the next.
                t += 17 + codes;
            }
        }
        // After a scan header this lands on entropy-coded data, which the top of the loop then
        // steps through byte by byte.
        at += length;
    }
    // A file that ends without an end marker passes as well; the decoder decides about it.
    return true;
}

bool jpeg_data_fits(std::size_t size, u64 width, u64 height, std::string* why) {
    // Partial blocks count as whole ones. 100x50 is 13 * 7 = 91 blocks and needs 91 bits, so 12
    // bytes pass and 11 do not.
    const u64 blocks = ((width + 7) / 8) * ((height + 7) / 8);
    if (u64(size) * 8 < blocks)
        return refuse(why, "its " + std::to_string(size) + " bytes cannot hold the " + std::to_string(width) + "x" +
                               std::to_string(height) + " its JPEG header claims");
    return true;
}

// An uncompressed BMP (the only kind decoded) holds every row.
bool bmp_rows_fit(const u8* b, std::size_t size, u64 width, u64 height, std::string* why) {
    // The furthest read below is the two-byte bit count at offset 28.
    if (size < 30) return refuse(why, "its BMP header is cut short");
    const u32 header = le32(b + 14);
    // A 12-byte info header stores 16-bit sides, which puts its bit count at 24 instead of 28.
    const u32 bits = header == 12 ? le16(b + 24) : le16(b + 28);
    // BMP rows are padded to four bytes: 3 pixels of 24 bits give (72 + 31) / 32 * 4 = 12. The
    // total is held against the whole file size, headers included.
    const u64 row_bytes = (width * bits + 31) / 32 * 4;
    if (row_bytes * height > size)
        return refuse(why, "its " + std::to_string(size) + " bytes cannot hold the " + std::to_string(width) + "x" +
                               std::to_string(height) + " rows its BMP header claims");
    return true;
}

// The JPEG decoder's failure as the decoder's failure text (the whole reason
// goes to the caller's `why`).
void note_jpeg_failure() { stbi__err("the JPEG does not decode", "Corrupt JPEG"); }

}  // namespace

// The source must be emptied, or both destructors would free the same block.
PictureRgba::PictureRgba(PictureRgba&& other) noexcept
    : pixels_(other.pixels_), width_(other.width_), height_(other.height_) {
    other.pixels_ = nullptr;
    other.width_ = other.height_ = 0;
}

PictureRgba& PictureRgba::operator=(PictureRgba&& other) noexcept {
    // Without this test a self-move would free the pixels it means to keep.
    if (this != &other) {
        reset();
        // After reset() this object is empty, so the swaps leave `other` empty too.
        std::swap(pixels_, other.pixels_);
        std::swap(width_, other.width_);
        std::swap(height_, other.height_);
    }
    return *this;
}

PictureRgba::~PictureRgba() { reset(); }

// May be called repeatedly, as the pointer is cleared after the free.
void PictureRgba::reset() {
    if (pixels_) stbi_image_free(pixels_);
    pixels_ = nullptr;
    width_ = height_ = 0;
}

bool picture_check(const u8* bytes, std::size_t size, const PictureLimits& limits, int* width, int* height,
                   std::string* why) {
    int w = 0, h = 0, channels = 0;
    // The outputs are zero until a header has been read. A later refusal, for a limit or for too
    // little data, still leaves the claimed size in them.
    if (width) *width = 0;
    if (height) *height = 0;
    if (!bytes || size == 0) return refuse(why, "the file is empty");
    // stb_image takes the length as an int, so this must come before the casts below.
    if (size > INT_MAX) return refuse(why, "the file is larger than 2 GiB");
    const unsigned format = format_of(bytes, size);
    if (!(format & limits.formats)) {
        const char* takes = limits.formats == kPicturePng ? "a PNG picture" : "a PNG, JPEG or BMP picture";
        return refuse(why, std::string("it is not ") + takes);
    }
    if (format == kPictureJpeg) {
        // This must run before jpeg_read_size, which already hands the bytes to libjpeg.
        if (!jpeg_tables_fit(bytes, size, why)) return false;
        std::string jpeg_why;
        if (!jpeg_read_size(bytes, size, &w, &h, &jpeg_why)) {
            note_jpeg_failure();
            return refuse(why, "its header cannot be read (" + jpeg_why + ")");
        }
    } else if (!stbi_info_from_memory(bytes, static_cast<int>(size), &w, &h, &channels)) {
        return refuse(why, std::string("its header cannot be read (") + stbi_failure_reason() + ")");
    }
    if (width) *width = w;
    if (height) *height = h;
    const std::string claim = std::to_string(w) + "x" + std::to_string(h);
    if (w < 1 || h < 1) return refuse(why, "its header claims " + claim + ", which holds no pixel");
    if (w > limits.max_side || h > limits.max_side)
        return refuse(why, "its header claims " + claim + ", more than " + std::to_string(limits.max_side) + " a side");
    // The product is widened first, since two int sides can multiply past an int: 65536 * 65536 is
    // 2^32.
    if (limits.max_pixels > 0 && static_cast<long long>(w) * h > limits.max_pixels)
        return refuse(why, "its header claims " + claim + ", more than " + std::to_string(limits.max_pixels) +
                               " pixels");
    // The data checks come last, when the sides are known to be positive and within the reader's
    // limits.
    switch (format) {
    case kPicturePng: return png_chunks_fit(bytes, size, u64(w), u64(h), why);
    case kPictureJpeg: return jpeg_data_fits(size, u64(w), u64(h), why);
    default: return bmp_rows_fit(bytes, size, u64(w), u64(h), why);
    }
}

bool picture_decode(const u8* bytes, std::size_t size, const PictureLimits& limits, PictureRgba* out,
                    std::string* why) {
    if (!out) return refuse(why, "there is nowhere to put it");
    // Emptied before any check, so every later failure leaves `out` without a picture, even if it
    // held one before.
    out->reset();
    int w = 0, h = 0;
    if (!picture_check(bytes, size, limits, &w, &h, why)) return false;
    int dw = 0, dh = 0, channels = 0;
    u8* pixels = nullptr;
    if (format_of(bytes, size) == kPictureJpeg) {
        std::string jpeg_why;
        // Room for the coefficients of a progressive picture of this size,
        // six bytes a pixel at most, and the library's own tables.
        const std::size_t work = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 8 + (std::size_t{16} << 20);
        // For 1000x1000 the work limit is 8000000 + 16777216 = 24777216 bytes. The pixel block
        // comes from picture_malloc and is not part of it.
        pixels = jpeg_decode_rgba(bytes, size, work, picture_malloc, &dw, &dh, &jpeg_why);
        if (!pixels) {
            note_jpeg_failure();
            return refuse(why, jpeg_why);
        }
    } else {
        // The final 4 asks for RGBA whatever the file stores; `channels` receives the file's own
        // count and is not used.
        pixels = stbi_load_from_memory(bytes, static_cast<int>(size), &dw, &dh, &channels, 4);
        if (!pixels) return refuse(why, std::string("it does not decode (") + stbi_failure_reason() + ")");
    }
    // The limits were applied to w and h, so the decoded size must match them. `out` does not own
    // the block yet, so it is freed here.
    if (dw != w || dh != h) {
        stbi_image_free(pixels);
        return refuse(why, "it decodes to another size than its header claims");
    }
    // From here the picture owns the block and frees it in reset().
    out->pixels_ = pixels;
    out->width_ = dw;
    out->height_ = dh;
    return true;
}

bool picture_read_file(const char* path, std::size_t max_bytes, std::vector<u8>* out) {
    out->clear();
    std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) {
        stbi__err("can't fopen", "Unable to open file");
        return false;
    }
    // Stays -1 when the seek fails, and ftell also gives -1 on failure, so one test below covers
    // both.
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    // The size is checked before the buffer grows, so an oversized file costs no memory. An empty
    // file succeeds with an empty vector; picture_check is what refuses it.
    bool ok = size >= 0 && static_cast<unsigned long>(size) <= max_bytes && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        out->resize(static_cast<std::size_t>(size));
        ok = std::fread(out->data(), 1, out->size(), f) == out->size();
    }
    std::fclose(f);
    if (!ok) {
        // A short read must not leave a partly filled buffer behind.
        out->clear();
        stbi__err("file too large or unreadable", "Unable to read file");
    }
    return ok;
}

const char* picture_failure_reason() {
    // The text is null until something has failed. Refusals that only fill `why` do not change it,
    // so it can still describe an earlier failure.
    const char* reason = stbi_failure_reason();
    return reason ? reason : "";
}

std::size_t picture_largest_allocation() { return g_largest.load(std::memory_order_relaxed); }
void picture_reset_largest_allocation() { g_largest.store(0, std::memory_order_relaxed); }

namespace {

// Custom pictures are at most 32 MiB (the front end's file rule).
constexpr std::size_t kLargestPictureFile = 32u << 20;

}  // namespace

bool image_load_file(const char* path, std::vector<u32>* out, int out_width, int out_height) {
    // `out` is left untouched on every failure, because it is first written after the decode has
    // succeeded.
    if (!out || out_width < 1 || out_height < 1 || out_width > 4096 || out_height > 4096) return false;
    std::vector<u8> bytes;
    if (!picture_read_file(path, kLargestPictureFile, &bytes)) return false;
    PictureLimits limits;
    limits.max_side = 8192;
    limits.max_pixels = 16777216;
    PictureRgba picture;
    if (!picture_decode(bytes.data(), bytes.size(), limits, &picture)) return false;
    const int pw = picture.width(), ph = picture.height();
    // Scale to cover: the centre is kept, the overflow cropped.
    const double s = std::max(static_cast<double>(out_width) / pw, static_cast<double>(out_height) / ph);
    // Offsets of the crop in source pixels. For 200x100 into 100x100 the scale is max(0.5, 1) = 1,
    // so ox is 50, oy is 0 and columns 50 to 149 are kept.
    const double ox = (pw - out_width / s) / 2, oy = (ph - out_height / s) / 2;
    out->assign(static_cast<std::size_t>(out_width) * static_cast<std::size_t>(out_height), 0);
    const u8* px = picture.pixels();
    for (int y = 0; y < out_height; ++y) {
        // The halves map pixel centres to pixel centres. At scale 2 with no crop, row 0 gives
        // -0.25, clamped to 0, and row 1 gives 0.25, a quarter of the way to the next source row.
        const double sy = std::max(0.0, (y + 0.5) / s + oy - 0.5);
        const int y0 = std::min(static_cast<int>(std::floor(sy)), ph - 1);
        // The last row blends with itself instead of reading past the picture.
        const int y1 = std::min(y0 + 1, ph - 1);
        const double fy = sy - y0;
        for (int x = 0; x < out_width; ++x) {
            const double sx = std::max(0.0, (x + 0.5) / s + ox - 0.5);
            const int x0 = std::min(static_cast<int>(std::floor(sx)), pw - 1);
            const int x1 = std::min(x0 + 1, pw - 1);
            const double fx = sx - x0;
            // Alpha is fixed at 255; the picture's own alpha is neither kept nor blended in.
            u32 word = 0xFF000000u;
            for (int c = 0; c < 3; ++c) {
                auto at = [&](int xx, int yy) {
                    return static_cast<double>(px[(static_cast<std::size_t>(yy) * pw + xx) * 4 + c]);
                };
                // Blends across the two columns, then between the two rows. The added 0.5 makes
                // the later cast round to nearest.
                const double v = (at(x0, y0) * (1 - fx) + at(x1, y0) * fx) * (1 - fy) +
                                 (at(x0, y1) * (1 - fx) + at(x1, y1) * fx) * fy + 0.5;
                // Channels 0, 1 and 2 shift by 16, 8 and 0, turning R, G, B bytes into 0xRRGGBB.
                word |= static_cast<u32>(std::min(255.0, v)) << (16 - 8 * c);
            }
            (*out)[static_cast<std::size_t>(y) * out_width + x] = word;
        }
    }
    return true;
}

bool image_decode_memory(const u8* bytes, std::size_t size, std::vector<u32>* out, int* width, int* height) {
    if (!out) return false;
    PictureRgba picture;
    // The default limits apply: any of the three formats, sides up to 4096 and no separate pixel
    // limit. `out` is resized only after success.
    if (!picture_decode(bytes, size, PictureLimits{}, &picture)) return false;
    const int w = picture.width(), h = picture.height();
    out->resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) (*out)[static_cast<std::size_t>(y) * w + x] = picture.argb(x, y);
    if (width) *width = w;
    if (height) *height = h;
    return true;
}
