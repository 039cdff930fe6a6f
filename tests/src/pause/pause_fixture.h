// The pause menu's and the dialogs' tests share one world: the services not
// built yet answered by this program (the local player's input, the Player,
// the save write, the game's tables, the text layers' memory), a cartridge of
// the case's own, synthetic message banks for the text boxes and the message-box
// printer, and a record of the sounds and saves the code under test asked
// for; the 2D side's layer masks, the life count and the printer are the
// game's own. The sounds are the real
// entry points, watched on their way (the linker wraps them).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "hosting/types.h"
#include "src/pause/pause.h"
#include "src/actors/common/star_services.h"
#include "src/pause/pause_services.h"
#include "tests/support/text_layers.h"

namespace pausetest {

// What the code under test asked for, in order.
struct Record {
    std::vector<u32> sounds;              // Sound::PlayBank2
    std::vector<int> music_stops;         // Sound::StopMusic frames
    std::vector<std::vector<s32>> fades;  // Sound::FadeMusicTo (id, music, event)
    std::vector<u32> paused_seqs;         // SndCmd_PauseSeq: player << 8 | flag
    std::vector<u32> group_stops;         // SoundGroup_Stop groups
    std::vector<u32> ensure_inits;        // sound_ensure_init_play ids
    int saves = 0;
    std::vector<bool> backlight;
    std::vector<u32> numbers;             // DrawNumber values
};
Record& rec();
int count(const std::vector<u32>& v, u32 value);

// The message-box bank the printer prints from, as the tests lay it out: per
// message a width and a line count (64 pixels and 2 lines unless given) and
// its text (unless given: its lines of four glyphs n % 200 + 1, each ended by
// the end-of-line byte, the last by the end of the message). publish_printer()
// binds it under the printer's keys; the printer and its words are the
// game's own, its line layouts and flushes counted on their way.
struct Printer {
    u32 count = 40;
    std::map<u32, std::pair<u16, u8>> entries;
    std::map<u32, std::vector<u8>> texts;
    int layouts = 0;  // print steps run
    int flushes = 0;
};

struct World {
    bool backlight_on = true;
    Printer printer;
    // The text layers' memory: 0 engine-A BG3, 1 engine-B BG1, 2 engine-A BG1,
    // 3 the sub screen's BG0 (characters and map), where the background
    // registers put them (tests/support/text_layers.h places them apart).
    LayerBytes chars[4] = {layer_chars(0), layer_chars(1), layer_chars(2), layer_chars(3)};
    LayerBytes screens[4] = {layer_screen(0), layer_screen(1), layer_screen(2), layer_screen(3)};
    // Where a printer's flush must end in layer 0's characters (0: the layer's end).
    u32 chars_limit = 0;
    std::vector<u8> printer_bank;  // the published bank's bytes
    std::vector<u8> bank;
    // The game's tables, bound under their keys (the sound label's and the
    // answer boxes' widths are the pause's own).
    std::array<u16, 4> rows[kRowTableCount];
    PauseMapBox boxes[kBoxCount];
    std::vector<u8> course_table;  // level -> course
    u16 course_names[16] = {};
    u8 stop_list[kStopListGroups] = {};
};
World& world();

// A cartridge of the case's own mounted, whose file `id` holds `bytes` (the
// files before it a byte each), read through the game's own file reads.
void mount_cartridge_file(u32 id, const std::vector<u8>& bytes);
// The world's printer bank built and bound under the printer's keys (every
// language's), with 8-pixel glyphs in both width tables.
void publish_printer();
// Everything back to a fresh level: the world's defaults, the stage words,
// the pause words, the record, the console registers and memory the code
// touches, the frame divider 2, level `level` current (its course from the
// course table: level 1 is course 29, levels 10 + c are course c).
void reset_world(int level = 1);
// Makes `level` the current one, and `previous` the one left.
void set_levels(int level, int previous);
// The 2D side's visible-layer mask of an engine (0 main, 1 sub), the game's own.
u8 layer_mask(int engine);
void set_layer_mask(int engine, u8 mask);
// The local player's control mode (its game record's), the game's own.
u8 control_mode();
void set_control_mode(u8 mode);
// The count of lives of the pending level, the game's own.
int lives();
// Stars of a course in the active save record.
void set_stars(int course, u8 bits);
// Course n's coin record in the active save record (byte 50 + n).
u8& coin_record(int course);
// What the world's save memory holds in save file `file`'s slot: its record,
// or nothing when the slot is blank or damaged.
std::vector<u8> saved_file_record(int file);

// One game frame of input: a new touch at (x, y), a held one, none; the
// confirm button (A) this frame.
// The local player's input, written where the game reads it: its touch record
// of the console layer and the stick and pressed buttons of its controller
// record.
void set_input(const LocalInputView& in);
// This frame's new touch is gone (the stylus stays as it is).
void untouch();
void set_stick_x(s16 x);
// The current player's newly pressed keys of the pad-state block, which the
// text interface reads (A confirms).
void set_pressed_keys(u16 keys);
void touch(int x, int y);
void hold(int x, int y);
void release();
void confirm();
// The palette bits of a sub BG1 map entry.
u32 palette_at(u32 entry);

// A synthetic message bank for the text boxes: message n's text is a line of
// glyphs n % 200 + 1 repeated `len` times.
std::vector<u8> make_bank(int messages, int len);

// The sprites' OAM entries on a list (0 main, 1 sub): their x and y, and
// which sprite and variant they are (the tests' definitions carry both in the
// tile number: sprite x 16 + variant, the variant's low four bits).
struct SpriteAt {
    int x, y, sprite, variant;
    bool operator==(const SpriteAt&) const = default;
};
std::vector<SpriteAt> oam_entries(int list);

class PauseTest : public ::testing::Test {
protected:
    // Every case reads its files from a cartridge of its own: one with a
    // single file unless the case mounts the file it needs.
    void SetUp() override {
        reset_world();
        mount_cartridge_file(0, {0});
    }
};

}  // namespace pausetest
