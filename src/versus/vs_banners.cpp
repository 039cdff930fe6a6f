// The end banner, the score banner, the king status line and the player
// names parsed from VORNAX_VS_NAMES.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/env.h"
#include "src/game_services.h"
#include "src/player/player_services.h"
#include "src/versus/vs_rules.h"
#include "src/versus/vs_rules_internal.h"
#include "src/versus/vs_tag.h"

namespace {

// Builds the versus text lines in buffers the caller owns. Player names are parsed from the
// environment on first use and then kept, so a later change of the variable is not seen. The end
// line opens by infection result, tie or winner, and unless an infection result decided the match
// the score line is written straight after it in the same buffer. The king line is built on its
// own. The three text functions answer 1 when a line was written and 0 when there is none to show
// or the buffer is too small.
constexpr std::size_t kNamesMax = 271;  // sixteen fields of 16 and 15 commas
constexpr std::size_t kNameMax = 16;

struct Names {
    int fields = 4;
    char name[kVsMaxPlayers][kVsNameBytes] = {};
};

// All or nothing: every refusal returns the untouched default of four empty names. The fields are
// gathered in a second object, so a bad late field cannot leave the earlier names half applied.
Names parse_names() {
    Names out;
    const char* v = env_get("VORNAX_VS_NAMES");
    if (!v) return out;
    const std::size_t n = std::strlen(v);
    if (n < 1 || n > kNamesMax) {
        std::fprintf(stderr,
                     "[vs] VORNAX_VS_NAMES ignored: %u bytes, the contract allows 1..67 (four fields) or 1..271 (sixteen)\n",
                     static_cast<unsigned>(n));
        return out;
    }
    int commas = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(v[i]);
        if (c < 0x20 || c > 0x7E) {
            std::fprintf(stderr, "[vs] VORNAX_VS_NAMES ignored: byte %02x at %u is outside 0x20..0x7E\n", c,
                         static_cast<unsigned>(i));
            return out;
        }
        commas += c == ',';
    }
    if (commas != 3 && commas != 15) {
        std::fprintf(stderr,
                     "[vs] VORNAX_VS_NAMES ignored: %d comma(s), the contract requires exactly 3 (four fields) or exactly 15 (sixteen)\n",
                     commas);
        return out;
    }
    Names parsed;
    parsed.fields = commas + 1;
    const char* field = v;
    for (int f = 0; f < parsed.fields; ++f) {
        const char* end = std::strchr(field, ',');
        // The last field has no comma after it and ends at the string's terminator.
        if (!end) end = v + n;
        // The length is checked before the blanks are trimmed, so a short name padded to 17 bytes
        // refuses the whole list.
        if (static_cast<std::size_t>(end - field) > kNameMax) {
            std::fprintf(stderr, "[vs] VORNAX_VS_NAMES ignored: field %d is longer than 16 bytes\n", f);
            return out;
        }
        const char* a = field;
        const char* b = end;
        while (a < b && *a == ' ') ++a;
        while (b > a && b[-1] == ' ') --b;
        // No terminator is copied; it comes from the zeroed array, so kVsNameBytes must stay above
        // kNameMax. A field of blanks only copies nothing and counts as no name.
        std::memcpy(parsed.name[f], a, static_cast<std::size_t>(b - a));
        field = end + 1;
    }
    if (parsed.fields == 4) {
        std::fprintf(stderr, "[vs] VORNAX_VS_NAMES accepted: [%s] [%s] [%s] [%s]\n", parsed.name[0], parsed.name[1],
                     parsed.name[2], parsed.name[3]);
    } else {
        std::fprintf(stderr, "[vs] VORNAX_VS_NAMES accepted, %d fields:", parsed.fields);
        for (int f = 0; f < parsed.fields; ++f) std::fprintf(stderr, " [%s]", parsed.name[f]);
        std::fputc('\n', stderr);
    }
    return parsed;
}

const Names& names() {
    static const Names n = parse_names();
    return n;
}

// Appends to buffer[0..size) after `used` bytes; gives the new length.
std::size_t append(char* buffer, std::size_t size, std::size_t used, const char* text) {
    // Without room for one more character and the terminator the text is dropped and the length
    // stays as it was.
    if (used + 1 >= size) return used;
    const int n = std::snprintf(buffer + used, size - used, "%s", text);
    // snprintf gives the length it wanted, not what fitted: with size 16, 10 used and a text of 9
    // it answers 9, and the new length is held to 15.
    return n < 0 ? used : std::min(used + static_cast<std::size_t>(n), size - 1);
}

}  // namespace

// Null for a slot beyond the parsed fields or with an empty name; the end banner then falls back
// to the player's number.
const char* VsRules_PlayerName(int slot) {
    const Names& n = names();
    if (slot < 0 || slot >= n.fields || slot >= kVsMaxPlayers || n.name[slot][0] == '\0') return nullptr;
    return n.name[slot];
}

