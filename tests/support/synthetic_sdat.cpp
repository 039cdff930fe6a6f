/*
 * Writes Nintendo DS sound files byte by byte into growing buffers, then packs them into one SDAT
 * archive. The make_ functions each return a complete file, or a bare wave record in the case of
 * make_swav, and the _record functions return INFO entries. A caller adds files to an SdatBuilder,
 * sets records that refer to them by id, and calls build, which lays out INFO, FAT and FILE behind
 * the header. Sizes and offsets are filled in once the bytes they describe exist, so the order of
 * writes matters throughout. The standard archive is assembled this way and cached.
 */
#include "tests/support/synthetic_sdat.h"

#include <cstdio>
#include <cstring>

// Little-endian; bits above the low 16 are dropped without notice. A write past the end grows the
// buffer, and the gap is filled with zeros.
void sdat_put16(Bytes& b, std::size_t at, u32 v) {
    if (b.size() < at + 2) b.resize(at + 2);
    b[at] = u8(v);
    b[at + 1] = u8(v >> 8);
}

void sdat_put32(Bytes& b, std::size_t at, u32 v) {
    if (b.size() < at + 4) b.resize(at + 4);
    for (int i = 0; i < 4; ++i) b[at + i] = u8(v >> (8 * i));
}

namespace {

// Copies exactly four characters without a terminator, so a shorter name has to be padded, as in
// "FAT ".
void put_magic(Bytes& b, std::size_t at, const char* magic) {
    if (b.size() < at + 4) b.resize(at + 4);
    std::memcpy(b.data() + at, magic, 4);
}

void align(Bytes& b, std::size_t to) {
    while (b.size() % to) b.push_back(0);
}

// The common file header: magic, byte-order mark, version, size, header size,
// one block.
Bytes file_header(const char* magic) {
    // The size word at offset 8 stays zero here; finish fills it in.
    Bytes b(16, 0);
    put_magic(b, 0, magic);
    sdat_put16(b, 4, 0xFEFF);
    sdat_put16(b, 6, 0x0100);
    sdat_put16(b, 12, 16);
    sdat_put16(b, 14, 1);
    return b;
}

// Has to come after the last append, because it records the buffer's length at the moment of the
// call.
void finish(Bytes& b) { sdat_put32(b, 8, u32(b.size())); }

}  // namespace

// The id is the position in files_, and build writes the FAT rows in that same order, so ids
// follow the order of the add_file calls.
u32 SdatBuilder::add_file(const Bytes& bytes) {
    files_.push_back(bytes);
    return u32(files_.size() - 1);
}

// `list` must be below 8 and is not checked. Growing the list leaves empty records in between,
// which build treats as absent: setting only index 59 gives a count of 60 with 59 zero offsets.
void SdatBuilder::set_record(u32 list, u32 index, const Bytes& record) {
    auto& l = lists_[list];
    if (l.size() <= index) l.resize(index + 1);
    l[index] = record;
}

