// Writing settings.json back: single members are spliced into the user's own
// text (everything else in it stays as it was) and the result replaces the file
// atomically, through a temporary file named after this instance.
#include <cstdio>
#include <cstring>
#include <string>

#include "host/startup/instance.h"
#include "host/settings/settings_internal.h"
#include "platform/atomic_file.h"

namespace {

// Sets one member in `text`: its value is replaced when the member exists,
// otherwise the member goes in first, right after the opening brace. False,
// with `text` unchanged, when the member's value is never closed: it has no
// end to replace up to, and taking the end of the text for it would overwrite
// everything after it, the closing brace included.
bool splice_member(std::string& text, const char* name, const char* value) {
    std::size_t at = json_find_value(text, name);
    if (at != kNoValue && at < text.size()) {
        // The end is one past the value, so only the value is swapped: in "Volume": 70, a new 55
        // replaces the two digits, and the comma and spacing stay.
        std::size_t end = json_value_closed_end(text, at);
        if (end == kNoValue) return false;
        text.replace(at, end - at, value);
        return true;
    }
    std::size_t brace = text.find('{');
    if (brace == std::string::npos) return false;
    std::size_t next = brace + 1;
    while (next < text.size() && json_is_space(text[next])) ++next;
    // The first character after the white space tells whether the object is empty. A closing brace
    // there means no comma may follow the new member; anything else needs one.
    bool had_members = next < text.size() && text[next] != '}';
    bool space_follows = brace + 1 < text.size() && json_is_space(text[brace + 1]);
    // An object holding only a line break becomes {, then "Volume": 70 on its own line, then }. In
    // {"A":1} no space follows the brace, so a comma and a second line break are added and "A"
    // starts a new line.
    std::string insert = "\n  \"" + std::string(name) + "\": " + value;
    if (had_members) insert += ",";
    if (!space_follows) insert += "\n  ";
    // Each new member goes directly behind the brace, so several added in one save stand in the
    // reverse of their order in the names array.
    text.insert(brace + 1, insert);
    return true;
}

// The result is always 0, which lets a caller log the failure and return it in one statement.
int could_not_write(const std::string& path, const char* what) {
    std::fprintf(stderr, "[settings] could not write %s -- the %s is set for this run only\n", path.c_str(), what);
    return 0;
}

// Adds the quotes but escapes nothing, so the text must not need escaping. The front-end file
// names go through settings_plain_file_name before they get here.
std::string quoted(const char* text) { return std::string("\"") + text + "\""; }
const char* flag(int on) { return on ? "true" : "false"; }

// A value out of range becomes 0, not the nearest limit: 7 in the range 0 to 3 gives 0, not 3.
int clamp_or_zero(int v, int low, int high) { return v >= low && v <= high ? v : 0; }

}  // namespace

// For text that ends at its first NUL. Text that may hold NUL bytes must use the overload with a
// length.
int settings_save_atomic(const char* path, const char* text) {
    return settings_save_atomic(path, text, std::strlen(text));
}

int settings_save_atomic(const char* path, const char* text, std::size_t length) {
    std::size_t path_length = std::strlen(path);
    // Keeps room for what is added to the path: after ".tmp" and the terminator, 20 characters
    // remain for the instance suffix. A longer path is refused before anything is written.
    if (path_length + 24 >= kSettingsPathBuffer) return 0;
    char temp[kSettingsPathBuffer];
    // The temporary name extends the full path, so the file lies in the same folder as the one it
    // replaces.
    std::snprintf(temp, sizeof temp, "%s%s.tmp", path, instance_suffix());
    std::string error;
    if (!atomic_replace(path, text, length, &error, temp)) return 0;
    return 1;
}

// Writes a group of members or none: the edits are made on text in memory, and the file is
// replaced once at the end. The names and values pair up by index, and each value must already be
// JSON text, with its quotes if it is a string. Returns 1 on success, 0 on failure.
int settings_write_keys(const char* const names[], const char* const values[], int count, const char* what) {
    settings_load();
    std::string path = settings_find_file();
    // With no file found the save goes to the first place whose folder is known;
    // a file there that could not be read is still the user's, not "no file".
    if (path.empty()) path = settings_default_path();
    std::string text, reason;
    SettingsText kind = settings_read_text(path, text, &reason);
    if (kind == SettingsText::kMissing) {
        // A missing file starts as an empty object, which splice_member then fills.
        text = "{\n}";
    } else if (kind == SettingsText::kUnreadable) {
        std::fprintf(stderr, "[settings] %s cannot be read (%s); it is left as it is\n", path.c_str(),
                     reason.c_str());
        return could_not_write(path, what);
    } else if (kind != SettingsText::kObject) {
        // A damaged or cut-off file still holds the user's text: starting
        // afresh would throw it away, so it is left for them to mend.
        std::fprintf(stderr, "[settings] %s is not a settings object of at most %zu bytes; it is left as it is\n",
                     path.c_str(), kSettingsMaxFileBytes);
        return could_not_write(path, what);
    }
    // Each search runs on the text as the earlier splices left it, because positions shift when a
    // value changes length.
    for (int i = 0; i < count; ++i) {
        if (!splice_member(text, names[i], values[i])) {
            std::fprintf(stderr, "[settings] %s: the value of \"%s\" is never closed; the file is left as it is\n",
                         path.c_str(), names[i]);
            return could_not_write(path, what);
        }
    }
    // A file the loader would refuse must never replace one it reads.
    if (text.size() > kSettingsMaxFileBytes || !settings_text_is_object(text)) return could_not_write(path, what);
    // Every byte is written, NUL bytes included: the text is the user's.
    if (!settings_save_atomic(path.c_str(), text.data(), text.size())) return could_not_write(path, what);
    return 1;
}

