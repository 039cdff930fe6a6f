// The current archive's INFO and FAT copies, residency, the file loaders with
// their release callbacks, the wave-archive links and the group loader.
#include "hal/sdat/snd_arc.h"

#include <cstring>

#include "hal/sdat/sdat_bytes.h"
#include "hal/sdat/snd_command.h"
#include "hal/threads/boot2_thread.h"

namespace {

// The archive that the lookups and loaders here work on. It is swapped for a moment while a block
// is released, so code that needs a particular archive must set it first.
P32<SdatArchive> g_current = nullptr;

constexpr u32 kFatHeader = 12;
// An entry holds the file's offset at +0, its size at +4 and its address in memory at +8, where
// zero means not resident.
constexpr u32 kFatEntry = 16;
constexpr u32 kLinkSlots = 24;      // bank: four {SWAR, next slot}; wave archive: chain head
constexpr u32 kLinkableHeader = 60;
constexpr u32 kChainSteps = 4096;   // more bank slots than any archive has

u32 info_size(const SdatArchive* a) { return sdat_rd32(a->header, kSdatHeaderInfoSize); }
u32 fat_size(const SdatArchive* a) { return sdat_rd32(a->header, kSdatHeaderFatSize); }

// Finds a record in three steps: the list's offset in the INFO header, the list's count, then the
// record's offset after that count. `minimum` is the number of bytes the caller may read from the
// result. A zero offset or an index outside the list is an ordinary miss and gives null without a
// report.
const u8* info_record(u32 list, s32 index, u32 minimum) {
    const SdatArchive* a = g_current;
    if (!a || !a->info || index < 0) return nullptr;
    const u8* info = a->info;
    const u32 size = info_size(a);
    // The eight list offsets fill bytes 8..39, so a block of 40 bytes holds whichever of them is
    // asked for.
    if (size < 40) return nullptr;
    const u32 at = sdat_rd32(info, 8 + 4 * list);
    if (at == 0) return nullptr;
    if (!sdat_fits(at, 4, size)) {
        sdat_report_damage("INFO list of the game's archive copy", at);
        return nullptr;
    }
    const u32 count = sdat_rd32(info, at);
    if (static_cast<u32>(index) >= count) return nullptr;
    // The table must reach through this index: index 2 needs 12 bytes after the count.
    if (!sdat_fits(u64(at) + 4, (u64(index) + 1) * 4, size)) {
        sdat_report_damage("INFO list of the game's archive copy", at);
        return nullptr;
    }
    const u32 record = sdat_rd32(info, at + 4 + 4 * static_cast<u32>(index));
    if (record == 0) return nullptr;
    if (!sdat_fits(record, minimum, size)) {
        sdat_report_damage("INFO record of the game's archive copy", record);
        return nullptr;
    }
    return info + record;
}

// The FAT entry of a file of the current archive, or null.
u8* fat_entry(u32 file_id) {
    SdatArchive* a = g_current;
    if (!a || !a->fat) return nullptr;
    const u32 size = fat_size(a);
    if (size < kFatHeader) return nullptr;
    const u32 count = sdat_rd32(a->fat, 8);
    if (file_id >= count) return nullptr;
    if (!sdat_fits(kFatHeader + u64(file_id) * kFatEntry, kFatEntry, size)) {
        sdat_report_damage("FAT of the game's archive copy (more entries than its block holds)", count);
        return nullptr;
    }
    return a->fat.get() + kFatHeader + kFatEntry * file_id;
}

// Runs when a block is released, when another archive may be current, so the owner is made current
// for the lookup and the previous one put back. Interrupts stay off meanwhile so that an interrupt
// handler cannot see the swapped archive.
void clear_residency(void* data, void* owner, u32 file_id) {
    const u32 saved = irq_flag_disable();
    SdatArchive* previous = SndArc_SetCurrent(static_cast<SdatArchive*>(owner));
    // The entry is cleared only if it still names this block. A block whose read failed was never
    // recorded, and the file may since have been loaded elsewhere.
    if (SndArc_GetFileAddress(file_id) == data) SndArc_SetFileAddress(file_id, nullptr);
    SndArc_SetCurrent(previous);
    irq_flag_restore(saved);
}

u32 end_of(void* data, u32 size) { return p32_narrow(data) + size; }

// A loaded file's block is 32 bytes larger than the file. Its link words are
// followed only when the file really is a bank or a wave archive long enough to
// hold them: a block whose read failed holds no file (its magic is cleared), and
// one too short for the words would have them written past its end.
constexpr u32 kLoadSlack = 32;
// A block of 132 bytes gives a file of 100. One smaller than the slack gives 0, which fails the
// bank and wave archive tests.
u32 loaded_size(u32 block_size) { return block_size >= kLoadSlack ? block_size - kLoadSlack : 0; }

// Takes a bank slot out of its wave archive's chain and clears it.
void unlink_slot(u8* slot) {
    u8* swar = p32_widen<u8>(sdat_rd32(slot, 0));
    if (swar) {
        u8* previous = nullptr;
        u8* at = p32_widen<u8>(sdat_rd32(swar, kLinkSlots));
        // The step limit ends the walk if damaged links form a circle.
        for (u32 steps = 0; at && steps < kChainSteps; ++steps) {
            u8* next = p32_widen<u8>(sdat_rd32(at, 4));
            if (at == slot) {
                if (previous) sdat_wr32(previous, 4, p32_narrow(next));
                else sdat_wr32(swar, kLinkSlots, p32_narrow(next));
                break;
            }
            previous = at;
            at = next;
        }
    }
    sdat_wr32(slot, 0, 0);
    sdat_wr32(slot, 4, 0);
}

// Empties each bank slot on the archive's chain, so that no bank there keeps the address of memory
// about to be reused. The command is given the range of the whole block, slack included.
void release_wave_archive(void* data, u32 size, void* owner, u32 file_id) {
    clear_residency(data, owner, file_id);
    SndCmd::LoadWaveArc(p32_narrow(data), end_of(data, size));
    u8* swar = static_cast<u8*>(data);
    if (!snd_arc_is_wave_archive(swar, loaded_size(size))) return;
    u8* slot = p32_widen<u8>(sdat_rd32(swar, kLinkSlots));
    for (u32 steps = 0; slot && steps < kChainSteps; ++steps) {
        // The next slot is read first, because clearing this one erases the way onward.
        u8* next = p32_widen<u8>(sdat_rd32(slot, 4));
        sdat_wr32(slot, 0, 0);
        sdat_wr32(slot, 4, 0);
        slot = next;
    }
    sdat_wr32(swar, kLinkSlots, 0);
}

// The counterpart of release_wave_archive: the bank's four slots leave their archives' chains,
// which would otherwise lead into released memory.
void release_bank(void* data, u32 size, void* owner, u32 file_id) {
    clear_residency(data, owner, file_id);
    SndCmd::LoadBank(p32_narrow(data), end_of(data, size));
    if (!snd_arc_is_bank(static_cast<u8*>(data), loaded_size(size))) return;
    for (u32 slot = 0; slot < 4; ++slot) unlink_slot(static_cast<u8*>(data) + kLinkSlots + 8 * slot);
}

void release_sequence(void* data, u32 size, void* owner, u32 file_id) {
    clear_residency(data, owner, file_id);
    SndCmd::LoadSeq(p32_narrow(data), end_of(data, size));
}

// A file already in memory is returned as it is, and then neither the heap nor the callback is
// used. The address is recorded only after a successful load, so a failed one is tried again on
// the next request.
void* load_resident(u32 file_id, SndReleaseFn* release, SndHeap* heap) {
    if (void* resident = SndArc_GetFileAddress(file_id)) return resident;
    void* data = SndArc::LoadFile(file_id, release, heap);
    if (data) SndArc_SetFileAddress(file_id, data);
    return data;
}

// A wave archive linked into slot `slot` of the bank, both checked as such;
// false when either is not.
bool link_checked(u8* bank, u32 bank_file, u32 slot, u8* swar, u32 swar_file) {
    if (!snd_arc_is_bank(bank, SndArc_GetFileSize(bank_file)) ||
        !snd_arc_is_wave_archive(swar, SndArc_GetFileSize(swar_file))) {
        // The report packs both file ids into one word, the bank's in the upper half: bank file 3
        // with archive file 5 gives 0x00030005.
        sdat_report_damage("bank or wave archive (too short to link)", bank_file << 16 | (swar_file & 0xFFFF));
        return false;
    }
    SndArc::LinkWaveArc(bank, slot, swar);
    return true;
}

// Returns 0 at the first failure; what was loaded before it stays resident. Archives are linked
// only when the flags ask for the bank as well, since `bank` is otherwise null even if the bank is
// already in memory.
u32 load_bank_with_archives(const u8* bank_info, u32 flags, SndHeap* heap) {
    const u32 bank_file = sdat_rd32(bank_info, 0);
    u8* bank = nullptr;
    if (flags & kSndLoadFlagBank) {
        bank = static_cast<u8*>(SndArc::LoadBankFile(bank_file, heap));
        if (!bank) return 0;
    }
    if (flags & kSndLoadFlagWaveArcs) {
        for (u32 slot = 0; slot < 4; ++slot) {
            const u16 number = sdat_rd16(bank_info, 4 + 2 * slot);
            if (number == 0xFFFF) continue;
            const u8* arc = SndArc_GetWaveArcInfo(number);
            if (!arc) return 0;
            const u32 swar_file = sdat_rd32(arc, 0);
            u8* swar = static_cast<u8*>(SndArc::LoadWaveArcFile(swar_file, heap));
            if (!swar) return 0;
            if (bank && !link_checked(bank, bank_file, slot, swar, swar_file)) return 0;
        }
    }
    return 1;
}

// A file loaded into the heap is as the archive holds it; the link words are
// cleared as the reader clears them in its own buffer.
void clear_loaded_links(u8* data, u32 size) {
    if (snd_arc_is_bank(data, size)) {
        // The 32 bytes are the four slots of 8. Bytes left from the file would be taken for
        // addresses by LinkWaveArc and unlink_slot.
        for (u32 i = 0; i < 32; ++i) data[kLinkSlots + i] = 0;
    } else if (snd_arc_is_wave_archive(data, size)) {
        sdat_wr32(data, kLinkSlots, 0);
    }
}

}  // namespace

