/*
 * Checks that the pointers in the game's sprite template arrays lead to usable templates, and
 * counts those that do not. Each group is looked up by name, and every pointer it holds, up to the
 * listed count, is tested for its address and then for an end mark. The per-frame hook goes
 * through a cached result, so the scan and its messages happen once however often it is called.
 */
#include "diag/probes/sprite_checks.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "diag/probes/probe_services.h"
#include "hosting/romdata/game_data.h"
#include "platform/env.h"
#include "render/twod/twod_services.h"

const SpriteTemplateGroup kSpriteTemplateGroupTable[kSpriteTemplateGroups] = {
    {"OAM::MM_PLAYER_ICONS", 16},
    {"OAM::MM_VS_PLAYER_ICONS", 16},
    {"OAM::MM_VS_PLAYER_ICONS_S", 16},
    {"OAM::MM_STAR_MARKERS", 8},
    {"OAM::MM_STAR_KEYS", 2},
    {"data_ov002_0210c748", 3},
    {"data_ov002_0210cac8", 3},
    {"data_ov002_0210c230", 9},
    {"OAM::VS_YELLOW_NUMBERS", 10},
    {"OAM::NUMBERS", 10},
    {"data_ov001_020abd98", 3},
    {"data_ov001_020ac218", 3},
    {"data_ov001_020ac64c", 3},
    {"data_ov001_020acb68", 3},
    {"OAM::CONTROLLER_MODE_TEXTS", 3},
};

namespace {

constexpr u32 kMainMemory = 0x02000000, kMainMemoryEnd = 0x02400000;
constexpr int kTemplateScan = 64;
constexpr u16 kTemplateEnd = 0xFFFF;

// The template's entries are read only as far as the object of the game's
// data it lies in reaches.
bool ends_within(u32 word, int entries) {
    const u8* at = reinterpret_cast<const u8*>(static_cast<std::uintptr_t>(word));
    const GameDataSpan span = game_data_span(at);
    // Entries are 8 bytes, and only whole ones inside the object are read: with 20 bytes left, the
    // limit of 64 drops to 2. The end mark is the last halfword of an entry, at offset 6.
    if (span.end > at) entries = std::min<long>(entries, (span.end - at) / 8);
    for (int i = 0; i < entries; ++i) {
        u16 fourth;
        std::memcpy(&fourth, at + 8 * i + 6, 2);
        if (fourth == kTemplateEnd) return true;
    }
    return false;
}

}  // namespace

int sprite_template_check_run() {
    const bool quiet = env_present("VORNAX_NO_OAM_CHECK");
    int bad = 0;
    for (const SpriteTemplateGroup& g : kSpriteTemplateGroupTable) {
        u32 held = 0;
        const u32* words = sprite_template_array(g.name, &held);
        if (!words) continue;
        const int entries = held < u32(g.entries) ? int(held) : g.entries;
        if (entries < g.entries && !quiet)
            std::fprintf(stderr, "  [oam] %s holds %d of its %d entries; the rest are not checked\n", g.name, entries,
                         g.entries);
        for (int i = 0; i < entries; ++i) {
            const u32 word = words[i];
            const char* why = nullptr;
            // The order matters: ends_within reads through the pointer, so null, unrebased and
            // unknown addresses must be ruled out first. The first reason that applies is the one
            // reported.
            if (word == 0)
                why = "NULL";
            else if (word >= kMainMemory && word < kMainMemoryEnd)
                why = "RAW QV ADDRESS (rebase missed it)";
            else if (!game_data_span(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(word))).begin)
                why = "NOT IN THE GAME DATA";
            else if (!ends_within(word, kTemplateScan))
                why = "NO 0xffff TERMINATOR in 64 entries";
            if (!why) continue;
            ++bad;
            if (!quiet) std::fprintf(stderr, "  [oam] %s[%d] = %08x -- %s\n", g.name, i, word, why);
        }
    }
    if (!quiet) std::fprintf(stderr, "  [oam] sprite templates: %d bad entries\n", bad);
    return bad;
}

int sprite_template_check() {
    // The static is initialised on the first call only, so later calls return the stored count
    // without scanning again.
    static const int bad = sprite_template_check_run();
    return bad;
}

void oam_check_frame() { sprite_template_check(); }
