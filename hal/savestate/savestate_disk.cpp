// The disk savestate: the header of every address and size the raw bytes
// depend on, the three bodies, and a keyed tag over all of it. A load reads and
// checks everything before any byte of the world is replaced.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "hal/boot/crash.h"
#include "hal/memory/host_arena.h"
#include "hal/savestate/savestate.h"
#include "hal/savestate/savestate_internal.h"
#include "hal/savestate/savestate_key.h"
#include "hal/savestate/savestate_services.h"
#include "hal/threads/timer0.h"
#include "host/settings/env_switch.h"
#include "host/startup/instance.h"
#include "hosting/romdata/romdata.h"
#include "platform/atomic_file.h"
#include "platform/crypto.h"
#include "platform/paths.h"
#include "platform/program_image.h"
#include "qvo/io/io.h"
#include "src/camera/camera.h"

namespace {

// Field offsets of the header.
constexpr std::size_t kMagic = 0, kVersion = 8, kBuild = 12, kImageBase = 76, kArenaBase = 84, kArenaSize = 92,
                      kCursor = 100, kQvBase = 108, kQvSize = 116, kHwSize = 124, kDataId = 132, kDataSize = 197,
                      kDataRoot = 205;
// Widths of the text fields. The fill copies at most one byte less than each width into a zeroed
// header, so the last byte stays a terminator.
constexpr std::size_t kBuildBytes = 64, kDataIdBytes = 65, kDataRootBytes = 512;
// The last field has to end exactly where the header does: 205 + 512 = 717. Moving or widening a
// field without changing the header size stops the build here.
static_assert(kDataRoot + kDataRootBytes == kSavestateHeaderBytes);
// The whole object's size, used to make sure a saved Camera does not run past the arena before a
// field deep inside it is read.
constexpr std::size_t kCameraBytes = sizeof(Camera);
// The Camera derives from the process base, so its layout is not "standard";
// its fields still sit at fixed offsets from its start.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
constexpr std::size_t kCameraMode = offsetof(Camera, mMode);
#pragma GCC diagnostic pop

// The short text goes to the status line; the longest refusal is 67 characters.
char g_short[72] = "";
// The full reason, for the log and the crash notes. It is sized for the game-data refusal, which
// carries two folder names, and longer text is cut.
char g_long[640] = "";
// The path of the last successful save. It is emptied at the start of each save, so a failed one
// leaves it empty.
char g_written[512] = "";
bool g_overridden = false;  // the last load went through on the forensic switch

// The header is a packed byte layout with fields at odd offsets, such as the data size at 197, so
// values go in and out by memcpy in the machine's own byte order.
void put64(u8* at, u64 value) { std::memcpy(at, &value, 8); }
u64 get64(const u8* at) {
    u64 value;
    std::memcpy(&value, at, 8);
    return value;
}
u32 get32(const u8* at) {
    u32 value;
    std::memcpy(&value, at, 4);
    return value;
}

// The environment is looked up on the first call only; the answer then holds for the life of the
// process.
bool no_guard() {
    static const bool set = switch_present("VORNAX_SAVESTATE_NO_GUARD");
    return set;
}

// Sets both refusal texts and logs the long one; `note` appends its first line
// to the crash-report notes.
[[gnu::format(printf, 3, 4)]] void refuse(bool note, const char* short_text, const char* format, ...) {
    std::snprintf(g_short, sizeof g_short, "%s", short_text);
    va_list args;
    va_start(args, format);
    std::vsnprintf(g_long, sizeof g_long, format, args);
    va_end(args);
    // A line written whole keeps its tag and line end out of the long text.
    constexpr char tag[] = "[savestate] ";
    // The count takes in one byte more than the remaining text so that the terminator moves along
    // with it.
    if (std::strncmp(g_long, tag, sizeof tag - 1) == 0)
        std::memmove(g_long, g_long + sizeof tag - 1, std::strlen(g_long) - (sizeof tag - 1) + 1);
    if (const std::size_t n = std::strlen(g_long); n > 0 && g_long[n - 1] == '\n') g_long[n - 1] = '\0';
    std::fprintf(stderr, "[savestate] %s\n", g_long);
    if (note) {
        // The note holds the first line only, since the game-data refusal spans several. The
        // prefix is 23 characters, so 23 + 232 plus the terminator fills the 256 bytes exactly.
        const int first_line = static_cast<int>(std::strcspn(g_long, "\n"));
        char line[256];
        std::snprintf(line, sizeof line, "savestate   REFUSED -- %.*s", first_line < 232 ? first_line : 232, g_long);
        crash_note_append(line);
    }
}

// Whether [address, address + bytes) lies inside [base, base + size).
bool inside(u64 address, u64 bytes, u64 base, u64 size) {
    // Written with subtractions so that no sum can wrap, whatever address a file supplies. With
    // base 100 and size 50, 4 bytes at 148 fail because 48 is more than 46. The size test comes
    // first, or size - bytes could wrap.
    return address >= base && bytes <= size && address - base <= size - bytes;
}

// The 32-bit word at a console address inside the given bytes (which stand at
// `base`); false when the word does not lie inside them.
bool word_at(const u8* bytes, std::size_t size, u64 base, u64 address, u32* out) {
    // The address is one of the running process's, while the bytes may be a copy in a separate
    // buffer; subtracting the base turns it into an offset there. On failure *out keeps its old
    // value.
    if (!inside(address, 4, base, size)) return false;
    *out = get32(bytes + (address - base));
    return true;
}

}  // namespace

