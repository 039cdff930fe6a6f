// Services of other parts of the host and the game that the boot pieces, the
// modelled second processor, the touch controller and the cartridge main rung
// call. Their owners' headers take the place of these declarations as they
// land; until then the stand-ins in seams/ answer, each in the file of the
// service it stands in for (seams/README.md lists them).
#pragma once

#include "hosting/p32.h"
#include "hal/cartridge/card_library.h"
#include "hosting/types.h"
#include "src/system/console_services.h"

// The game's root heap and game heap, null before they are created, and the
// free bytes of a heap (0 for none).
namespace Memory {
void* root_heap();
void* game_heap();
}  // namespace Memory

u32 heap_total_free(void* heap);

// The level's name, or null when it has none (hal/level).
const char* level_name(int level);

// ---- Game framework ----

namespace IRQ {
// Switches bits of IE on with IME held at 0; returns the previous IE.
u32 EnableMask(u32 mask);
}  // namespace IRQ

// The heap's SetNodeID operation; returns the previous id.
u32 heap_set_node_id(void* heap, u32 id);
// Copies the game's two sprite attribute buffers into sprite memory.
void sprite_tables_update();
// The current scene object (word 0 its seat), or null.
void* game_current_scene();
// The current graphics block (word 0 its seat), or null: the graph callback
// the current scene installed, whose display gate and vertical-blank entry the
// blank calls; its per-frame flag byte, which the blank clears.
void* game_current_graphics_block();
void scene_frame_flag_clear(void* block);
// The game's blink clock: a counter that the host's pause may hold.
s32 game_blink_clock();
// The soft-reset words the loop census reads (data_0209f1e0, data_0209f1dc) and
// the current fader (null when none).
u32 data_0209f1e0();
u32 data_0209f1dc();
void* game_current_fader();
// Switch a record's byte switch off (returns the previous state) and set it.
u32 func_0201a9ec(void* record);
u32 func_0201a96c(void* record, u32 state);

// ---- Display and 3D ----

// All VRAM banks back to the LCD controller; returns the mask.
namespace GX {
u32 ReturnBanksToLcdc(u32 mask);
}  // namespace GX
// The game's display fade mode, its texture-palette bank mask and its three
// graphics pointers.
void display_fade_mode_set(u32 mode);
void texture_palette_banks_set(u32 mask);
void graphics_pointers_clear();
// The camera matrix (4x3) the 3D defaults set and its inverse.
s32* game_camera_matrix();
s32* game_camera_matrix_inverse();
// The 3D engine's table fill at its start.
void g3_clear_tables(u32 value);

// The 3D default state. (Background 0's offsets while it shows the 3D layer go
// to the 3D layer's offset word, reg_bg0_offset_write of
// hosting/models/model_entries.h.)
void g3_default_state();
// The two readiness words the 3D start checks (0: not ready): the 3D
// rendering and geometry engines powered (src/g3d/g3.cpp).
u32 g3_readiness_word(int which);

// ---- Input ----

// The host's touch state as the touch poll stores it each frame.
struct HostTouchState {
    u8 down;
    u8 changed;
    u8 x;
    u8 y;
};
const HostTouchState& host_touch_state();

// ---- Online play ----

struct CommsTransport;
// The installed transport, or null when playing solo, and its open operation;
// the transport's own slot into the game's aid global.
CommsTransport* comms_get_transport();
void comms_transport_open(CommsTransport* transport, u32 mode_word);
void comms_publish_slot();
// Re-seats the session request (role 1 parent, else child).
void comms_seat_request(u32 role);
// The wireless firmware replacement.
void wm7_command(u32 word);
void wm7_turn();
void wm7_census_report();
// Whether the game's port notice record lies 20 bytes after the variable
// before it (the second processor checks it once, at the wireless start).
bool comms_work_layout_ok();
// The game's wireless mode word (data_020a0f14) and the session role byte
// (data_020a0f04).
u32 wireless_mode_word();
u8& session_role_byte();

// ---- Download-play records (the hosted wireless data) ----