// Up to four players get the fixed line of four scores, even when fewer take part. The banner form
// counts only from five players up, and a form other than "top4" or "all" gives the winner's line.
int VsRules_ScoreBannerText(char* buffer, std::size_t size, int players, int winner) {
    if (!buffer || size <= 1) return 0;
    const s32* s = vs_match_state().finalScores;
    players = std::clamp(players, 0, kVsMaxPlayers);
    if (players <= 4) {
        std::snprintf(buffer, size, "%d - %d - %d - %d", s[0], s[1], s[2], s[3]);
        return 1;
    }
    const std::string& form = vs_settings().bannerForm;
    if (form == "top4") {
        int order[kVsMaxPlayers];
        for (int i = 0; i < players; ++i) order[i] = i;
        // The stable sort keeps tied players in slot order. Scores 3, 7, 7, 1, 5 order the slots
        // 1, 2, 4, 0, 3 and show "7 - 7 - 5 - 3  (5 players)".
        std::stable_sort(order, order + players, [s](int a, int b) { return s[a] > s[b]; });
        std::snprintf(buffer, size, "%d - %d - %d - %d  (%d players)", s[order[0]], s[order[1]], s[order[2]],
                      s[order[3]], players);
    } else if (form == "all") {
        std::size_t used = 0;
        buffer[0] = '\0';
        for (int i = 0; i < players; ++i) {
            char one[16];
            std::snprintf(one, sizeof one, i ? ",%d" : "%d", s[i]);
            used = append(buffer, size, used, one);
        }
    } else {
        // After a tie there is no winner; the banner then shows the shared top
        // score in the winner's place, so the line still says what was reached.
        int top = 0;
        for (int i = 1; i < players; ++i)
            if (s[i] > s[top]) top = i;
        const int shown = winner >= 0 && winner < players ? s[winner] : s[top];
        const int local = GetLocalPlayerIndex();
        // The local score is left out when this player won, as it would repeat the number shown.
        if (winner >= 0 && local == winner)
            std::snprintf(buffer, size, "%d   (%d players)", shown, players);
        else
            std::snprintf(buffer, size, "%d   you %d   (%d players)", shown,
                          local >= 0 && local < players ? s[local] : 0, players);
    }
    return 1;
}

int VsRules_EndBannerText(char* buffer, std::size_t size) {
    if (!buffer || size < 64 || !vs_settings().endBanner || !VsRules_IsMatchOver() ||
        game_level_words().versus_mode != 1)
        return 0;
    const VsMatchState& m = vs_match_state();
    // An infection result decides the line before any score is looked at, and no score line
    // follows it.
    if (m.infectionResult == 1) {
        std::snprintf(buffer, size, "MATCH OVER  -  THE GARROS WIN  (all %d infected)", VsTag_PlayersInArena());
        return 1;
    }
    if (m.infectionResult == 2) {
        std::snprintf(buffer, size, "MATCH OVER  -  THE SURVIVORS WIN  (%d of %d left)", VsTag_SurvivorsAlive(),
                      VsTag_PlayersInArena());
        return 1;
    }
    const int players = VsRules_PlayerCount();
    const int winner = vs_winner(m.finalScores, players);
    if (winner < 0) {
        std::snprintf(buffer, size, "MATCH OVER  -  DRAW  ");
    } else if (const char* name = VsRules_PlayerName(winner)) {
        std::snprintf(buffer, size, "MATCH OVER  -  %s WINS  ", name);
    } else {
        // Slots count from 0, the shown numbers from 1.
        std::snprintf(buffer, size, "MATCH OVER  -  PLAYER %d WINS  ", winner + 1);
    }
    // The openings end in two blanks, so the scores can follow directly: slot 1 winning with 2, 5,
    // 0, 1 and no name gives "MATCH OVER  -  PLAYER 2 WINS  2 - 5 - 0 - 1".
    const std::size_t used = std::strlen(buffer);
    VsRules_ScoreBannerText(buffer + used, size - used, players, winner);
    return 1;
}

int VsRules_KingStatusText(char* buffer, std::size_t size) {
    const int target = vs_king_target();
    // Sixteen bytes hold "KING/" with the largest target of ten digits and the terminator; player
    // parts that do not fit are cut.
    if (!buffer || size < 16 || target <= 0 || game_level_words().versus_mode != 1) return 0;
    const VsMatchState& m = vs_match_state();
    std::size_t used = 0;
    char part[32];
    std::snprintf(part, sizeof part, "KING/%d", target);
    used = append(buffer, size, 0, part);
    for (int i = 0; i < VsRules_PlayerCount(); ++i) {
        // The star marks the holder: target 30, points 12 and 7 with slot 1 holding give "KING/30
        // P1:12 P2:7*".
        std::snprintf(part, sizeof part, " P%d:%d%s", i + 1, m.kingPoints[i], i == m.kingHolder ? "*" : "");
        used = append(buffer, size, used, part);
    }
    return 1;
}
