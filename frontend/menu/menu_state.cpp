/*
 * Holds the front end's menu state and turns key presses, typed characters and item numbers into
 * state changes, labels and action codes. A single shared state object backs it all: a key goes
 * through the handler, which edits a text field, moves the highlight, steps back or acts on the
 * current row. Work the menu cannot do itself is handed to the caller as a non-zero return code,
 * with 0 meaning nothing is left to do. Row numbers tie the parts together, so the row count, the
 * key handling, the editable fields and the label text must agree for each page.
 */
#include "frontend/menu/menu_state.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/menu/menu_canvas.h"
#include "frontend/menu/menu_draw.h"

// The index is the character number kept in the state; index 3 also switches the colour pages to a
// part list of its own.
const char* const kMenuCharacterNames[4] = {"PELLO", "GARRO", "BRUSK", "DINNET"};

// The index is the music setting itself, 0 to 32. Custom songs follow from 33 and the special
// modes are negative, so adding a name here would shift the custom numbers used in music_label and
// on the sound page.
const char* const kMenuBuiltinSongNames[33] = {
    "FIRST COURSE",   "STAFF ROLL",     "CASTLE GROUNDS", "CASTLE",        "COURSE THEME",  "SNOW COURSE",
    "WATER COURSE",   "DESERT COURSE",  "CAVE COURSE",    "HAUNTED HOUSE", "TITLE",         "FILE SELECT",
    "BOSS",           "KEY STAGE",      "SLIDE",          "CLOCK COURSE",  "MINIGAME 1",    "MINIGAME 2",
    "MINIGAME 3",     "MINIGAME 4",     "MINIGAME 5",     "MINIGAME 6",    "MINIGAME 7",    "MINIGAME 8",
    "MINIGAME 9",     "MINIGAME 10",    "VERSUS 1",       "VERSUS 2",      "VERSUS 3",      "VERSUS 4",
    "VERSUS 5",       "FINAL STAGE",    "ENDING",
};

// Background settings 0 to 7 index this table; 8 and up are custom backgrounds.
const char* const kMenuBackdropNames[8] = {
    "FIRST COURSE", "CASTLE GROUNDS", "STAFF ROLL", "SNOW COURSE", "WATER COURSE", "DESERT COURSE",
    "CAVE COURSE",  "CLOCK COURSE",
};

