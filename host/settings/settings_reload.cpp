// The live re-read: while the game runs, an edit of settings.json changes the
// gap, the volume, the mouse capture, the name tags, the ghosts and the voice
// options without a restart. The file is looked at every 30th frame and read
// only when its last-write time or size moved.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "host/settings/settings_internal.h"

namespace {

// These three values carry over between calls of settings_hot_reload: the calls since the last
// look at the file, and the stamp of the last file taken up for reading. A zero stamp stands for
// "none seen yet".
int g_calls = 0;
long long g_seen_time = 0;
unsigned long long g_seen_size = 0;

// Begins with true: on; begins with false: off; anything else keeps `value`.
void live_flag(std::string_view text, const char* name, int& value) {
    std::size_t p = json_find_value(text, name);
    if (json_begins_true(text, p)) value = 1;
    else if (json_begins_false(text, p)) value = 0;
}

// A non-negative number, capped at `high` (0: no cap).
void live_number(std::string_view text, const char* name, long high, int& value) {
    long v = 0;
    // An absent, unreadable or negative number keeps the current value. With a cap of 100, an
    // entry of 250 becomes 100, while -5 changes nothing.
    if (!json_read_int(text, json_find_value(text, name), v) || v < 0) return;
    value = high > 0 && v > high ? static_cast<int>(high) : static_cast<int>(v);
}

// The settings outside voice that a re-read may change, held as a copy so that the defaulted ==
// can compare them in one step. A new field also needs its place in view_of, a read, and a copy
// back in settings_hot_reload.
struct LiveView {
    int minigame_gap, gap_peek, mouse_capture, name_tags, adventure_ghosts, gap_fill_mode;
    u32 gap_color;
    int volume;
    bool operator==(const LiveView&) const = default;
};

// The device is a std::string here, so == compares the name itself and not the leftover bytes
// behind the terminator of the record's char array.
struct LiveVoice {
    int enabled;
    std::string device;
    int index, volume, near_radius, far_radius;
    bool operator==(const LiveVoice&) const = default;
};

// The values are matched to the fields by position. Two ints in the wrong order would still
// compile, so this list must follow the declaration.
LiveView view_of(const Settings& s) {
    return {s.minigame_gap, s.gap_peek,      s.mouse_capture, s.name_tags,
            s.adventure_ghosts, s.gap_fill_mode, s.gap_color, s.volume};
}

LiveVoice voice_of(const Settings& s) {
    return {s.voice_enabled, s.voice_mic_device, s.voice_mic_index, s.voice_volume, s.voice_near_radius,
            s.voice_far_radius};
}

// Uses the error_code overloads, so a file that vanishes between the calls gives false and no
// exception. The outputs are set only when both queries succeeded.
bool file_stamp(const std::string& path, long long& time, unsigned long long& size) {
    std::error_code ec;
    auto written = std::filesystem::last_write_time(path, ec);
    if (ec) return false;
    auto bytes = std::filesystem::file_size(path, ec);
    if (ec) return false;
    time = static_cast<long long>(written.time_since_epoch().count());
    size = static_cast<unsigned long long>(bytes);
    return true;
}

}  // namespace

void settings_reset_hot_reload() {
    g_calls = 0;
    g_seen_time = 0;
    g_seen_size = 0;
}