SdatArchive* SndArc_GetCurrent() { return g_current; }

void SndArc_SetFileAddress(u32 file_id, const void* address) {
    if (u8* entry = fat_entry(file_id)) sdat_wr32(entry, 8, p32_narrow(address));
}
// Returns the archive that was current, so that a caller can put it back as clear_residency does.
SdatArchive* SndArc_SetCurrent(SdatArchive* archive) {
    SdatArchive* previous = g_current;
    g_current = archive;
    return previous;
}

const u8* SndArc_GetSeqInfo(s32 index) { return info_record(kSdatListSeq, index, 10); }
const u8* SndArc_GetSeqArcInfo(s32 index) { return info_record(kSdatListSeqArc, index, 4); }
// The 12 bytes are the file id and four 16-bit wave archive numbers, which load_bank_with_archives
// reads without further checks.
const u8* SndArc_GetBankInfo(s32 index) { return info_record(kSdatListBank, index, 12); }
const u8* SndArc_GetWaveArcInfo(s32 index) { return info_record(kSdatListWaveArc, index, 4); }
const u8* SndArc_GetPlayerInfo(s32 index) { return info_record(kSdatListPlayer, index, 8); }
// Only the item count is covered here, so LoadGroup must check the items itself.
const u8* SndArc_GetGroupInfo(s32 index) { return info_record(kSdatListGroup, index, 4); }