Bytes SdatBuilder::build(u32 header_bytes) const {
    // INFO: magic, size, eight list offsets, reserved to 0x40; the lists; the records.
    Bytes info(0x40, 0);
    put_magic(info, 0, "INFO");
    for (u32 list = 0; list < 8; ++list) {
        const auto& records = lists_[list];
        // An unused list keeps offset 0 in the INFO header.
        if (records.empty()) continue;
        const u32 list_at = u32(info.size());
        sdat_put32(info, 8 + 4 * list, list_at);
        sdat_put32(info, list_at, u32(records.size()));
        // Kept as an offset rather than a pointer, since appending the records below may
        // reallocate the buffer.
        const u32 table = u32(info.size());
        info.resize(table + 4 * records.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (records[i].empty()) continue;
            align(info, 4);
            const u32 at = u32(info.size());
            info.insert(info.end(), records[i].begin(), records[i].end());
            // Record offsets count from the start of INFO, unlike the FAT offsets below, which
            // count from the start of the archive.
            sdat_put32(info, table + 4 * i, at);
        }
    }
    align(info, 4);
    sdat_put32(info, 4, u32(info.size()));

    const u32 header = header_bytes;
    const u32 info_at = header;
    const u32 fat_at = info_at + u32(info.size());
    Bytes fat(12 + 16 * files_.size(), 0);
    put_magic(fat, 0, "FAT ");
    sdat_put32(fat, 4, u32(fat.size()));
    sdat_put32(fat, 8, u32(files_.size()));
    const u32 file_block_at = fat_at + u32(fat.size());
    Bytes file_block(16, 0);
    put_magic(file_block, 0, "FILE");
    sdat_put32(file_block, 8, u32(files_.size()));
    // Padding goes by the position in the whole archive, not in the block. In the standard archive
    // INFO takes 492 bytes, so FAT starts at 64 + 492 = 556 and FILE at 556 + 108 = 664; its
    // 16-byte header ends at 680, and 24 zeros bring the first file to 704.
    for (std::size_t i = 0; i < files_.size(); ++i) {
        while ((file_block_at + file_block.size()) % 32) file_block.push_back(0);
        const u32 at = file_block_at + u32(file_block.size());
        sdat_put32(fat, 12 + 16 * i, at);
        sdat_put32(fat, 12 + 16 * i + 4, u32(files_[i].size()));
        file_block.insert(file_block.end(), files_[i].begin(), files_[i].end());
    }
    sdat_put32(file_block, 4, u32(file_block.size()));

    // `header_bytes` must be at least 48: the fields below reach that far, and a smaller header
    // would grow and shift the blocks away from the offsets already computed.
    Bytes out(header, 0);
    put_magic(out, 0, "SDAT");
    sdat_put16(out, 4, 0xFEFF);
    sdat_put16(out, 6, 0x0100);
    sdat_put16(out, 12, header);
    sdat_put16(out, 14, 4);
    // The pair at 16 and 20, the place of the symbol block, stays zero because none is written.
    sdat_put32(out, 24, info_at);
    sdat_put32(out, 28, u32(info.size()));
    sdat_put32(out, 32, fat_at);
    sdat_put32(out, 36, u32(fat.size()));
    sdat_put32(out, 40, file_block_at);
    sdat_put32(out, 44, u32(file_block.size()));
    out.insert(out.end(), info.begin(), info.end());
    out.insert(out.end(), fat.begin(), fat.end());
    out.insert(out.end(), file_block.begin(), file_block.end());
    sdat_put32(out, 8, u32(out.size()));
    return out;
}

