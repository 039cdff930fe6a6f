// hosting/overlays: which level overlay hosts which level, the choice of the
// level to host, the mount of a level's overlay (its fix-ups, the translation of
// its level data, the mount cache) and the binding of the words one overlay's
// data holds into another's. Calls the rest of hosting (the module data's level
// overlay images, translators and fix-ups), the settings switches and, through
// overlay_services.h, the stage, the later courses, the mods and the probes.
//
// Console addresses. An address inside a fixed range (main memory, registers,
// palettes, video memory, OAM, the shared block) is the host address itself; an
// address of the game's static data lives in .qvstate; an address inside the
// level overlay range (from 0x021111A0) means the data of the one overlay the
// console would have loaded, and becomes a host pointer through that overlay's
// translator (console_to_host below). Every overlay is resident in a buffer of
// its own, so a level is hosted once its overlay's fix-ups ran and its level
// data's address was translated.
//
// State: the descriptor table (constant once built, at first use, from this
// build's overlay images) and the mount cache, 51 words inside the console
// memory image so that savestates carry them.
#pragma once

#include <array>
#include <string>

#include "hosting/p32.h"
#include "hosting/types.h"

inline constexpr int kOverlayDescriptorCount = 51;

using OverlayFixup = void();
using OverlayTranslate = u8*(u32 console_address);

// One hosted level: 36 bytes, in this field order.
struct OverlayDescriptor {
    s32 level;
    P32<const char> description;  // how the level is named in the hosted list
    P32<const char> overlay;      // "ovNNN"
    u32 level_data;               // console address of the level's data
    Fn32<OverlayFixup> fixup;     // the overlay's pointer relink
    Fn32<OverlayTranslate> translate;
    P32<const u32> start_word;    // the word holding the overlay's start address
    P32<const u32> end_word;      // the word holding its end (exclusive)
    u32 flag;                     // 1: the level bring-up also runs the level's extra seats
};
static_assert(sizeof(OverlayDescriptor) == 36);

// The 51 rows in their fixed order. A row whose overlay this build carries no
// image of has no fix-up, translator or bound words.
const OverlayDescriptor* overlay_descriptors();

// The row to host: the game's current level when it is 0 or more, else
// VORNAX_LEVEL (decimal, read once; 1 when unset). A level with no row prints
// "FATAL: level %d is not a hosted level. Hosted:" with every row and aborts.
int hosted_level_choose();
// The level that choice takes (the current level, else VORNAX_LEVEL, else 1),
// and the row of a level, -1 when it has none: what start-up checks before
// the level road, so that a level the user named is refused with a line.
int hosted_level_wanted();
int hosted_level_row(int level);
// Whether the level has a row and this build carries the image of its
// overlay: a row without one cannot be mounted.
bool hosted_level_carried(int level);
// " %d (%s)" for every row whose overlay this build carries, as the refusal
// lines list the levels that can be booted.
std::string hosted_level_list();
// The host pointer of the row's level data: the first mount runs the overlay's
// fix-ups and translates the level data's address (an address outside the
// overlay is fatal); later mounts take it from the cache. Every mount, cached
// or not, rebinds the seat reports of the level. Never returns without one.
u8* overlay_mount(int row);
// mount_level_overlay[k]() mounts row k.
using LevelOverlayMount = u8*();
extern const std::array<LevelOverlayMount*, kOverlayDescriptorCount> mount_level_overlay;

// The mount cache: one word per row, the host pointer of the row's mounted level
// data or 0. Lives in .qvstate.
u32* overlay_mount_cache();

// The console address as a host pointer: the address itself inside the fixed
// console ranges, the translation of the mounted level's overlay inside the
// overlay range (null outside that overlay), null otherwise.
void* console_to_host(u32 address, int row);

// The mount of one row against a given cache word and rock-collision word (null
// when the build has none): what overlay_mount does with the build's own.
u8* overlay_mount_row(const OverlayDescriptor& row, u32& cache_word, u32* rock_word);
// The row choice over a given table and level.
int hosted_level_choose_from(const OverlayDescriptor* rows, int count, int level);
