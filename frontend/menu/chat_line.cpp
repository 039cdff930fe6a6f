// The chat line's keys and characters, and the chat box over the picture.
#include "frontend/menu/chat_line.h"

#include <algorithm>

#include "frontend/menu/menu_canvas.h"
#include "frontend/menu/menu_services.h"
#include "frontend/menu/menu_settings.h"
#include "frontend/menu/menu_state.h"
#include "frontend/menu/rozu_menu.h"
#include "frontend/profile/player_profile.h"
#include "platform/clock.h"
#include "render/input/host_key.h"
#include "render/picture/picture_geometry.h"

namespace {

constexpr int kVkBack = 0x08;
constexpr int kVkReturn = 0x0D;
constexpr int kVkEscape = 0x1B;
// The row of the profile's key bindings that opens the line; each row holds two keys.
constexpr int kChatRow = 13;
constexpr u32 kWhite = 0xFFFFFFFFu;
constexpr u32 kShadow = 0xFF101020u;

struct ChatLine {
    bool open = false;
    // Set while the character typed by the opening key is still to come and must be dropped.
    bool swallow_char = false;
    std::string text;
    std::string status;
    bool have_newest = false;
    std::int32_t newest_id = 0;
    std::uint64_t newest_ms = 0;
};
ChatLine g;

// Keys whose press also types a character.
bool types_a_character(int key) {
    // Letters, digits, space and the Windows virtual-key codes of the punctuation keys.
    return (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9') || key == ' ' || (key >= 186 && key <= 192) ||
           (key >= 219 && key <= 222);
}

void close_line() {
    g.text.clear();
    g.open = false;
}

// An empty line just closes. A refused message keeps the line open with its text, so that the
// player can send it again.
void enter() {
    if (g.text.empty()) {
        g.open = false;
    } else if (lobby_submit(kLobbyChat, g.text, "", "")) {
        close_line();
    } else {
        g.status = "Please wait for the previous message.";
    }
    host_keys_mark_held();
}

std::uint64_t now_ms() { return monotonic_ns() / 1000000u; }

}  // namespace

bool chat_input_open() { return g.open; }

// Each way of closing leaves the text empty, so only the flag and the old notice need clearing
// here.
void chat_open() {
    g.open = true;
    g.swallow_char = false;
    g.status.clear();
}

const std::string& chat_text() { return g.text; }
const std::string& chat_status() { return g.status; }

void chat_reset_for_test() { g = ChatLine{}; }

// True means the message was used up here. While the line is open that holds for all three kinds,
// even for keys that do nothing, so none passes on to the caller.
bool chat_key_message(int message, int key, int flags) {
    if (message != kMsgKeyDown && message != kMsgChar && message != kMsgSysKeyDown) return false;
    if (g.open) {
        if (message == kMsgChar) {
            if (g.swallow_char) {
                g.swallow_char = false;
            } else if (key == '\r') {
                enter();
            } else if (key == '\b') {
                if (!g.text.empty()) g.text.pop_back();
            } else if (key >= 32 && key <= 126 && g.text.size() < kChatTextLimit) {
                g.text += static_cast<char>(key);
            }
            return true;
        }
        // The window gives Enter and Backspace as key-downs only.
        if (key == kVkEscape) {
            close_line();
            host_keys_mark_held();
        } else if (key == kVkReturn) {
            enter();
        } else if (key == kVkBack) {
            if (!g.text.empty()) g.text.pop_back();
        }
        return true;
    }
    // Opening takes a fresh plain key-down; the repeats of a held key do not count.
    if (message != kMsgKeyDown || (static_cast<u32>(flags) & kMsgRepeatFlag)) return false;
    // With the menu up, chat opens on the lobby page only; without it, the page does not matter.
    if (frontend_vars().menu_active && menu_state().page != kPageLobby) return false;
    bool chat_key = false;
    try {
        const PlayerProfile& p = player_profile_get();
        // Key 0 is ruled out so that it cannot match a binding that holds 0.
        chat_key = key != 0 && (p.bindings[kChatRow][0] == key || p.bindings[kChatRow][1] == key);
    } catch (const ProfileError&) {
        return false;  // the profile's failure is reported where it is loaded
    }
    if (!chat_key || lobby_snapshot().room.empty()) return false;
    chat_open();
    // Must follow chat_open, which clears the flag. Without it, opening with T would leave a "t"
    // in the line.
    g.swallow_char = types_a_character(key);
    return true;
}

// Needs n above 0, or the wrapping loop would not advance; the drawing code passes at least 20.
std::vector<std::string> chat_overlay_lines(const LobbyView& view, int n) {
    std::vector<std::string> lines;
    const std::size_t count = view.chat.size();
    // The last five messages: of 7, the loop starts at 2. The test also keeps the unsigned
    // subtraction from wrapping when there are fewer.
    const std::size_t first = count >= 6 ? count - 5 : 0;
    for (std::size_t i = first; i < count; ++i) {
        const std::string whole = view.chat[i].display + ": " + view.chat[i].text;
        // Cuts at exactly n characters, not at words: 150 characters at n 72 give lines of 72, 72
        // and 6.
        for (std::size_t at = 0; at < whole.size(); at += static_cast<std::size_t>(n))
            lines.push_back(whole.substr(at, static_cast<std::size_t>(n)));
    }
    // The oldest lines go first. The cut comes before the notice and the input line are added, so
    // long messages cannot push those out.
    if (lines.size() > 8) lines.erase(lines.begin(), lines.end() - 8);
    if (!g.status.empty()) lines.push_back(g.status);
    if (g.open) {
        // The prompt "> " and the cursor "_" take three places, so the end of the text, where
        // typing happens, stays in view: 69 characters at n 72.
        const std::size_t keep = static_cast<std::size_t>(n - 3);
        const std::string tail = g.text.size() > keep ? g.text.substr(g.text.size() - keep) : g.text;
        lines.push_back("> " + tail + "_");
        lines.push_back("ENTER: SEND  ESC: CANCEL  /help");
    }
    const std::string& m = view.message;
    // The two progress texts are left out; other messages are cut to one line, not wrapped.
    if (!m.empty() && m != "Sending..." && m != "Connecting to lobby...") lines.push_back(m.substr(0, n));
    return lines;
}

void chat_overlay_draw_view(u32* picture, int width, int height, const LobbyView& view, std::uint64_t now) {
    if (!picture || view.room.empty()) return;
    // Noted before the visibility test, as a new last message is what makes the closed box appear.
    // Messages already there at the first call count as new.
    if (!view.chat.empty() && (!g.have_newest || view.chat.back().seq != g.newest_id)) {
        g.have_newest = true;
        g.newest_id = view.chat.back().seq;
        g.newest_ms = now;
    }
    if (!g.open && !(g.have_newest && now - g.newest_ms <= kChatShowMs)) return;
    MenuCanvas c{};
    c.pixels = picture;
    c.width = width;
    c.height = height;
    c.stride = PICTURE_STRIDE;
    menu_canvas_init(c);
    const int W = c.width, H = c.height;
    // Whole-number scale, at least 1. A 1024 x 768 picture gives min(2, 3) = 2, so the box is 864
    // wide and, at 6 * 2 pixels a character, holds 72 characters.
    const int k = std::max(1, std::min(W / 384, H / 256));
    const int bw = std::min(432 * k, W - 16);
    const int n = std::max(20, bw / (6 * k));
    const std::vector<std::string> lines = chat_overlay_lines(view, n);
    // Rows are 10 * k high, with 4 pixels of margin above and below; the box ends 8 pixels above
    // the picture's foot.
    const int h = static_cast<int>(lines.size()) * k * 10 + 8;
    const int top = H - 8 - h;
    menu_canvas_dim(c, 8, top, bw, h, 175);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int y = top + 4 + static_cast<int>(i) * 10 * k;
        // The shadow goes down first, offset by k, so that the white text covers it.
        if (!c.theme) menu_canvas_text(c, 12 + k, y + k, lines[i].c_str(), kShadow, k);
        menu_canvas_text(c, 12, y, lines[i].c_str(), kWhite, k);
    }
}

void chat_overlay_draw(u32* picture) {
    chat_overlay_draw_view(picture, picture_width, picture_height, lobby_snapshot(), now_ms());
}
