/*
 * Turns the text of VORNAX_PROBE_INPUT into frame ranges with button masks and merges the buttons
 * due on a frame into the game's own input state. The script is parsed at the first query and kept
 * in g_script, which the later queries share. probe_input_apply works from the frame number alone,
 * deriving new presses by comparing a frame with the one before it. Beside the script, helpers
 * press A directly, read back the pressed word, and choose and start a probe message from the
 * environment.
 */
#include "diag/probes/probe_input.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/env.h"
#include "src/framework/soft_reset.h"
#include "src/player/player.h"
#include "src/player/player_services.h"

namespace {

struct Script {
    ProbeScriptEntry entries[kProbeScriptEntries];
    // -1 means not parsed yet; 0 means parsed with no entries, so an absent script is not looked
    // up again.
    int count = -1;
};
Script g_script;

struct ButtonWord {
    const char* word;
    u16 mask;
};
constexpr ButtonWord kButtonWords[] = {
    {"A", 0x001},     {"B", 0x002},    {"SELECT", 0x004}, {"START", 0x008}, {"RIGHT", 0x010},
    {"LEFT", 0x020},  {"U", 0x040},    {"UP", 0x040},     {"D", 0x080},     {"DOWN", 0x080},
    {"L", 0x100},     {"R", 0x200},    {"X", 0x400},      {"Y", 0x800},
};
// One more than the longest word, so a longer token is cut but still fails to match: "SELECTED"
// becomes "SELECTE", not "SELECT".
constexpr std::size_t kWordChars = 7;

// Reads a decimal number; false when no digit follows.
bool read_number(const char*& at, s32* out) {
    // On failure the position goes back before any sign, so the caller's message shows the whole
    // bad text.
    const char* start = at;
    bool negative = false;
    if (*at == '-' || *at == '+') negative = *at++ == '-';
    if (!std::isdigit(static_cast<unsigned char>(*at))) {
        at = start;
        return false;
    }
    s64 v = 0;
    while (std::isdigit(static_cast<unsigned char>(*at))) {
        // Stops growing once past 32 bits but still consumes the digits, so 99999999999 ends as
        // 2147483647 with the position after it.
        if (v < 0x80000000LL) v = v * 10 + (*at - '0');
        ++at;
    }
    if (v > 0x7FFFFFFFLL) v = 0x7FFFFFFFLL;
    *out = static_cast<s32>(negative ? -v : v);
    return true;
}

void parse_once() {
    if (g_script.count < 0) probe_input_parse();
}

// The local player's slot; a slot byte above 3 counts as slot 0.
int local_slot() {
    const int slot = GetLocalPlayerIndex();
    return slot < 0 || slot > 3 ? 0 : slot;
}

void or16(u8* at, u16 bits) {
    u16 v;
    std::memcpy(&v, at, 2);
    v = static_cast<u16>(v | bits);
    std::memcpy(at, &v, 2);
}

// The controller record's pressed word, which the game's input code reads.
constexpr int kRecordPressed = 6;

}  // namespace

u16 probe_button_mask(const char* token, std::size_t length) {
    char word[kWordChars + 1] = {};
    const std::size_t n = length < kWordChars ? length : kWordChars;
    for (std::size_t i = 0; i < n; ++i) word[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(token[i])));
    for (const ButtonWord& b : kButtonWords)
        if (std::strcmp(b.word, word) == 0) return b.mask;
    std::fprintf(stderr, "  [inprobe] unknown button \"%s\"\n", word);
    return 0;
}

