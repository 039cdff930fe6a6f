// The three game-data files and their text formats.
//
// romdata.bin       the parts laid end to end, no header, no alignment.
// romdata.manifest  "# romdata-manifest v1 <sha256> <size>", then per part a
//                   part row (part, name, offset, size, sha256) followed by the
//                   sym rows of its symbols (sym, part, name, offset, size, sha256).
// romdata.recipe.tsv "# romdata-recipe v1 <sha256> <size>", then per sym row of
//                   the manifest: offset, size, source, source offset, sha256.
// ASCII, one tab between fields, CR LF after every line (LF alone reads the
// same), unsigned decimal numbers, digests as 64 lower-case hex digits; offsets
// are blob offsets, never part-relative.
//
// The loader reads the manifest with the lenient row patterns of the start-up
// check; the strict readers here are for the build-table generator and the
// tests, which must reject anything that is not exactly this format.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "hosting/types.h"

// Paths under the asset root.
inline constexpr const char* kRomdataBlobPath = "build/assets/romdata.bin";
inline constexpr const char* kRomdataManifestPath = "build/assets/romdata.manifest";
inline constexpr const char* kRomdataManifestName = "romdata.manifest";
inline constexpr const char* kRomdataRecipeName = "romdata.recipe.tsv";

inline constexpr const char* kRomdataManifestHeader = "# romdata-manifest v1";
inline constexpr const char* kRomdataRecipeHeader = "# romdata-recipe v1";

// Longest texts the loader's row scratch holds (without the terminator).
inline constexpr unsigned kRomdataNameMax = 127;
inline constexpr unsigned kRomdataSymNameMax = 255;
inline constexpr unsigned kRomdataDigestMax = 127;

// A parsed part row.
struct RomdataPart {
    char name[kRomdataNameMax + 1] = {};
    u64 offset = 0;
    u64 size = 0;
    char digest[kRomdataDigestMax + 1] = {};
};

// A parsed sym row.
struct RomdataSym {
    char part[kRomdataNameMax + 1] = {};
    char name[kRomdataSymNameMax + 1] = {};
    u64 offset = 0;
    u64 size = 0;
    char digest[kRomdataDigestMax + 1] = {};
};

// A parsed recipe row.
struct RomdataRecipeRow {
    u64 offset = 0;
    u64 size = 0;
    std::string source;  // "arm9" or "ovNNN"
    u64 source_offset = 0;
    std::string digest;
};

// What a part's name says it holds.
enum class RomdataPartKind {
    Invalid,
    ModuleSyms,    // ovNNN_syms: a code module's data objects
    CommonModule,  // ov002: overlay 2's data objects, one symbol each
    OverlayImage,  // ovNNN: a level overlay's image, the one symbol port_ovNNN_image
    HostTables,    // romdata: the main program's objects kept as host globals
};

struct RomdataPartName {
    RomdataPartKind kind = RomdataPartKind::Invalid;
    int module = -1;  // NNN, or -1 for romdata
};
RomdataPartName romdata_part_name(std::string_view name);
// The routine the applier hands the part to: fill_ovNNN, load_image_ovNNN or
// fill_romdata; empty for an invalid name.
std::string romdata_part_handler(std::string_view name);

// A whole manifest or recipe, read strictly: every rule of the format holds, the
// parts follow each other from offset 0 to the header's size, every symbol lies
// in its part and the symbols of a part follow each other from its first byte to
// its last. On failure `error` says which line and why.
struct RomdataManifest {
    std::string digest;
    u64 size = 0;
    std::vector<RomdataPart> parts;
    std::vector<RomdataSym> syms;
    std::vector<std::size_t> first_sym;  // per part: index of its first sym row
};
bool romdata_read_manifest(std::string_view text, RomdataManifest& out, std::string& error);

struct RomdataRecipe {
    std::string digest;
    u64 size = 0;
    std::vector<RomdataRecipeRow> rows;
};
bool romdata_read_recipe(std::string_view text, RomdataRecipe& out, std::string& error);

// The recipe belongs to the manifest: same header, one row per sym row with the
// same offset, size and digest, and sources as the build uses them (arm9 for the
// host tables, the part's own module for every other row).
bool romdata_recipe_matches(const RomdataManifest& manifest, const RomdataRecipe& recipe, std::string& error);

// Whether text is 64 lower-case hex digits.
bool romdata_is_digest(std::string_view text);
// Whether text is a name the generated code can use as a C++ identifier.
bool romdata_is_identifier(std::string_view text);
