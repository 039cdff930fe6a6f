// hal/savestate: savestates in memory and on disk. Calls the console image
// (qvo, hosting), the host arena, the timers, the sound, the level and camera
// services (through savestate_services.h) and the platform layer's files,
// tags and program image.
//
// A savestate is the whole world between two frames as three byte ranges: the
// host arena, the console image (.qvstate) and the hardware stores (palette,
// VRAM, OAM). The one in-memory slot holds a copy; the disk file carries the
// same bytes, behind a header of every address and size they depend on and a
// keyed tag, to a later process of the same build.
#pragma once

#include <cstddef>
#include <string>

#include "hosting/types.h"

// ---- The slot and the keys ----

// The frame loop's own references that a restore brings in line with the
// restored world (any may be null).
struct SavestateHostRefs {
    void** player = nullptr;      // the frame loop's Player
    void** camera = nullptr;      // its Camera
    void** stage = nullptr;       // its Stage
    void** controlled = nullptr;  // the player its input and character cycle drive
    int* character = nullptr;     // the character-cycle index, 0..3
    int* requested_character = nullptr;
    int* camera_mode = nullptr;   // the host camera mode (2: the game's own camera)
};
void savestate_register_context(const SavestateHostRefs& refs);

// The guard hooks around a restore: `before` copies the one-shot guards aside,
// `after` puts them back. Either may be null.
using SavestateHook = void();
void savestate_set_guard_hooks(SavestateHook* before, SavestateHook* after);
// The bracket every restore uses; the hooks run only under
// VORNAX_SS_NO_ROLLGUARD. The first returns 1 when it ran the before hook.
int savestate_guard_before();
void savestate_guard_after(int armed);

// The slot: 1 when filled / restored, 0 when refused (with one log line).
int savestate_save_memory();
int savestate_load_memory();
bool savestate_exists();

// F8 (`label` names the caller in the log) and F9. True on success; each sets
// the status line.
bool savestate_key_save(const char* label, bool to_disk);
bool savestate_key_load();

// The status line: the shared notice, shown for 120 frames; the text of the
// last message.
void savestate_status_message(const char* text);
const char* savestate_status_text();

// 0 outside anything a restore rolls back, 1 inside .qvstate, 2 inside the
// host arena, 3 inside both.
int savestate_classify(const void* address);
// Whether a restore rolls back all of [address, address + bytes).
bool savestate_captures(const void* address, unsigned bytes);
// The FNV-1a hash of the current hardware stores, 0 when there are none.
u64 savestate_hw_hash();

// ---- The world's bytes, for copies the caller keeps ----

// The live ranges: a null arena without one; hw_size is 0 when the hardware
// stores are not held.
struct SavestateWorld {
    u8* arena;
    std::size_t arena_size;
    u32 cursor;
    u8* image;
    std::size_t image_size;
    std::size_t hw_size;
};
SavestateWorld savestate_world();
// Copies the arena and the image (the timer record with it) into buffers of
// their sizes.
void savestate_world_take(u8* arena, u8* image);
// Puts them back inside the guard bracket, then the arena cursor.
void savestate_world_put(const u8* arena, const u8* image, u32 cursor);
// The two halves of each, for a caller that copies the hardware meanwhile.
// The first starts the arena's copy (on the copy thread when `arena_aside`
// and one exists, else at once) and copies the image and the timer record;
// the put's opens the guard bracket first. The second waits for the arena;
// the put's then closes the bracket and sets the cursor. Nothing may touch
// the arena or the buffers between the two.
void savestate_world_take_begin(u8* arena, u8* image, bool arena_aside);
void savestate_world_take_end();
int savestate_world_put_begin(const u8* arena, const u8* image, bool arena_aside);
void savestate_world_put_end(int armed, u32 cursor);
// The same for a caller that copies the two ranges itself (only the pages it
// knows differ): the first writes the timer record into the image before the
// caller reads the image; the second opens the guard bracket before the
// caller puts bytes back, and the third, after, takes the timer record out of
// the image, closes the bracket and sets the arena cursor.
void savestate_world_take_pages_begin();
int savestate_world_put_pages_begin();
void savestate_world_put_pages_end(int armed, u32 cursor);
// What every restore does after the world's bytes are back: the IPC and radio
// reseats and the sound driver's reset with the archive's residency seated
// again (the course music is the caller's).
void savestate_devices_after_restore();

// ---- The disk file ----
//
// Layout: the 717-byte header, the arena, the image and the hardware stores,
// then a 32-byte HMAC-SHA-256 over everything before it, keyed by the user's
// savestate key. A load checks the header, the sizes, the length, the tag and
// the world in the bodies before any byte of the world is replaced; the
// forensic switch VORNAX_SAVESTATE_NO_GUARD lets a signed file through a
// build-text or game-data difference only.

inline constexpr std::size_t kSavestateHeaderBytes = 717;
inline constexpr std::size_t kSavestateTagBytes = 32;
// Format 4 is the tagged layout above. Format 3 was the same layout without
// the tag: a file that says 3 is refused as that older format by name.
inline constexpr u32 kSavestateVersion = 4;
inline constexpr u32 kSavestateUntaggedVersion = 3;

bool savestate_disk_enabled();
// The file beside the program ("savestate<suffix>.bin"); false when it cannot
// be formed in `size` bytes.
bool savestate_disk_path(char* buffer, std::size_t size);
bool savestate_disk_exists();
bool savestate_save_disk();
bool savestate_load_disk();
// The short refusal text of the last disk load ("" when it was not refused).
const char* savestate_last_refusal();
// The disk file's name when the last save wrote it, else null.
const char* savestate_disk_written();
// Null when the world in the given bytes can be run, else the reason.
const char* savestate_world_check(const u8* arena, std::size_t arena_size, const u8* image, std::size_t image_size);

// The header of the running process (all 717 bytes); false without an arena.
bool savestate_header_fill(u8 header[kSavestateHeaderBytes]);
// The tag key's file: $XDG_DATA_HOME/vornax/savestate.key (else
// ~/.local/share/vornax/savestate.key), 32 random bytes, mode 0600.
std::string savestate_key_path();

// ---- After a restore ----

// Brings the registered host references in line with the world.
void savestate_reseat(const char* label);
// The census of the host references against the world (VORNAX_SS_CENSUS).
void savestate_census(const char* label, void* player, void* camera);
// Captured words that point at this process's heap or stack.
int savestate_scan_dead_words(const char* label, int line_limit);
// Host words that point into the restored part of the arena; -1 without one.
int savestate_scan_host_refs(const char* label, int line_limit);
