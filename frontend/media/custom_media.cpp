/*
 * Keeps the user's own menu songs and pictures: it scans two folders into sorted lists, mirrors
 * their counts and names into MenuState, and adds files through a file picker. A selection is a
 * number in the menu, a fixed offset plus the list index, and that index can shift with each scan.
 * The file name is therefore remembered beside the number, and a refresh looks it up again to
 * renumber the selection. Code that changes a custom selection has to call
 * custom_media_remember_selection before the next refresh, or the refresh goes by the old name.
 */
#include "frontend/media/custom_media.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "frontend/menu/menu_services.h"
#include "frontend/menu/menu_state.h"
#include "hal/sdat/playback/custom_song.h"
#include "platform/file_picker.h"
#include "platform/paths.h"
#include "render/picture/picture_file.h"

namespace {

// The menu's status line (cut to fit).
void set_status(MenuState& menu, const char* text) { std::snprintf(menu.status, sizeof menu.status, "%s", text); }

constexpr unsigned long long kLargestSong = 0x20000000ull;     // 512 MiB
constexpr unsigned long long kLargestPicture = 0x2000000ull;   // 32 MiB
constexpr unsigned long long kLargestAnyFile = 0x100000000ull; // 4 GiB
// Folder paths as the platform takes them.
constexpr std::size_t kLongestFolder = 4095;

// Index 0 is menu.music 33 in the first list and menu.background 8 in the second, so reordering
// either list changes what a stored number means.
std::vector<MediaEntry> g_music, g_pictures;
std::string g_root_override;

std::vector<MediaEntry>& list_of(bool music) { return music ? g_music : g_pictures; }

// Accepts strict UTF-8 only: truncated sequences, overlong forms, surrogates and values above
// 0x10FFFF are refused. The empty string is valid.
bool valid_utf8(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the number of continuation bytes; -1 marks a byte that
        // cannot start a character, such as 0x80 or 0xFF.
        int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        // All continuation bytes must lie inside the string, so a two-byte lead as the last byte
        // fails here, before the loop below would read past the end.
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size() + (extra == 0 ? 1 : 0)) return false;
        // The mask keeps the lead's payload: 5, 4 or 3 bits for 1, 2 or 3 further bytes. For C3
        // A9, C3 gives 3, and 3 << 6 | 0x29 is 0xE9.
        u32 cp = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const unsigned char n = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((n & 0xC0) != 0x80) return false;
            cp = cp << 6 | (n & 0x3F);
        }
        // The smallest value that needs each length. C0 80 decodes to 0, below 0x80, and is
        // refused as overlong.
        static constexpr u32 kLeast[4] = {0, 0x80, 0x800, 0x10000};
        if (cp < kLeast[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

// Backslashes separate too, so a file called "a\b.mp3" yields "b.mp3".
std::string base_name(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Drops the last extension and turns each byte outside printable ASCII into "?", so a character of
// two UTF-8 bytes shows as two question marks.
std::string display_name(const std::string& name_utf8) {
    const std::size_t dot = name_utf8.find_last_of('.');
    std::string d = dot == std::string::npos ? name_utf8 : name_utf8.substr(0, dot);
    for (char& ch : d)
        if (static_cast<unsigned char>(ch) < 32 || static_cast<unsigned char>(ch) > 126) ch = '?';
    return d;
}

MediaEntry make_entry(const std::string& folder, const std::string& name) {
    MediaEntry e;
    e.path = folder + "/" + name;
    e.name = name;
    // The whole path is tested, folder included. If it is not valid UTF-8 the UTF-8 fields and the
    // display name stay empty, while `path` and `name` keep the raw bytes for file access.
    if (valid_utf8(e.path)) {
        e.path_utf8 = e.path;
        e.name_utf8 = name;
    }
    e.display = display_name(e.name_utf8);
    return e;
}

// The index of the last entry of the list named `name` (case-insensitive when
// asked), or -1.
int last_named(const std::vector<MediaEntry>& list, const std::string& name, bool any_case, bool utf8) {
    int found = -1;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string& n = utf8 ? list[i].name_utf8 : list[i].name;
        // Entries without a UTF-8 name are passed over; otherwise an empty remembered text would
        // match one of them.
        if (utf8 && n.empty()) continue;
        if (any_case ? strcasecmp(n.c_str(), name.c_str()) == 0 : n == name) found = static_cast<int>(i);
    }
    return found;
}

// Copies `from` to `to`, which must not exist yet; a partial copy is removed.
bool copy_new_file(const std::string& from, const std::string& to) {
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    // O_EXCL makes creation fail if the name is taken, so an existing file is never overwritten.
    // That failure returns before the unlink below, which would otherwise delete the existing
    // file.
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        close(in);
        return false;
    }
    bool ok = true;
    char buffer[65536];
    for (;;) {
        // An interrupted read is retried; 0 is the end of the file and ends the loop with `ok`
        // still true.
        const ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        for (ssize_t done = 0; done < n && ok;) {
            // A write may take fewer bytes than asked, so the loop goes on from `done` until the
            // whole block is out.
            const ssize_t w = write(out, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) ok = false;
            else done += w;
        }
        if (!ok) break;
    }
    // Write errors can surface as late as the flush or the close, so both results count towards
    // success.
    if (fsync(out) != 0) ok = false;
    if (close(out) != 0) ok = false;
    close(in);
    if (!ok) unlink(to.c_str());
    return ok;
}

// A song opens in the custom-song decoder, and the decoder is closed again.
bool song_decodes(const std::string& path) {
    CustomSongPlayer player{custom_song_create()};
    const bool ok = custom_song_open(&player, path.c_str()) != 0;
    custom_song_destroy(player.decoder);
    return ok;
}

// The pixels are discarded; only whether the loader succeeds matters.
bool picture_decodes(const std::string& path) {
    std::vector<u32> pixels;
    return image_load_file(path.c_str(), &pixels, 512, 384);
}

}  // namespace

