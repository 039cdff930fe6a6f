// The game-data loader: reads romdata.bin and its manifest from the asset root,
// proves the blob against the manifest (size, whole digest, every part's range
// and digest, every symbol's range) and against the blob this build was made
// for, then hands it to the applier. Damaged files stop with a "FATAL:" line and
// an abort; data the player must set right (no asset root, data of another
// build) stops with the start-up error report and exit code 2.
#include "hosting/romdata/romdata.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hal/boot/crash.h"
#include "host/settings/env_switch.h"
#include "host/startup/startup_error.h"
#include "hosting/romdata/romdata_build.h"
#include "hosting/romdata/romdata_format.h"
#include "hosting/romdata/sha256.h"
#include "platform/env.h"
#include "platform/paths.h"

namespace {

RomdataRecord g_record;

[[noreturn]] void abort_now() {
    std::fflush(stderr);
    std::abort();
}

[[noreturn]] void report_and_exit(const char* text) {
    startup_error_report(text);
    std::exit(startup_refusal(2));  // told in the file and the box: no silent-exit report
}

// Built without build tables: there is no record to prove any blob against and
// no part table to apply one with.
[[noreturn]] void no_tables_fatal() {
    std::fputs(
        "FATAL: this program was built without its build tables, so it knows no game data it could load.\n"
        "       Build it with -DVORNAX_BUILD_TABLES=<folder>, the folder that holds romdata.manifest and\n"
        "       romdata.recipe.tsv of this version of the game.\n",
        stderr);
    std::fflush(stderr);
    report_and_exit(
        "Vornax could not start because this copy of the program was built without the tables that describe "
        "its game data, so it cannot check or load any.\r\n\r\n"
        "Use a build of Vornax that was made with its build tables.\r\n");
}

// The asset root must leave room for the data paths below it; a longer one is
// refused rather than cut, which would open some other file.
[[noreturn]] void asset_root_too_long_fatal(std::size_t length) {
    std::fprintf(stderr,
                 "FATAL: VORNAX_ASSET_ROOT is %zu characters long; the game data paths under it need it to be at "
                 "most %zu\n",
                 length, sizeof g_record.asset_root - 1);
    std::fflush(stderr);
    char text[512];
    std::snprintf(text, sizeof text,
                  "Vornax could not start because the path of the folder it was told to read its game data from is "
                  "too long (%zu characters; at most %zu are supported).\r\n\r\n"
                  "Move the game to a folder with a shorter path.\r\n",
                  length, sizeof g_record.asset_root - 1);
    report_and_exit(text);
}

// "# romdata-manifest v1 <digest> <size>" at the start of the text. The header
// must begin exactly so: the pattern alone would also take "v10" or a header
// without its first space.
bool read_header(const char* text, char* digest, unsigned long long* size) {
    const char* head = "# romdata-manifest v1 ";
    if (std::strncmp(text, head, std::strlen(head)) != 0) return false;
    return std::sscanf(text, "# romdata-manifest v1 %127s %llu", digest, size) == 2;
}

bool runs_past(unsigned long long offset, unsigned long long size, std::size_t count) {
    return offset > count || size > count - offset;
}

[[noreturn]] void malformed_row(const char* manifest_path, unsigned line, const char* kind) {
    std::fprintf(stderr, "FATAL: %s: line %u: malformed %s row\n", manifest_path, line, kind);
    abort_now();
}

// One manifest line: a part row is bounded and its digest compared, a sym row is
// bounded; other lines are passed over.
void check_row(const char* line, unsigned number, const u8* blob, std::size_t count, const char* manifest_path) {
    if (std::strncmp(line, "part\t", 5) == 0) {
        RomdataPart part;
        unsigned long long offset = 0, size = 0;
        if (std::sscanf(line, "part\t%127[^\t]\t%llu\t%llu\t%127s", part.name, &offset, &size, part.digest) != 4)
            malformed_row(manifest_path, number, "part");
        if (runs_past(offset, size, count)) {
            std::fprintf(stderr, "FATAL: %s: part %s runs past the blob\n", manifest_path, part.name);
            abort_now();
        }
        char digest[65];
        sha256_digest_hex(blob + offset, size, digest);
        if (std::strcmp(digest, part.digest) != 0) {
            std::fprintf(stderr, "FATAL: %s: part %s sha mismatch\n", manifest_path, part.name);
            abort_now();
        }
    } else if (std::strncmp(line, "sym\t", 4) == 0) {
        RomdataSym sym;
        unsigned long long offset = 0, size = 0;
        if (std::sscanf(line, "sym\t%127[^\t]\t%255[^\t]\t%llu\t%llu\t%127s", sym.part, sym.name, &offset, &size,
                        sym.digest) != 5)
            malformed_row(manifest_path, number, "sym");
        if (runs_past(offset, size, count)) {
            std::fprintf(stderr, "FATAL: %s: symbol %s runs past the blob\n", manifest_path, sym.name);
            abort_now();
        }
    }
}

// Cuts the manifest into lines at LF, in place, and checks each.
void check_rows(char* text, std::size_t size, const u8* blob, std::size_t count, const char* manifest_path) {
    char* line = text;
    char* end = text + size;
    unsigned number = 0;
    while (line < end) {
        char* lf = static_cast<char*>(std::memchr(line, '\n', std::size_t(end - line)));
        if (lf) *lf = '\0';
        check_row(line, ++number, blob, count, manifest_path);
        if (!lf) break;
        line = lf + 1;
    }
}

}  // namespace

