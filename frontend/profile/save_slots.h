// The save file's three slots as the menu shows them (new, damaged or with a
// star count), the save-record check, and the export of a slot's record that
// a hosted online game hands to the other players.
//
// Start and stop: none; every call reads the file afresh. State: none. No
// registers are hooked.
#pragma once

#include <cstddef>
#include <string>

#include "frontend/menu/menu_state.h"
#include "hosting/types.h"

constexpr std::size_t kSaveImageBytes = 8192;
constexpr std::size_t kSavePayloadBytes = 68;

// The 16-bit checksum of a 68-byte payload.
u16 save_record_checksum(const u8* payload);
// Judges one slot of a save image of `size` bytes; `payload_out` (68 bytes,
// may be null) receives the first valid copy's payload.
SaveSlotSummary save_slot_judge(const u8* image, std::size_t size, int slot, u8* payload_out);
// Fills three summaries from the save file at `path` (missing: all new).
void save_slot_summary(const char* path, SaveSlotSummary out[3]);
// The save file the menu reads: VORNAX_SAVE_PATH, else "save/vornax.sav".
std::string menu_save_path();
// The slot's payload as 136 lower-case hex digits. Throws ProfileError-like
// std::runtime_error with the failure text.
std::string shared_save_export(const char* path, int slot);