int settings_save_camera_mode(int index) {
    settings_load();
    index = clamp_or_zero(index, 0, 3);
    // The record is set before the write, so the mode holds for this run even if the file cannot
    // be written.
    settings_record().camera_mode = index;
    const char* names[] = {"CameraMode"};
    // The named string owns the characters that the values array points to, and must live until
    // settings_write_keys returns.
    std::string value = quoted(settings_camera_mode_name(index));
    const char* values[] = {value.c_str()};
    return settings_write_keys(names, values, 1, "camera mode");
}

int settings_save_run_mode(int mode, int key, int pad) {
    settings_load();
    Settings& s = settings_record();
    s.run_mode = clamp_or_zero(mode, 0, 2);
    // The run key is held both by itself and as a key binding. Setting the two together, and
    // writing both members from one text, keeps them from disagreeing; the pad button below is
    // handled the same way.
    s.run_button_key = s.key_bindings[kKeyRun] = clamp_or_zero(key, 0, 255);
    s.run_button_pad = s.pad_bindings[kPadRun] = clamp_or_zero(pad, 0, 0x3FFFF);
    std::string mode_text = quoted(settings_run_mode_name(s.run_mode));
    std::string key_text = std::to_string(s.run_button_key), pad_text = std::to_string(s.run_button_pad);
    const char* names[] = {"RunMode", "RunButtonKey", "KeyRun", "RunButtonPad", "PadRun"};
    const char* values[] = {mode_text.c_str(), key_text.c_str(), key_text.c_str(), pad_text.c_str(), pad_text.c_str()};
    return settings_write_keys(names, values, 5, "run mode");
}

int settings_save_minimap_scale(double scale) {
    // The record is updated first and the text is made from it, so the file receives the rounded
    // scale and not the raw argument.
    settings_set_minimap_scale(scale);
    char value[32];
    // Six significant digits without trailing zeros: 1.25 is written as 1.25, and 1.0 as 1.
    std::snprintf(value, sizeof value, "%.6g", settings_record().minimap_scale);
    const char* names[] = {"MinimapScale"};
    const char* values[] = {value};
    return settings_write_keys(names, values, 1, "minimap size");
}

// Changes the record alone and leaves the file untouched; settings_save_minimap_scale adds the
// write.
void settings_set_minimap_scale(double scale) {
    settings_load();
    Settings& s = settings_record();
    s.minimap_scale = settings_round_minimap_scale(scale);
    s.minimap_scale_set_at_run_time = 1;
}

int settings_learn_pad_layout(const PadLayout& layout) {
    settings_load();
    // Both ids must be non-zero and fit in 16 bits, since together they are the key by which a
    // stored layout is found again.
    if (layout.vendor_id < 1 || layout.vendor_id > 65535 || layout.product_id < 1 || layout.product_id > 65535)
        return 0;
    PadLayout fixed = layout;
    // The copy is corrected before the search, so the ids compared and the row stored come from
    // the same corrected layout.
    settings_fix_layout_fields(fixed);
    std::string array;
    bool fits;
    {
        // The lock covers the table change and its formatting only. The file is written afterwards
        // from the finished text, so slow disk work does not hold up others waiting for the lock.
        std::lock_guard<std::mutex> guard(settings_layout_lock());
        Settings& s = settings_record();
        // Starts as the place behind the last row and moves to a matching row if there is one.
        // With three rows and a match at 1, row 1 is replaced and the count stays 3; without a
        // match, row 3 is filled and the count becomes 4.
        int slot = s.pad_layout_count;
        for (int i = 0; i < s.pad_layout_count; ++i)
            if (s.pad_layouts[i].vendor_id == fixed.vendor_id && s.pad_layouts[i].product_id == fixed.product_id)
                slot = i;
        // Reached only by a new pad when the table is full; a known pad still finds its row and
        // can be updated.
        if (slot == kSettingsMaxPadLayouts) {
            std::fprintf(stderr, "[settings] PadLayouts is full (%d pads); the layout is set for this run only\n",
                         kSettingsMaxPadLayouts);
            return 0;
        }
        s.pad_layouts[slot] = fixed;
        if (slot == s.pad_layout_count) ++s.pad_layout_count;
        // PadLayouts is a single member, so the whole table is formatted again, not just the
        // changed row.
        fits = settings_format_pad_layouts(s, array);
    }
    if (!fits) {
        std::string path = settings_find_file();
        return could_not_write(path.empty() ? settings_default_path() : path, "pad layout");
    }
    const char* names[] = {"PadLayouts"};
    const char* values[] = {array.c_str()};
    return settings_write_keys(names, values, 1, "pad layout");
}

