// The demo cartridge's own files: the build stamp the system layer reads at
// boot, the sound archive (the course tune and the course's effects), the
// message bank of each language (the level's signs, the pause pages' and the
// star-save dialog's texts), and the thirteen shared
// archives with the names the game registers them under. An archive holds as many members as its id range counts; a
// member no demo file gives is sixteen zero bytes.
#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/demo_font.h"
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

// The demo's sounds, in sequence commands: a note is its key, its velocity
// and its length in ticks (48 a beat); 0x81 selects a program, 0xC1 sets the
// track's volume, 0xE1 the tempo, 0x94 jumps (a 24-bit offset), 0xFF ends.
void note(Bytes& b, u8 key, u8 velocity, u8 ticks) {
    b.push_back(key);
    b.push_back(velocity);
    b.push_back(ticks);  // below 0x80: one byte
}

// The course tune: a bright phrase of eighth notes over a square wave at 150
// beats a minute, repeated without end.
Bytes course_tune() {
    Bytes b = {0xE1, 150, 0, 0xC1, 100, 0x81, 0};
    const u32 loop = u32(b.size());
    for (u8 key : {72, 76, 79, 84, 79, 76, 72, 74, 77, 81, 86, 81, 77, 74, 71, 67}) note(b, key, 110, 24);
    b.push_back(0x94);
    for (int i = 0; i < 3; ++i) b.push_back(u8(loop >> (8 * i)));
    return b;
}

// The effects the course's classes ask for, in one sequence archive per kind
// the game names them by (the entry's number is the effect's id), over the
// bell program: the Player's three jump calls (kind 1: 64, 65, 66), the coin
// (kind 3: 17, and 18 under water), the star's appearance and landing (kind 3:
// 84, 85, 87) and its collection (kind 2: 45). Every other id of a kind plays
// a sequence that ends at once (the footsteps, a coin's spawn), so the course
// stays quiet between them.
struct Effect {
    u32 kind, id;
    Bytes notes;
};

Bytes effect(std::initializer_list<std::array<u8, 2>> notes) {
    Bytes b = {0xC1, 127, 0x81, 1};
    for (const auto& n : notes) note(b, n[0], 127, n[1]);
    b.push_back(0xFF);
    return b;
}

std::vector<Effect> effects() {
    return {
        {1, 64, effect({{67, 3}, {74, 3}, {79, 8}})},
        {1, 65, effect({{69, 3}, {76, 3}, {81, 8}})},
        {1, 66, effect({{71, 3}, {78, 3}, {83, 3}, {88, 10}})},
        {3, 17, effect({{83, 4}, {88, 20}})},
        {3, 18, effect({{83, 4}, {88, 20}})},
        {3, 84, effect({{84, 4}, {88, 4}, {91, 4}, {96, 12}})},
        {3, 85, effect({{79, 6}, {84, 12}})},
        {3, 87, effect({{72, 4}, {79, 4}, {84, 4}, {91, 16}})},
        {2, 45, effect({{72, 6}, {76, 6}, {79, 6}, {84, 6}, {88, 6}, {91, 24}})},
    };
}

// Sequence archive `kind`: its entries up to the highest effect id (and at
// least `least`), each on the effects' player (1) with bank 0.
Bytes effect_archive(u32 kind, u32 least) {
    Bytes data = {0xFF};  // the quiet sequence, at offset 0
    std::vector<SsarEntry> entries(least, SsarEntry{0, 0, 127, 64, 64, 1});
    for (const Effect& e : effects()) {
        if (e.kind != kind) continue;
        if (entries.size() <= e.id) entries.resize(e.id + 1, SsarEntry{0, 0, 127, 64, 64, 1});
        entries[e.id].offset = u32(data.size());
        data.insert(data.end(), e.notes.begin(), e.notes.end());
    }
    return make_ssar(entries, data);
}

// One period of 32 samples, 8-bit.
Bytes square_wave() {
    Bytes samples(32);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<u8>(i < 16 ? 0x30 : 0xD0);
    return samples;
}
Bytes bell_wave() {
    // A triangle, softer than the square.
    Bytes samples(32);
    for (int i = 0; i < 32; ++i) samples[i] = static_cast<u8>(static_cast<s8>(i < 16 ? -96 + 12 * i : 96 - 12 * (i - 16)));
    return samples;
}

