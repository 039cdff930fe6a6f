// What the memory helpers, the hosted heap and collision tables, the texture
// upload log, the display resets and the download-play step use of the game's
// own code and data. The game's classes and its module data are not built yet:
// these are their entry points and the accessors of their words; the stand-ins in
// seams/ answer until the owners' definitions land, each in the file of the
// service it stands in for (seams/README.md lists them).
#pragma once

#include "hosting/types.h"

struct Heap;
struct TickRecord;

// ---- The game's heap (the expanding heap's own operations) ----

// Allocation of size bytes at the alignment (negative: from the tail).
void* expanding_heap_alloc(Heap* heap, u32 size, s32 alignment);
void expanding_heap_free(Heap* heap, void* block);
// Resizes a block in place; returns the heap's answer.
u32 expanding_heap_resize_block(Heap* heap, void* block, u32 size);
// The payload size of a block.
u32 expanding_heap_block_size(Heap* heap, void* block);
// Sets the group id stamped on later allocations; returns the previous one.
u32 expanding_heap_set_node_id(Heap* heap, u32 id);
// The word of the heap's allocator record that the heap reports (its group id).
u32 expanding_heap_node_id(Heap* heap);

// ---- Textures ----

// Copies texture bytes to an offset of texture-image memory as the current
// bank mapping shows it (one piece, or two when the banks are not adjacent).
namespace GX {
void LoadTex(const void* src, u32 offset, u32 bytes);
}  // namespace GX

// The game's texture upload window words (in the console image,
// hal/display/texture_upload.cpp).
struct TextureUploadWindows {
    u32 a_begin;
    u32 a_end;
    u32 b_begin;
    u32 b_end;
    u32 cleared[2];
    u32 third;
};
static_assert(sizeof(TextureUploadWindows) == 28);
TextureUploadWindows& texture_upload_windows();

// ---- Display ----

// Where the game's OAM shadow block and its two buffers lie in the image.
struct OamShadowLayout {
    const void* base;
    const void* buffer_e67c;
    const void* buffer_e694;
};

// The purposes whose VRAM bank sets the display reset takes back; the game
// records one 16-bit bank set per purpose.
enum class VramPurpose : int {
    Bg,
    Obj,
    SubBg,
    SubObj,
    BgExtPalette,
    ObjExtPalette,
    SubBgExtPalette,
};
inline constexpr int kVramPurposeCount = 7;
u16& vram_purpose_banks(VramPurpose purpose);

// ---- Download play and the hosted wide game ----

// Switch a record's byte switch off (returns the previous state) and set it.
u32 func_0201a9ec(void* record);
u32 func_0201a96c(void* record, u32 state);
// The game's wireless record that the download-play bring-up brackets its work
// with, and the start-tick field of that record.
void* game_wireless_record();
TickRecord* wireless_record_start_tick();
namespace Tick {
// Stores the current 64-bit tick into the record's start-time field.
void Stamp(TickRecord* record);
}  // namespace Tick
// Whether the download-play record bring-up (func_0201fec8) has run.
bool download_play_bringup_done();
// The wireless ready byte and the game's word for it.
u8& wireless_ready_byte();
u32& game_wireless_ready_word();
// The per-frame input of a hosted game of more than four players.
void wide_frame_input();
