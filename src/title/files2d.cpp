// The 2D file reader and the message file.
#include "src/title/files2d.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "hosting/image_band.h"
#include "hosting/p32.h"

namespace title {

namespace {

// Built from single bytes, so p may have any alignment and the host's byte order does not matter.
u16 read16(const u8* p) { return static_cast<u16>(p[0] | p[1] << 8); }
u32 read32(const u8* p) { return static_cast<u32>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<u32>(p[3]) << 24); }

void refuse(const char* kind, const char* name, const char* why) {
    std::fprintf(stderr, "[title] %s %s: %s; refused\n", kind, name ? name : "(unnamed)", why);
}

// The first chunk's data, with its size, or null after one line.
const u8* first_chunk(const TitleFile& file, u32* bytes) {
    File2DChunks c;
    if (!File2D::Chunks(file, &c)) return nullptr;
    // A file can pass Chunks with no chunk, when its count is 0 or its first size is under 8.
    // Without this test the callers would get a null data pointer with no line printed.
    if (c.count == 0) {
        refuse("2D file", file.name, "it holds no chunk");
        return nullptr;
    }
    *bytes = c.data_bytes[0];
    return c.data[0];
}

// The open message file, kept in the image so that a savestate carries it
// (the file lies in the game heap, its name in the program's own data).
struct OpenMessages {
    // These pointers lead into the caller's file and nothing is copied, so its bytes must stay in
    // place until Close.
    P32<const u8> data;
    u32 size;
    P32<const char> name;
    // Points at the section's own header, because Get counts +10 and +16 from there; strings
    // points past its header instead.
    P32<const u8> index;
    u32 index_bytes;
    P32<const u8> strings;
    u32 string_bytes;
    u32 reported;  // bit per cause
};
VX_IMAGE_BAND_OBJECT(OpenMessages, vornax_band_title_messages, 32);
OpenMessages& messages() { return vornax_band_title_messages; }

void refuse_message(u32 cause, const char* why, u32 n) {
    // Each cause is printed once for an open file. Open and Close replace the whole record, which
    // clears the bits again.
    if (messages().reported & cause) return;
    messages().reported |= cause;
    const char* name = messages().name;
    std::fprintf(stderr, "[title] message file %s: message %u %s; refused\n", name ? name : "(unnamed)", n, why);
}

}  // namespace

namespace File2D {

// Clears the output, then walks the chunks from +16. On a false return the chunks found before the
// bad one stay filled in, so callers must go by the result. For example, a 40-byte file whose one
// chunk has size 24 gives 16 data bytes, and the walk ends at 40.
bool Chunks(const TitleFile& file, File2DChunks* out) {
    *out = File2DChunks{};
    out->file = file.data;
    if (!file.data || file.size < 16) {
        refuse("2D file", file.name, "shorter than its 16-byte header");
        return false;
    }
    u32 count = read16(file.data + 14);
    // The arrays in File2DChunks hold 16 entries, so a larger count must not reach the loop.
    if (count > kMaxChunks) count = kMaxChunks;
    u32 at = 16;
    for (u32 i = 0; i < count; ++i) {
        // The subtraction cannot wrap: at starts at 16, which the size test above allows, and
        // grows only by sizes that fit in the rest.
        if (file.size - at < 8) {
            refuse("2D file", file.name, "a chunk header runs past the end of the file");
            return false;
        }
        const u32 size = read32(file.data + at + 4);
        // Must come before size - 8, which would wrap. It ends the walk as a success with the
        // chunks found so far.
        if (size < 8) break;
        if (size > file.size - at) {
            refuse("2D file", file.name, "a chunk runs past the end of the file");
            return false;
        }
        out->chunk[i] = file.data + at;
        out->data[i] = file.data + at + 8;
        out->data_bytes[i] = size - 8;
        out->count = i + 1;
        at += size;
    }
    return true;
}

bool Palette(const TitleFile* file, PaletteRecord* out) {
    if (!file || !file->data) return false;
    u32 bytes = 0;
    const u8* d = first_chunk(*file, &bytes);
    if (!d) return false;
    if (bytes < 8) {
        refuse("2D file", file->name, "its palette header runs past its chunk");
        return false;
    }
    const u32 colours = static_cast<u32>(read16(d)) * read16(d + 2);
    // The first test keeps the doubling from overflowing and the cast to u16 from losing bits. A
    // palette of 16 x 16 gives 256 colours and needs 512 bytes after the 8-byte header.
    if (colours > 0xFFFF || colours * 2 > bytes - 8) {
        refuse("2D file", file->name, "its colours run past their chunk");
        return false;
    }
    out->data = reinterpret_cast<const u16*>(d + 8);
    out->colours = static_cast<u16>(colours);
    out->zero = 0;
    return true;
}

bool Chars(const TitleFile* file, CharsRecord* out) {
    if (!file || !file->data) return false;
    u32 bytes = 0;
    const u8* d = first_chunk(*file, &bytes);
    if (!d) return false;
    if (bytes < 12) {
        refuse("2D file", file->name, "its character header runs past its chunk");
        return false;
    }
    // Filled locally, so the caller's record stays untouched when the size test refuses the file.
    CharsRecord r{};
    r.width = d[0];
    r.height = d[4];
    r.eight_bit = d[8] != 0;
    if (r.Bytes() > bytes - 12) {
        refuse("2D file", file->name, "its characters run past their chunk");
        return false;
    }
    r.data = d + 12;
    *out = r;
    return true;
}

BgLayer* Layer(const TitleFile* file, s32 background, s32 priority) {
    if (!file || !file->data) return BgLayer::New(nullptr, background, priority, 32, 24);
    u32 bytes = 0;
    const u8* d = first_chunk(*file, &bytes);
    if (!d) return nullptr;
    if (bytes < 16) {
        refuse("2D file", file->name, "its map header runs past its chunk");
        return nullptr;
    }
    const u16 width = read16(d), height = read16(d + 2);
    // The entries are used in place as 16-bit values, so their address must be even.
    if (reinterpret_cast<std::uintptr_t>(d + 16) % 2 != 0) {
        refuse("2D file", file->name, "its map lies at an odd offset");
        return nullptr;
    }
    // Two 16-bit sizes doubled can pass 32 bits, hence the 64-bit product. A map of 32 x 24 needs
    // 1536 bytes.
    if (static_cast<u64>(width) * height * 2 > bytes - 16) {
        refuse("2D file", file->name, "its map runs past its chunk");
        return nullptr;
    }
    return BgLayer::New(reinterpret_cast<u16*>(const_cast<u8*>(d + 16)), background, priority, width, height);
}

}  // namespace File2D