// An empty folder restores the program's own folder as the root.
void custom_media_root_override_for_test(const std::string& folder) { g_root_override = folder; }

// Returns an empty string when the root is unknown or too long. Callers have to check for that,
// since adding "/" and a name to it would point at the filesystem root.
std::string custom_media_folder(bool music) {
    const std::string root = g_root_override.empty() ? program_dir() : g_root_override;
    if (root.empty() || root.size() >= kLongestFolder) return {};
    return join_path(root, music ? "menu/music" : "menu/backgrounds");
}

bool custom_media_extension_ok(const std::string& path, bool music) {
    const std::size_t dot = path.find_last_of('.');
    const std::size_t slash = path.find_last_of("/\\");
    // A dot before the last separator belongs to a folder: "/my.mp3/song" has no extension and is
    // refused.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    const char* ext = path.c_str() + dot;
    static const char* const kSongs[] = {".wav", ".mp3", ".flac"};
    static const char* const kPictures[] = {".png", ".jpg", ".jpeg", ".bmp"};
    if (music) {
        for (const char* e : kSongs)
            if (strcasecmp(ext, e) == 0) return true;
    } else {
        for (const char* e : kPictures)
            if (strcasecmp(ext, e) == 0) return true;
    }
    return false;
}

// Checks the extension, type and size without opening the file; whether the content decodes is
// tested only when a file is added.
bool custom_media_file_ok(const std::string& path, bool music) {
    if (!custom_media_extension_ok(path, music)) return false;
    struct stat st{};
    // stat follows symbolic links, so a link to a regular file passes, while a folder named
    // "x.mp3" or an empty file does not.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return false;
    const unsigned long long size = static_cast<unsigned long long>(st.st_size);
    return size < kLargestAnyFile && size <= (music ? kLargestSong : kLargestPicture);
}

// Rebuilds the list from the folder; a missing root just leaves it empty.
void custom_media_scan(bool music, std::vector<MediaEntry>* list) {
    list->clear();
    const std::string folder = custom_media_folder(music);
    if (folder.empty()) return;
    for (const std::string& name : list_folder(folder)) {
        const std::string path = folder + "/" + name;
        if (!custom_media_file_ok(path, music)) continue;
        list->push_back(make_entry(folder, name));
    }
    // The order fixes the indexes behind the menu's numbers. Names that differ only in case
    // compare equal and keep the order list_folder gave them.
    std::stable_sort(list->begin(), list->end(), [](const MediaEntry& a, const MediaEntry& b) {
        return strcasecmp(a.name.c_str(), b.name.c_str()) < 0;
    });
    // Cutting after the sort keeps the first names in alphabetical order, whatever order the
    // folder was read in.
    if (list->size() > static_cast<std::size_t>(kCustomMediaLimit)) list->resize(kCustomMediaLimit);
}

// The reference stays valid, but a refresh or an add replaces the entries behind it, so indexes
// and pointers into them should not be kept across either.
const std::vector<MediaEntry>& custom_media_list(bool music) { return list_of(music); }