// The bodies are raw bytes full of absolute addresses, which mean the same in a later process only
// when the arena stands at a fixed place.
bool savestate_disk_enabled() { return port_arena_is_fixed(); }

// Forms the path in the program's folder, with the instance suffix in the name so that instances
// with different suffixes use different files.
bool savestate_disk_path(char* buffer, std::size_t size) {
    const std::string folder = program_dir();
    // At least 32 bytes are left past the folder. The separator, the fixed name parts and the
    // terminator take 15 of them, leaving 17 for the suffix; the check on snprintf's result
    // catches a longer one.
    if (folder.empty() || folder.size() + 32 > size) return false;
    // A folder of one character, such as the root "/", already ends in its separator, and adding
    // another would double it.
    const char* separator = folder.size() > 1 ? "/" : "";
    const int n = std::snprintf(buffer, size, "%s%ssavestate%s.bin", folder.c_str(), separator, instance_suffix());
    return n > 0 && static_cast<std::size_t>(n) < size;
}

// Tells only that the file can be opened for reading. Its contents are not looked at, so a file
// that a load would refuse still counts as existing.
bool savestate_disk_exists() {
    char path[512];
    if (!savestate_disk_enabled() || !savestate_disk_path(path, sizeof path)) return false;
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    std::fclose(file);
    return true;
}

const char* savestate_last_refusal() { return g_short; }
// Points into a static buffer, so the text changes with the next save; a caller that needs it
// longer has to copy it.
const char* savestate_disk_written() { return g_written[0] ? g_written : nullptr; }

// Describes the running process. A save writes the result to the file and a load builds it again
// to compare with the file's, so a change here affects both sides.
bool savestate_header_fill(u8 header[kSavestateHeaderBytes]) {
    // Zeroing first gives every field the same padding on both sides, which the whole-field memcmp
    // of a load relies on, and keeps stray stack bytes out of the file.
    std::memset(header, 0, kSavestateHeaderBytes);
    const SavestateArena a = savestate_arena();
    if (!a.base) return false;
    std::memcpy(header + kMagic, "VORNAXST", 8);
    const u32 version = kSavestateVersion;
    std::memcpy(header + kVersion, &version, 4);
    // An identity longer than 63 characters is cut, so two builds that differ only beyond that
    // point compare equal.
    std::strncpy(reinterpret_cast<char*>(header + kBuild), program_build_identity(), kBuildBytes - 1);
    put64(header + kImageBase, program_image_range().base);
    put64(header + kArenaBase, reinterpret_cast<std::uintptr_t>(a.base));
    put64(header + kArenaSize, a.size);
    // Stored as an address, not as an offset from the arena base. It differs from one save to the
    // next, so a load tests its range and does not compare it with the live one.
    put64(header + kCursor, a.cursor);
    put64(header + kQvBase, reinterpret_cast<std::uintptr_t>(savestate_image()));
    put64(header + kQvSize, savestate_image_size());
    put64(header + kHwSize, io_hw_image_size());
    const RomdataRecord& data = romdata_record();
    std::memcpy(header + kDataId, data.blob_digest, kDataIdBytes - 1);
    put64(header + kDataSize, data.blob_size);
    std::memcpy(header + kDataRoot, data.asset_root, kDataRootBytes - 1);
    return true;
}

