// Versus colours: every versus seat of up to sixteen looks different. Dinnet's
// shared four-row colour table in "data/player/dinnet_model.bmd" is grown to
// sixteen rows (built-in colours for seats 4 to 15, the players' own where
// VORNAX_VS_COLORS gives them), his head models take seat 0's colours, and the
// bros take per-category colours from VORNAX_VS_CHAR_COLORS for the seats that
// VORNAX_VS_CHARS says play them. Each variable is read once per process.
#pragma once

#include <cstddef>
#include <vector>

#include "hal/cartridge/fs_catalogue.h"
#include "hosting/types.h"
#include "mods/served/palette_patch.h"

struct VsSeatColours {
    bool set = false;
    u8 body[3] = {};
    u8 shoes[3] = {};
};

// VORNAX_VS_COLORS parsed once: whether it was set, and its sixteen seats
// (all unset when it was refused).
bool vs_colours_parse();
const VsSeatColours* vs_seat_colours();
// The two head records, built once after a parse that set something.
void vs_head_records_build();
std::vector<PalettePatch>& vs_head_records();
// A 16-colour row: entries 0-3 recoloured to the body colour, 7-8 to the shoes colour.
void vs_dinnet_row_recolour(const u16 source[16], const u8 body[3], const u8 shoes[3], u16 destination[16]);
// The served dinnet model with its colour table grown to sixteen rows (new
// bytes in `out`); null when grown, else the reason.
const char* vs_dinnet_rows_grow(const u8* bytes, std::size_t size, FileBytes& out);
// The modify step of the dinnet model: grows the rows in the record, with the once-only line.
std::size_t vs_dinnet_rows_serve(FileBytes& record, std::size_t size);

// VORNAX_VS_CHAR_COLORS and VORNAX_VS_CHARS, parsed once; true when valid and
// some bro has a colour seat.
bool vs_char_colours_parse();
// The catalog ids of the bro category table's files (for the claim).
std::vector<u32> vs_char_colour_files();
// Recolours the bro categories of a served file in place.
void vs_char_colours_apply(u32 file_id, u8* bytes, std::size_t size);
