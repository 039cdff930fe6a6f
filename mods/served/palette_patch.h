// Palette patch files ("PALM", version 2) and the character palettes: named
// colour tables of the characters' model files replaced by a patch file's
// colours as the files are served. `CustomPalette` (1..3) loads the patch file
// "combo%d", whose records may touch any file; the keys PalettePello,
// PaletteGarro, PaletteBrusk and PaletteDinnet each name a patch file whose
// records are kept only for that character's own files (PaletteDinnet may
// instead name one of the game's four player colours).
//
// Start: both loaders run once, on first use by the file hooks. State: the
// records, which live until the process ends (palette_patch.cpp).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "hosting/types.h"

inline constexpr std::size_t kPalmMinBytes = 8;
inline constexpr std::size_t kPalmMaxBytes = 4194304;
inline constexpr int kPalmMaxRecords = 512;
inline constexpr int kPalmMaxColours = 4096;

struct PalettePatch {
    unsigned file_id = 0xFFFFFFFFu;  // kNoCatalogFile: not in the catalog
    int colour_count = 0;
    std::string path;      // up to 127 characters
    std::string table;     // up to 63
    std::vector<u16> colours;
    unsigned applied = 0;  // servings so far (for the once-only line)
};

// Opens "palettes/<name>.pal" beside the program, under the asset root or in
// the working folder (the first that opens); false when none does.
bool palette_file_open(const char* name, std::vector<u8>& bytes, std::string& path);
// The records of a patch file; false (nothing kept) when it is not one.
bool palette_patch_parse(const u8* data, std::size_t size, std::vector<PalettePatch>& records);
// The data offset and size of a model's named colour table; true when both lie inside the file.
bool model_palette_find(const u8* bytes, std::size_t size, const char* name, u32* offset, u32* data_size);
// Copies the record's colours over its table: null when applied, else why not.
const char* palette_patch_apply(const PalettePatch& record, u8* bytes, std::size_t size);
// Which once-only lines a list of records logs as it is applied.
enum class PatchLines { kCustomPalette, kCharacter, kVersus };
// Applies a list of records to the served file `file_id`; the first serving of
// each record logs its outcome (`who` is the key of a character's records).
void palette_records_serve(std::vector<PalettePatch>& records, unsigned file_id, u8* bytes, std::size_t size,
                           PatchLines lines, const char* who);

void custom_palette_load();
void character_palettes_load();
// The loaded records: CustomPalette's, and each character's (Pello, Garro, Brusk, Dinnet).
std::vector<PalettePatch>& custom_palette_records();
std::vector<PalettePatch>& character_palette_records(int character);
// The settings key of a character's records ("PalettePello" ...).
const char* palette_key_name(int character);
