/*
 * Builds the world the pause and dialog cases run in and records what the code under test asks of
 * it. reset_world() puts the shared state in world(), rec() and the game's own words back to
 * defaults. The tables bound by key point into world(), so a case changes a table by writing
 * there, while a changed printer needs publish_printer() again. Input helpers write the records
 * the game reads. The WRAP_ functions note a call in rec() or world() and pass it on to the
 * matching REAL_ body, so the real effects still happen.
 */
#include "tests/src/pause/pause_fixture.h"

#include "tests/support/owner_language.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "hal/level/level_services.h"
#include "src/actors/common/power_star.h"
#include "src/framework/scene.h"
#include "src/framework/soft_reset.h"
#include "src/game_services.h"
#include "hal/sdat/snd_player.h"
#include "hal/threads/boot2_thread.h"
#include "qvo/backup/backup_services.h"
#include "qvo/io/io.h"
#include "render/twod/twod_services.h"
#include "src/message/text_box.h"
#include "src/message/text_box_printer.h"
#include "tests/support/printer_bank.h"
#include "src/message/text_services.h"
#include "src/save/save_data_services.h"
#include "src/sound/sound_entries.h"
#include "src/twod/twod_game.h"
#include "src/twod/twod_game_services.h"
#include "hosting/message/message_box.h"
#include "hosting/message/message_services.h"
#include "platform/env.h"
#include "platform/low_arena.h"
#include "platform/low_stack.h"
#include "qvo/backup/backup.h"
#include "qvo/backup/save_blocks.h"
#include "src/save/save_data.h"
#include "tests/support/card_mount.h"
#include "tests/support/run_vornax.h"
#include "src/stage/stage_words.h"
#include "tests/support/text_data.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/message_bank_publish.h"
#include "src/player/player_entries.h"
#include "src/player/player_services.h"
#include "test_wraps.h"

using namespace pausetest;

namespace {
// Declared ahead because reset_world() calls it, while its body needs the sprite keys and the
// table struct further down.
void bind_pause_tables();
constexpr u32 kCurrentSaveFileOffset = 0x328;  // the save block's byte of the file being played
}  // namespace