// The build's tables behind the download-play record check: the wireless
// session data's run lengths with the cartridge's, and the pointer words of the
// records with their cartridge values and host objects. Null when this build
// carries none.
struct DownloadPlayRun {
    const char* name;
    u32 host_length;
    u32 rom_length;
};
struct DownloadPlayWord {
    const char* record;   // the record's name
    u32 offset;           // of the word in the record
    u32* word;            // the word in the image
    u32 rom_value;        // what the cartridge's relocation list says it holds
    const char* target;   // the host object's name
    u32 host_object;      // the host object's address
};
struct DownloadPlayTables {
    const DownloadPlayRun* runs;
    int run_count;
    const DownloadPlayWord* words;
    int word_count;
};
const DownloadPlayTables* download_play_tables();
// The download-play records' bring-up (hal/boot/cartridge_main_rungs.cpp,
// with the parameter block of the firmware language type, "download_play.
// parameter_blocks"): it clears the session fields (the 18 session bytes and
// the session role byte) and, for a normal boot, copies the nickname, the
// colour, the language type and the 6 bytes at 0x027FFCF4 into both player
// records.
void download_play_record_bringup(const u8 block[28], const OwnerSettings& settings, bool normal_boot);
// One player record as the bring-up fills it, and the records with the
// parameter block the bring-up was run with (the hosted wireless data).
struct DownloadPlayPlayerRecord {
    u16 nickname_length;    // UTF-16 units, at most 10
    char16_t nickname[10];
    u8 colour;              // low 4 bits
    u8 language;            // the firmware language type
    u8 console_bytes[6];    // the 6 bytes at 0x027FFCF4
    u16 pad_1e;
};
static_assert(sizeof(DownloadPlayPlayerRecord) == 32);
struct DownloadPlayRecords {
    DownloadPlayPlayerRecord players[2];
    u8 parameters[28];
};
DownloadPlayRecords& download_play_records();
// The wireless ready byte, the guard word (data_0209e64c: 1 once the record
// bring-up ran, hal/boot/cartridge_main_rungs.cpp), the published record
// bytes (data_020a0fec), its name pointer and the parent parameters (+0x30..+0x34
// of data_020a1064), and the 18 session bytes the cartridge clears (data_020a0fa6).
u8& wireless_ready_byte();
u32 download_play_guard_word();
const u8* download_play_published_bytes();
u32 download_play_name_pointer();
const u16* download_play_parent_parameters();
u8* download_play_session_bytes();
// The game's wireless record that func_0201fec8 brackets its work with, and the
// record's start-tick field.
void* game_wireless_record();
struct TickRecord;
TickRecord* wireless_record_start_tick();

// ---- Static initialisers, overlays, files, messages ----

void port_rom_entry_ctors();
void relink_ov000();
void ov0_handle_table_build();
void backup_state_read();

// ---- Save chip bring-up (the card library's work block) ----

// The device table, the default row and the card library's words are the card
// library's own (hal/cartridge/card_library.h).

// ---- Display helpers ----

namespace GX {
void CopyBgPalette(const void* source, u32 offset, u32 bytes);
}  // namespace GX
namespace G2 {
u32 GetBG1ScrPtr();
}  // namespace G2
void bg1_font_copy(const void* source, u32 offset, u32 bytes);
void bg1_map_clear();
u16* map_put_textf(u16* entry, const char* format, ...) __attribute__((format(printf, 2, 3)));
// What the error screen shows of the game's state.
struct ErrorScreenFacts {
    s32 level;
    s32 scene_step;
    s32 actor_id;
    s32 actor_step;
    const char* actor_class;
    u32 heap_blocks[2];
    u32 heap_free[2];
    u32 heap_total[2];
    u32 last_file;  // the file id a shared file handle last named (0: none)
};
void error_screen_game_facts(ErrorScreenFacts* out);
// The three debug objects of the halt's Select+A combinations (or null), and
// their registration.
void* halt_debug_object(int which);
void halt_debug_object_set(int which, void* object);

// ---- Reset ----

// The game's soft reset and the download-play restart; neither returns.
[[noreturn]] void game_soft_reset();
[[noreturn]] void download_play_restart();
