// The catalogue of the extracted cartridge files: file ids to paths under
// extracted/qvd/files/, the cartridge's LZ77 form, and the thirteen shared NARC
// archives whose members carry file ids from 0x8000 up.
#pragma once

#include <cstddef>
#include <string>

#include "hosting/types.h"

inline constexpr u32 FS_CATALOG_IDS = 4096;
inline constexpr u32 FS_CATALOG_PATH_MAX = 260;

struct FsCatalog {
    char paths[FS_CATALOG_IDS][FS_CATALOG_PATH_MAX];  // by file id; empty: no file
    u16 handles[FS_CATALOG_IDS];                        // by handle, from handles.tsv
    bool loaded;
};

struct HostArchiveRange {
    u16 first;         // first file id
    u16 end;           // one past the last file id
    const char* path;  // relative to extracted/qvd/files/
};

inline constexpr int HOST_ARCHIVE_ROWS = 13;
extern const HostArchiveRange host_archive_ranges[HOST_ARCHIVE_ROWS];

// Decoded bytes owned by the record (malloc'd; freed with it).
struct FileBytes {
    u8* data = nullptr;
    std::size_t size = 0;

    FileBytes() = default;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    FileBytes(FileBytes&& other) noexcept;
    FileBytes& operator=(FileBytes&& other) noexcept;
    ~FileBytes();
    void reset();
};

// The process's catalogue (filled by fs_catalog_load).
const FsCatalog& fs_catalog();
// Reads both tables once. A table that is missing (or whose path does not
// fit) is refused with one line naming it, "fs catalog missing: <path>", and
// the run ends with code 2 (the tables are the player's extraction).
void fs_catalog_load();
// The path of a file id relative to extracted/qvd/files/, or nullptr.
const char* catalog_path_for_id(u32 file_id);
// VORNAX_ASSET_ROOT, or the asset-root stop naming build/assets/files.tsv.
const char* asset_root_or_fatal();
// Whether a catalogue path stays inside the files folder (relative, no "..").
bool catalog_path_is_safe(const char* path);
// Formats a path into a fixed buffer; false when the whole path does not fit (a
// shortened path could name another file, so the caller opens nothing and says
// so).
bool fs_path_format(char* out, std::size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Decodes one LZ77 stream (from its type byte) of `stream_size` bytes into a
// destination sized from the stream's 24-bit size; returns the bytes written.
// The stream's length is the caller's to give (for a tagged file: the file's
// size less the 4-byte tag); a stream that ends before its decoded size, or a
// back-reference that would reach before the output, stops the decode (reported).
u32 DecompressLZ77(const void* stream, u32 stream_size, void* destination);
// The bounded form every host reader uses: the stream is `stream_size` bytes
// and the destination holds `capacity`. Returns the bytes written; *error is
// null for a whole stream, else says what was wrong.
std::size_t lz77_decode(const u8* stream, std::size_t stream_size, u8* destination,
                        std::size_t capacity, const char** error);
// The 24-bit decoded size of a stream.
inline u32 lz77_stream_size(const u8* stream) {
    return stream[1] | (u32(stream[2]) << 8) | (u32(stream[3]) << 16);
}
// The most bytes a stream of `stream_size` bytes (from its type byte) can
// unpack to: each flag byte leads at most eight back-references of two bytes
// and 18 output bytes each. A stream whose 24-bit size says more is damaged.
inline u64 lz77_most_unpacked(std::size_t stream_size) {
    return stream_size < 4 ? 0 : (u64(stream_size - 4) / 17 + 1) * 144;
}
// "LZ77"-tagged data decoded, anything else copied. Fails when the host
// allocation fails or the stream is damaged (a damaged stream says so in one
// "[lz77]" line unless `quiet`, for callers that report the file themselves).
bool lz77_unwrap(const u8* data, std::size_t size, FileBytes& out, bool quiet = false);
// An "LZ77"-tagged file that decodes to the n given bytes (literals only),
// malloc'd and owned by the caller; nullptr when the allocation fails.
u8* lz77_wrap_literal(const u8* data, std::size_t n, std::size_t* out_size);

// The located sections of a NARC held in memory, every range checked against
// the file's size.
struct NarcView {
    const u8* fat = nullptr;  // member count {start, end} pairs
    u32 count = 0;
    const u8* fnt = nullptr;  // name table
    u32 fnt_size = 0;
    const u8* images = nullptr;
    u32 image_size = 0;       // bytes of member images
};
// Parses a NARC; false with *why set when the magic or a section leaves the file.
bool narc_parse(const u8* data, std::size_t size, NarcView& view, const char** why);
// A member's stored bytes; false with *why when its span leaves the images.
bool narc_member(const NarcView& view, u32 member, const u8** data, u32* size, const char** why);

const u8* host_archive_bytes(int row, std::size_t* size = nullptr);
bool host_archive_member(u32 file_id, FileBytes& out);
const u8* host_archive_member_ptr(u32 file_id, u32* out_size);
u32 host_archive_find_path(const char* path);
// The row whose [first, end) holds the id, or -1.
int host_archive_row_for_id(u32 file_id);

// Forgets the catalogue and the archive cache (tests load fixture after fixture).
void fs_catalog_reset_for_tests();