namespace pausetest {

// A save memory of the world's own: a save file in a folder of the process's
// (each reset starts it blank), never the user's.
void use_world_save_memory() {
    // The folder and the path are made once, on the first call; later calls only remove the save
    // file and reset the backup state.
    static TempDir dir;
    static const std::string path = dir.file("save/vornax.sav");
    env_set("VORNAX_SAVE_PATH", path.c_str());
    std::remove(path.c_str());
    backup_reset_for_tests();
}

// A function-local static, so it exists from its first use, whichever caller comes first.
Record& rec() {
    static Record r;
    return r;
}
World& world() {
    static World w;
    return w;
}
int count(const std::vector<u32>& v, u32 value) { return static_cast<int>(std::count(v.begin(), v.end(), value)); }

// Lays out a 16-byte header, 8 bytes per message (text offset, width, a byte of 1), then the
// texts. The count is stored low byte first: 700 messages give 0xBC and 2.
std::vector<u8> make_bank(int messages, int len) {
    std::vector<u8> b(16 + 8 * static_cast<size_t>(messages), 0);
    b[8] = static_cast<u8>(messages);
    b[9] = static_cast<u8>(messages >> 8);
    // The header stores the text's start less 40, so the start is held at 40 or more to keep that
    // from going below zero. One message ends its entries at 24, giving start 40 and base 0; 700
    // end at 5616, giving base 5576.
    const size_t text_start = std::max<size_t>(40, (b.size() + 3) & ~size_t(3));
    const u32 base = static_cast<u32>(text_start - 40);
    std::memcpy(&b[4], &base, 4);
    b.resize(text_start, 0);
    for (int i = 0; i < messages; ++i) {
        // Offsets count from the start of the text, not of the bank. With len 4 each message takes
        // 5 bytes, so message 3 is at 15.
        const u32 off = static_cast<u32>(b.size() - text_start);
        std::memcpy(&b[16 + 8 * i], &off, 4);
        // Eight pixels a glyph, matching the width tables bound below: 4 glyphs make 32.
        const u16 width = static_cast<u16>(8 * len);
        std::memcpy(&b[16 + 8 * i + 4], &width, 2);
        b[16 + 8 * i + 6] = 1;
        // Glyphs run from 1 to 200 and then repeat, so messages 0 and 200 have the same text.
        for (int k = 0; k < len; ++k) b.push_back(static_cast<u8>(i % 200 + 1));
        b.push_back(kTextEndOfMessage);
    }
    return b;
}

// Defaults come first and the bindings and printer after them, since those take their contents
// from world(). A case makes its own changes after this call, or they are lost.
void reset_world(int level) {
    World& w = world();
    // Assigned in place, so the rows, boxes, course names and stop list keep the addresses that
    // bind_pause_tables() bound once. The vectors may get new buffers, which is why their tables
    // are published or bound again below.
    w = World{};
    bind_pause_tables();
    *game_player_health(GetLocalPlayerIndex()) = kPlayerFullHealth;
    rec() = Record{};
    pending_level().lives = 0;
    Player_SetControlMode(0);
    set_input({});
    set_pressed_keys(0);
    game_display_layer_mask_set(0, 0);
    game_display_layer_mask_set(1, 0);
    star_collect_words().newStar = 0;
    w.bank = make_bank(700, 4);
    publish_message_bank(w.bank);
    publish_printer();
    printer_words() = PrinterWords{};
    printer_words().message = -1;
    // The rows as the castle page lays them out: map row 4 + 5 r.
    for (auto& rows : w.rows) rows = {128, 288, 448, 608};
    // A box is an offset in map entries and a width, on a map 32 entries wide. 612 is 19 x 32 + 4,
    // so row 19, column 4, and twelve entries end at column 15; the alternative at 610 with 14
    // ends at the same column.
    w.boxes[kBoxOk] = {612, 12};
    w.boxes[kBoxBack] = {627, 4};
    w.boxes[kBoxOkAlt] = {610, 14};
    w.boxes[kBoxBackAlt] = {627, 4};
    w.boxes[kBoxSoundLabel] = {200, 15};
    w.boxes[kBoxBacklightOn] = {334, 7};
    w.boxes[kBoxBacklightOff] = {342, 7};
    w.boxes[kBoxAnswerYes] = {613, 10};
    w.boxes[kBoxAnswerNo] = {625, 10};
    // Levels 10 to 39 stand for courses 0 to 29, and the five levels listed share course 29. The
    // others, such as 0 and 3, keep 0xFF.
    w.course_table.assign(52, 0xFF);
    for (int l : {1, 2, 4, 5, 50}) w.course_table[l] = 29;
    for (int c = 0; c < 30; ++c) w.course_table[10 + c] = static_cast<u8>(c);
    static TestGameData data;
    // Bound on each reset, because the vector's buffer can differ from the one bound before.
    data.bind("level.courses", w.course_table.data(), w.course_table.size());
    // Courses 0 to 15 get the consecutive numbers 406 to 421, so a wrong course shows up as a
    // wrong number.
    for (int c = 0; c < 16; ++c) w.course_names[c] = static_cast<u16>(406 + c);
    for (int i = 0; i < kStopListGroups; ++i) w.stop_list[i] = static_cast<u8>(2 + i);
    stage_pause_state() = 0;
    stage_pause_cooldown() = 0;
    stage_input_wait() = 0;
    stage_pause_with_select() = 0;
    stage_star_save_flag() = stage_star_save_step() = 0;
    stage_exit_dialog_flag() = stage_exit_dialog_step() = 0;
    stage_msg_window_active() = stage_msg_window_state() = 0;
    stage_event_flags() = stage_event_flags_copy() = 0;
    stage_vs_match_state() = 0;
    hud_state_byte() = hud_leave_flag() = 0;
    *player_coin_count(GetLocalPlayerIndex()) = 0;
    pause_words() = PauseWords{};
    text_state() = TextState{};
    message_box_state() = MessageBoxState{};
    sound_entry_state().music_.spare = 255;
    // These 68 bytes take in the star bytes from 20 and the coin records from 50 up to course 17.
    // The current file's byte at 0x328 lies far beyond them and needs its own write.
    std::memset(data_0209caa0(), 0, 68);
    reinterpret_cast<u8*>(data_0209caa0())[kCurrentSaveFileOffset] = 0;  // file 1 is being played
    game_frame_divider() = 2;
    scene_pending_id() = kNoScene;
    LevelWords& lw = game_level_words();
    lw.pending_level = -1;
    lw.versus_mode = 0;
    lw.current_act = 0;
    set_levels(level, -1);
    EXPECT_TRUE(io_init());
    use_world_save_memory();
    set_owner_language(1);
    // Clears 28 registers of each engine. This has to come before text_layers_place(), which
    // settles where the layers lie; clearing afterwards would undo it.
    for (u32 a = 0x04000000; a < 0x04000070; a += 4) io_write(a, 0, 4);
    for (u32 a = 0x04001000; a < 0x04001070; a += 4) io_write(a, 0, 4);
    text_layers_place();
    // Done once the layers are placed, so the zeros land in the memory the cases will read. A
    // screen's 2048 bytes are 32 x 32 entries of two bytes.
    for (int l = 0; l < 4; ++l) {
        w.chars[l].assign(0x10000, 0);
        w.screens[l].assign(2048, 0);
    }
    OAM::HideAll();
    SndPlayerRecords& players = snd_players();
    // Leaves no player busy from the case before.
    for (auto& p : players.objects) p.state = kSndPlayerFree;
}

u8 layer_mask(int engine) { return game_display_layer_mask(engine); }
void set_layer_mask(int engine, u8 mask) { game_display_layer_mask_set(engine, mask); }
int lives() { return pending_level().lives; }
u8 control_mode() { return game_control_mode(); }
void set_control_mode(u8 mode) { Player_SetControlMode(mode); }

// Both numbers are kept as signed bytes, so -1 can stand for no previous level.
void set_levels(int level, int previous) {
    LevelWords& lw = game_level_words();
    lw.current_level = static_cast<s8>(level);
    lw.previous_level = static_cast<s8>(previous);
}

// The star bytes run from 20 up to the coin records at 50, so the course must be below 30.
void set_stars(int course, u8 bits) { reinterpret_cast<u8*>(data_0209caa0())[20 + course] = bits; }
// Reads through the save code itself, on a low stack and into a low buffer. The request travels
// through a struct because the callback has no captures, only a pointer.
std::vector<u8> saved_file_record(int file) {
    struct Read {
        int file;
        u8* bytes;
    } read{file, static_cast<u8*>(low_alloc(kSaveRecordBytes))};
    const int result = run_on_low_stack(
        64 * 1024,
        [](void* p) {
            auto* r = static_cast<Read*>(p);
            return static_cast<int>(save_block_read(r->bytes, kSaveRecordBytes, static_cast<u32>(r->file)));
        },
        &read);
    std::vector<u8> out;
    // Bytes are copied only after a good read; any other result leaves the vector empty. The
    // buffer is freed either way.
    if (result == kSaveBlockOk) out.assign(read.bytes, read.bytes + kSaveRecordBytes);
    low_free(read.bytes);
    return out;
}
// A reference into the live record, so a case can set the value through it as well as read it.
u8& coin_record(int course) { return reinterpret_cast<u8*>(data_0209caa0())[50 + course]; }

// Replaces the whole touch state, the stick and the pressed buttons at once. The keys set by
// set_pressed_keys() are separate and stay as they were.
void set_input(const LocalInputView& in) {
    const int local = GetLocalPlayerIndex();
    u8* t = PadState_InputRecords() + kInputRecordBytes * static_cast<u32>(local);
    t[0] = in.touching;
    t[1] = in.touched;
    t[2] = in.x;
    t[3] = in.y;
    u8* r = PlayerTable_GameRecord(local);
    ControllerRecord c;
    // The record is copied out, changed and copied back, so its other fields, such as the control
    // mode, survive.
    std::memcpy(&c, r, sizeof c);
    c.stickX = in.stickX;
    c.stickY = in.stickY;
    c.pressed = in.pressed;
    std::memcpy(r, &c, sizeof c);
}
void untouch() {
    // Starts from the present view, so the position, the stick and the held touch are kept and
    // only the new-touch flag drops.
    LocalInputView in = local_input_view();
    in.touched = 0;
    set_input(in);
}
void set_stick_x(s16 x) {
    LocalInputView in = local_input_view();
    in.stickX = x;
    set_input(in);
}
void set_pressed_keys(u16 keys) {
    // Each player has four bytes in the block and the new keys are the upper two; the lower two
    // are left alone.
    std::memcpy(PadState_Block() + 4 * static_cast<u32>(game_current_player_index()) + 2, &keys, sizeof keys);
}
// Coordinates are cut to a byte, so x has to be within 0 to 255. The stick and buttons are cleared
// too.
void touch(int x, int y) { set_input({1, 1, static_cast<u8>(x), static_cast<u8>(y), 0, 0, 0}); }
void hold(int x, int y) { set_input({1, 0, static_cast<u8>(x), static_cast<u8>(y), 0, 0, 0}); }
void release() { set_input({}); }
// The key stays pressed until set_pressed_keys(0) or a reset; release() does not lift it.
void confirm() { set_pressed_keys(1); }

// The argument counts entries, not bytes. The palette is the top four bits: 0x1010 gives 1.
u32 palette_at(u32 entry) {
    const World& w = world();
    const u8* map = w.screens[1].data();
    u16 e;
    std::memcpy(&e, map + 2 * entry, 2);
    return e >> 12;
}

std::vector<SpriteAt> oam_entries(int list) {
    std::vector<SpriteAt> out;
    const OamList& l = oam_list(list);
    for (u32 i = 0; i < l.count; ++i) {
        // Undoes the hardware's wrapped coordinates, so sprites partly off the left or top read as
        // negative: x 508 becomes -4 and y 250 becomes -6. Tile 0x23 splits into sprite 2, variant
        // 3.
        const int y = l.entries[i][0] & 0xFF, x = l.entries[i][1] & 0x1FF, tile = l.entries[i][2] & 0x3FF;
        out.push_back({x >= 256 ? x - 512 : x, y >= 192 ? y - 256 : y, tile >> 4, tile & 15});
    }
    return out;
}

}  // namespace pausetest

