#include "frontend/first_run/blz.h"

#include <algorithm>

namespace {

u32 read_u32(const u8* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<u32>(p[3]) << 24; }

bool fail(std::string* error, const char* what, const char* tail) {
    if (error) *error = std::string(what) + tail;
    return false;
}

}  // namespace

bool blz_decode(const u8* data, std::size_t size, std::vector<u8>& out, std::string* error,
                const char* what, std::size_t limit) {
    if (size < 8) {
        out.assign(data, data + size);
        return true;
    }
    const u32 footer = read_u32(data + size - 8);
    const u32 extra = read_u32(data + size - 4);
    if (extra == 0) {
        out.assign(data, data + size);
        return true;
    }
    std::size_t compressed = footer & 0x00FFFFFF;
    const std::size_t header = footer >> 24;
    // A header longer than the compressed span would make the stream length
    // negative: it is as unreadable as one longer than the data.
    if (header < 8 || header > size || compressed > size) return fail(error, what, " has an unreadable compression header");
    if (compressed >= size) compressed = size;
    if (header > compressed) return fail(error, what, " has an unreadable compression header");

    const std::size_t passthrough = size - compressed;
    const std::size_t stream_length = compressed - header;
    const std::size_t output_length = compressed + extra;  // size + extra - passthrough

    // A flag byte and eight two-byte references make 17 stream bytes into at
    // most 144 output bytes, so no stream yields more than 9 bytes per byte: a
    // footer that claims more would only run out of stream after filling the
    // whole claim.
    if (output_length > 9 * stream_length) return fail(error, what, " ended mid-stream");
    if (passthrough + output_length > limit) {
        if (error)
            *error = std::string(what) + " claims " + std::to_string(passthrough + output_length) +
                     " bytes once decoded, more than the " + std::to_string(limit) +
                     " bytes of console memory it is loaded into";
        return false;
    }

    std::vector<u8> result(passthrough + output_length);
    std::copy(data, data + passthrough, result.begin());
    u8* const output = result.data() + passthrough;

    // Both streams run backwards: `in` counts the stream bytes still unread,
    // `produced` the output bytes written from the top down.
    const u8* const stream = data + passthrough;
    std::size_t in = stream_length;
    std::size_t produced = 0;
    unsigned flags = 0;
    int flags_left = 0;
    while (produced < output_length) {
        if (flags_left == 0) {
            if (in == 0) return fail(error, what, " ended mid-stream");
            flags = stream[--in];
            flags_left = 8;
        }
        const bool reference = flags & 0x80;
        flags <<= 1;
        --flags_left;
        if (!reference) {
            if (in == 0) return fail(error, what, " ended mid-stream");
            output[output_length - 1 - produced] = stream[--in];
            ++produced;
            continue;
        }
        if (in < 2) return fail(error, what, " ended mid-stream");
        const unsigned b1 = stream[--in];
        const unsigned b2 = stream[--in];
        std::size_t length = (b1 >> 4) + 3;
        std::size_t distance = ((b1 & 0x0F) << 8 | b2) + 3;
        if (distance > produced) {
            if (produced < 2) return fail(error, what, " back-references data that is not there yet");
            distance = 2;
        }
        for (; length > 0 && produced < output_length; --length, ++produced) {
            const std::size_t at = output_length - 1 - produced;
            output[at] = output[at + distance];
        }
    }
    out.swap(result);
    return true;
}
