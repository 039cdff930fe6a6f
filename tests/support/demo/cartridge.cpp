// The demo cartridge's own files: the build stamp the system layer reads at
// boot, the sound archive (its file table, one sequence, one bank and one
// wave), and the thirteen shared archives with the names the game registers
// them under. An archive holds as many members as its id range counts; a
// member no demo file gives is sixteen zero bytes.
#include "tests/support/demo_set.h"
#include "tests/support/synthetic_sdat.h"

namespace {

// The shared archives: path, members (the id range the host's catalogue gives
// each) and the registered name (one to three characters).
struct Archive {
    const char* path;
    u32 members;
    const char* name;
};
constexpr Archive kArchives[13] = {
    {"ARCHIVE/arc0.narc", 0xC6, "a0"}, {"ARCHIVE/en1.narc", 0x27, "e1"}, {"ARCHIVE/vs1.narc", 5, "v1"},
    {"ARCHIVE/vs2.narc", 5, "v2"},     {"ARCHIVE/vs3.narc", 5, "v3"},    {"ARCHIVE/vs4.narc", 5, "v4"},
    {"ARCHIVE/c2d.narc", 0x10, "c2"},  {"ARCHIVE/ar1.narc", 0x11, "r1"}, {"ARCHIVE/cee.narc", 0x10, "ce"},
    {"ARCHIVE/cef.narc", 0x10, "cf"},  {"ARCHIVE/ceg.narc", 0x10, "cg"}, {"ARCHIVE/cei.narc", 0x10, "ci"},
    {"ARCHIVE/ces.narc", 0x10, "cs"},
};

void archives(DemoSet& set) {
    DemoBytes names;
    for (const Archive& a : kArchives) {
        set.archive(a.path, a.members);
        names.text(a.name).zeros(3 - std::string(a.name).size());
    }
    set.table("files.archive_slot_names", names);
}

// A sound archive of one sequence (one note, then its end) played with bank 0,
// whose one instrument plays wave 0 of wave archive 0.
Bytes sound_archive() {
    SdatBuilder s;
    const u32 sequence = s.add_file(make_sseq({0x3C, 0x7F, 0x30, 0xFF}));
    const NoteRegionSpec wave{0, 0, 60, 127, 100, 90, 80, 64};
    const u32 bank = s.add_file(make_sbnk({{1, {wave}, 0, 0, {}}}));
    Bytes samples(32);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<u8>(i < 16 ? 0x40 : 0xC0);
    const u32 waves = s.add_file(make_swar({make_swav(0, true, 16384, 0, 8, samples)}));
    s.set_record(0, 0, seq_record(sequence, 0, 127, 64, 64, 0));
    s.set_record(2, 0, bank_record(bank, 0, 0xFFFF, 0xFFFF, 0xFFFF));
    s.set_record(3, 0, file_record(waves));
    s.set_record(4, 0, player_record(1));
    return s.build();
}

}  // namespace

void demo_tables_cartridge(DemoSet& set) {
    const std::string stamp = "demo cartridge, made up for the tests";
    set.file("BUILDTIME", std::vector<u8>(stamp.begin(), stamp.end()));
    set.file("data/sound_data.sdat", sound_archive());
    archives(set);
}