// Reads entries such as "30-32:A+RIGHT,40:B", which gives frames 30 to 32 with mask 0x011 and
// frame 40 with 0x002. A syntax error ends the parse but keeps the entries before it, without the
// closing summary. An unknown button is reported and adds no bits.
void probe_input_parse() {
    g_script.count = 0;
    const char* text = env_get("VORNAX_PROBE_INPUT");
    if (!text || !*text) return;
    const char* at = text;
    while (*at && g_script.count < kProbeScriptEntries) {
        ProbeScriptEntry e{};
        if (!read_number(at, &e.first)) {
            std::fprintf(stderr, "  [inprobe] bad frame at \"%s\"\n", at);
            return;
        }
        e.last = e.first;
        if (*at == '-') {
            ++at;
            if (!read_number(at, &e.last)) {
                std::fprintf(stderr, "  [inprobe] bad frame at \"%s\"\n", at);
                return;
            }
        }
        if (*at != ':') {
            std::fprintf(stderr, "  [inprobe] expected ':' at \"%s\"\n", at);
            return;
        }
        ++at;
        const char* end = std::strchr(at, ',');
        if (!end) end = at + std::strlen(at);
        while (at < end) {
            const char* plus = static_cast<const char*>(std::memchr(at, '+', std::size_t(end - at)));
            const char* stop = plus ? plus : end;
            e.mask = static_cast<u16>(e.mask | probe_button_mask(at, std::size_t(stop - at)));
            at = plus ? plus + 1 : end;
        }
        g_script.entries[g_script.count++] = e;
        if (*at == ',') ++at;
    }
    std::fprintf(stderr, "  [inprobe] VORNAX_PROBE_INPUT: %d scripted press%s\n", g_script.count,
                 g_script.count == 1 ? "" : "es");
    for (int i = 0; i < g_script.count; ++i)
        std::fprintf(stderr, "  [inprobe]   f%d..%d bits 0x%03x\n", g_script.entries[i].first, g_script.entries[i].last,
                     g_script.entries[i].mask);
}

int probe_input_count() {
    parse_once();
    return g_script.count;
}

const ProbeScriptEntry* probe_input_entries() {
    parse_once();
    return g_script.entries;
}

u16 probe_input_bits(s32 frame) {
    parse_once();
    u16 bits = 0;
    for (int i = 0; i < g_script.count; ++i)
        if (g_script.entries[i].first <= frame && frame <= g_script.entries[i].last) bits |= g_script.entries[i].mask;
    return bits;
}

void probe_input_apply(s32 frame) {
    parse_once();
    if (g_script.count == 0) return;
    const u16 held = probe_input_bits(frame);
    // Pressed means held now but not on the previous frame: for "30-32:A" only frame 30 gives a
    // press. Entries for frames 30 and 31 with the same button also make one press. The lowest
    // frame is compared with itself, as subtracting 1 would overflow.
    const u16 pressed = static_cast<u16>(held & ~probe_input_bits(frame == INT32_MIN ? frame : frame - 1));
    if (!held && !pressed) return;
    const int slot = local_slot();
    if (u8* pad = PadState_Block()) {
        // Each slot takes four bytes, held word first and pressed word two bytes on. Bits are
        // merged by OR, so input already there stays.
        or16(pad + 4 * slot, held);
        or16(pad + 4 * slot + 2, pressed);
    }
    if (u8* record = PlayerTable_GameRecord(slot)) or16(record + kRecordPressed, pressed);
}

void probe_press_a() {
    // Sets only the record's pressed bit; the pad block and its held word are left alone.
    if (u8* record = PlayerTable_GameRecord(local_slot())) or16(record + kRecordPressed, 0x001);
}

u16 probe_local_pressed() {
    u16 v = 0;
    if (const u8* record = PlayerTable_GameRecord(local_slot())) std::memcpy(&v, record + kRecordPressed, 2);
    return v;
}

int probe_message_id() {
    const char* text = env_get("VORNAX_PROBE_MESSAGE");
    if (!text || !*text) return -1;
    const long v = std::strtol(text, nullptr, 10);
    // Zero, negative or non-numeric text selects message 42; unset or empty text has already
    // returned -1.
    return v <= 0 ? 42 : static_cast<int>(v > 0x7FFFFFFFL ? 0x7FFFFFFFL : v);
}

s32 probe_message_camera(Player* player, int id) {
    const char* camera_text = env_get("VORNAX_PROBE_MESSAGE_CAMERA");
    // Only the number 2 selects camera 2; any other value, or none, gives 0.
    const u32 camera = camera_text && std::strtol(camera_text, nullptr, 10) == 2 ? 2 : 0;
    const s32 result = player->StartGrab(player, static_cast<u32>(id), nullptr, 0, camera);
    std::fprintf(stderr, "[probe] ShowMessage(id=%d, camera=%u) returned %d\n", id, camera, result);
    return result;
}
