// frontend/first_run: the first run: the check for the extracted files, the
// extraction from the player's dump and its decompression. Calls the platform
// layer, hosting and the build's tables (hosting/romdata).
//
// The first run: before the game can boot, nine files made from the player's
// cartridge dump must exist under the asset root. When any is missing, the
// build's recipe and manifest are written beside the asset root and the
// extraction runs, while the front end keeps its window alive.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "hosting/types.h"

constexpr std::size_t kStatusLineBytes = 128;
constexpr const char* kFirstRunTitle = "IMPORTING YOUR CARTRIDGE";
// The status line of a build made without its build tables, which cannot
// import a cartridge (the play log says why): the files that would let it. The
// menu shows the line on one row, so it stays short.
constexpr const char* kNoTablesStatus =
    "This build cannot import: put romdata.recipe.tsv and romdata.manifest beside the game.";
static_assert(std::char_traits<char>::length(kNoTablesStatus) < kStatusLineBytes);
// The status line when a recipe or manifest file beside the game is empty or
// cannot be read and keeps the build's own from being written there.
constexpr const char* kBlockedTablesStatus =
    "A romdata.recipe.tsv or .manifest beside the game is empty or unreadable: remove it.";
static_assert(std::char_traits<char>::length(kBlockedTablesStatus) < kStatusLineBytes);

// The required files, relative to the asset root, in the order they are checked.
extern const char* const kFirstRunAssets[9];

// What the import needs of the front end; every member may be left empty.
struct FirstRunUi {
    // Drains the window's messages (peek with removal, translate, dispatch);
    // true when a quit message was among them.
    std::function<bool()> pump;
    // Draws the import screen for a tick counter with the title on the picture.
    std::function<void(u32* picture, unsigned tick, const char* title)> draw_progress;
    std::function<void(u32* picture)> present;
    // Posts the quit message again, so that the front end's loop still sees it.
    std::function<void()> post_quit;
    // The front end's status line (kStatusLineBytes), set when the import fails.
    char* status_line = nullptr;
};

// True when each required file under the asset root is a usable file (its
// attributes read, not a folder, not empty); stops at the first that is not.
bool first_run_assets_present();

// True when the required files are present afterwards (or were on entry).
// `picture` is the front end's host picture (rows of 1368 pixels) for the
// progress screen; it may be null when `ui` draws nothing.
bool first_run_extract(u32* picture, const FirstRunUi& ui = {});

// The command `vornax --extract [DUMP]`: the same extraction as the first run,
// into the asset root (VORNAX_ASSET_ROOT, else the program's folder), with the
// build's recipe and manifest written beside it for the run as the first run
// writes them (a usable one already there is used as it is; the ones written
// are removed afterwards) and the narration on standard output and in
// extraction.log there, as the first run keeps it. Returns the
// process exit code: 0 when the game data is in place, 2 on a usage error or a
// failed extraction (a damaged, missing or unreadable dump; the destination
// is left as it was); `args` are the words after "--extract".
int extract_command(int argc, char** args);

// Test hook: replaces the build's recipe and manifest resources (null: the
// build's own again).
void first_run_resources_override(const std::string* recipe, const std::string* manifest);
