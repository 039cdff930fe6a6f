// The pause menu's and the dialogs' tables, read from the game's data where
// they are used: the pages' row offsets, the boxes that light up, the BG
// controls of the castle and control-mode pages, the sprite definitions, the
// per-course name messages and the stop list. An unbound table reads as none.
#include "hosting/romdata/game_data.h"
#include "src/pause/pause_services.h"
#include "src/twod/sprite_definitions.h"

namespace {

// The sound label's and the answer boxes' widths are fixed; the other boxes
// carry theirs.
constexpr u16 kSoundLabelWidth = 15, kAnswerWidth = 10;

// Takes two consecutive halfwords, the offset and then the width. With a null table *out keeps its
// old contents, so the result must be tested before the box is used.
bool box_with_width(const u16* b, PauseMapBox* out) {
    if (!b) return false;
    *out = {b[0], b[1]};
    return true;
}
// Reads a single halfword, the offset, and takes the width from the caller.
bool box_of_width(const u16* offset, u16 width, PauseMapBox* out) {
    if (!offset) return false;
    *out = {*offset, width};
    return true;
}

// A definition of its own: only variant 0.
const SpriteEntry* single(DataTable<const SpriteEntry> t, int variant) {
    // Any other variant gives null, so a wrong index is not quietly answered with variant 0.
    return variant == 0 ? sprite_definition(t) : nullptr;
}
const SpriteEntry* entry(DataTable<const u32> t, int variant) {
    // The sign is tested before the cast, since -1 would become index 4294967295.
    return variant >= 0 ? sprite_definition_at(t, static_cast<u32>(variant)) : nullptr;
}

}  // namespace

// The pointer comes without a row count, which the caller has to know: the star-save dialog passes
// 3 along with kRowsStarSave.
const u16* pause_row_offsets(PauseRowTable table) {
    switch (table) {
    case kRowsCastle: return data_binding<const u16>("pause.rows.castle");
    case kRowsCourse: return data_binding<const u16>("pause.rows.course");
    case kRowsVersus: return data_binding<const u16>("pause.rows.versus");
    case kRowsControl: return data_binding<const u16>("pause.rows.control");
    case kRowsSound: return data_binding<const u16>("pause.rows.sound");
    case kRowsCastleQuit: return data_binding<const u16>("pause.rows.castle_quit");
    case kRowsStarSave: return data_binding<const u16>("pause.rows.star_save");
    // No table belongs to this one, so its answer is null, the same as for an unbound table.
    case kRowsExit:
    case kRowTableCount: break;
    }
    return nullptr;
}

// The helper must fit the table's layout: box_with_width on a table of one halfword would read
// past its end. On false, *out is unchanged.
bool pause_map_box(PauseBox box, PauseMapBox* out) {
    switch (box) {
    case kBoxOk: return box_with_width(data_binding<const u16>("pause.boxes.ok"), out);
    case kBoxBack: return box_with_width(data_binding<const u16>("pause.boxes.back"), out);
    case kBoxOkAlt: return box_with_width(data_binding<const u16>("pause.boxes.ok_alt"), out);
    case kBoxBackAlt: return box_with_width(data_binding<const u16>("pause.boxes.back_alt"), out);
    case kBoxSoundLabel: return box_of_width(data_binding<const u16>("pause.boxes.sound_label"), kSoundLabelWidth, out);
    case kBoxBacklightOn: return box_with_width(data_binding<const u16>("pause.boxes.backlight_on"), out);
    case kBoxBacklightOff: return box_with_width(data_binding<const u16>("pause.boxes.backlight_off"), out);
    case kBoxAnswerYes: return box_of_width(data_binding<const u16>("pause.boxes.answer_yes"), kAnswerWidth, out);
    case kBoxAnswerNo: return box_of_width(data_binding<const u16>("pause.boxes.answer_no"), kAnswerWidth, out);
    case kBoxCount: break;
    }
    return false;
}

// The controls are unsigned halfwords, 0 to 65535, so -1 in all three cannot be mistaken for a
// real one.
PauseBgControls pause_castle_page_controls() {
    const u16* c = data_binding<const u16>("pause.castle_page_controls");
    if (!c) return {-1, -1, -1};
    return {c[0], c[1], c[2]};
}

s32 pause_control_mode_screen(int mode) {
    const u16* c = data_binding<const u16>("pause.control_mode_screens");
    // The null and range tests come before the index is used: mode 2 reads the last of three
    // entries, mode 3 gives -1.
    return c && mode >= 0 && mode < 3 ? c[mode] : -1;
}

const void* pause_sprite(PauseSprite sprite, int variant) {
    using E = const SpriteEntry;
    using W = const u32;
    // Two kinds of table meet here: E is a definition itself, W a list of words from which the
    // variant picks one. kSpriteStar with variant 1 is therefore null, while kSpriteRecord with
    // variant 1 asks for the second entry. Alias and helper change together.
    switch (sprite) {
    case kSpriteVersusBanner: return entry(data_table<W>("pause.sprites.versus_banner"), variant);
    case kSpriteBrowserArrow: return entry(data_table<W>("pause.sprites.browser_arrow"), variant);
    case kSpriteStar: return single(data_table<E>("pause.sprites.star"), variant);
    case kSpriteTimes: return single(data_table<E>("pause.sprites.times"), variant);
    case kSpriteCourseStar: return entry(data_table<W>("pause.sprites.course_star"), variant);
    case kSpriteNextStar: return single(data_table<E>("pause.sprites.next_star"), variant);
    case kSpriteCoin: return single(data_table<E>("pause.sprites.coin"), variant);
    case kSpriteReducedPage: return single(data_table<E>("pause.sprites.reduced_page"), variant);
    case kSpriteCursorHand: return single(data_table<E>("pause.sprites.cursor_hand"), variant);
    case kSpriteModePicture: return entry(data_table<W>("pause.sprites.mode_picture"), variant);
    case kSpriteSoundArrow: return entry(data_table<W>("pause.sprites.sound_arrow"), variant);
    case kSpriteStarBanner: return entry(data_table<W>("pause.sprites.star_banner"), variant);
    case kSpriteRecord: return entry(data_table<W>("pause.sprites.record"), variant);
    case kSpriteWindowCursor: return entry(data_table<W>("pause.sprites.window_cursor"), variant);
    case kSpriteWindowArrow: return entry(data_table<W>("pause.sprites.window_arrow"), variant);
    case kSpriteCount: break;
    }
    return nullptr;
}

bool course_name_message(int course, u16* message) {
    const DataTable<const u16> names = data_table<const u16>("pause.course_names");
    // A negative course is turned away before the cast, and the count bounds the rest: with 30
    // names, courses 0 to 29 pass. On false, *message keeps its value.
    if (!names || course < 0 || static_cast<u32>(course) >= names.count) return false;
    *message = names[static_cast<u32>(course)];
    return true;
}

// Gives only the start of the list, without a length.
const u8* pause_stop_list() { return data_binding<const u8>("pause.stop_list"); }