u8* SndArc_GetFileAddress(u32 file_id) {
    const u8* entry = fat_entry(file_id);
    return entry ? p32_widen<u8>(sdat_rd32(entry, 8)) : nullptr;
}

u32 SndArc_GetFileSize(u32 file_id) {
    const u8* entry = fat_entry(file_id);
    return entry ? sdat_rd32(entry, 4) : 0;
}

// The 60 bytes take in the link words, so a true result means they can be read and written. The
// size is tested before the magic is read.
bool snd_arc_is_bank(const u8* data, u32 size) {
    return data && size >= kLinkableHeader && sdat_magic(data, "SBNK");
}
bool snd_arc_is_wave_archive(const u8* data, u32 size) {
    return data && size >= kLinkableHeader && sdat_magic(data, "SWAR");
}

// Gives null when the archive's file is not resident. `size` is left alone when there is no INFO
// record, so the caller sets it beforehand.
u8* snd_seq_archive_data(s32 archive, u32* size) {
    const u8* info = SndArc_GetSeqArcInfo(archive);
    if (!info) return nullptr;
    const u32 file = sdat_rd32(info, 0);
    u8* data = SndArc_GetFileAddress(file);
    *size = SndArc_GetFileSize(file);
    return data;
}

const u8* SndArc_GetSeqEntry(s32 archive, s32 index) {
    u32 size = 0;
    const u8* data = snd_seq_archive_data(archive, &size);
    if (!data || index < 0) return nullptr;
    if (size < 32) {
        sdat_report_damage("sequence archive (shorter than its header)", static_cast<u32>(archive));
        return nullptr;
    }
    const u32 count = sdat_rd32(data, 28);
    if (static_cast<u32>(index) >= count) return nullptr;
    if (!sdat_fits(32 + u64(index) * 12, 12, size)) {
        sdat_report_damage("sequence archive (entries past its end)", static_cast<u32>(archive));
        return nullptr;
    }
    // The result points 4 bytes into the entry, past its offset word: index 2 gives 32 + 24 + 4 =
    // 60. snd_seq_entry_read expects exactly this pointer.
    return data + 32 + 12 * static_cast<u32>(index) + 4;
}