// Used on the live ranges before a save and on the bodies read from a file before a load replaces
// anything. A null result means no objection, which includes the cases where there is nothing to
// judge by: no bytes, no arena, or no live Player.
const char* savestate_world_check(const u8* arena, std::size_t arena_size, const u8* image, std::size_t image_size) {
    if (!arena || !image) return nullptr;
    const SavestateArena live = savestate_arena();
    if (!live.base) return nullptr;
    const u64 arena_base = reinterpret_cast<std::uintptr_t>(live.base);
    const u64 image_base = reinterpret_cast<std::uintptr_t>(savestate_image());
    const u32* live_player_word = data_0209f394();
    const u32* live_camera_word = data_0209f318();
    if (!live_player_word || !live_camera_word) return nullptr;
    // Only a live world with a Player inside the arena is checked.
    if (!inside(*live_player_word, 1, arena_base, live.size)) return nullptr;
    // The running process supplies only where the two words lie; their values come from the given
    // image. During a load these are the saved pointers, while the live words still belong to the
    // world about to be replaced.
    u32 player = 0, camera = 0;
    if (!word_at(image, image_size, image_base, reinterpret_cast<std::uintptr_t>(live_player_word), &player) ||
        !word_at(image, image_size, image_base, reinterpret_cast<std::uintptr_t>(live_camera_word), &camera))
        return nullptr;
    if (player == 0) return "it has no Player (data_0209f394[0] is null)";
    // One byte is enough here, as this only asks whether the pointer lands in the arena. The reads
    // below test the full width of what they take.
    if (!inside(player, 1, arena_base, arena_size)) return "its Player is not in the hosted arena";
    if (camera == 0) return "it has no Camera (data_0209f318 is null)";
    if (!inside(camera, 1, arena_base, arena_size)) return "its Camera is not in the hosted arena";
    const ProgramImageRange program = program_image_range();
    // The first word of each object is its vtable pointer, which has to land inside this program's
    // own image. Zeroed or overwritten memory would normally fail this, and a virtual call through
    // it would jump astray.
    u32 vtable = 0;
    if (!word_at(arena, arena_size, arena_base, player, &vtable) || !inside(vtable, 1, program.base, program.size))
        return "its Player is not an object of this build (no vtable)";
    // The earlier test covered the Camera's first byte only; the whole object has to fit before a
    // field at an offset inside it is trusted to belong to it.
    if (!inside(camera, kCameraBytes, arena_base, arena_size)) return "its Camera runs off the end of the saved arena";
    if (!word_at(arena, arena_size, arena_base, camera, &vtable) || !inside(vtable, 1, program.base, program.size))
        return "its Camera is not an object of this build (no vtable)";
    // Read from the saved bytes at the Camera's address plus the field's offset. Zero is refused
    // because the first frame would follow it as a null pointer.
    u32 mode = 0;
    if (!word_at(arena, arena_size, arena_base, camera + kCameraMode, &mode) || mode == 0)
        return "its Camera has no mode -- the first frame would fault reading address 0x24";
    return nullptr;
}