// The sound archive: sequence 0 is the course tune (music, player 0), the
// sequence archives 0 to 3 hold the effects (player 1), bank 0 has the square
// (program 0) and the bell (program 1), both in wave archive 0 (looped waves
// of one period at 16384 Hz, the note C5 at their root). Players 0 to 3 take
// one sequence each.
Bytes sound_archive() {
    SdatBuilder s;
    const u32 sequence = s.add_file(make_sseq(course_tune()));
    const NoteRegionSpec square{0, 0, 72, 127, 110, 100, 90, 64};
    const NoteRegionSpec bell{1, 0, 72, 127, 100, 80, 100, 64};
    const u32 bank = s.add_file(make_sbnk({{1, {square}, 0, 0, {}}, {1, {bell}, 0, 0, {}}}));
    const u32 waves = s.add_file(make_swar({make_swav(0, true, 16384, 0, 8, square_wave()),
                                            make_swav(0, true, 16384, 0, 8, bell_wave())}));
    s.set_record(0, 0, seq_record(sequence, 0, 127, 64, 64, 0));
    for (u32 kind = 0; kind < 4; ++kind) s.set_record(1, kind, file_record(s.add_file(effect_archive(kind, 128))));
    s.set_record(2, 0, bank_record(bank, 0, 0xFFFF, 0xFFFF, 0xFFFF));
    s.set_record(3, 0, file_record(waves));
    for (u32 player = 0; player < 4; ++player) s.set_record(4, player, player_record(1));
    return s.build();
}

// A line in the demo font's codes (a line break 0xFD; the end 0xFF).
std::vector<u8> message_text(const std::string& line) {
    std::vector<u8> t;
    for (char c : line) {
        const u8 code = c == '\n' ? u8(0xFD) : demo_font::code_of(c);
        t.push_back(code == 0xFF ? u8(77) : code);
    }
    t.push_back(0xFF);
    return t;
}

// The pause pages' and the star-save dialog's texts, by message number: the
// course names and the star names the course header shows, the rows of the
// castle page, the course page and the dialog, the saving lines, the
// question of the castle's quit menu and the game over menu's two rows.
struct NumberedMessage {
    u32 number;
    const char* text;
};
constexpr NumberedMessage kPauseMessages[] = {
    {541, "Secret Star"},
    {630, "Continue"},
    {631, "Continue"},
    {632, "Exit Course"},
    {633, "Camera Controls"},
    {634, "Save and continue"},
    {635, "Save and quit"},
    {636, "Continue without saving"},
    {637, "Start again"},
    {638, "Back to the title"},
    {640, "Touch Mode"},
    {641, "Dual Hand Mode"},
    {642, "Standard Mode"},
    {643, "OK"},
    {644, "Stereo"},
    {645, "Mono"},
    {646, "Headphones"},
    {647, "On"},
    {648, "Off"},
    {651, "Sound"},
    {652, "You got a new star"},
    {654, "Collect the stars"},
    {655, "Quit"},
    {656, "Save and quit"},
    {657, "Quit without saving"},
    {658, "Continue"},
    {659, "Yes"},
    {660, "No"},
    {661, "Saving"},
    {662, "Saved"},
    {663, "Quit without saving"},
    {691, "You got a secret star"},
};
constexpr u32 kCourses = 15, kStarsPerCourse = 7, kCourseNames = 406, kStarNames = 435;

// The message bank of each of the five languages, at the handles the game
// loads them by: the level's signs first, then the pages' texts at their
// numbers (the numbers between them empty).
void message_banks(DemoSet& set) {
    std::vector<std::vector<u8>> texts = {
        message_text("Welcome to the demo course"),
        // The sign post's: four lines, two pages of the box's three.
        message_text("Five coins lie ahead\nand a block\nabove the path\nand a star waits at the end"),
        message_text("Hit the block from below"),
        message_text("You got a star"),
    };
    const auto put = [&](u32 number, const std::string& text) {
        if (texts.size() <= number) texts.resize(number + 1, {0xFF});
        texts[number] = message_text(text);
    };
    for (u32 c = 0; c < kCourses; ++c) {
        put(kCourseNames + c, c == 1 ? "Demo Course" : "Course " + std::to_string(c + 1));
        for (u32 star = 0; star < kStarsPerCourse; ++star)
            put(kStarNames + kStarsPerCourse * c + star, "Star " + std::to_string(star + 1));
    }
    for (const NumberedMessage& m : kPauseMessages) put(m.number, m.text);
    const std::vector<u8> bank = message_bank_builder::bank(texts);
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