Bytes make_ssar(const std::vector<SsarEntry>& entries, const Bytes& data) {
    Bytes b = file_header("SSAR");
    put_magic(b, 16, "DATA");
    sdat_put32(b, 28, u32(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::size_t at = 32 + 12 * i;
        sdat_put32(b, at, entries[i].offset);
        sdat_put16(b, at + 4, entries[i].bank);
        // The bank write ends the buffer at +6, so it must grow to the full 12-byte entry before
        // the single bytes are stored; the last two stay zero.
        b.resize(at + 12);
        b[at + 6] = entries[i].volume;
        b[at + 7] = entries[i].channel_priority;
        b[at + 8] = entries[i].player_priority;
        b[at + 9] = entries[i].group;
    }
    if (b.size() < 32) b.resize(32);
    align(b, 4);
    // The data offset counts from the start of the file: three entries give 32 + 3 * 12 = 68. Each
    // entry's own offset is relative to that point.
    sdat_put32(b, 24, u32(b.size()));
    b.insert(b.end(), data.begin(), data.end());
    // The block size leaves out the 16-byte file header.
    sdat_put32(b, 20, u32(b.size() - 16));
    finish(b);
    return b;
}

Bytes make_sseq(const Bytes& data) {
    Bytes b = file_header("SSEQ");
    put_magic(b, 16, "DATA");
    sdat_put32(b, 24, 28);
    b.resize(28);
    b.insert(b.end(), data.begin(), data.end());
    sdat_put32(b, 20, u32(b.size() - 16));
    finish(b);
    return b;
}

namespace {

// Writes 10 bytes at `at`, growing the buffer if needed but never shrinking it.
void put_region(Bytes& b, std::size_t at, const NoteRegionSpec& r) {
    sdat_put16(b, at, r.wave);
    sdat_put16(b, at + 2, r.wave_arc);
    b.resize(std::max(b.size(), at + 10));
    b[at + 4] = r.root_key;
    b[at + 5] = r.attack;
    b[at + 6] = r.decay;
    b[at + 7] = r.sustain;
    b[at + 8] = r.release;
    b[at + 9] = r.pan;
}

}  // namespace

Bytes make_sbnk(const std::vector<InstrumentSpec>& instruments) {
    Bytes b = file_header("SBNK");
    put_magic(b, 16, "DATA");
    b.resize(60 + 4 * instruments.size());
    sdat_put32(b, 56, u32(instruments.size()));
    for (std::size_t i = 0; i < instruments.size(); ++i) {
        const InstrumentSpec& in = instruments[i];
        const std::size_t entry = 60 + 4 * i;
        b[entry] = in.type;
        if (in.type == 0) continue;
        align(b, 4);
        const std::size_t at = b.size();
        // The offset sits unaligned right after the type byte and has only 16 bits, so instrument
        // data must start below 64 KiB.
        sdat_put16(b, entry + 1, u32(at));
        if (in.type >= 1 && in.type <= 5) {
            // Throws if a direct instrument comes without a region.
            put_region(b, at, in.regions.at(0));
        } else if (in.type == 16) {
            b.resize(at + 4);
            b[at] = in.low;
            b[at + 1] = in.high;
            // Regions are 12 bytes apart but only 10 are written, the other two staying zero.
            // Region k belongs to key low + k, so the range 60..62 needs three.
            for (std::size_t k = 0; k < in.regions.size(); ++k) put_region(b, at + 4 + 12 * k, in.regions[k]);
            b.resize(at + 4 + 12 * in.regions.size());
        } else if (in.type == 17) {
            b.resize(at + 10);
            // Unused split bytes stay zero, and splits beyond the eighth are ignored.
            for (std::size_t k = 0; k < in.splits.size() && k < 8; ++k) b[at + k] = in.splits[k];
            for (std::size_t k = 0; k < in.regions.size(); ++k) put_region(b, at + 10 + 12 * k, in.regions[k]);
            // Pads the last region to its full 12 bytes.
            b.resize(at + 10 + 12 * in.regions.size());
        }
    }
    align(b, 4);
    sdat_put32(b, 20, u32(b.size() - 16));
    finish(b);
    return b;
}

Bytes make_swav(u8 format, bool loop, u16 rate, u16 loop_start_words, u32 loop_length_words, const Bytes& data) {
    Bytes b(12, 0);
    b[0] = format;
    b[1] = loop ? 1 : 0;
    sdat_put16(b, 2, rate);
    // Rate 0 gives 0 instead of a division by zero. 16384 gives 1022; rates from 1 to 255 give a
    // quotient too large for the 16-bit field, which keeps only its low bits.
    sdat_put16(b, 4, rate ? 16756991 / rate : 0);
    sdat_put16(b, 6, loop_start_words);
    sdat_put32(b, 8, loop_length_words);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

Bytes make_swar(const std::vector<Bytes>& waves) {
    Bytes b = file_header("SWAR");
    put_magic(b, 16, "DATA");
    b.resize(60 + 4 * waves.size());
    sdat_put32(b, 56, u32(waves.size()));
    for (std::size_t i = 0; i < waves.size(); ++i) {
        align(b, 4);
        // Taken after the alignment, so it points at the wave itself. With three waves the table
        // ends at 72, where the first one begins.
        sdat_put32(b, 60 + 4 * i, u32(b.size()));
        b.insert(b.end(), waves[i].begin(), waves[i].end());
    }
    align(b, 4);
    sdat_put32(b, 20, u32(b.size() - 16));
    finish(b);
    return b;
}

Bytes seq_record(u32 file, u16 bank, u8 volume, u8 channel_priority, u8 player_priority, u8 group) {
    Bytes b(12, 0);
    sdat_put32(b, 0, file);
    sdat_put16(b, 4, bank);
    b[6] = volume;
    b[7] = channel_priority;
    b[8] = player_priority;
    b[9] = group;
    return b;
}

Bytes file_record(u32 file) {
    Bytes b(4, 0);
    sdat_put32(b, 0, file);
    return b;
}

Bytes bank_record(u32 file, u16 a0, u16 a1, u16 a2, u16 a3) {
    Bytes b(12, 0);
    sdat_put32(b, 0, file);
    sdat_put16(b, 4, a0);
    sdat_put16(b, 6, a1);
    sdat_put16(b, 8, a2);
    sdat_put16(b, 10, a3);
    return b;
}

Bytes player_record(u8 count) {
    Bytes b(8, 0);
    b[0] = count;
    return b;
}

// Items are 8 bytes each: type, flags, two zero bytes, then the index as a 32-bit word.
Bytes group_record(const std::vector<GroupItem>& items) {
    Bytes b(4 + 8 * items.size(), 0);
    sdat_put32(b, 0, u32(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i) {
        b[4 + 8 * i] = items[i].type;
        b[4 + 8 * i + 1] = items[i].flags;
        sdat_put32(b, 4 + 8 * i + 4, items[i].index);
    }
    return b;
}

SdatBuilder standard_sdat_builder(bool lasting) {
    SdatBuilder s;
    {
        // Each sequence ends at once, or after a rest of 16383 ticks.
        const Bytes ends = lasting ? Bytes{0x80, 0xFF, 0x7F, 0xFF} : Bytes{0xFF, 0, 0, 0};
        Bytes effect_data;
        // Both variants of `ends` are 4 bytes long, so the entry offsets 0, 4 and 8 below fit
        // either. The rest's length is stored seven bits to a byte: 0xFF 0x7F is 127 * 128 + 127 =
        // 16383.
        for (int i = 0; i < 3; ++i) effect_data.insert(effect_data.end(), ends.begin(), ends.end());
        s.add_file(make_ssar({{0, 0, 100, 64, 50, 0}, {4, 0, 127, 70, 60, 1}, {8, 1, 90, 40, 40, 2}}, effect_data));
        const NoteRegionSpec w0{0, 0, 60, 127, 100, 90, 80, 64}, w1{1, 0, 62, 127, 100, 90, 80, 40},
            w2{2, 0, 64, 127, 100, 90, 80, 90};
        const InstrumentSpec direct{1, {w0}, 0, 0, {}};
        const InstrumentSpec range{16, {w0, w1, w2}, 60, 62, {}};
        const InstrumentSpec split{17, {w2, w1, w0}, 0, 0, {40, 60, 80}};
        const InstrumentSpec none{0, {}, 0, 0, {}};
        // The position in the list is the program number. The add_file calls here must keep their
        // order to match the id constants of SyntheticSdat.
        s.add_file(make_sbnk({direct, range, split, none}));
        // Loop start plus loop length covers the data in 4-byte words: 0 + 2 for the 8 bytes of
        // the first wave, 1 + 2 for the 12 bytes of the others.
        s.add_file(make_swar({
            make_swav(0, false, 0, 0, 2, {0x00, 0x10, 0x7F, 0x80, 0xFF, 0x01, 0x40, 0xC0}),
            make_swav(1, true, 16384, 1, 2, {0x01, 0x00, 0xFF, 0xFF, 0x00, 0x80, 0xFF, 0x7F, 0x34, 0x12, 0xCC, 0xED}),
            make_swav(2, true, 22050, 1, 2, {0x00, 0x00, 0x00, 0x00, 0x87, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}),
        }));
        // This sequence ends at once even in the lasting archive.
        s.add_file(make_sseq({0xFF, 0, 0, 0}));
        s.add_file(make_ssar({{0, 0, 127, 80, 100, 3}}, ends));
        s.add_file(make_sbnk({direct}));

        s.set_record(0, 0, seq_record(SyntheticSdat::kSeq, 0, 127, 33, 64, 0));
        s.set_record(1, 0, file_record(SyntheticSdat::kEffects));
        s.set_record(1, 3, file_record(SyntheticSdat::kEffects));
        s.set_record(1, 59, file_record(SyntheticSdat::kMusic));
        s.set_record(2, 0, bank_record(SyntheticSdat::kBank0, 0, 0xFFFF, 0xFFFF, 0xFFFF));
        // Wave archive 1 is named in the second slot, while list 3 gets a record only at index 0;
        // 0xFFFF marks an unused slot.
        s.set_record(2, 1, bank_record(SyntheticSdat::kBank1, 0xFFFF, 1, 0xFFFF, 0xFFFF));
        s.set_record(3, 0, file_record(SyntheticSdat::kWaves));
        s.set_record(4, 0, player_record(2));
        s.set_record(4, 1, player_record(1));
        s.set_record(4, 2, player_record(1));
        s.set_record(4, 3, player_record(1));
        s.set_record(5, 0, group_record({{0, 7, 0}, {3, 0, 0}, {1, 6, 0}, {2, 0, 0}, {9, 0, 0}}));
    }
    return s;
}

// Built on the first call and shared for the rest of the run, so it is const; a case that needs
// changes starts from standard_sdat_builder.
const SyntheticSdat& synthetic_sdat() {
    static const SyntheticSdat archive{standard_sdat_builder().build()};
    return archive;
}
const SyntheticSdat& lasting_sdat() {
    static const SyntheticSdat archive{standard_sdat_builder(true).build()};
    return archive;
}

bool write_bytes(const std::string& path, const Bytes& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // too, because buffered bytes may fail to reach the disk only then.
    return std::fclose(f) == 0 && ok;
}
