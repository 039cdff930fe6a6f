// What the sequencer asks of sequences and banks: a sequence's channel
// priority, a bank's wave-archive links and an instrument's note region.
#include <cstring>

#include "hal/sdat/sdat_archive.h"
#include "hal/sdat/sdat_bytes.h"

namespace {

constexpr int kDefaultPriority = 64;
constexpr u32 kBankLinks = 24;       // four slots of {SWAR, next slot}
constexpr u32 kBankInstruments = 56;
constexpr u32 kBankTable = 60;
constexpr u32 kRegionBytes = 10;

// The file that starts exactly at `address`, with its size.
bool file_at(const u8* address, u32* id, u32* size) {
    const s32 found = sdat_file_id_of(address);
    // An address inside a file but not at its start is refused, because the callers check offsets
    // from this address against the whole file's size.
    if (found < 0 || sdat_file_data(static_cast<u32>(found)) != address) return false;
    *id = static_cast<u32>(found);
    *size = sdat_file_size(*id);
    return true;
}

}  // namespace

int sdat_seq_priority(const u8* sequence, u32 offset) {
    const s32 id = sdat_file_id_of(sequence);
    if (id < 0) return kDefaultPriority;
    const u8* file = sdat_file_data(static_cast<u32>(id));
    const u32 size = sdat_file_size(static_cast<u32>(id));
    if (!file || size < 4) return kDefaultPriority;
    if (sdat_magic(file, "SSAR")) {
        if (size < 32) return kDefaultPriority;
        const u32 count = sdat_rd32(file, 28);
        // The fit test ends the walk at the end of the file when the count claims more entries
        // than are there. The first entry with this offset wins.
        for (u32 i = 0; i < count && sdat_fits(32 + u64(i) * 12, 12, size); ++i)
            if (sdat_rd32(file, 32 + 12 * i) == offset) return sdat_rd8(file, 32 + 12 * i + 7);
        return kDefaultPriority;
    }
    if (sdat_magic(file, "SSEQ")) {
        const u32 count = sdat_info_count(kSdatListSeq);
        for (u32 i = 0; i < count; ++i) {
            const u8* record = sdat_info_entry(kSdatListSeq, i);
            // Only the low 16 bits of the file ids are compared. The first sequence record that
            // names the file gives the priority, and `offset` plays no part for an SSEQ.
            if (record && (sdat_rd32(record, 0) & 0xFFFF) == (static_cast<u32>(id) & 0xFFFF))
                return sdat_rd8(record, 7);
        }
    }
    return kDefaultPriority;
}

int sdat_bank_link_wavearcs(const u8* bank) {
    u32 id = 0, size = 0;
    if (!bank || !file_at(bank, &id, &size) || size < kBankTable || !sdat_magic(bank, "SBNK")) return 0;
    u8* writable = sdat_file_data(id);
    const u8* record = nullptr;
    const u32 banks = sdat_info_count(kSdatListBank);
    for (u32 i = 0; i < banks && !record; ++i) {
        const u8* r = sdat_info_entry(kSdatListBank, i);
        if (r && sdat_rd32(r, 0) == id) record = r;
    }
    if (!record) return 0;
    int stored = 0;
    for (u32 slot = 0; slot < 4; ++slot) {
        const u16 number = sdat_rd16(record, 4 + 2 * slot);
        // 0xFFFF marks a slot without an archive. A link that is already set is kept, so calling
        // again neither changes nor counts it.
        if (number == 0xFFFF || sdat_rd32(writable, kBankLinks + 8 * slot) != 0) continue;
        const u8* arc = sdat_info_entry(kSdatListWaveArc, number);
        if (!arc) continue;
        const u32 arc_file = sdat_rd32(arc, 0);
        const u8* swar = sdat_file_data(arc_file);
        if (!swar || sdat_file_size(arc_file) < 4 || !sdat_magic(swar, "SWAR")) continue;
        sdat_wr32(writable, kBankLinks + 8 * slot, p32_narrow(swar));
        ++stored;
    }
    return stored;
}

int sdat_find_region(const u8* bank, int program, int key, SdatNoteRegion* region, const u8** swar) {
    u32 id = 0, size = 0;
    if (!bank || !file_at(bank, &id, &size) || size < kBankTable || !sdat_magic(bank, "SBNK")) return 0;
    const u32 count = sdat_rd32(bank, kBankInstruments);
    if (program < 0 || static_cast<u32>(program) >= count) return 0;
    const u64 entry = kBankTable + 4 * u64(program);
    if (!sdat_fits(entry, 4, size)) {
        sdat_report_damage("bank instrument table", id);
        return 0;
    }
    // A table entry is a type byte followed by a 16-bit offset from the bank's start, hence the
    // read at an odd address. Zero in either means no instrument.
    const u8 type = sdat_rd8(bank, static_cast<u32>(entry));
    const u32 offset = sdat_rd16(bank, static_cast<u32>(entry) + 1);
    if (type == 0 || offset == 0) return 0;
    u64 at;
    if (type >= 1 && type <= 5) {
        at = offset;
    } else if (type == 16) {
        if (!sdat_fits(offset, 2, size)) {
            sdat_report_damage("bank key-range instrument", id);
            return 0;
        }
        const int lowest = sdat_rd8(bank, offset), highest = sdat_rd8(bank, offset + 1);
        if (key < lowest || key > highest) return 0;
        // Each key has 12 bytes after the two range bytes, the region being the last 10 of them.
        // With lowest 36 and key 40 this gives offset + 4 + 48.
        at = offset + 4 + u64(key - lowest) * 12;
    } else if (type == 17) {
        if (!sdat_fits(offset, 8, size)) {
            sdat_report_damage("bank key-split instrument", id);
            return 0;
        }
        int chosen = -1;
        for (int i = 0; i < 8; ++i) {
            const int upper = sdat_rd8(bank, offset + i);
            if (upper == 0) return 0;
            // The first upper bound not below the key picks the region, and a zero bound ends the
            // list. With bounds 40, 60, 127, key 50 picks region 1, at offset + 10 + 12.
            if (key <= upper) {
                chosen = i;
                break;
            }
        }
        if (chosen < 0) return 0;
        at = offset + 10 + u64(chosen) * 12;
    } else {
        return 0;
    }
    if (!sdat_fits(at, kRegionBytes, size)) {
        sdat_report_damage("bank note region", id);
        return 0;
    }
    SdatNoteRegion r;
    std::memcpy(&r, bank + at, kRegionBytes);
    if (r.wave_arc > 3) return 0;
    // An empty link means that the slot's wave archive has not been linked, so the lookup fails
    // and leaves both outputs untouched.
    const u32 linked = sdat_rd32(bank, kBankLinks + 8 * r.wave_arc);
    if (!linked) return 0;
    *region = r;
    *swar = p32_widen<const u8>(linked);
    return 1;
}