namespace Messages {

bool Open(const TitleFile& file) {
    // Closing first means that a refused file leaves no messages open, not those of the previous
    // file.
    Close();
    if (!file.data || file.size < 32) {
        refuse("message file", file.name, "shorter than its 32-byte header");
        return false;
    }
    // Gathered locally and stored only once both sections are found, so no early return leaves a
    // half-filled record for Get.
    OpenMessages m{};
    m.data = file.data;
    m.size = file.size;
    m.name = file.name;
    const u32 sections = read32(file.data + 12);
    u32 at = 32;
    // A section count larger than the file holds is no fault: the walk stops when at reaches the
    // end.
    for (u32 i = 0; i < sections && at < file.size; ++i) {
        if (file.size - at < 8) {
            refuse("message file", file.name, "a section header runs past the end of the file");
            return false;
        }
        const u32 tag = read32(file.data + at), size = read32(file.data + at + 4);
        if (size < 8) break;
        if (size > file.size - at) {
            refuse("message file", file.name, "a section runs past the end of the file");
            return false;
        }
        // The first section of each tag counts; a later one with the same tag is skipped.
        if (tag == kIndexTag && !m.index) {
            // Get reads the field at +10 without a test of its own and relies on this one.
            if (size < 16) {
                refuse("message file", file.name, "its index section is shorter than its header");
                return false;
            }
            m.index = file.data + at;
            m.index_bytes = size;
        } else if (tag == kStringTag && !m.strings) {
            if (reinterpret_cast<std::uintptr_t>(file.data + at) % 2 != 0) {
                refuse("message file", file.name, "its string section lies at an odd offset");
                return false;
            }
            m.strings = file.data + at + 8;
            m.string_bytes = size - 8;
        }
        at += size;
    }
    if (!m.index || !m.strings) {
        refuse("message file", file.name, "it lacks its index or its string section");
        return false;
    }
    messages() = m;
    return true;
}

// Only forgets the file; its bytes are not freed here.
void Close() { messages() = OpenMessages{}; }

const u16* Get(u32 n) {
    const OpenMessages& m = messages();
    if (!m.index) return nullptr;
    const u32 entry_size = read16(m.index + 10);
    // n comes unchecked from the caller. In 32 bits a large n could wrap the product to a position
    // inside the index and pass the test below.
    const u64 entry = 16 + (static_cast<u64>(entry_size) * n) / 8;
    if (entry + 4 > m.index_bytes) {
        refuse_message(1, "lies outside the index", n);
        return nullptr;
    }
    const u32 offset = read32(m.index + entry);
    // An odd offset would misalign the 16-bit characters, since the section itself starts at an
    // even address.
    if (offset % 2 != 0 || offset >= m.string_bytes) {
        refuse_message(2, "starts outside the string section", n);
        return nullptr;
    }
    // Looks for the ending 0 before giving the string out, so a caller may read up to it without
    // knowing the section's size. The result points into the file.
    for (u32 at = offset; at + 2 <= m.string_bytes; at += 2)
        if (read16(m.strings + at) == 0) return reinterpret_cast<const u16*>(m.strings + offset);
    refuse_message(4, "does not end inside the string section", n);
    return nullptr;
}

}  // namespace Messages

}  // namespace title
