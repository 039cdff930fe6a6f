/*
 * Works out which overlays are resident for the level being entered and points each contested word
 * at the one resident copy of its target. xl_seat_report fetches the build's tables and hands them
 * to xl_seat_report_with, which fills a residency set from overlays 1 and 2, the level's own
 * overlay and the object-overlay walk, then settles the words one by one. The words keep what the
 * previous mount wrote, so a word that cannot be bound this time is put back to its cartridge
 * value.
 */
#include "hosting/overlays/cross_words.h"

#include <bitset>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/settings/env_switch.h"
#include "hosting/overlays/overlay_mount.h"
#include "hosting/overlays/overlay_services.h"
#include "platform/memory_probe.h"

namespace {

using Residency = std::bitset<kOverlayIdCount>;

bool is_resident(const Residency& r, u32 id) { return id < kOverlayIdCount && r.test(id); }

u32 read_word(const u8* at) {
    u32 v;
    std::memcpy(&v, at, 4);
    return v;
}

// The number is parsed from the overlay's name past its two-letter prefix, so "ov016" gives 16. A
// level without a row gives -1, and the caller then marks no own overlay.
int own_overlay(int level) {
    const OverlayDescriptor* rows = overlay_descriptors();
    for (int k = 0; k < kOverlayDescriptorCount; ++k)
        if (rows[k].level == level) return std::atoi(rows[k].overlay.get() + 2);
    return -1;
}

struct Walk {
    Residency* resident;
    int level;
};

void mark(u32 raw, void* context) {
    auto* walk = static_cast<Walk*>(context);
    // The level's own residency callback turns an identity token into its
    // overlay number (and marks it in the level's table); other ids come back as given.
    const u32 id = static_cast<u32>(xl_seat_mark_overlay(static_cast<s32>(raw)));
    // The unsigned compare also refuses a negative id, which arrives here as a huge number;
    // bitset::set would throw on it.
    if (id < kOverlayIdCount) {
        walk->resident->set(id);
        return;
    }
    static bool reported = false;
    if (reported) return;
    reported = true;
    std::fprintf(stderr, "  [xl-seat] level %d: the object-overlay walk passed id %d, outside 0..%d -- ignored\n",
                 walk->level, static_cast<int>(id), static_cast<int>(kOverlayIdCount - 1));
}

// The trace's description of what a bound word now points at.
void describe_target(char* out, std::size_t size, u32 target) {
    const u8* at = reinterpret_cast<const u8*>(static_cast<std::uintptr_t>(target));
    if (!memory_readable(at, 8)) {
        std::snprintf(out, size, " reads (unreadable)");
        return;
    }
    // The first probe covered 8 bytes only; the words at +8 and +12 need all 16 readable.
    if (std::memcmp(at, "CLPS", 4) == 0 && memory_readable(at, 16)) {
        u16 n;
        std::memcpy(&n, at + 6, 2);
        std::snprintf(out, size, " CLPS n=%u row0=%08x:%08x", static_cast<unsigned>(n), read_word(at + 8),
                      read_word(at + 12));
        return;
    }
    std::snprintf(out, size, " reads %08x %08x", read_word(at), read_word(at + 4));
}

}  // namespace

void xl_seat_report(int level) {
    const CrossWordTables tables = cross_word_tables();
    // Without the build's words there is nothing to bind or to count: a summary
    // of 0 words would read as a check that found nothing wrong.
    if (!tables.words) {
        static bool said = false;
        if (!said)
            std::fprintf(stderr,
                         "[xl-seat] this build's tables carry no contested cross words: none was checked against the "
                         "cartridge, and none was bound\n");
        said = true;
        return;
    }
    xl_seat_report_with(level, tables);
}

void xl_seat_report_with(int level, const CrossWordTables& t) {
    static const bool trace = switch_present("VORNAX_TRACE_XLSEAT");
    Residency resident;
    // A level outside 0..51 leaves the set empty, so each word ends as "owner not loaded" and goes
    // back to its cartridge value.
    if (level >= 0 && level < kResidencyLevels) {
        resident.set(1);
        resident.set(2);
        const int own = own_overlay(level);
        if (own >= 0) resident.set(static_cast<std::size_t>(own));
        Walk walk{&resident, level};
        stage_object_overlay_walk(mark, &walk, level);
    }
    int bound = 0, not_loaded = 0, none = 0, doubled = 0, written = 0;
    bool unexpected = false;
    for (u32 w = 0; w < t.word_count; ++w) {
        const CrossWord& word = t.words[w];
        const CrossCandidate* copy = nullptr;
        const char* verdict;
        u32 target = word.rom_value;
        // Widened to 32 bits, the sum of the two 16-bit fields cannot wrap. A range running past
        // the candidate table is never read, and its word counts no copies.
        const bool candidates_ok = u32{word.first_candidate} + word.candidate_count <= t.candidate_count;
        if (!is_resident(resident, word.owner)) {
            verdict = "owner not loaded";
            ++not_loaded;
        } else {
            int count = 0;
            for (u32 c = 0; candidates_ok && c < word.candidate_count; ++c) {
                const CrossCandidate& k = t.candidates[word.first_candidate + c];
                if (is_resident(resident, k.overlay)) {
                    ++count;
                    copy = &k;
                }
            }
            if (count == 1) {
                verdict = "bound";
                target = copy->copy;
                ++bound;
            } else {
                // With two resident copies the pointer still holds the last one found; clearing it
                // keeps the second-address test and the trace below from treating the word as
                // bound.
                copy = nullptr;
                verdict = count == 0 ? "no resident copy" : "TWO resident copies, left raw";
                ++(count == 0 ? none : doubled);
            }
        }
        const u32 held = read_word(word.where);
        bool known = held == word.rom_value;
        // An earlier mount for another level may have left any candidate's address here, so all of
        // them count as known, resident now or not.
        for (u32 c = 0; !known && candidates_ok && c < word.candidate_count; ++c) {
            const CrossCandidate& k = t.candidates[word.first_candidate + c];
            known = held == k.copy || (k.second != 0 && held == k.second);
        }
        if (!known) {
            std::fprintf(stderr, "  [xl-seat] level %d: word %u (rom %08x) held %08x, not the ROM address or a copy of it\n",
                         level, w, word.rom_value, held);
            unexpected = true;
        }
        // A word already holding the second address of its bound copy stays as it is: it counts as
        // bound but not as written.
        const bool keeps_second = copy && copy->second != 0 && held == copy->second;
        // An unexpected value was only reported above; it differs from the target as well, so it
        // is overwritten here.
        if (!keeps_second && held != target) {
            std::memcpy(word.where, &target, 4);
            ++written;
        }
        if (trace) {
            char suffix[96] = "";
            if (copy) describe_target(suffix, sizeof suffix, keeps_second ? held : target);
            std::fprintf(stderr, "  [xl-seat] level %d word %u rom %08x owner ov%03u -> %08x (%s, copy ov%03u)%s\n", level,
                         w, word.rom_value, static_cast<unsigned>(word.owner), keeps_second ? held : target, verdict,
                         copy ? static_cast<unsigned>(copy->overlay) : 0u, suffix);
        }
    }
    // The four verdict counts add up to the word count. The written count stands apart: it is 0
    // when the words already held their values.
    std::fprintf(stderr,
                 "  [xl-seat] level %d: %u contested cross words, %d bound to the resident copy, %d owner not loaded, %d no resident copy, %d doubly covered (%d written)%s\n",
                 level, t.word_count, bound, not_loaded, none, doubled, written,
                 unexpected ? ", UNEXPECTED VALUES SEEN" : "");
}