int settings_hot_reload() {
    // Calls 1 to 29 stop here; the 30th goes on and starts the count again, so the next look comes
    // at call 60.
    if (++g_calls < 30) return 0;
    g_calls = 0;
    settings_load();
    std::string path = settings_find_file();
    if (path.empty()) return 0;
    long long time = 0;
    unsigned long long size = 0;
    if (!file_stamp(path, time, size)) return 0;
    // The test is for a difference, not for a later time, so putting back an older copy of the
    // file counts as an edit too.
    if (time == g_seen_time && size == g_seen_size) return 0;
    // The stamp is stored before the text is read. A half-written or broken file is therefore
    // refused once, and tried again only when a further write moves the stamp.
    g_seen_time = time;
    g_seen_size = size;
    std::string text;
    if (settings_read_text(path, text) != SettingsText::kObject) return 0;

    Settings& s = settings_record();
    // Starting from the record's present values means that a member missing from the file keeps
    // its setting and does not fall back to a default.
    LiveView view = view_of(s);
    live_flag(text, "MinigameGap", view.minigame_gap);
    live_flag(text, "GapPeek", view.gap_peek);
    live_flag(text, "MouseCapture", view.mouse_capture);
    live_flag(text, "NameTags", view.name_tags);
    live_flag(text, "AdventureGhosts", view.adventure_ghosts);
    std::string word;
    if (json_read_string(text, json_find_value(text, "GapFillMode"), 16, word)) {
        int fill = settings_gap_fill_index(word);
        // A word that names no fill mode gives a negative index, and the current mode stays.
        if (fill >= 0) view.gap_fill_mode = fill;
    }
    if (json_read_string(text, json_find_value(text, "GapColor"), 16, word)) settings_parse_colour(word, view.gap_color);
    live_number(text, "Volume", 100, view.volume);

    LiveVoice voice = voice_of(s);
    live_flag(text, "VoiceEnabled", voice.enabled);
    if (json_read_string(text, json_find_value(text, "VoiceMicDevice"), sizeof s.voice_mic_device, word))
        voice.device = word;
    long index = 0;
    // Negative indexes all become -1, so -7 and -1 in the file compare as equal.
    if (json_read_int(text, json_find_value(text, "VoiceMicIndex"), index))
        voice.index = index < 0 ? -1 : static_cast<int>(index);
    live_number(text, "VoiceVolume", 100, voice.volume);
    live_number(text, "VoiceNearRadius", 0, voice.near_radius);
    live_number(text, "VoiceFarRadius", 0, voice.far_radius);
    // Takes the pair, so it must run after both radii are read, and before the comparison so that
    // the values compared are the ones stored.
    settings_voice_radii_rule(voice.near_radius, voice.far_radius);

    // Both comparisons must come before the copying below, which makes the record equal to the
    // copies.
    bool voice_changed = !(voice == voice_of(s));
    bool view_changed = !(view == view_of(s));
    if (voice_changed) {
        s.voice_enabled = voice.enabled;
        std::snprintf(s.voice_mic_device, sizeof s.voice_mic_device, "%s", voice.device.c_str());
        s.voice_mic_index = voice.index;
        s.voice_volume = voice.volume;
        s.voice_near_radius = voice.near_radius;
        s.voice_far_radius = voice.far_radius;
        std::fprintf(stderr, "[settings] live re-read: voice %s, volume %d, mic '%s', index %d, radii %d..%d\n",
                     s.voice_enabled ? "ON" : "OFF", s.voice_volume,
                     s.voice_mic_device[0] ? s.voice_mic_device : "(auto-pick)", s.voice_mic_index,
                     s.voice_near_radius, s.voice_far_radius);
    }
    if (view_changed) {
        s.minigame_gap = view.minigame_gap;
        s.gap_peek = view.gap_peek;
        s.mouse_capture = view.mouse_capture;
        s.name_tags = view.name_tags;
        s.adventure_ghosts = view.adventure_ghosts;
        s.gap_fill_mode = view.gap_fill_mode;
        s.gap_color = view.gap_color;
        s.volume = view.volume;
        std::fprintf(stderr,
                     "[settings] live re-read: MinigameGap %s, fill %s #%06x, peek %s, volume %d, mouse capture %s, name tags %s, adventure ghosts %s\n",
                     s.minigame_gap ? "on" : "off", settings_gap_fill_name(s.gap_fill_mode), s.gap_color & 0xFFFFFFu,
                     s.gap_peek ? "ON" : "OFF", s.volume, s.mouse_capture ? "ON" : "OFF",
                     s.name_tags ? "on" : "off", s.adventure_ghosts ? "ON" : "OFF");
    }
    // A file that was touched but yields the same values ends here, with the generation unmoved.
    // That includes a save from this program whose values the record already holds.
    if (!voice_changed && !view_changed) return 0;
    // Goes up by one for each re-read that changed something, even when both the voice and the
    // other settings moved.
    ++s.reload_generation;
    return 1;
}