const RomdataRecord& romdata_record() { return g_record; }

u8* read_whole_file(const char* path, std::size_t* size) {
    // A folder opens too, and its length reads as nonsense.
    if (!file_exists(path)) return nullptr;
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return nullptr;
    if (std::fseek(f, 0, SEEK_END) != 0) {
        std::fclose(f);
        return nullptr;
    }
    long length = std::ftell(f);
    if (length < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        return nullptr;
    }
    u8* block = static_cast<u8*>(std::malloc(std::size_t(length) + 1));
    if (!block) {
        std::fclose(f);
        return nullptr;
    }
    std::size_t got = std::fread(block, 1, std::size_t(length), f);
    std::fclose(f);
    if (got != std::size_t(length)) {
        std::free(block);
        return nullptr;
    }
    block[length] = 0;
    *size = std::size_t(length);
    return block;
}

void asset_root_fatal(const char* relative_path) {
    std::fprintf(stderr,
                 // clang-format off
                 "FATAL: VORNAX_ASSET_ROOT is not set and this build has no fallback.\n       It was about to open: <asset root>/%s\n       This is a shipping build. It reads its data only from the folder it\n       is told to; it will not fall back to a path baked in at build time.\n       Start it through scripts/run or the vornax program, which set that folder.\n",
                 // clang-format on
                 relative_path);
    std::fflush(stderr);
    char text[1024];
    std::snprintf(text, sizeof text,
                  // clang-format off
                  "Vornax could not start because it was not told where its game data is.\r\n\r\nStart the game with scripts/run (or the vornax program) instead of running its code on its own. Those set the folder the game reads its data from; the code by itself has no default and will not guess one.\r\n\r\nIt was looking for: %s\r\n",
                  // clang-format on
                  relative_path);
    report_and_exit(text);
}

void romdata_missing_fatal(const char* path) {
    std::fprintf(stderr,
                 // clang-format off
                 "FATAL: ROM data file missing or unreadable: %s\n       The port is ROM-clean: this file carries the ROM tables the\n       exe no longer embeds. Run the first-run extraction on your own\n       Vornax ROM to produce build/assets/romdata.bin:\n         vornax --extract <your.qvr>\n       (the program does this for you on first run).\n",
                 // clang-format on
                 path);
    abort_now();
}

void romdata_wrong_build_fatal(const char* detail) {
    char text[1400];
    std::snprintf(text, sizeof text,
                  // clang-format off
                  "Vornax could not start because the game data in this folder belongs to a different version of the game.\r\n\r\nThis usually means the game is pointed at an older install folder. Reinstall or re-point it at the folder that came with THIS version, and delete the old one so it cannot be picked again.\r\n\r\nLoading it anyway would not work: the game would read its data from the wrong places and fail a few seconds later, which is what this message is here to prevent.\r\n\r\nThe game data it found:\r\n%s\r\n",
                  // clang-format on
                  detail ? detail : "  (no detail)");
    report_and_exit(text);
}

void romdata_format_note(char* out, std::size_t size, const char* asset_root, u64 blob_size,
                         const char* blob_digest, bool match, u64 build_size, const char* build_digest) {
    std::snprintf(out, size,
                  "asset root  %s\r\nromdata     %llu bytes sha %.16s -- %s (exe built for %llu bytes sha %.16s)",
                  asset_root, static_cast<unsigned long long>(blob_size), blob_digest, match ? "MATCH" : "MISMATCH",
                  static_cast<unsigned long long>(build_size), build_digest);
}