void custom_media_refresh(MenuState& menu) {
    custom_media_scan(true, &g_music);
    custom_media_scan(false, &g_pictures);
    menu.custom_song_count = static_cast<s32>(g_music.size());
    menu.custom_background_count = static_cast<s32>(g_pictures.size());
    // The scan's cut at kCustomMediaLimit is all that bounds i here, so the limit must not exceed
    // the length of the menu's name arrays.
    for (std::size_t i = 0; i < g_music.size(); ++i)
        std::snprintf(menu.custom_song_names[i], sizeof menu.custom_song_names[i], "%.47s", g_music[i].display.c_str());
    for (std::size_t i = 0; i < g_pictures.size(); ++i)
        std::snprintf(menu.custom_background_names[i], sizeof menu.custom_background_names[i], "%.47s",
                      g_pictures[i].display.c_str());
    // Finds the selected song again by its remembered name. If "b.mp3" was number 33 and "a.mp3"
    // is added, "b.mp3" moves to index 1 and the selection becomes 34. A song that is gone gives
    // -1.
    if (menu.music > 32) {
        const int at = last_named(g_music, menu.custom_song_text, false, true);
        menu.music = at >= 0 ? 33 + at : -1;
    }
    // The same for pictures, whose custom numbers start at 8; a missing one falls back to 0.
    if (menu.background > 7) {
        const int at = last_named(g_pictures, menu.custom_background_text, false, true);
        menu.background = at >= 0 ? 8 + at : 0;
    }
    // Values below -2 are kept only while there is custom music; -2 itself is left alone.
    if (g_music.empty() && menu.music < -2) menu.music = -1;
}

// Stores the names behind the current numbers for the next refresh. A built-in choice clears the
// text: music 5 gives index -28, which is no entry.
void custom_media_remember_selection(MenuState& menu) {
    const int song = menu.music - 33, picture = menu.background - 8;
    const bool has_song = song >= 0 && song < static_cast<int>(g_music.size());
    const bool has_picture = picture >= 0 && picture < static_cast<int>(g_pictures.size());
    std::snprintf(menu.custom_song_text, sizeof menu.custom_song_text, "%s",
                  has_song ? g_music[static_cast<std::size_t>(song)].name_utf8.c_str() : "");
    std::snprintf(menu.custom_background_text, sizeof menu.custom_background_text, "%s",
                  has_picture ? g_pictures[static_cast<std::size_t>(picture)].name_utf8.c_str() : "");
}

// Picks, checks, copies and selects one file. Returns true only once the file is listed and
// selected; each failure sets a status text, while cancelling leaves the status as it was.
bool custom_media_add(bool music, void*, MenuState& menu) {
    FilePickRequest request;
    request.title = music ? "Add custom menu music" : "Add custom menu background";
    request.filter_name = music ? "Music (MP3, FLAC, WAV)" : "Pictures (PNG, JPEG, BMP)";
    request.filter_patterns = music ? "*.mp3;*.flac;*.wav" : "*.png;*.jpg;*.jpeg;*.bmp";
    std::string chosen;
    switch (file_pick_open(request, &chosen)) {
    case FilePick::kUnavailable: set_status(menu, "File picker unavailable."); return false;
    case FilePick::kCancelled: return false;
    case FilePick::kChosen: break;
    }
    if (!custom_media_file_ok(chosen, music)) {
        set_status(menu, "Unsupported file or file too large.");
        return false;
    }
    // A trial decode before anything is copied, so a file with a fitting extension but unreadable
    // content never reaches the library folder.
    if (music ? !song_decodes(chosen) : !picture_decodes(chosen)) {
        set_status(menu, music ? "Cannot decode this music file." : "Cannot decode this picture.");
        return false;
    }
    const std::string folder = custom_media_folder(music);
    if (folder.empty() || !make_dirs(folder)) {
        set_status(menu, "File already exists or folder is not writable.");
        return false;
    }
    const std::string name = base_name(chosen);
    const std::string target = folder + "/" + name;
    std::vector<MediaEntry>& list = list_of(music);
    // Scans again so that the limit check counts files put into the folder since the last refresh.
    custom_media_scan(music, &list);
    // A full library still lets through a name it already lists, so a file picked from the folder
    // itself can be selected.
    if (list.size() >= static_cast<std::size_t>(kCustomMediaLimit) && last_named(list, name, true, false) < 0) {
        set_status(menu, "Custom library limit reached (256 files).");
        return false;
    }
    // Choosing a file already in the folder skips the copy.
    char* real_chosen = realpath(chosen.c_str(), nullptr);
    // realpath gives null while the target does not exist, so `same` is then false and the copy
    // goes ahead.
    char* real_target = realpath(target.c_str(), nullptr);
    const bool same = real_chosen && real_target && strcasecmp(real_chosen, real_target) == 0;
    std::free(real_chosen);
    std::free(real_target);
    if (!same && !copy_new_file(chosen, target)) {
        set_status(menu, "File already exists or folder is not writable.");
        return false;
    }
    // This refills the vector that `list` refers to, so the index has to be looked up afterwards;
    // one taken earlier could be off by the new file.
    custom_media_refresh(menu);
    const int at = last_named(list, name, false, false);
    if (at < 0) {
        set_status(menu, "Custom library limit reached (256 files).");
        return false;
    }
    if (music)
        menu.music = 33 + at;
    else
        menu.background = 8 + at;
    // Must follow the new number, because the remembered name is derived from it; otherwise the
    // next refresh would return to the earlier choice.
    custom_media_remember_selection(menu);
    set_status(menu, "Added. Back saves your choice.");
    return true;
}