// ---- the services of the world ----

void SoundGroup_Stop(u32 group, s32) { rec().group_stops.push_back(group); }
void Backlight_Set(bool on) {
    // Each request is noted, even one that changes nothing.
    rec().backlight.push_back(on);
    world().backlight_on = on;
}
bool Backlight_IsOn() { return world().backlight_on; }

namespace {
// Every glyph 8 pixels wide, the digits' glyphs from 20 and the place values,
// bound under their keys.
struct PauseTextTables {
    u8 widths[256];
    const u8 digits[10] = {20, 21, 22, 23, 24, 25, 26, 27, 28, 29};
    const u16 places[3] = {100, 10, 1};
    TestGameData data;
    // Runs once, while the program's globals are set up, so these tables are not renewed by a
    // reset.
    PauseTextTables() {
        std::fill(std::begin(widths), std::end(widths), u8{8});
        bind_text_tables(data, {{widths, widths}, nullptr, digits, nullptr, 0, places, nullptr});
    }
} g_pause_text_tables;

// The pause's own tables, bound over the world's (which the cases may change)
// at the first reset, and its sprites: one 8 x 8 entry at its origin (attribute 0 shape
// 0, attribute 1 size 0) whose tile number names the sprite and variant, as
// definitions of their own or as tables of words pointing at them.
struct PauseSpriteKey {
    DataKeyFor<void> key;
    PauseSprite sprite;
    // Also decides what the key is bound to: a table of this many addresses, or for 0 the
    // definition itself.
    u32 variants;  // 0: a definition of its own
};
constexpr PauseSpriteKey kPauseSpriteKeys[] = {
    {"pause.sprites.versus_banner", kSpriteVersusBanner, 6}, {"pause.sprites.browser_arrow", kSpriteBrowserArrow, 2},
    {"pause.sprites.star", kSpriteStar, 0},                  {"pause.sprites.times", kSpriteTimes, 0},
    {"pause.sprites.course_star", kSpriteCourseStar, 2},     {"pause.sprites.next_star", kSpriteNextStar, 0},
    {"pause.sprites.coin", kSpriteCoin, 0},                  {"pause.sprites.reduced_page", kSpriteReducedPage, 0},
    {"pause.sprites.cursor_hand", kSpriteCursorHand, 0},     {"pause.sprites.mode_picture", kSpriteModePicture, 24},
    {"pause.sprites.sound_arrow", kSpriteSoundArrow, 2},     {"pause.sprites.star_banner", kSpriteStarBanner, 6},
    {"pause.sprites.record", kSpriteRecord, 6},              {"pause.sprites.window_cursor", kSpriteWindowCursor, 2},
    {"pause.sprites.window_arrow", kSpriteWindowArrow, 2},
};
// Counted at compile time because it sizes the arrays of the block below. A sprite with 0 variants
// still needs one definition; the list above comes to 58.
constexpr u32 kPauseDefinitions = [] {
    u32 n = 0;
    for (const PauseSpriteKey& k : kPauseSpriteKeys) n += k.variants ? k.variants : 1;
    return n;
}();

struct PauseTables {
    static constexpr u16 kCastleControls[3] = {0x0D00, 0, 0};
    static constexpr u16 kModeScreens[3] = {0x1010, 0x1210, 0x1410};
    TestGameData data;
    PauseTables() {
        World& w = world();
        // The order must match the row table indices, since name t is bound to w.rows[t].
        const DataKeyFor<void> rows[] = {"pause.rows.castle",  "pause.rows.course", "pause.rows.versus",
                                         "pause.rows.control", "pause.rows.sound",  "pause.rows.castle_quit",
                                         "pause.rows.star_save"};
        for (int t = 0; t < kRowsExit; ++t) data.bind(rows[t], w.rows[t].data(), sizeof w.rows[t]);
        // Four bytes bind both offset and width. The sound label and the two answers bind two, the
        // offset alone, so the widths set for them in reset_world() do not reach the pause.
        data.bind("pause.boxes.ok", &w.boxes[kBoxOk], 4)
            .bind("pause.boxes.back", &w.boxes[kBoxBack], 4)
            .bind("pause.boxes.ok_alt", &w.boxes[kBoxOkAlt], 4)
            .bind("pause.boxes.back_alt", &w.boxes[kBoxBackAlt], 4)
            .bind("pause.boxes.sound_label", &w.boxes[kBoxSoundLabel].offset, 2)
            .bind("pause.boxes.backlight_on", &w.boxes[kBoxBacklightOn], 4)
            .bind("pause.boxes.backlight_off", &w.boxes[kBoxBacklightOff], 4)
            .bind("pause.boxes.answer_yes", &w.boxes[kBoxAnswerYes].offset, 2)
            .bind("pause.boxes.answer_no", &w.boxes[kBoxAnswerNo].offset, 2)
            .bind("pause.castle_page_controls", kCastleControls, sizeof kCastleControls)
            .bind("pause.control_mode_screens", kModeScreens, sizeof kModeScreens)
            .bind("pause.course_names", w.course_names, sizeof w.course_names)
            .bind("pause.stop_list", w.stop_list, sizeof w.stop_list);
        // Below 4 GiB: the tables' words hold the definitions' addresses.
        struct Block {
            u32 definitions[kPauseDefinitions][2];
            u32 words[kPauseDefinitions];
        };
        // Not freed, because the bound tables point into it until the process ends.
        auto* b = static_cast<Block*>(low_alloc(sizeof(Block), 16, "the pause tests' sprites"));
        data.object("test:pause sprite definitions", b->definitions, sizeof b->definitions);
        u32 at = 0;
        for (const PauseSpriteKey& k : kPauseSpriteKeys) {
            const u32 n = k.variants ? k.variants : 1;
            for (u32 v = 0; v < n; ++v) {
                b->definitions[at + v][0] = 0;
                // The low half holds the tile number oam_entries() takes apart, sprite x 16 +
                // variant. Only four bits remain for the variant, so of the 24 mode pictures
                // number 16 reads back as 0.
                b->definitions[at + v][1] = 0xFFFF0000u | static_cast<u32>(k.sprite) << 4 | (v & 15);
                b->words[at + v] = static_cast<u32>(reinterpret_cast<std::uintptr_t>(b->definitions[at + v]));
            }
            if (k.variants)
                data.bind(k.key, &b->words[at], n * sizeof(u32));
            else
                data.bind(k.key, b->definitions[at], 8);
            // Moves past this sprite's share: the versus banner takes 0 to 5 and the browser arrow
            // then starts at 6.
            at += n;
        }
    }
};
void bind_pause_tables() {
    // Made on the first call and never deleted, so the bindings hold through the program's exit;
    // later calls do nothing.
    static PauseTables* tables = new PauseTables;
    (void)tables;
}
}  // namespace
namespace pausetest {
void mount_cartridge_file(u32 id, const std::vector<u8>& bytes) {
    std::vector<CartFile> files;
    // Files are numbered by their place, so every lower id needs a filler. For id 2 the files are
    // f0000 and f0001 with one zero byte each, then f0002 with the case's bytes.
    for (u32 i = 0; i <= id; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%04u", i);
        files.push_back({name, i == id ? bytes : Bytes(1, 0)});
    }
    static auto* const carts = new std::vector<FixtureCart*>;  // each lasts until the process ends
    carts->push_back(mount_world_cart(files));
    // Comes after the mount, so that file bytes kept from the earlier cartridge do not answer for
    // the new one.
    cartridge_file_bytes_reset_for_tests();
}
}  // namespace pausetest

