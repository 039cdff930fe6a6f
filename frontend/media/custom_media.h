// frontend/media: the player's own menu songs and pictures, the menu music's
// choice and playback, and the mixing of a custom song into the sound output.
// Calls the menu's state (frontend/menu), the sound engine and its custom-song
// decoder (hal/sdat), the picture decoder (render/picture) and the platform
// layer.
//
// The custom media: two folders beside the program, "menu/music" (WAV, FLAC,
// MP3 of 1 byte to 512 MiB) and "menu/backgrounds" (PNG, JPEG, BMP of 1 byte
// to 32 MiB), each listed sorted by file name (case-insensitive) and cut to
// 256 entries. A file the player adds is test-decoded first, then copied in
// without overwriting anything. The menu remembers the chosen song and
// picture by file name.
//
// Start: custom_media_refresh (the front end, before its first page). Stop:
// none. State: the two lists, host statics of custom_media.cpp, main thread
// only. No registers are hooked.
#pragma once

#include <string>
#include <vector>

#include "hosting/types.h"

struct MenuState;

constexpr int kCustomMediaLimit = 256;

struct MediaEntry {
    std::string path;       // the full path
    std::string name;       // the file name
    std::string path_utf8;  // the same as UTF-8 text; empty when the name is not UTF-8
    std::string name_utf8;
    std::string display;    // the UTF-8 name up to its last ".", bytes outside 32..126 as "?"
};

// The folder of songs (true) or pictures (false); empty when unavailable.
std::string custom_media_folder(bool music);
bool custom_media_extension_ok(const std::string& path, bool music);
// The accepted-file rules: the extension, a regular file, its size within the
// limit of its kind.
bool custom_media_file_ok(const std::string& path, bool music);
void custom_media_scan(bool music, std::vector<MediaEntry>* list);
// The lists as the last refresh left them.
const std::vector<MediaEntry>& custom_media_list(bool music);

void custom_media_refresh(MenuState& menu);
void custom_media_remember_selection(MenuState& menu);
bool custom_media_add(bool music, void* owner_window, MenuState& menu);

// Tests: the folder that stands in for the program's own (empty: the program's).
void custom_media_root_override_for_test(const std::string& folder);