// Checks the world, signs a header and three bodies, and replaces the file in one step. Each
// refusal comes before the replacement, so an earlier file survives it.
bool savestate_save_disk() {
    g_written[0] = '\0';
    u8 header[kSavestateHeaderBytes];
    if (!savestate_disk_enabled()) return false;
    // The timer record travels inside the image, so it has to be written there before the image is
    // checked, signed and copied to the file.
    timer0_state_save();
    if (!savestate_header_fill(header)) return false;
    char path[512];
    if (!savestate_disk_path(path, sizeof path)) {
        std::fputs("[savestate] could not resolve disk state path; disk save skipped\n", stderr);
        return false;
    }
    const SavestateArena a = savestate_arena();
    const std::size_t image_size = savestate_image_size(), hw_size = io_hw_image_size();
    // The same check a load makes, run early: a world that could not be loaded back must not take
    // the place of an earlier file that can.
    if (const char* reason = savestate_world_check(a.base, a.size, savestate_image(), image_size)) {
        std::fprintf(stderr,
                     "[savestate] disk save skipped: this world is not in a state that can be reloaded -- %s. Nothing was written; any earlier savestate.bin is untouched.\n",
                     reason);
        return false;
    }
    SavestateKey key;
    // A load refuses a file it cannot check, so without a key there is no point in writing one.
    if (!savestate_key_get(&key, true)) {
        std::fputs("[savestate] no key to sign the disk state with; disk save skipped\n", stderr);
        return false;
    }
    // Stays null when there are no hardware stores. The part then has size 0 and adds nothing to
    // the tag or the file.
    u8* hw = nullptr;
    if (hw_size) {
        hw = static_cast<u8*>(std::malloc(hw_size));
        if (!hw) {
            std::fputs("[savestate] out of memory for disk save; skipped\n", stderr);
            return false;
        }
        // Copied once, so that the tag and the file are made from the same bytes.
        io_hw_image_save(hw);
    }
    // The order has to match the file's. A load runs the tag over the file as one stream and later
    // over separate buffers, and both give the same result only if the bytes follow in this order.
    const CryptoPart signed_parts[] = {
        {header, sizeof header}, {a.base, a.size}, {savestate_image(), image_size}, {hw, hw_size}};
    u8 tag[kSavestateTagBytes];
    if (!hmac_sha256(key.bytes, signed_parts, tag)) {
        std::free(hw);
        std::fputs("[savestate] could not sign the disk state; disk save skipped\n", stderr);
        return false;
    }
    // The signed parts again in the same order, with the tag last, as it cannot cover itself.
    const AtomicPart parts[] = {{header, sizeof header}, {a.base, a.size}, {savestate_image(), image_size},
                                {hw, hw_size}, {tag, sizeof tag}};
    std::string error;
    const bool ok = atomic_replace_parts(path, parts, &error);
    // Freed before the result is looked at, so success and failure both release it.
    std::free(hw);
    if (!ok) {
        // The temporary file is gone and the earlier disk file kept.
        const std::string temp = std::string(path) + ".tmp";
        // rfind with position 0 tests whether the error starts with these words. It decides only
        // which message is logged.
        if (error.rfind("cannot rename", 0) == 0)
            std::fprintf(stderr, "[savestate] rename %s -> %s failed; disk save skipped\n", temp.c_str(), path);
        else
            std::fprintf(stderr, "[savestate] write to %s failed; disk save skipped\n", temp.c_str());
        return false;
    }
    // Recorded only now that the replacement has succeeded.
    std::snprintf(g_written, sizeof g_written, "%s", path);
    std::fprintf(stderr, "[savestate] wrote disk state: %zu arena + %zu qvstate + %zu hw bytes -> %s\n", a.size,
                 image_size, hw_size, path);
    return true;
}