namespace pausetest {
// To change the bank, a case edits world().printer and calls this again; edits alone do not reach
// the printer.
void publish_printer() {
    World& w = world();
    std::vector<PrinterBankMessage> messages(w.printer.count);
    for (u32 m = 0; m < w.printer.count; ++m) {
        PrinterBankMessage& out = messages[m];
        const auto entry = w.printer.entries.find(m);
        out.width = entry == w.printer.entries.end() ? 64 : entry->second.first;
        out.pages = entry == w.printer.entries.end() ? 2 : entry->second.second;
        const auto text = w.printer.texts.find(m);
        // A given text replaces the generated one whole and must bring its own line and message
        // ends. The width and line count still come from the entry or the defaults.
        if (text != w.printer.texts.end()) {
            out.text = text->second;
            continue;
        }
        // Message 5 with two lines becomes four glyphs 6, an end of line, four glyphs 6 and the
        // end of message.
        for (u32 line = 0; line < out.pages; ++line) {
            out.text.insert(out.text.end(), 4, static_cast<u8>(m % 200 + 1));
            out.text.push_back(line + 1 < out.pages ? kPrinterEndOfLine : kPrinterEndOfMessage);
        }
        // With no lines the loop adds nothing, so the end byte is added here to keep the message
        // terminated.
        if (out.pages == 0) out.text.push_back(kPrinterEndOfMessage);
    }
    w.printer_bank = build_printer_bank(messages);
    w.printer_bank.shrink_to_fit();
    static u8 widths[256];
    std::fill(std::begin(widths), std::end(widths), u8{8});
    static const u8 digits[10] = {20, 21, 22, 23, 24, 25, 26, 27, 28, 29};
    static TestGameData* const data = new TestGameData;
    // Drops the bindings of the previous call, whose bank buffer may be gone by now.
    data->clear();
    PrinterTables t{};
    // All five slots share one bank, so the text is the same whichever is chosen.
    for (int i = 0; i < 5; ++i) {
        t.banks[i] = w.printer_bank.data();
        t.bankSizes[i] = static_cast<u32>(w.printer_bank.size());
    }
    t.narrow = t.wide = widths;
    t.digits = digits;
    bind_printer_tables(*data, t);
}
}  // namespace pausetest

