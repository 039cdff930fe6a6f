// Picture files (PNG, JPEG, BMP): the one decoder that every reader of a
// picture file shares (HD texture packs, the minimap artwork, the menu theme,
// custom backgrounds), built into the program with the rest of its code, and
// the checks made before a single pixel is decoded. PNG and BMP are decoded by
// stb_image, JPEG by the system's libjpeg-turbo.
//
// A picture file is outside input (players and mods supply them): its header's
// size is read first and held to the reader's limits; a PNG's chunk list is
// walked and a chunk that runs past the file refused; a JPEG's segments are
// walked before any decoder reads them, and a Huffman table of more than 256
// codes or a file of more than 100 scans refused; and the data must be able
// to hold the picture the header claims (a compressed stream expands at most
// 1032 times), so a small file never makes the decoder allocate or work for a
// large picture. Work stays proportional to the file.
//
// Start and stop: none; every call stands alone. State: the decoder's failure
// text (per thread) and the largest allocation it asked for (a test figure).
// No registers are hooked.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "hosting/types.h"

enum PictureFormat : unsigned {
    kPicturePng = 1,
    kPictureJpeg = 2,
    kPictureBmp = 4,
    kPictureAnyFormat = kPicturePng | kPictureJpeg | kPictureBmp,
};

// What a reader accepts: the formats, the largest side and (0 = no limit) the
// most pixels.
struct PictureLimits {
    unsigned formats = kPictureAnyFormat;
    int max_side = 4096;
    long long max_pixels = 0;
};

class PictureRgba;

// The picture's width and height from its header, without decoding: true
// when it may be decoded; otherwise false with why not, in a few words ("its
// PNG chunk list runs past the end of the file"), in *why when given.
bool picture_check(const u8* bytes, std::size_t size, const PictureLimits& limits, int* width, int* height,
                   std::string* why = nullptr);
// Checks, then decodes to RGBA; false with why not.
bool picture_decode(const u8* bytes, std::size_t size, const PictureLimits& limits, PictureRgba* out,
                    std::string* why = nullptr);
// A decoded picture: width x height pixels of four bytes R, G, B, A.
class PictureRgba {
public:
    PictureRgba() = default;
    PictureRgba(const PictureRgba&) = delete;
    PictureRgba& operator=(const PictureRgba&) = delete;
    PictureRgba(PictureRgba&& other) noexcept;
    PictureRgba& operator=(PictureRgba&& other) noexcept;
    ~PictureRgba();

    const u8* pixels() const { return pixels_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Pixel (x, y) as 0xAARRGGBB.
    u32 argb(long long x, long long y) const {
        const u8* p = pixels_ + (y * width_ + x) * 4;
        return u32{p[3]} << 24 | u32{p[0]} << 16 | u32{p[1]} << 8 | u32{p[2]};
    }
    void reset();

private:
    friend bool picture_decode(const u8*, std::size_t, const PictureLimits&, PictureRgba*, std::string*);
    u8* pixels_ = nullptr;
    int width_ = 0, height_ = 0;
};

// Reads a whole file of at most max_bytes; false when it cannot be opened or
// read, or is larger (the failure text then says "can't fopen" when it could
// not be opened).
bool picture_read_file(const char* path, std::size_t max_bytes, std::vector<u8>* out);
// The decoder's last failure text ("can't fopen", "bad zlib header", ...).
const char* picture_failure_reason();

// The largest single allocation the decoder asked for since the last reset
// (tests and benchmarks show with it that a refused file cost nothing).
std::size_t picture_largest_allocation();
void picture_reset_largest_allocation();

// The two picture loaders of the front end (custom backgrounds and menu
// themes), on the shared decoder:
// image_load_file: a picture file scaled to cover W x H (1..4096 each), centre
// kept; the picture's own sides 1..8192 and at most 16777216 pixels; out
// W x H words 0xFFRRGGBB. False on any failure, without a message.
bool image_load_file(const char* path, std::vector<u32>* out, int out_width, int out_height);
// image_decode_memory: a picture of sides 1..4096 decoded whole; out
// width x height words 0xAARRGGBB (alpha kept).
bool image_decode_memory(const u8* bytes, std::size_t size, std::vector<u32>* out, int* width, int* height);