namespace {

// The bodies of a file being loaded, freed when it goes.
struct Bodies {
    // All three start null, so a load refused before or during allocation can still run the
    // destructor: free does nothing with null.
    u8* arena = nullptr;
    u8* image = nullptr;
    u8* hw = nullptr;
    ~Bodies() {
        std::free(arena);
        std::free(image);
        std::free(hw);
    }
};

// An empty body counts as read without touching the stream. Anything short of the full size fails,
// whether from the end of the file or a read error.
bool read_exact(std::FILE* file, void* out, std::size_t size) {
    return size == 0 || std::fread(out, 1, size, file) == size;
}

// Compares the file's header with the running process's; the first difference
// sets the refusal texts. `overridable` says whether the forensic switch may let
// it through (build text and game data only).
bool header_differs(const u8* file, const u8* live, bool* overridable) {
    *overridable = false;
    // The magic comes first and the format second, because the offsets used for the later fields
    // mean something only once both agree.
    if (std::memcmp(file + kMagic, live + kMagic, 8) != 0) {
        refuse(true, "save state refused: not a save file", "disk state refused: magic mismatch (not a save file)");
        return true;
    }
    if (get32(file + kVersion) != get32(live + kVersion)) {
        refuse(true, "save state refused: different format",
               "disk state refused: format mismatch (file %u, build %u) -- written by a build with a different on-disk layout",
               get32(file + kVersion), get32(live + kVersion));
        return true;
    }
    // Compares all 64 bytes, padding included, which works because both headers were zeroed before
    // the text went in.
    if (std::memcmp(file + kBuild, live + kBuild, kBuildBytes) != 0) {
        *overridable = true;
        refuse(true, "save state refused: another build", "disk state refused: gittip mismatch (file %.*s, build %.*s)",
               static_cast<int>(kBuildBytes), reinterpret_cast<const char*>(file + kBuild),
               static_cast<int>(kBuildBytes), reinterpret_cast<const char*>(live + kBuild));
        return true;
    }
    // The digest and the size decide; the folder does not. The same data read from another folder
    // passes, and the folder names appear only in the message.
    if (std::memcmp(file + kDataId, live + kDataId, kDataIdBytes) != 0 ||
        get64(file + kDataSize) != get64(live + kDataSize)) {
        *overridable = true;
        auto text = [](const u8* h, std::size_t at, std::size_t max, const char* empty) {
            return h[at] ? std::string(reinterpret_cast<const char*>(h + at), strnlen(reinterpret_cast<const char*>(h + at), max))
                         : std::string(empty);
        };
        const std::string file_id = text(file, kDataId, kDataIdBytes, "(none)          ");
        const std::string live_id = text(live, kDataId, kDataIdBytes, "(none)          ");
        const std::string file_root = text(file, kDataRoot, kDataRootBytes, "(unrecorded)");
        const std::string live_root = text(live, kDataRoot, kDataRootBytes, "(unrecorded)");
        refuse(true, "save state refused: other game data",
               "disk state refused: the save state was made from DIFFERENT GAME DATA.\n            state: %llu bytes, sha %.16s, from %s\n            now:   %llu bytes, sha %.16s, from %s\n            The exe matches; the asset folder does not. A world built from other\n            ROM tables cannot be restored onto these, so the game is booting fresh\n            instead. Your save state file has been left alone.",
               static_cast<unsigned long long>(get64(file + kDataSize)), file_id.c_str(), file_root.c_str(),
               static_cast<unsigned long long>(get64(live + kDataSize)), live_id.c_str(), live_root.c_str());
        return true;
    }
    struct Address {
        std::size_t at;
        const char* short_text;
        const char* long_format;
    };
    static const Address addresses[] = {
        {kImageBase, "save state refused: exe moved in memory",
         "disk state refused: exe image base mismatch (file 0x%llx, this run 0x%llx) -- code pointers would not relocate"},
        {kArenaBase, "save state refused: memory moved", "disk state refused: arena base mismatch (file 0x%llx, this run 0x%llx)"},
        {kQvBase, "save state refused: layout changed", "disk state refused: qvstate base mismatch (file 0x%llx, this run 0x%llx)"},
    };
    // The bodies are put back without relocation, so a range that stands elsewhere in this run
    // would leave saved pointers aimed at the wrong place. The first difference is reported and
    // ends the comparison.
    for (const Address& field : addresses) {
        if (get64(file + field.at) == get64(live + field.at)) continue;
        refuse(true, field.short_text, field.long_format, static_cast<unsigned long long>(get64(file + field.at)),
               static_cast<unsigned long long>(get64(live + field.at)));
        return true;
    }
    return false;
}

// The size checks, which no switch overrides.
bool sizes_differ(const u8* file, const u8* live) {
    struct Size {
        std::size_t at;
        const char* short_text;
        const char* long_format;
    };
    static const Size sizes[] = {
        {kArenaSize, "save state refused: wrong size", "disk state refused: arena size mismatch (file %llu, this run %llu)"},
        {kQvSize, "save state refused: layout changed", "disk state refused: qvstate size mismatch (file %llu, this run %llu)"},
        {kHwSize, "save state refused: layout changed",
         "disk state refused: hardware-store size mismatch (file %llu, this run %llu)"},
    };
    // Once these agree, the live sizes also describe the file, and the caller uses them for the
    // expected length, the buffers and the reads.
    for (const Size& field : sizes) {
        if (get64(file + field.at) == get64(live + field.at)) continue;
        refuse(true, field.short_text, field.long_format, static_cast<unsigned long long>(get64(file + field.at)),
               static_cast<unsigned long long>(get64(live + field.at)));
        return true;
    }
    return false;
}

// The refusal of a file that ends inside a body: arena, image, hardware stores.
constexpr const char* kBodyTruncated[3] = {
    "[savestate] disk state refused: arena body truncated\n",
    "[savestate] disk state refused: qvstate body truncated\n",
    "[savestate] disk state refused: hardware-store body truncated\n",
};

// Shared by the check over the file and the one over the bodies, so both give the same texts.
void refuse_tag(const char* path) {
    refuse(true, "save state refused: file is damaged",
           "disk state refused: the tag of %s does not match its contents (damaged, or not written by this game for this user); left untouched",
           path);
}

// Whether the tag at the end of the file matches the header and the `body`
// bytes after it, read from the file's position (just past the header) in
// 1 MiB pieces.
bool file_tag_matches(std::FILE* file, const u8* header, u64 body, const SavestateKey& key) {
    HmacSha256 mac(key.bytes);
    mac.update(header, kSavestateHeaderBytes);
    std::vector<u8> piece(std::size_t{1} << 20);
    // Each turn takes a full piece or whatever is left: a body of 2.5 MiB is read as 1, 1 and 0.5
    // MiB. Memory use stays at one piece whatever the size of the file.
    for (u64 left = body; left > 0;) {
        const std::size_t n = static_cast<std::size_t>(std::min<u64>(left, piece.size()));
        if (!read_exact(file, piece.data(), n)) return false;
        mac.update(piece.data(), n);
        left -= n;
    }
    u8 tag[kSavestateTagBytes], computed[kSavestateTagBytes];
    // The body loop has left the position at the tag, so it is read next. A short read or a failed
    // digest counts as no match.
    return read_exact(file, tag, sizeof tag) && mac.final(computed) && tags_equal(computed, tag, sizeof tag);
}

// Reads and checks the whole file; on success the bodies hold it. Nothing of
// the world is touched.
bool read_checked(std::FILE* file, const char* path, u8* header, Bodies& bodies) {
    struct stat st;
    // The size is meaningful only for a regular file, and the length checks below depend on it.
    // This case returns without setting a refusal text.
    if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const u64 length = static_cast<u64>(st.st_size);
    if (length < kSavestateHeaderBytes || !read_exact(file, header, kSavestateHeaderBytes)) {
        refuse(false, "save state refused: file is damaged",
               "disk state refused: file too short even for a header (%s is truncated); left untouched, booting fresh",
               path);
        return false;
    }
    u8 live[kSavestateHeaderBytes];
    // Everything the file claims is measured against this header, built afresh from the running
    // process.
    if (!savestate_header_fill(live)) return false;
    // The untagged format's files carry nothing to check them by.
    if (std::memcmp(header + kMagic, live + kMagic, 8) == 0 && get32(header + kVersion) == kSavestateUntaggedVersion) {
        refuse(true, "save state refused: untagged older format",
               "disk state refused: %s is an untagged state of format %u, written by an older build; this build reads only "
               "tagged states of format %u, so it is left untouched",
               path, kSavestateUntaggedVersion, kSavestateVersion);
        return false;
    }
    bool overridable = false;
    bool overridden = false;
    // The call has already set the refusal texts and left a crash note. When the switch lets the
    // difference through, the short text stays set until the tag has passed and is cleared there.
    if (header_differs(header, live, &overridable)) {
        if (!no_guard() || !overridable) return false;
        overridden = true;
    }
    // Runs even after an override, since the lengths and reads below take the live sizes for the
    // file's.
    if (sizes_differ(header, live)) return false;
    const SavestateArena a = savestate_arena();
    const std::size_t image_size = savestate_image_size(), hw_size = io_hw_image_size();
    const u64 cursor = get64(header + kCursor);
    const u64 arena_base = reinterpret_cast<std::uintptr_t>(a.base);
    // The end itself is allowed: a cursor equal to base + size is that of a full arena.
    if (cursor < arena_base || cursor > arena_base + a.size) {
        refuse(true, "save state refused: file is damaged",
               "disk state refused: arena cursor 0x%llx lies outside the arena; %s left untouched",
               static_cast<unsigned long long>(cursor), path);
        return false;
    }
    // The length the header's sizes give; a shorter file is cut inside the
    // body where it ends, and nothing is read of it.
    const u64 ends[] = {kSavestateHeaderBytes + a.size, kSavestateHeaderBytes + a.size + image_size,
                        kSavestateHeaderBytes + a.size + image_size + hw_size};
    const u64 expected = ends[2] + kSavestateTagBytes;
    if (length != expected) {
        for (int i = 0; i < 3; ++i) {
            // The first end beyond the length names the body that was cut. With bodies of 1000,
            // 500 and 100 bytes the ends are 1717, 2217 and 2317, so a file of 2000 bytes stops
            // inside the image. One of 2330 holds all the bodies but not the full 2349, and gets
            // the general message below.
            if (length < ends[i]) {
                refuse(true, "save state refused: file is damaged", "%s", kBodyTruncated[i]);
                return false;
            }
        }
        refuse(true, "save state refused: file is damaged",
               "disk state refused: %s is %llu bytes where a tagged state of this layout is %llu; left untouched", path,
               static_cast<unsigned long long>(length), static_cast<unsigned long long>(expected));
        return false;
    }
    SavestateKey key;
    // Without a usable key the tag cannot be checked, and an unchecked file is refused. The long
    // text names the key's path, since the short one speaks only of damage.
    if (!savestate_key_get(&key, false)) {
        refuse(true, "save state refused: file is damaged",
               "disk state refused: there is no usable key to check %s against (%s); left untouched", path,
               savestate_key_path().c_str());
        return false;
    }
    // The tag is first checked over the file as it lies, in small pieces, so
    // that a damaged file is refused without taking memory for its bodies;
    // the bodies read below are checked again, as they are what is applied.
    if (!file_tag_matches(file, header, expected - kSavestateTagBytes - kSavestateHeaderBytes, key)) {
        refuse_tag(path);
        return false;
    }
    // The first pass ran to the end of the file. The header is already in memory, so reading
    // starts again just after it.
    if (std::fseek(file, static_cast<long>(kSavestateHeaderBytes), SEEK_SET) != 0) {
        refuse(true, "save state refused: file is damaged", "disk state refused: %s cannot be read again", path);
        return false;
    }
    bodies.arena = static_cast<u8*>(std::malloc(a.size));
    // malloc(0) may return null, so an empty body asks for one byte; a null below then means that
    // memory ran out.
    bodies.image = static_cast<u8*>(std::malloc(image_size ? image_size : 1));
    bodies.hw = static_cast<u8*>(std::malloc(hw_size ? hw_size : 1));
    if (!bodies.arena || !bodies.image || !bodies.hw) {
        std::fputs("[savestate] out of memory reading disk state\n", stderr);
        return false;
    }
    struct Body {
        u8* bytes;
        std::size_t size;
    };
    const Body parts[] = {{bodies.arena, a.size}, {bodies.image, image_size}, {bodies.hw, hw_size}};
    for (int i = 0; i < 3; ++i) {
        // The length was found right earlier, so a failure here means a read error or a file that
        // changed between the passes.
        if (!read_exact(file, parts[i].bytes, parts[i].size)) {
            refuse(true, "save state refused: file is damaged", "%s", kBodyTruncated[i]);
            return false;
        }
    }
    u8 tag[kSavestateTagBytes];
    if (!read_exact(file, tag, sizeof tag)) {
        refuse(true, "save state refused: file is damaged", "disk state refused: %s ends before its tag", path);
        return false;
    }
    const CryptoPart signed_parts[] = {
        {header, kSavestateHeaderBytes}, {bodies.arena, a.size}, {bodies.image, image_size}, {bodies.hw, hw_size}};
    u8 computed[kSavestateTagBytes];
    // Covers the header buffer as well as the bodies, so the cursor that the caller takes from
    // that header is checked together with the bytes it belongs to.
    if (!hmac_sha256(key.bytes, signed_parts, computed) || !tags_equal(computed, tag, sizeof tag)) {
        refuse_tag(path);
        return false;
    }
    // Set only after the tag has passed, so a file that fails it is not recorded as overridden.
    g_overridden = overridden;
    if (overridden) {
        std::fputs("[savestate] VORNAX_SAVESTATE_NO_GUARD=1: loading it anyway. This is a forensic option, not a fix.\n",
                   stderr);
        crash_note_append(
            "savestate   guard OVERRIDDEN (VORNAX_SAVESTATE_NO_GUARD=1) -- the stamp did NOT match and the state was loaded anyway");
        // The refusal set by the header comparison no longer holds, and savestate_last_refusal()
        // would otherwise still report it after a load that went through.
        g_short[0] = '\0';
    }
    // The last check before the caller replaces the world. The switch alone is enough to turn a
    // failure into a log line, even when the header needed no override.
    if (const char* reason = savestate_world_check(bodies.arena, a.size, bodies.image, image_size); reason && no_guard()) {
        std::fprintf(stderr, "[savestate] VORNAX_SAVESTATE_NO_GUARD=1: the saved world is not runnable (%s), loading it anyway.\n",
                     reason);
    } else if (reason) {
        refuse(true, "save state refused: it does not describe a world this game can run",
               "disk state refused: the saved world is not runnable -- %s. The header matched on every field (same build, same game data, same memory layout), so this is the world INSIDE the file, not the file itself. Booting fresh and leaving %s untouched.",
               reason, path);
        return false;
    }
    return true;
}

}  // namespace