// The printer's line layouts and flushes, counted on their way to its own
// bodies; a flush that would pass the end of the box's characters a case
// gives (chars_limit) is a fault of the caller.
extern "C" {
void REAL_TextBox_LayoutLine();
void WRAP_TextBox_LayoutLine() {
    ++world().printer.layouts;
    REAL_TextBox_LayoutLine();
}
u32 REAL_TextBox_FlushLine(u32 tiles);
u32 WRAP_TextBox_FlushLine(u32 tiles) {
    World& w = world();
    ++w.printer.flushes;
    const PrinterWords& g = printer_words();
    const u64 at = 0x4000u + (u64(g.tileBase) + u64(tiles) * g.flushed) * 64u;
    const u32 limit = w.chars_limit ? w.chars_limit : text_layer_chars(0).size;
    // Only flushes to the main engine's layer are checked. The case is marked failed, yet the real
    // flush still runs.
    if (!g.subTarget && at + tiles * 64u > limit)
        ADD_FAILURE() << "a flush past the layer's memory: line " << int(g.flushed);
    return REAL_TextBox_FlushLine(tiles);
}
}

// ---- the sounds: the interface sounds, the music stop and fades, the
// sequence pause commands and the sound start-up watched on their way to the
// real entry points ----

extern "C" {
void REAL_Sound_PlayBank2(u32 id);
void WRAP_Sound_PlayBank2(u32 id) {
    // Noted before the real call, so the record keeps the order of the requests.
    rec().sounds.push_back(id);
    REAL_Sound_PlayBank2(id);
}
void REAL_Sound_StopMusic(s32 frames);
void WRAP_Sound_StopMusic(s32 frames) {
    rec().music_stops.push_back(frames);
    REAL_Sound_StopMusic(frames);
}
u32 REAL_Sound_FadeMusicTo(s32 id, s32 music, s32 event, fx32 rate, u32 force);
u32 WRAP_Sound_FadeMusicTo(s32 id, s32 music, s32 event, fx32 rate, u32 force) {
    // The rate and the force flag are passed on but not recorded.
    rec().fades.push_back({id, music, event});
    return REAL_Sound_FadeMusicTo(id, music, event, rate, force);
}
void REAL_SndCmd_PauseSeq(u32 player, u32 flag);
void WRAP_SndCmd_PauseSeq(u32 player, u32 flag) {
    // Packs both arguments into one word for easy comparison: player 3 with flag 1 is 0x301.
    rec().paused_seqs.push_back(player << 8 | flag);
    REAL_SndCmd_PauseSeq(player, flag);
}
void REAL_sound_ensure_init_play(u32 kind, u32 id);
void WRAP_sound_ensure_init_play(u32 kind, u32 id) {
    rec().ensure_inits.push_back(id);
    REAL_sound_ensure_init_play(kind, id);
}
// The save: counted on its way to the game's own, which writes the current
// file's record and the shared one to the world's save memory. The game's
// code runs on its thread's low stack and the save hands the card driver the
// address of a local; the cases call the steps from the test's own stack, so
// the save runs on a low one, as it does in the program.
void REAL_SaveGame();
void WRAP_SaveGame() {
    // Counts attempts, whatever the save's outcome; saved_file_record() shows what was really
    // written.
    ++rec().saves;
    run_on_low_stack(
        64 * 1024,
        [](void*) {
            REAL_SaveGame();
            return 0;
        },
        nullptr);
}
// The Stage's number drawing, noted on its way to its own body.
void REAL_DrawNumber(u32 value, s32 x, s32 y, bool engine_b, u32 palette);
void WRAP_DrawNumber(u32 value, s32 x, s32 y, bool engine_b, u32 palette) {
    rec().numbers.push_back(value);
    REAL_DrawNumber(value, x, y, engine_b, palette);
}
}