// Checks everything first, then writes, and only then changes the record. One value out of range
// refuses the whole set, unlike the single saves above, which turn it into 0.
int settings_save_front_end_options(int camera_mode, int run_mode, int frame_rate, int smooth_motion, int name_tags,
                                    int volume, int mouse_capture, int menu_music, int menu_background,
                                    int menu_sounds, const char* custom_song, const char* custom_background,
                                    int movement_mod, int object_view_distance) {
    settings_load();
    // A null name counts as empty, which must be settled before the checks and the string building
    // below use it.
    if (!custom_song) custom_song = "";
    if (!custom_background) custom_background = "";
    // The frame rate is either 0 or from 60 to 240, so 30 is refused while 0 passes.
    bool valid = camera_mode >= 0 && camera_mode <= 3 && run_mode >= 0 && run_mode <= 2 && movement_mod >= 0 &&
                 movement_mod <= 1 && object_view_distance >= 0 && object_view_distance <= 4 &&
                 (frame_rate == 0 || (frame_rate >= 60 && frame_rate <= 240)) && volume >= 0 && volume <= 100 &&
                 menu_music >= -4 && menu_music <= 288 && menu_background >= 0 && menu_background <= 263 &&
                 settings_plain_file_name(custom_song) && settings_plain_file_name(custom_background);
    if (!valid) return 0;
    std::string camera_text = quoted(settings_camera_mode_name(camera_mode));
    std::string run_text = quoted(settings_run_mode_name(run_mode));
    std::string frame_text = std::to_string(frame_rate), volume_text = std::to_string(volume);
    std::string music_text = std::to_string(menu_music), background_text = std::to_string(menu_background);
    std::string song_text = quoted(custom_song), picture_text = quoted(custom_background);
    std::string movement_text = quoted(movement_mod ? "zumel" : "off");
    std::string distance_text = std::to_string(object_view_distance);
    // Names and values pair up by position, so a new option goes to the same index in both arrays,
    // and the count of 14 passed below must grow with them.
    const char* names[] = {"CameraMode",     "RunMode",        "FrameRate",      "SmoothMotion",
                           "NameTags",       "Volume",         "MouseCapture",   "MenuMusic",
                           "MenuBackground", "MenuSounds",     "MenuCustomSong", "MenuCustomBackground",
                           "MovementMod",    "ObjectViewDistance"};
    const char* values[] = {camera_text.c_str(),     run_text.c_str(),       frame_text.c_str(),
                            flag(smooth_motion),     flag(name_tags),        volume_text.c_str(),
                            flag(mouse_capture),     music_text.c_str(),     background_text.c_str(),
                            flag(menu_sounds),       song_text.c_str(),      picture_text.c_str(),
                            movement_text.c_str(),   distance_text.c_str()};
    if (!settings_write_keys(names, values, 14, "front-end options")) return 0;
    Settings& s = settings_record();
    s.camera_mode = camera_mode;
    s.run_mode = run_mode;
    s.frame_rate = frame_rate;
    // Switches are stored as 1 or 0, matching what flag() wrote: an argument of 5 is true in the
    // file and 1 in the record.
    s.smooth_motion = smooth_motion ? 1 : 0;
    s.name_tags = name_tags ? 1 : 0;
    s.volume = volume;
    s.mouse_capture = mouse_capture ? 1 : 0;
    s.menu_music = menu_music;
    s.menu_background = menu_background;
    s.menu_sounds = menu_sounds ? 1 : 0;
    std::snprintf(s.menu_custom_song, sizeof s.menu_custom_song, "%s", custom_song);
    std::snprintf(s.menu_custom_background, sizeof s.menu_custom_background, "%s", custom_background);
    s.movement_mod = movement_mod;
    s.object_view_distance = object_view_distance;
    return 1;
}