void romdata_load() {
    if (g_record.loaded) return;
    g_record.loaded = true;

    const RomdataBuild& build = romdata_build();
    if (!build.present) no_tables_fatal();

    const char* root = env_get("VORNAX_ASSET_ROOT");
    if (!root) asset_root_fatal(kRomdataBlobPath);
    std::size_t root_length = std::strlen(root);
    if (root_length >= sizeof g_record.asset_root) asset_root_too_long_fatal(root_length);
    std::memcpy(g_record.asset_root, root, root_length + 1);
    // The root's limit keeps both paths inside their buffers.
    char blob_path[560], manifest_path[560];
    static_assert(sizeof g_record.asset_root + sizeof "/build/assets/romdata.manifest" <= sizeof manifest_path);
    std::snprintf(blob_path, sizeof blob_path, "%s/build/assets/romdata.bin", root);
    std::snprintf(manifest_path, sizeof manifest_path, "%s/build/assets/romdata.manifest", root);

    std::size_t count = 0, manifest_size = 0;
    u8* blob = read_whole_file(blob_path, &count);
    if (!blob) romdata_missing_fatal(blob_path);
    char* manifest = reinterpret_cast<char*>(read_whole_file(manifest_path, &manifest_size));
    if (!manifest) romdata_missing_fatal(manifest_path);

    char header_digest[kRomdataDigestMax + 1] = {};
    unsigned long long header_size = 0;
    if (!read_header(manifest, header_digest, &header_size)) {
        std::fprintf(stderr, "FATAL: %s: unrecognised manifest header\n", manifest_path);
        abort_now();
    }
    if (count != header_size) {
        std::fprintf(stderr, "FATAL: %s is %zu bytes; manifest says %llu -- wrong or truncated extraction\n",
                     blob_path, count, header_size);
        abort_now();
    }
    char digest[65];
    sha256_digest_hex(blob, count, digest);
    if (std::strcmp(digest, header_digest) != 0) {
        std::fprintf(stderr, "FATAL: %s sha256 %s != manifest %s -- corrupt or wrong-ROM extraction\n", blob_path,
                     digest, header_digest);
        abort_now();
    }
    std::memcpy(g_record.blob_digest, digest, sizeof digest);
    g_record.blob_size = count;

    // The build guard: the applier reads every part at this build's offsets, so
    // the blob must be the one the build was made for.
    bool match = std::strcmp(digest, build.blob_digest) == 0 && count == build.blob_size;
    char note[512];
    romdata_format_note(note, sizeof note, g_record.asset_root, count, digest, match, build.blob_size,
                        build.blob_digest);
    crash_note_append(note);
    if (!match) {
        char detail[768];
        std::snprintf(detail, sizeof detail,
                      "  %s\n  is %llu bytes (sha256 %s)\n  this build of the game expects %llu bytes (sha256 %s)",
                      blob_path, static_cast<unsigned long long>(count), digest,
                      static_cast<unsigned long long>(build.blob_size), build.blob_digest);
        std::fprintf(stderr,
                     // clang-format off
                     "\n[romdata] THE GAME DATA IN THIS FOLDER BELONGS TO A DIFFERENT BUILD.\n%s\n  The offsets this exe reads the blob at were computed from a\n  different file, so every ROM table would be filled from the\n  wrong bytes. That does not fail loudly -- it produces a world\n  with impossible level data and dies a few seconds later.\n",
                     // clang-format on
                     detail);
        std::fflush(stderr);
        if (!switch_present("VORNAX_ROMDATA_NO_GUARD")) {
            std::free(manifest);
            std::free(blob);
            romdata_wrong_build_fatal(detail);
        }
        if (count < build.blob_size) {
            // The applier would read past the end of this blob.
            std::fprintf(stderr,
                         "[romdata] VORNAX_ROMDATA_NO_GUARD=1 cannot load this blob: it is %zu bytes and this build "
                         "reads its parts up to byte %llu\n",
                         count, static_cast<unsigned long long>(build.blob_size));
            std::fflush(stderr);
            std::free(manifest);
            std::free(blob);
            romdata_wrong_build_fatal(detail);
        }
        std::fputs(
            "[romdata] VORNAX_ROMDATA_NO_GUARD=1: loading it anyway. Expect garbage: every part is read at this "
            "build's offsets.\n",
            stderr);
    }

    check_rows(manifest, manifest_size, blob, count, manifest_path);
    std::free(manifest);
    romdata_apply(blob);
    std::free(blob);
    std::fprintf(stderr, "[romdata] loaded %zu bytes from %s\n", count, blob_path);
}
