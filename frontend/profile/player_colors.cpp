// The colour model of the four characters and the preset file format.
#include "frontend/profile/player_colors.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/atomic_file.h"
#include "platform/env.h"
#include "platform/paths.h"

// The order here is the storage order everywhere: the index is the part number in colour arrays,
// the column in kDefaults, and a third of the first channel number in the preset parser.
const char* const kColourPartKeys[kColourParts] = {"CAP", "SHIRT", "PANTS", "GLOVES", "SHOES", "SKIN", "HAIR", "EMBLEM"};

namespace {

const char* const kDefaults[4][kColourParts] = {
    {"ff0000", "ff0000", "0000ff", "ffffff", "721c0e", "fec179", "730600", "ffffff"},
    {"00b000", "00b000", "0000ff", "ffffff", "721c0e", "fec179", "730600", "ffffff"},
    {"ffff00", "ffff00", "8000ff", "ffffff", "209020", "fec179", "402000", "6040c0"},
    {"ff0000", "00b000", "ff0000", "ffffff", "ff8000", "ffffff", "000000", "ffffff"},
};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string trim(const std::string& text) {
    std::size_t b = 0, e = text.size();
    while (b < e && is_blank(text[b])) ++b;
    while (e > b && is_blank(text[e - 1])) --e;
    return text.substr(b, e - b);
}

// The channel index (part x 3 + R/G/B) of a key, or -1.
int channel_of(const std::string& key) {
    // SHIRT_G, for example, matches part 1: the key is 5 + 2 characters long, '_' follows the
    // name, and G is at offset 1, so the result is 1 * 3 + 1 = 4.
    for (int part = 0; part < kColourParts; ++part) {
        const std::size_t n = std::strlen(kColourPartKeys[part]);
        if (key.size() != n + 2 || key.compare(0, n, kColourPartKeys[part]) != 0 || key[n] != '_') continue;
        const char* rgb = std::strchr("RGB", key[n + 1]);
        // strchr also finds the closing zero of "RGB", so a zero byte after '_' would otherwise
        // count as offset 3, a channel of the next part.
        if (!rgb || key[n + 1] == '\0') return -1;
        return part * 3 + static_cast<int>(rgb - "RGB");
    }
    return -1;
}

}  // namespace

void palette_defaults(int character, std::string out[kColourParts]) {
    if (character < 0 || character > 3) character = 0;
    for (int part = 0; part < kColourParts; ++part) out[part] = kDefaults[character][part];
}

bool palette_preset_parse(const std::string& text, std::string* out) {
    if (text.size() > kPresetTextLimit) return false;
    int channels[kColourParts * 3];
    // Marks the channels already read. It catches repeats and gaps, and keeps the uninitialised
    // entries of `channels` from being used.
    bool set[kColourParts * 3] = {};
    bool in_palette = false;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = trim(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line[0] == '[') {
            // The section name must match exactly. Lines of other sections are skipped unread, so
            // they cannot make the preset fail.
            in_palette = line == "[PALETTE]";
            continue;
        }
        if (!in_palette) continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) return false;
        const int channel = channel_of(trim(line.substr(0, eq)));
        // An unknown key is passed over, while a palette line without '=' refuses the whole text.
        if (channel < 0) continue;
        std::string value = line.substr(eq + 1);
        const std::size_t cut = value.find_first_of(";#");
        if (cut != std::string::npos) value.resize(cut);
        value = trim(value);
        // A repeated channel refuses the preset instead of letting the last one win. At most three
        // digits also keeps `number` at 999 or less before the range check.
        if (set[channel] || value.empty() || value.size() > 3) return false;
        int number = 0;
        for (char c : value) {
            if (c < '0' || c > '9') return false;
            number = number * 10 + (c - '0');
        }
        if (number > 255) return false;
        channels[channel] = number;
        set[channel] = true;
    }
    for (bool s : set)
        if (!s) return false;
    // `out` is touched only after all 24 channels have passed, so a refused preset leaves the
    // caller's colours as they were.
    if (out) {
        for (int part = 0; part < kColourParts; ++part) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%02x%02x%02x", channels[part * 3], channels[part * 3 + 1],
                          channels[part * 3 + 2]);
            out[part] = hex;
        }
    }
    return true;
}

std::string palette_preset_format(const std::string colours[kColourParts], int character) {
    std::string defaults[kColourParts];
    palette_defaults(character, defaults);
    std::string text = "[PALETTE]\n";
    for (int part = 0; part < kColourParts; ++part) {
        const std::string& colour = colours[part].empty() ? defaults[part] : colours[part];
        const unsigned long v = std::strtoul(colour.c_str(), nullptr, 16);
        // ff8000 splits into 255, 128 and 0, written as three decimal lines such as "CAP_R = 255",
        // which palette_preset_parse turns back into the same text.
        const unsigned long channel[3] = {(v >> 16) & 255, (v >> 8) & 255, v & 255};
        for (int c = 0; c < 3; ++c) {
            text += kColourPartKeys[part];
            text += '_';
            text += "RGB"[c];
            text += " = " + std::to_string(channel[c]) + "\n";
        }
    }
    return text;
}

std::string palette_presets_folder() {
    const char* xdg = env_get("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored and HOME is tried next.
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/VORNAX-Rozu/palettes";
    const char* home = env_get("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/share/VORNAX-Rozu/palettes";
    return {};
}

std::string preset_name_sanitize(const std::string& name) {
    const std::string t = trim(name);
    if (t.empty() || t.size() > kPresetNameLimit || t.back() == '.') return {};
    // The range test comes first, so a zero byte never reaches strchr, which would find it as the
    // end of the list.
    for (char c : t)
        if (c < 32 || c > 126 || std::strchr("\\/:*?\"<>|", c)) return {};
    std::string upper = t;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // Windows reserves these device names in either letter case, hence the upper-case copy. COM1
    // to COM9 and LPT1 to LPT9 are refused below, while COM0 and COM10 pass.
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return {};
    if (upper.size() == 4 && (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0) &&
        upper[3] >= '1' && upper[3] <= '9')
        return {};
    return t;
}

bool text_file_write_atomic(const std::string& path, const std::string& text) {
    return atomic_replace(path, text.data(), text.size());
}