namespace {

const char* const kPartNames[8] = {"CAP", "SHIRT", "OVERALLS / PANTS", "GLOVES", "SHOES", "SKIN", "HAIR", "EMBLEM"};
// Same part numbers as kPartNames. The empty names at 3, 6 and 7 are parts this character lacks,
// and page_key skips exactly those numbers, so the two must change together.
const char* const kDinnetPartNames[8] = {"SPIKES", "BODY", "SADDLE", "", "SHOES", "BELLY / SNOUT", "", ""};
// In this table and the two below it, the position is the value kept in the state, so reordering
// the names changes what an existing setting means.
const char* const kRunModes[3] = {"BUTTON", "ANALOG", "AUTO"};
const char* const kCameraModes[4] = {"ANALOG", "FREE", "QV", "ZUMEL CAM"};
const char* const kDistances[5] = {"QV DEFAULT", "NEAR", "MEDIUM", "FAR", "UNLIMITED"};
// Order matches rows 0 to 13 of the controls page, and so the values binding_row can take from the
// highlight.
const char* const kBindingRows[14] = {"Up",    "Down",  "Left",          "Right",         "Jump (QV B)",
                                      "Attack (QV A)",  "Crouch",        "Run (QV Y)",    "Start / Pause",
                                      "Select", "Look (QV X)", "Camera Left", "Camera Right", "Chat"};
// Indexed by page number, so the order must follow the page constants.
const char* const kTitles[kMenuPages] = {
    "MAIN MENU", "SINGLE PLAYER", "HOST A GAME", "JOIN A GAME", "OPTIONS", "PLAYER", "CAMERA", "CONTROLS",
    "DISPLAY", "SOUND", "MISC", "QUIT THE GAME?", "MODS", "TEXTURE PACKS", "PAUSED", "ONLINE LOBBY",
    "CHARACTER COLORS", "COLOR PRESETS", "ENABLE / DISABLE PACKS",
};
// Positions pair with the results of frame_rate_index; a rate added here needs a step there, and
// the 6 in page_key changed too. 0 is shown as NATIVE.
const int kFrameRates[6] = {0, 60, 90, 120, 144, 240};

// Brings a value into 0 to n - 1 in both directions. The remainder keeps the sign of the value in
// C++, so -1 with n = 5 gives -1, and adding 5 yields 4. An n of 0 or less gives 0 rather than
// dividing by zero.
int wrap(int value, int n) {
    if (n <= 0) return 0;
    value %= n;
    return value < 0 ? value + n : value;
}

const char* on_off(int v) { return v ? "ON" : "OFF"; }

// Cuts text that is too long and still ends it with a zero byte; a null source becomes an empty
// string.
void copy_text(char* dst, std::size_t size, const char* src) {
    if (size == 0) return;
    std::snprintf(dst, size, "%s", src ? src : "");
}

// Rounds up to pages of four: 4 entries make 1 page, 5 make 2. An empty list still counts as one
// page, so the page row reads 1 / 1.
int page_count_of(int count) {
    int pages = (count + 3) / 4;
    return pages < 1 ? 1 : pages;
}

// Rounds a rate down to the nearest one in kFrameRates, so a value outside the table still has a
// position to step from: 100 counts as 90, and a step right then gives 120. Anything under 60
// counts as native.
int frame_rate_index(int rate) {
    if (rate >= 240) return 5;
    if (rate >= 144) return 4;
    if (rate >= 120) return 3;
    if (rate >= 90) return 2;
    if (rate >= 60) return 1;
    return 0;
}

// Negative values are modes, 0 to 32 built-in songs, and 33 onwards custom songs, so 35 is custom
// song 2. A number past the end of the custom list, as after the list has shrunk, reads RANDOM.
const char* music_label(const MenuState& s) {
    switch (s.music) {
    case -4: return "SHUFFLE ALL";
    case -3: return "SHUFFLE CUSTOM";
    case -2: return "OFF";
    case -1: return "RANDOM QV";
    default: break;
    }
    if (s.music >= 0 && s.music <= 32) return kMenuBuiltinSongNames[s.music];
    int n = s.music - 33;
    if (n >= 0 && n < s.custom_song_count) return s.custom_song_names[n];
    return "RANDOM";
}

// A custom number no longer in the list falls back to the name of backdrop 0; the setting itself
// is left as it is.
const char* background_label(const MenuState& s) {
    if (s.background >= 0 && s.background < 8) return kMenuBackdropNames[s.background];
    int n = s.background - 8;
    if (n >= 0 && n < s.custom_background_count) return s.custom_background_names[n];
    return kMenuBackdropNames[0];
}

bool slot_damaged(const MenuState& s) { return s.slots[s.save_slot % 3].damaged != 0; }

// The colour being edited as three bytes (white when the text is empty).
void hex_bytes(const char* hex, int rgb[3]) {
    unsigned v = 0xFFFFFF;
    if (hex[0]) v = static_cast<unsigned>(std::strtoul(hex, nullptr, 16));
    rgb[0] = (v >> 16) & 0xFF;
    rgb[1] = (v >> 8) & 0xFF;
    rgb[2] = v & 0xFF;
}

// Checks only for an empty name and for spaces at either end. The upper length is kept by
// menu_edit_char, which stops at the field's limit.
bool name_text_valid(const char* name) {
    std::size_t n = std::strlen(name);
    return n >= 1 && name[0] != ' ' && name[n - 1] != ' ';
}

bool printable(int ch) { return ch >= 32 && ch <= 126; }

// The in-game return target of pages that leave the menu tree.
int home_page(const MenuState& s) { return s.in_game ? kPagePaused : kPageMain; }

// Leaves an options page by way of the caller: it records where to go and returns 4, but the
// current page stays open until the caller acts on return_page.
int back_to(MenuState& s, int page) {
    s.return_page = page;
    return 4;
}

// Select counts as a step right, so pressing it on a value row moves to the next value.
int step_of(int key) { return key == kMenuLeft ? -1 : 1; }

// Left, right and select on the current page.
int page_key(MenuState& s, int key) {
    const bool select = key == kMenuSelect;
    const int step = step_of(key);
    const int count = menu_item_count();
    const bool last = s.item == count - 1;

    // Select on a text row starts editing with an empty field. The old text goes to edit_backup
    // first, because editing_key puts it back when the edit is cancelled.
    if (select && menu_edit_field()) {
        int limit = 0;
        char* field = menu_edit_field(&limit);
        copy_text(s.edit_backup, sizeof s.edit_backup, field);
        field[0] = '\0';
        s.editing = 1;
        return 0;
    }

    switch (s.page) {
    case kPageMain:
        if (select) {
            static const int targets[5] = {kPageHost, kPageJoin, kPageMods, kPageOptions, kPageQuit};
            menu_open_page(targets[wrap(s.item, 5)]);
        }
        return 0;
    case kPageSingle:
        if (s.item == 0) {
            s.save_slot = wrap(s.save_slot + step, 3);
        } else if (select && s.item == 1) {
            // A damaged slot can be chosen but not started; the player stays on the page with the
            // message.
            if (slot_damaged(s)) {
                menu_set_status("Save damaged. Choose another slot.");
                return 0;
            }
            return 1;
        } else if (select && s.item == 2) {
            menu_open_page(kPageHost);
        }
        return 0;
    case kPageHost:
    case kPageJoin: {
        const bool host = s.page == kPageHost;
        // The host page has its three save files on top, which moves the character and lobby rows
        // down by two compared with the join page.
        const int character_item = host ? 3 : 1;
        const int lobby_item = host ? 4 : 2;
        if (host && s.item <= 2) {
            // Left and right move the highlight itself among the three files and choose the one
            // reached: from file C, right wraps to file A. Select takes the highlighted file.
            // Moving with up or down alone does not change save_slot.
            if (!select) s.item = wrap(s.item + step, 3);
            s.save_slot = s.item;
            return 0;
        }
        if (s.item == character_item) {
            s.character = wrap(s.character + step, 4);
            return 0;
        }
        if (!select) return 0;
        if (s.item == lobby_item) {
            if (host && slot_damaged(s)) {
                menu_set_status("Save damaged. Choose another slot.");
                return 0;
            }
            // While a lobby request is under way the row does nothing, so a second press cannot
            // send another request.
            if (s.lobby_busy) return 0;
            // The edit field accepts a code of less than six characters, so the length is checked
            // here, before the join is asked for.
            if (!host && std::strlen(s.room_code) != 6) {
                menu_set_status("Enter the host's six-character room code.");
                return 0;
            }
            // 16 asks the caller to create a lobby, 17 to join the one named by room_code.
            return host ? 16 : 17;
        }
        if (host && s.item == 5) {
            menu_open_page(kPageSingle);
            return 0;
        }
        if (last) menu_open_page(kPageMain);
        return 0;
    }
    case kPageOptions:
        if (!select) return 0;
        if (s.item <= 5) {
            // Relies on the six option pages having consecutive numbers in the order of the rows:
            // row 2 opens kPagePlayer + 2, the controls page.
            menu_open_page(kPagePlayer + s.item);
            return 0;
        }
        return back_to(s, home_page(s));
    case kPageControls:
        // On the 14 binding rows left and right pick one of three binding slots, while select
        // returns 20 for the caller to handle.
        if (s.item < 14) {
            if (select) return 20;
            s.binding_slot = wrap(s.binding_slot + step, 3);
            return 0;
        }
        if (!select) return 0;
        if (s.item == 14) return 23;
        return back_to(s, kPageOptions);
    case kPagePlayer:
    case kPageCamera:
    case kPageDisplay:
    case kPageSound:
    case kPageMisc:
        // The last row is BACK and reacts to select only. Other rows break out to the value switch
        // below.
        if (last) return select ? back_to(s, kPageOptions) : 0;
        break;
    case kPageQuit:
        if (!select) return 0;
        if (s.item == 1) return 9;
        menu_open_page(home_page(s));
        return 0;
    case kPageMods: {
        int on_page = menu_mods_on_page();
        // The toggle is left to the caller on all three keys; the mod meant is 4 * mod_page +
        // item.
        if (s.item < on_page) return 10;
        int rest = s.item - on_page;
        if (rest == 0) {
            s.mod_page = wrap(s.mod_page + step, page_count_of(s.mod_count));
            int now_on_page = menu_mods_on_page();
            // The page row sits just after the mods, so its number changes with their count. With
            // 6 mods, going from page 1 to page 2 moves it from row 4 to row 2, and resetting item
            // keeps the highlight on it for repeated presses.
            s.item = now_on_page;
            return 0;
        }
        if (!select) return 0;
        if (rest == 1) return 11;
        if (rest == 2) {
            menu_open_page(kPageTexturePacks);
            return 0;
        }
        menu_open_page(home_page(s));
        return 0;
    }
    case kPageTexturePacks:
        if (!select) return 0;
        switch (s.item) {
        // Returns the same code as the REFRESH PACKS row, so the caller refreshes the list as the
        // page opens.
        case 0: menu_open_page(kPagePacks); return 31;
        case 1: return 12;
        case 2: return 13;
        case 3: return 14;
        default: menu_open_page(kPageMods); return 0;
        }
    case kPagePaused:
        if (!select) return 0;
        switch (s.item) {
        case 0: return 15;
        case 1: menu_open_page(kPageOptions); return 0;
        case 2: menu_open_page(kPageMods); return 0;
        default: menu_open_page(kPageQuit); return 0;
        }
    case kPageLobby:
        if (!select) return 0;
        if (s.item == 9) return 19;
        // Only the host can start, and not while a request is running. For the others this row is
        // just a waiting message.
        if (s.item == 8 && s.is_host && !s.lobby_busy) return 18;
        return 0;
    case kPageColors:
        switch (s.item) {
        case 0:
            s.color_character = wrap(s.color_character + step, 4);
            // Character 3 has no parts 3, 6 and 7, so a part carried over from another character
            // is moved to part 1.
            if (s.color_character == 3 && (s.color_part == 3 || s.color_part > 5)) s.color_part = 1;
            return 0;
        case 1:
            // Steps past the missing parts of character 3: right from 2 lands on 4, and right from
            // 5 runs through 6 and 7 to 0. It ends because the other five parts are accepted.
            do {
                s.color_part = wrap(s.color_part + step, 8);
            } while (s.color_character == 3 && (s.color_part == 3 || s.color_part == 6 || s.color_part == 7));
            return 0;
        case 3:
        case 4:
        // Rows 3 to 5 are red, green and blue. One channel moves by 4 and stops at 0 or 255, then
        // the whole text is rewritten. An empty text starts from white, so left on red gives 251
        // and the text fbffff, which turns the default into an explicit colour.
        case 5: {
            int rgb[3];
            hex_bytes(s.hex_color, rgb);
            int& c = rgb[s.item - 3];
            c += key == kMenuLeft ? -4 : 4;
            if (c < 0) c = 0;
            if (c > 255) c = 255;
            std::snprintf(s.hex_color, sizeof s.hex_color, "%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
            return 0;
        }
        default: break;
        }
        if (!select) return 0;
        switch (s.item) {
        case 6: return 24;
        case 7: return 25;
        case 8: menu_open_page(kPagePresets); return 0;
        case 9: return back_to(s, kPagePlayer);
        default: return 0;
        }
    case kPagePresets:
        if (s.item == 0) {
            // With no presets the index stays as it is, where wrap would set it to 0.
            if (s.preset_count > 0) s.preset_index = wrap(s.preset_index + step, s.preset_count);
            return 0;
        }
        if (!select) return 0;
        switch (s.item) {
        case 1: return 28;
        case 3: return 27;
        case 4: return 26;
        case 5: return 29;
        case 6: menu_open_page(kPageColors); return 0;
        default: return 0;
        }
    case kPagePacks: {
        int on_page = menu_packs_on_page();
        if (s.item < on_page) return 30;
        int rest = s.item - on_page;
        if (rest == 0) {
            s.pack_page = wrap(s.pack_page + step, page_count_of(s.pack_count));
            // As on the mods page, the highlight follows the page row when the number of packs
            // shown changes.
            s.item = menu_packs_on_page();
            return 0;
        }
        if (!select) return 0;
        if (rest == 1) return 31;
        menu_open_page(kPageTexturePacks);
        return 0;
    }
    default: return 0;
    }

    // The value rows of the option sub-pages.
    switch (s.page) {
    case kPagePlayer:
        switch (s.item) {
        case 0: s.run_mode = wrap(s.run_mode + step, 3); break;
        // Left and right open the mods page too, not only select.
        case 1: menu_open_page(kPageMods); break;
        case 2: s.player_names = !s.player_names; break;
        case 4:
            if (select) menu_open_page(kPageColors);
            break;
        default: break;
        }
        return 0;
    case kPageCamera:
        if (s.item == 0) s.camera_mode = wrap(s.camera_mode + step, 4);
        return 0;
    case kPageDisplay:
        switch (s.item) {
        // Steps through table positions, not through the rate itself, so right from 240 wraps to
        // 0, the native rate.
        case 0: s.frame_rate = kFrameRates[wrap(frame_rate_index(s.frame_rate) + step, 6)]; break;
        case 1: s.smooth_motion = !s.smooth_motion; break;
        // The built-in backdrops and the custom ones form one ring, so its length follows the
        // custom list.
        case 2: s.background = wrap(s.background + step, 8 + s.custom_background_count); break;
        case 3: s.object_distance = wrap(s.object_distance + step, 5); break;
        case 4: return select ? 7 : 0;
        case 5: return select ? 8 : 0;
        default: break;
        }
        return 0;
    case kPageSound:
        switch (s.item) {
        case 0:
            // Volume stops at both ends instead of wrapping, so a press at 100 cannot drop it to
            // silence.
            s.volume += key == kMenuLeft ? -10 : 10;
            if (s.volume < 0) s.volume = 0;
            if (s.volume > 100) s.volume = 100;
            break;
        case 1: {
            // The two shuffle modes, -4 and -3, are offered only when custom songs exist. The
            // range is shifted to start at 0 for wrap and then back: without custom songs it is -2
            // to 32, 35 values, and right from 32 gives wrap(35, 35) = 0, which is -2, OFF. A
            // setting outside the range steps from -1.
            int lowest = s.custom_song_count > 0 ? -4 : -2;
            int highest = 32 + s.custom_song_count;
            int current = (s.music < lowest || s.music > highest) ? -1 : s.music;
            s.music = lowest + wrap(current - lowest + step, highest - lowest + 1);
            break;
        }
        case 2: s.menu_sounds = !s.menu_sounds; break;
        case 3: return select ? 5 : 0;
        case 4: return select ? 6 : 0;
        case 5: return select ? 8 : 0;
        default: break;
        }
        return 0;
    case kPageMisc:
        if (s.item == 0) s.capture_mouse = !s.capture_mouse;
        return 0;
    default: return 0;
    }
}

// Mostly does what the page's own BACK row does. The main page asks about quitting instead, the
// pause page resumes with 15 and the lobby leaves with 19. Option pages return 4 through back_to,
// so the caller sees them close.
int back_key(MenuState& s) {
    switch (s.page) {
    case kPageMain: menu_open_page(kPageQuit); return 0;
    case kPageSingle: menu_open_page(kPageHost); return 0;
    case kPageOptions: return back_to(s, home_page(s));
    case kPagePlayer:
    case kPageCamera:
    case kPageControls:
    case kPageDisplay:
    case kPageSound:
    case kPageMisc: return back_to(s, kPageOptions);
    case kPageColors: return back_to(s, kPagePlayer);
    case kPageMods: menu_open_page(home_page(s)); return 0;
    case kPageTexturePacks: menu_open_page(kPageMods); return 0;
    case kPagePaused: return 15;
    case kPageLobby: return 19;
    case kPagePresets: menu_open_page(kPageColors); return 0;
    case kPagePacks: menu_open_page(kPageTexturePacks); return 0;
    default: menu_open_page(home_page(s)); return 0;  // 2, 3 and 11
    }
}

// While a field is edited only back and select count; other keys are swallowed, which keeps the
// highlight on the field. Text that select refuses leaves the edit open with a message.
int editing_key(MenuState& s, int key) {
    char* field = menu_edit_field();
    // The edited field is found from page and row, so if these no longer name one, the edit simply
    // ends.
    if (!field) {
        s.editing = 0;
        return 0;
    }
    if (key == kMenuBack) {
        int limit = 0;
        menu_edit_field(&limit);
        // The limit leaves out the closing zero byte, hence the + 1 for the buffer size.
        std::snprintf(field, static_cast<std::size_t>(limit) + 1, "%s", s.edit_backup);
        s.editing = 0;
        return 0;
    }
    if (key != kMenuSelect) return 0;
    if (s.page == kPagePlayer && !name_text_valid(field)) {
        menu_set_status("Use 1-16 characters, without leading/trailing spaces.");
        return 0;
    }
    if (s.page == kPageColors) {
        std::size_t n = std::strlen(field);
        // An empty colour is accepted and stands for the default; 1 to 5 digits are refused.
        if (n != 0 && n != 6) {
            menu_set_status("Enter 6 hex digits, e.g. ff6600.");
            return 0;
        }
    }
    s.editing = 0;
    return 0;
}

}  // namespace

// Returns an empty string for a part outside 0 to 7 and for parts the character lacks.
const char* menu_color_part_name(int character, int part) {
    if (part < 0 || part > 7) return "";
    return character == 3 ? kDinnetPartNames[part] : kPartNames[part];
}

// Zeroes the whole struct, then sets only the fields whose starting value is not 0. This needs
// MenuState to stay plain data: a member with a constructor, such as std::string, would be broken
// by the memset.
void menu_state_reset(MenuState& s) {
    std::memset(&s, 0, sizeof s);
    s.run_mode = 1;
    s.volume = 80;
    // 0 would be the first built-in song, so random play has to be set explicitly.
    s.music = -1;
    s.menu_sounds = 1;
    for (SaveSlotSummary& slot : s.slots) slot.value65 = 3;
    s.smooth_motion = 1;
    s.player_names = 1;
    copy_text(s.user_name, sizeof s.user_name, "Player");
    copy_text(s.binding_row_name, sizeof s.binding_row_name, "MOVE UP");
    copy_text(s.preset_name, sizeof s.preset_name, "My palette");
    copy_text(s.preset_display, sizeof s.preset_display, "Original");
}

// The state is created and reset once, on the first call, and later calls return the same object.
// menu_state_reset takes the state as a parameter and must not call this function, which would
// re-enter the unfinished initialisation.
MenuState& menu_state() {
    static MenuState* state = [] {
        static MenuState s;
        menu_state_reset(s);
        return &s;
    }();
    return *state;
}

int frontend_chosen_save_file() { return menu_state().save_slot; }
int frontend_chosen_character() { return menu_state().character; }

// Starts the page at its first row, clears the message and ends an edit without restoring the old
// text. A message for the new page must therefore be set after this call. List pages keep their
// mod_page or pack_page.
void menu_open_page(int page) {
    MenuState& s = menu_state();
    s.page = page;
    s.item = 0;
    s.status[0] = '\0';
    s.editing = 0;
}

void menu_set_status(const char* text) { copy_text(menu_state().status, kMenuStatusBytes, text); }

// Mods left from the current page on, held to 0 to 4: with 9 mods, page index 2 shows 1. A page
// beyond a list that has shrunk shows none.
int menu_mods_on_page() {
    const MenuState& s = menu_state();
    int n = s.mod_count - 4 * s.mod_page;
    return n < 0 ? 0 : n > 4 ? 4 : n;
}

int menu_packs_on_page() {
    const MenuState& s = menu_state();
    int n = s.pack_count - 4 * s.pack_page;
    return n < 0 ? 0 : n > 4 ? 4 : n;
}

// Must match the rows in menu_item_label and page_key, since the highlight wraps at this count.
// The list pages add their fixed rows: page, refresh, tools and back for mods, and the same
// without tools for packs.
int menu_item_count() {
    switch (menu_state().page) {
    case kPageMain: return 5;
    case kPageSingle: return 3;
    case kPageHost: return 7;
    case kPageJoin: return 4;
    case kPageOptions: return 7;
    case kPagePlayer: return 6;
    case kPageCamera: return 2;
    case kPageControls: return 16;
    case kPageDisplay: return 7;
    case kPageSound: return 7;
    case kPageMisc: return 2;
    case kPageQuit: return 2;
    case kPageMods: return menu_mods_on_page() + 4;
    case kPageTexturePacks: return 5;
    case kPagePaused: return 4;
    case kPageLobby: return 10;
    case kPageColors: return 10;
    case kPagePresets: return 7;
    case kPagePacks: return menu_packs_on_page() + 3;
    default: return 1;
    }
}

const char* menu_page_title(int page) { return page >= 0 && page < kMenuPages ? kTitles[page] : ""; }

// Finds the text field under the highlight, or returns null with a limit of 0 when the row is not
// editable. The limit counts characters without the closing zero byte, so each buffer needs at
// least one byte more.
char* menu_edit_field(int* limit) {
    MenuState& s = menu_state();
    int n = 0;
    char* field = nullptr;
    if (s.page == kPageJoin && s.item == 0) {
        field = s.room_code;
        n = 6;
    } else if (s.page == kPagePlayer && s.item == 3) {
        field = s.user_name;
        n = 16;
    } else if (s.page == kPageColors && s.item == 2) {
        field = s.hex_color;
        n = 6;
    } else if (s.page == kPagePresets && s.item == 2) {
        field = s.preset_name;
        n = 32;
    }
    if (limit) *limit = n;
    return field;
}

void menu_edit_char(int ch) {
    MenuState& s = menu_state();
    if (!s.editing) return;
    int limit = 0;
    char* field = menu_edit_field(&limit);
    if (!field) return;
    std::size_t n = std::strlen(field);
    // Character 8 is backspace. It is handled before the length check so that a full field can
    // still be shortened.
    if (ch == 8) {
        if (n > 0) field[n - 1] = '\0';
        return;
    }
    if (static_cast<int>(n) >= limit) return;
    if (s.page == kPageJoin) {
        // Room codes are stored in capitals and hold only letters and digits, so ab12 typed in
        // small letters becomes AB12.
        if (ch >= 'a' && ch <= 'z') ch -= 32;
        if (!((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9'))) return;
    } else if (s.page == kPagePlayer) {
        // Commas and vertical bars are kept out of player names, though they are printable.
        if (!printable(ch) || ch == ',' || ch == '|') return;
    } else if (s.page == kPageColors) {
        // Hex digits are stored in small letters, the same form the colour sliders write.
        if (ch >= 'A' && ch <= 'F') ch += 32;
        if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f'))) return;
    } else if (!printable(ch)) {
        return;
    }
    field[n] = static_cast<char>(ch);
    field[n + 1] = '\0';
}

// Entry point for key presses; the result is the action code for the caller, 0 if there is none.
// An open edit takes the key before navigation does.
int menu_handle_key(int key) {
    MenuState& s = menu_state();
    if (s.editing) return editing_key(s, key);
    int count = menu_item_count();
    if (key == kMenuUp || key == kMenuDown) {
        s.item = key == kMenuUp ? wrap(s.item - 1 + count, count) : wrap(s.item + 1, count);
        // Only binding rows are recorded, so moving on to the reset or back row keeps the last
        // binding row reached.
        if (s.page == kPageControls && s.item < 14) s.binding_row = s.item;
        return 0;
    }
    if (key == kMenuBack) return back_key(s);
    if (key == kMenuLeft || key == kMenuRight || key == kMenuSelect) return page_key(s, key);
    return 0;
}

// Builds the text in a local buffer and cuts it to the caller's size at the end. A row the page
// does not have gives an empty string.
void menu_item_label(int item, char* out, std::size_t size) {
    const MenuState& s = menu_state();
    char buf[80] = "";
    const char* cursor = "";
    // Compares addresses to tell whether this very field is being edited, and sets the cursor as a
    // side effect. The replacement for an empty field is held back during an edit, so the player
    // sees a bare cursor rather than DEFAULT.
    auto field_text = [&](const char* field, const char* empty) {
        bool edited = s.editing && menu_edit_field() == field;
        cursor = edited ? "_" : "";
        return (!edited && !field[0] && empty) ? empty : field;
    };
    switch (s.page) {
    case kPageMain: {
        static const char* const items[5] = {"HOST", "JOIN", "MODS", "OPTIONS", "QUIT"};
        if (item >= 0 && item < 5) copy_text(buf, sizeof buf, items[item]);
        break;
    }
    case kPageSingle:
        if (item == 0) std::snprintf(buf, sizeof buf, "SAVE FILE    < %c >", 'A' + s.save_slot % 3);
        if (item == 1) copy_text(buf, sizeof buf, "START GAME");
        if (item == 2) copy_text(buf, sizeof buf, "BACK");
        break;
    case kPageHost:
        if (item >= 0 && item <= 2) {
            const SaveSlotSummary& slot = s.slots[item];
            // Damage is tested first, so a damaged file never shows a star count even if it
            // exists.
            if (slot.damaged)
                std::snprintf(buf, sizeof buf, "FILE %c   DAMAGED", 'A' + item);
            else if (slot.exists)
                std::snprintf(buf, sizeof buf, "FILE %c   %d STARS", 'A' + item, slot.stars);
            else
                std::snprintf(buf, sizeof buf, "FILE %c   NEW", 'A' + item);
        } else if (item == 3) {
            std::snprintf(buf, sizeof buf, "CHARACTER  < %s >", kMenuCharacterNames[s.character & 3]);
        } else if (item == 4) {
            copy_text(buf, sizeof buf, s.lobby_busy ? "CONNECTING..." : "CREATE LOBBY");
        } else if (item == 5) {
            copy_text(buf, sizeof buf, "SINGLE PLAYER");
        } else if (item == 6) {
            copy_text(buf, sizeof buf, "BACK");
        }
        break;
    case kPageJoin:
        if (item == 0) {
            // Fetched in a statement of its own because the call also sets cursor; as arguments of
            // one snprintf call, cursor could be read before it is set.
            const char* t = field_text(s.room_code, nullptr);
            std::snprintf(buf, sizeof buf, "ROOM CODE  %s%s", t, cursor);
        } else if (item == 1) {
            std::snprintf(buf, sizeof buf, "CHARACTER  < %s >", kMenuCharacterNames[s.character & 3]);
        } else if (item == 2) {
            copy_text(buf, sizeof buf, s.lobby_busy ? "CONNECTING..." : "JOIN LOBBY");
        } else if (item == 3) {
            copy_text(buf, sizeof buf, "BACK");
        }
        break;
    case kPageOptions: {
        static const char* const items[7] = {"PLAYER", "CAMERA", "CONTROLS", "DISPLAY", "SOUND", "MISC",
                                             "SAVE AND BACK"};
        if (item >= 0 && item < 7) copy_text(buf, sizeof buf, items[item]);
        break;
    }
    case kPagePlayer:
        switch (item) {
        case 0: std::snprintf(buf, sizeof buf, "RUN MODE       < %s >", kRunModes[wrap(s.run_mode, 3)]); break;
        case 1: copy_text(buf, sizeof buf, "OPEN MODS"); break;
        case 2: std::snprintf(buf, sizeof buf, "PLAYER NAMES   < %s >", on_off(s.player_names)); break;
        case 3: {
            const char* t = field_text(s.user_name, nullptr);
            std::snprintf(buf, sizeof buf, "USERNAME  %s%s", t, cursor);
            break;
        }
        case 4: copy_text(buf, sizeof buf, "CHARACTER COLORS"); break;
        case 5: copy_text(buf, sizeof buf, "BACK"); break;
        default: break;
        }
        break;
    case kPageCamera:
        if (item == 0) std::snprintf(buf, sizeof buf, "CAMERA         < %s >", kCameraModes[wrap(s.camera_mode, 4)]);
        if (item == 1) copy_text(buf, sizeof buf, "BACK");
        break;
    case kPageControls:
        if (item >= 0 && item < 14) copy_text(buf, sizeof buf, kBindingRows[item]);
        if (item == 14) copy_text(buf, sizeof buf, "Reset Binds");
        if (item == 15) copy_text(buf, sizeof buf, "Back");
        break;
    case kPageDisplay:
        switch (item) {
        case 0:
            if (s.frame_rate == 0)
                copy_text(buf, sizeof buf, "FRAME RATE     < NATIVE >");
            else
                std::snprintf(buf, sizeof buf, "FRAME RATE     < %d >", s.frame_rate);
            break;
        case 1: std::snprintf(buf, sizeof buf, "SMOOTH MOTION  < %s >", on_off(s.smooth_motion)); break;
        case 2: std::snprintf(buf, sizeof buf, "BACKGROUND < %s >", background_label(s)); break;
        case 3:
            std::snprintf(buf, sizeof buf, "OBJECT DISTANCE < %s >", kDistances[wrap(s.object_distance, 5)]);
            break;
        case 4: copy_text(buf, sizeof buf, "ADD CUSTOM BACKGROUND"); break;
        case 5: copy_text(buf, sizeof buf, "REFRESH CUSTOM FILES"); break;
        case 6: copy_text(buf, sizeof buf, "BACK"); break;
        default: break;
        }
        break;
    case kPageSound:
        switch (item) {
        case 0: std::snprintf(buf, sizeof buf, "VOLUME       < %d >", s.volume); break;
        case 1: std::snprintf(buf, sizeof buf, "MUSIC < %s >", music_label(s)); break;
        case 2: std::snprintf(buf, sizeof buf, "MENU SOUNDS  < %s >", on_off(s.menu_sounds)); break;
        case 3: copy_text(buf, sizeof buf, "NEXT SONG"); break;
        case 4: copy_text(buf, sizeof buf, "ADD CUSTOM MUSIC"); break;
        case 5: copy_text(buf, sizeof buf, "REFRESH CUSTOM FILES"); break;
        case 6: copy_text(buf, sizeof buf, "BACK"); break;
        default: break;
        }
        break;
    case kPageMisc:
        if (item == 0) std::snprintf(buf, sizeof buf, "CAPTURE MOUSE  < %s >", on_off(s.capture_mouse));
        if (item == 1) copy_text(buf, sizeof buf, "BACK");
        break;
    case kPageQuit:
        if (item == 0) copy_text(buf, sizeof buf, "KEEP PLAYING");
        if (item == 1) copy_text(buf, sizeof buf, "QUIT");
        break;
    case kPageMods: {
        int on_page = menu_mods_on_page();
        if (item >= 0 && item < on_page) {
            int m = 4 * s.mod_page + item;
            // A failed mod shows ERROR whether or not it is enabled.
            std::snprintf(buf, sizeof buf, "%s < %s >", s.mod_names[m],
                          s.mod_failed[m] ? "ERROR" : s.mod_enabled[m] ? "ON" : "OFF");
        } else if (item == on_page) {
            std::snprintf(buf, sizeof buf, "PAGE < %d / %d >", s.mod_page + 1, page_count_of(s.mod_count));
        } else if (item == on_page + 1) {
            copy_text(buf, sizeof buf, "REFRESH MODS");
        } else if (item == on_page + 2) {
            copy_text(buf, sizeof buf, "TEXTURE PACK TOOLS");
        } else if (item == on_page + 3) {
            copy_text(buf, sizeof buf, "BACK");
        }
        break;
    }
    case kPageTexturePacks:
        switch (item) {
        case 0: copy_text(buf, sizeof buf, "ENABLE / DISABLE PACKS"); break;
        case 1: copy_text(buf, sizeof buf, s.capture_on ? "STOP TEXTURE CAPTURE" : "START TEXTURE CAPTURE"); break;
        case 2: copy_text(buf, sizeof buf, "CREATE PACK FROM CAPTURE"); break;
        case 3: copy_text(buf, sizeof buf, "OPEN TEXTURE FOLDERS"); break;
        case 4: copy_text(buf, sizeof buf, "BACK"); break;
        default: break;
        }
        break;
    case kPagePaused: {
        static const char* const items[4] = {"RESUME", "OPTIONS", "MODS", "QUIT"};
        if (item >= 0 && item < 4) copy_text(buf, sizeof buf, items[item]);
        break;
    }
    case kPageLobby:
        if (item == 0) {
            std::snprintf(buf, sizeof buf, "ROOM %s    %d / 7 PLAYERS", s.room_code, s.member_count);
        } else if (item >= 1 && item <= 7) {
            // Rows 1 to 7 are seats and the names count from 0, so row 3 shows member 2. With 2
            // members, rows 3 to 7 read OPEN SEAT.
            std::snprintf(buf, sizeof buf, "%d. %s", item,
                          item <= s.member_count ? s.member_names[item - 1] : "OPEN SEAT");
        } else if (item == 8) {
            copy_text(buf, sizeof buf, s.lobby_busy ? "PLEASE WAIT..." : s.is_host ? "START GAME" : "WAITING FOR HOST");
        } else if (item == 9) {
            copy_text(buf, sizeof buf, "LEAVE LOBBY");
        }
        break;
    case kPageColors: {
        int rgb[3];
        // An empty colour gives white here, so the sliders read 255 while the hex row says
        // DEFAULT.
        hex_bytes(s.hex_color, rgb);
        switch (item) {
        case 0:
            std::snprintf(buf, sizeof buf, "CHARACTER  < %s >", kMenuCharacterNames[s.color_character & 3]);
            break;
        case 1:
            std::snprintf(buf, sizeof buf, "PART  < %s >", menu_color_part_name(s.color_character, s.color_part));
            break;
        case 2: {
            const char* t = field_text(s.hex_color, "DEFAULT");
            std::snprintf(buf, sizeof buf, "RGB HEX  %s%s", t, cursor);
            break;
        }
        case 3: std::snprintf(buf, sizeof buf, "%s < %3u >", "RED", static_cast<unsigned>(rgb[0])); break;
        case 4: std::snprintf(buf, sizeof buf, "%s < %3u >", "GREEN", static_cast<unsigned>(rgb[1])); break;
        case 5: std::snprintf(buf, sizeof buf, "%s < %3u >", "BLUE", static_cast<unsigned>(rgb[2])); break;
        case 6: copy_text(buf, sizeof buf, "USE ORIGINAL COLOR"); break;
        case 7: copy_text(buf, sizeof buf, "RESET CHARACTER PALETTE"); break;
        case 8: copy_text(buf, sizeof buf, "COLOR PRESETS"); break;
        case 9: copy_text(buf, sizeof buf, "BACK"); break;
        default: break;
        }
        break;
    }
    case kPagePresets:
        switch (item) {
        // The name is cut at 45 characters so that the closing bracket still fits in the buffer.
        // The text comes from preset_display, which the preset row in page_key does not change
        // along with preset_index.
        case 0: std::snprintf(buf, sizeof buf, "PRESET  < %.45s >", s.preset_display); break;
        case 1: copy_text(buf, sizeof buf, "APPLY PRESET"); break;
        case 2: {
            const char* t = field_text(s.preset_name, nullptr);
            std::snprintf(buf, sizeof buf, "NAME: %s%s", t, cursor);
            break;
        }
        case 3: copy_text(buf, sizeof buf, "SAVE CURRENT COLORS"); break;
        case 4: copy_text(buf, sizeof buf, "IMPORT KOLVEX .INI"); break;
        case 5: copy_text(buf, sizeof buf, "EXPORT CURRENT COLORS"); break;
        case 6: copy_text(buf, sizeof buf, "BACK"); break;
        default: break;
        }
        break;
    case kPagePacks: {
        int on_page = menu_packs_on_page();
        if (item >= 0 && item < on_page) {
            int p = 4 * s.pack_page + item;
            // Cutting the name at 40 characters keeps the ON or OFF after it within the buffer.
            std::snprintf(buf, sizeof buf, "%.40s < %s >", s.pack_names[p], s.pack_enabled[p] ? "ON" : "OFF");
        } else if (item == on_page) {
            std::snprintf(buf, sizeof buf, "PAGE < %d / %d >", s.pack_page + 1, page_count_of(s.pack_count));
        } else if (item == on_page + 1) {
            copy_text(buf, sizeof buf, "REFRESH PACKS");
        } else if (item == on_page + 2) {
            copy_text(buf, sizeof buf, "BACK");
        }
        break;
    }
    default: break;
    }
    copy_text(out, size, buf);
}

// Returns the row under a point, or -1 when there is none, the canvas has no pixels or the point
// lies outside it. The highlight is not moved; that is up to the caller.
int menu_hit_test(const MenuCanvas& canvas, int x, int y) {
    if (!canvas.pixels || x < 0 || y < 0 || x >= canvas.width || y >= canvas.height) return -1;
    const MenuState& s = menu_state();
    int count = menu_item_count();
    for (int i = 0; i < count; ++i) {
        MenuRect r = menu_item_rect(canvas.width, canvas.height, s.page, i);
        // The right and bottom edges are exclusive, so rows that touch do not share a pixel. If
        // rectangles overlap, the lower row number wins.
        if (x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h) return i;
    }
    return -1;
}