// Reads and checks the file into separate buffers, and only then writes over the world. Each false
// return comes before the first write, so a failed load leaves the running world as it was.
bool savestate_load_disk() {
    // Cleared first, so that the texts afterwards speak of this load. A missing file returns false
    // with no refusal text, which lets a caller tell it from a refused one.
    g_short[0] = g_long[0] = '\0';
    g_overridden = false;
    char path[512];
    if (!savestate_disk_enabled() || !savestate_disk_path(path, sizeof path)) return false;
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    u8 header[kSavestateHeaderBytes];
    Bodies bodies;
    const bool ok = read_checked(file, path, header, bodies);
    // Closed whatever the outcome; the bodies are in memory by now and are freed when the function
    // returns.
    std::fclose(file);
    if (!ok) return false;

    const SavestateArena a = savestate_arena();
    const std::size_t image_size = savestate_image_size(), hw_size = io_hw_image_size();
    // Puts the arena and the image back inside the guard bracket and then sets the cursor, whose
    // range was checked during the read.
    savestate_world_put(bodies.arena, bodies.image, static_cast<u32>(get64(header + kCursor)));
    if (hw_size) io_hw_image_restore(bodies.hw);
    // Copies the restored world into the in-memory slot and loads it from there at once, so a disk
    // load also goes through the in-memory restore. The order matters: loading first would bring
    // back whatever the slot held before.
    savestate_save_memory();
    savestate_load_memory();
    std::fprintf(stderr, "[savestate] loaded disk state: %zu arena + %zu qvstate + %zu hw bytes from %s\n", a.size,
                 image_size, hw_size, path);
    // An overridden load has already left its own note, and this one would wrongly say that the
    // stamp matched.
    if (!g_overridden) crash_note_append("savestate   loaded from disk, stamp matched");
    return true;
}
