// The demo cartridge's own files: the build stamp the system layer reads at
// boot, the sound archive (its file table, one sequence, one bank and one
// wave), the message bank of each language (the same few lines), and the
// thirteen shared archives with the names the game registers them under. An archive holds as many members as its id range counts; a
// member no demo file gives is sixteen zero bytes.
#include "tests/support/demo_set.h"
#include "tests/support/message_bank_builder.h"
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

// A line in the message font's codes: digits 0..9, capitals from 10, small
// letters from 45, a space 77, a line break 0xFD; the end 0xFF.
std::vector<u8> message_text(const std::string& line) {
    std::vector<u8> t;
    for (char c : line) {
        if (c >= '0' && c <= '9') t.push_back(u8(c - '0'));
        else if (c >= 'A' && c <= 'Z') t.push_back(u8(10 + c - 'A'));
        else if (c >= 'a' && c <= 'z') t.push_back(u8(45 + c - 'a'));
        else if (c == '\n') t.push_back(0xFD);
        else t.push_back(77);
    }
    t.push_back(0xFF);
    return t;
}

// The message bank of each of the five languages, at the handles the game
// loads them by.
void message_banks(DemoSet& set) {
    const std::vector<u8> bank = message_bank_builder::bank({
        message_text("Welcome to the demo course"),
        message_text("Five coins lie ahead\nand a star waits at the end"),
        message_text("Hit the block from below"),
        message_text("You got a star"),
    });
    for (u32 language = 0; language < 5; ++language)
        set.file("demo/messages/bank" + std::to_string(language) + ".bmg", bank, int(0x431 + language));
}

}  // namespace

void demo_tables_cartridge(DemoSet& set) {
    const std::string stamp = "demo cartridge, made up for the tests";
    set.file("BUILDTIME", std::vector<u8>(stamp.begin(), stamp.end()));
    set.file("data/sound_data.sdat", sound_archive());
    message_banks(set);
    archives(set);
}