SndSeqArcEntry snd_seq_entry_read(const u8* fields) {
    SndSeqArcEntry e;
    // Steps back to the offset word, so `fields` must come from SndArc_GetSeqEntry or point as far
    // into an entry.
    e.offset = sdat_rd32(fields - 4, 0);
    e.bank = sdat_rd16(fields, 0);
    e.volume = fields[2];
    e.channel_priority = fields[3];
    e.player_priority = fields[4];
    e.group = fields[5];
    return e;
}

namespace SndArc {

void* LoadFile(u32 file_id, SndReleaseFn* release, SndHeap* heap) {
    SdatArchive* a = g_current;
    const u8* entry = fat_entry(file_id);
    if (!a || !entry || !heap) return nullptr;
    const u32 offset = sdat_rd32(entry, 0);
    const u32 size = sdat_rd32(entry, 4);
    // Keeps the size plus the slack from wrapping, and the size itself within the signed length
    // that the read takes.
    if (size > 0x7FFFFFFFu - 64) return nullptr;
    // The current archive and the file id go with the block, so that its release callback can find
    // the right FAT entry later.
    void* data = SndHeap_AllocNamedBlock(heap, size + kLoadSlack, release, a, file_id);
    if (!data) return nullptr;
    // The block stays in its level when the read fails; whatever the heap's
    // memory held before must not read as a bank or wave archive at its release.
    std::memset(data, 0, 4);
    FsFile* file = &a->file;
    if (!file->archive) return nullptr;  // the archive's file is not open
    if (!FsFile::Seek(file, static_cast<s32>(offset), 0)) return nullptr;
    // A short read counts as a failure, and the magic is cleared again because part of the file
    // may already have arrived.
    if (FsFile::Read(file, data, static_cast<s32>(size)) != static_cast<s32>(size)) {
        std::memset(data, 0, 4);
        return nullptr;
    }
    clear_loaded_links(static_cast<u8*>(data), size);
    return data;
}

void* LoadSeqFile(u32 file_id, SndHeap* heap) { return load_resident(file_id, &release_sequence, heap); }
void* LoadBankFile(u32 file_id, SndHeap* heap) { return load_resident(file_id, &release_bank, heap); }
void* LoadWaveArcFile(u32 file_id, SndHeap* heap) { return load_resident(file_id, &release_wave_archive, heap); }

void LinkWaveArc(u8* bank, u32 slot, u8* swar) {
    if (slot > 3) return;
    u8* s = bank + kLinkSlots + 8 * slot;
    const u32 linked = sdat_rd32(s, 0);
    // A slot must not be added twice: if it were already the chain's head, its next word would
    // come to name itself.
    if (linked == p32_narrow(swar)) return;
    if (linked) unlink_slot(s);
    // The slot goes in at the head of the chain. It takes over the old head before the head is
    // replaced, or the rest of the chain would be lost: with A linked, adding B gives head B, then
    // A.
    sdat_wr32(s, 4, sdat_rd32(swar, kLinkSlots));
    sdat_wr32(swar, kLinkSlots, p32_narrow(s));
    sdat_wr32(s, 0, p32_narrow(swar));
}

// The bank and its wave archives come before the sequence. Both INFO records must exist even when
// the flags ask for only one of the files.
u32 LoadSeq(s32 index, u32 flags, SndHeap* heap) {
    const u8* seq = SndArc_GetSeqInfo(index);
    if (!seq) return 0;
    const u8* bank = SndArc_GetBankInfo(sdat_rd16(seq, 4));
    if (!bank) return 0;
    if (!load_bank_with_archives(bank, flags, heap)) return 0;
    if (flags & kSndLoadFlagSeq) return LoadSeqFile(sdat_rd32(seq, 0), heap) ? 1 : 0;
    return 1;
}

u32 LoadBank(s32 index, u32 flags, SndHeap* heap) {
    const u8* bank = SndArc_GetBankInfo(index);
    if (!bank) return 0;
    return load_bank_with_archives(bank, flags, heap);
}

u32 LoadWaveArc(s32 index, SndHeap* heap) {
    const u8* arc = SndArc_GetWaveArcInfo(index);
    return arc && LoadWaveArcFile(sdat_rd32(arc, 0), heap) ? 1 : 0;
}

// A sequence archive goes through the same loader as a single sequence, so its release also runs
// release_sequence.
u32 LoadSeqArc(s32 index, SndHeap* heap) {
    const u8* arc = SndArc_GetSeqArcInfo(index);
    return arc && LoadSeqFile(sdat_rd32(arc, 0), heap) ? 1 : 0;
}

u32 LoadGroup(s32 index, SndHeap* heap) {
    const u8* group = SndArc_GetGroupInfo(index);
    if (!group) return 0;
    const SdatArchive* a = g_current;
    const u32 at = static_cast<u32>(group - a->info.get());
    const u32 count = sdat_rd32(group, 0);
    // Three items need 24 bytes after the count. The product is taken in 64 bits so that a huge
    // count cannot wrap and pass.
    if (!sdat_fits(u64(at) + 4, u64(count) * 8, info_size(a))) {
        sdat_report_damage("group record of the game's archive copy", static_cast<u32>(index));
        return 0;
    }
    for (u32 i = 0; i < count; ++i) {
        const u8* item = group + 4 + 8 * i;
        const u32 flags = item[1];
        const s32 number = static_cast<s32>(sdat_rd32(item, 4));
        u32 ok = 1;
        // The flags matter only to sequences and banks. An unknown kind is skipped and counts as
        // loaded, while a failed item ends the group and leaves the earlier ones resident.
        switch (item[0]) {
        case 0: ok = LoadSeq(number, flags, heap); break;
        case 1: ok = LoadBank(number, flags, heap); break;
        case 2: ok = LoadWaveArc(number, heap); break;
        case 3: ok = LoadSeqArc(number, heap); break;
        default: break;
        }
        if (!ok) return 0;
    }
    return 1;
}

}  // namespace SndArc
