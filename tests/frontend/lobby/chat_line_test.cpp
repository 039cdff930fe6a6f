// The chat line on the process's own lobby client, in a room of the tests'
// HTTPS lobby, and the chat box drawn over a picture for a synthetic view.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "frontend/lobby/lobby_client.h"
#include "frontend/lobby/server_profile.h"
#include "frontend/menu/chat_line.h"
#include "frontend/menu/menu_services.h"
#include "frontend/menu/menu_settings.h"
#include "frontend/menu/menu_state.h"
#include "frontend/menu/rozu_menu.h"
#include "platform/env.h"
#include "render/input/host_key.h"
#include "render/picture/picture_geometry.h"
#include "tests/frontend/lobby/test_servers.h"
#include "tests/support/run_vornax.h"

namespace {

// The process's client in a room of a lobby that lives as long as the
// process: made before the client, it is torn down after the client has
// left the room at exit.
struct ChatRoom {
    TempDir config, install, certs;
    lobby_test::Identity ca, cert;
    std::unique_ptr<lobby_test::HttpServer> lobby;

    // The order matters here: the config folder is redirected before the profile is loaded, the
    // authority is made before the certificate it signs, and the server runs before the profile is
    // written, because its base_url goes into that profile.
    ChatRoom() {
        env_set("XDG_CONFIG_HOME", config.path().c_str());
        ca = lobby_test::make_authority(certs.path(), "chat-ca");
        cert = lobby_test::make_server_identity(certs.path(), "chat-lobby", ca, "IP:127.0.0.1");
        lobby = std::make_unique<lobby_test::HttpServer>(&cert);
        lobby_test::ScriptedReply ok;
        ok.body = R"({"cursor":1,"view":{"state":"lobby","match":"","members":[{"display":"Ann"}]},"events":[]})";
        lobby->set_reply(ok);
        // Scripted for "create" alone; the reply set above, with an empty event list, answers the
        // other requests. CHAT01 is the room name the cases later expect in the snapshot.
        lobby_test::ScriptedReply room;
        room.body = R"({"room":"CHAT01","token":"0123456789abcdef0123456789abcdef"})";
        lobby->script("create", {room});
        install.write("server-profile.json",
                      "{\"lobby_url\":\"" + lobby->base_url() + "\",\"relay_addr\":\"relay.test:1\"}");
        ServerProfile installed;
        server_profile_load(installed, install.path());
        env_set("VORNAX_LOBBY_CA_FILE", ca.cert_file.c_str());
    }
    // The server was built with a pointer to cert, so it has to be gone before the identities are
    // freed.
    ~ChatRoom() {
        lobby.reset();
        lobby_test::free_identity(cert);
        lobby_test::free_identity(ca);
    }
};

// Built on the first call and kept for the whole process, so the cases share one server and its
// growing request log. Call it before anything that touches the lobby client, since statics are
// destroyed in the reverse order of their construction.
ChatRoom& chat_room() {
    static ChatRoom room;
    return room;
}

// Polls the snapshot every 10 ms, up to 3000 times, so it gives up after about 30 seconds. A
// timeout records a failure without ending the case, and the caller gets the latest view even
// though it does not satisfy done. The condition is a plain function pointer, so a lambda passed
// here cannot capture.
LobbyView wait_process_view(bool (*done)(const LobbyView&)) {
    for (int i = 0; i < 3000; ++i) {
        LobbyView v = lobby_snapshot();
        if (done(v)) return v;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the lobby never published the view waited for";
    return lobby_snapshot();
}

bool key_down(int vk, u32 flags = 0) { return chat_key_message(kMsgKeyDown, vk, static_cast<int>(flags)); }
bool typed(int ch) { return chat_key_message(kMsgChar, ch, 0); }

// The space after "/chat" marks the end of the path in the request line, so a longer path that
// merely begins that way is not counted. Requests from earlier cases are included: compare counts
// or look at the last entry.
std::vector<std::string> chats_sent(lobby_test::HttpServer& lobby) {
    std::vector<std::string> out;
    for (const auto& r : lobby.requests())
        if (r.request_line.find("/chat ") != std::string::npos) out.push_back(r.body);
    return out;
}

class ChatLineInRoom : public ::testing::Test {
protected:
    void SetUp() override {
        // In the room, whichever case ran before (one leaves it).
        chat_room();
        // An earlier case may have left a command running, so the client must be idle before its
        // room is read and a new command submitted.
        wait_process_view([](const LobbyView& v) { return !v.busy; });
        if (lobby_snapshot().room.empty()) {
            ASSERT_TRUE(lobby_submit(kLobbyCreate, "|Ann", "", ""));
            wait_process_view([](const LobbyView& v) { return !v.busy && !v.room.empty(); });
        }
        chat_reset_for_test();
        host_key_reset_for_test();
        // An active menu can keep the chat key from opening the line, so each case starts without
        // one.
        frontend_vars().menu_active = false;
    }
    void TearDown() override { chat_reset_for_test(); }
};

TEST_F(ChatLineInRoom, TheChatKeyOpensWithoutTypingItsLetter) {
    ASSERT_EQ(lobby_snapshot().room, "CHAT01");
    EXPECT_FALSE(key_down('T', kMsgRepeatFlag)) << "an auto-repeat opens nothing";
    EXPECT_TRUE(key_down('T'));
    EXPECT_TRUE(chat_input_open());
    // A real key press is followed by a character message for the same letter. It is consumed, yet
    // must not become the first character of the text.
    EXPECT_TRUE(typed('t'));
    EXPECT_EQ(chat_text(), "");
    for (char c : std::string("hi there")) typed(c);
    typed(7);  // not printable
    EXPECT_EQ(chat_text(), "hi there");
    key_down(0x08);
    EXPECT_EQ(chat_text(), "hi ther");
    EXPECT_TRUE(key_down('W')) << "keys are consumed while the line is open";
    EXPECT_TRUE(key_down(0x0D));
    EXPECT_FALSE(chat_input_open());
    EXPECT_EQ(chat_text(), "");
    // 0x57 is 'W', pressed above and never released, so its latch must still be set once the line
    // has closed.
    EXPECT_NE(host_key_latches()[0x57], 0) << "keys held at Enter read released until let go";
    wait_process_view([](const LobbyView& v) { return !v.busy; });
    const auto sent = chats_sent(*chat_room().lobby);
    ASSERT_FALSE(sent.empty());
    // Matching from the comma to the closing brace pins the whole text, so a leftover "t" from the
    // opening key or an unerased "e" would fail.
    EXPECT_NE(sent.back().find(",\"text\":\"hi ther\"}"), std::string::npos) << sent.back();
}

TEST_F(ChatLineInRoom, TheLineHoldsAtMost200Characters) {
    chat_open();
    // The last character kept is number 199, and 199 % 26 = 17 gives 'r'. The 201st would be 's',
    // so the check on the last character shows that the excess is dropped at the end rather than
    // pushing out the start.
    for (int i = 0; i < 201; ++i) typed('a' + i % 26);
    EXPECT_EQ(chat_text().size(), 200u);
    EXPECT_EQ(chat_text().back(), 'a' + 199 % 26);
}

TEST_F(ChatLineInRoom, EnterOnAnEmptyLineAndEscSendNothing) {
    const std::size_t before = chats_sent(*chat_room().lobby).size();
    chat_open();
    EXPECT_TRUE(typed('\r'));
    EXPECT_FALSE(chat_input_open());
    chat_open();
    typed('x');
    EXPECT_TRUE(key_down(0x1B));
    EXPECT_FALSE(chat_input_open());
    EXPECT_EQ(chat_text(), "");
    // Nothing announces that a message was not sent, so the case allows a stray request time to
    // reach the server before counting again.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(chats_sent(*chat_room().lobby).size(), before);
}

TEST_F(ChatLineInRoom, EnterWhileAMessageIsUnderWayKeepsTheText) {
    chat_open();
    typed('y');
    ASSERT_TRUE(lobby_submit(kLobbyChat, "first", "", ""));
    // This has to follow the submit without a wait, because the case needs the first message to be
    // still under way when Enter arrives.
    typed('\r');
    EXPECT_TRUE(chat_input_open());
    EXPECT_EQ(chat_text(), "y");
    EXPECT_EQ(chat_status(), "Please wait for the previous message.");
    key_down(0x1B);
    chat_open();
    EXPECT_EQ(chat_status(), "") << "opening clears the notice";
}

TEST_F(ChatLineInRoom, NotOpenedOverAnotherMenuPage) {
    frontend_vars().menu_active = true;
    menu_state().page = kPageColors;
    EXPECT_FALSE(key_down('T'));
    menu_state().page = kPageLobby;
    EXPECT_TRUE(key_down('T'));
    frontend_vars().menu_active = false;
}

// The client leaves the room: no chat line opens.
TEST_F(ChatLineInRoom, NoRoomNoChat) {
    // The client is shared, so this departure outlasts the case; SetUp creates the room again for
    // whichever case comes next.
    ASSERT_TRUE(lobby_submit(kLobbyLeave, "", "", ""));
    wait_process_view([](const LobbyView& v) { return !v.busy && v.room.empty(); });
    EXPECT_FALSE(key_down('T'));
    EXPECT_FALSE(chat_input_open());
}

// ---- The box ----

constexpr u32 kBackground = 0xFF336699u;

// Messages are numbered from 1 while names and texts count from 0, so a view of six ends with
// number 6, "P5: message 5". A larger view therefore carries a newer last message, which the
// timing case relies on.
LobbyView synthetic_view(int messages) {
    LobbyView v;
    v.room = "BOX001";
    for (int i = 0; i < messages; ++i) v.chat.push_back({i + 1, 0, "P" + std::to_string(i), "message " + std::to_string(i)});
    return v;
}

struct Picture {
    // The buffer spans the full stride and 768 rows, more than the 512 rows drawn, so that writes
    // below the picture show up too.
    std::vector<u32> pixels = std::vector<u32>(PICTURE_STRIDE * 768, kBackground);
    u32 at(int x, int y) const { return pixels[y * PICTURE_STRIDE + x]; }
    bool untouched() const {
        for (u32 p : pixels)
            if (p != kBackground) return false;
        return true;
    }
};

// Tells text from the rest by its three colour bytes, ignoring the top one. The background's
// largest is 0x99, or 153, well below the limit of 200.
bool bright(u32 p) { return (p & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && ((p >> 16) & 0xFF) > 200; }

TEST(ChatBox, SixMessagesAndAnOpenLine) {
    chat_reset_for_test();
    chat_open();
    for (char c : std::string("hey")) typed(c);
    Picture pic;
    const int W = 768, H = 512;  // scale 2: a box of 752 pixels, 62 characters a line
    chat_overlay_draw_view(pic.pixels.data(), W, H, synthetic_view(6), 1000);
    const std::vector<std::string> lines = chat_overlay_lines(synthetic_view(6), 62);
    // Five messages, the line being typed and the key help make seven; P0 is the message left out.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "P1: message 1");  // the last five messages
    EXPECT_EQ(lines[4], "P5: message 5");
    EXPECT_EQ(lines[5], "> hey_");
    EXPECT_EQ(lines[6], "ENTER: SEND  ESC: CANCEL  /help");
    // Seven lines of 20 rows plus 8 rows of padding give h = 148, and top = 512 - 8 - 148 = 356.
    // The box covers rows 356 to 503, leaving 8 rows free below it.
    const int h = 7 * 2 * 10 + 8, top = H - 8 - h;
    for (int y = 0; y < 768; ++y) {
        for (int x = 0; x < PICTURE_STRIDE; ++x) {
            const bool inside = x >= 8 && x < 8 + 752 && y >= top && y < top + h;
            if (!inside) {
                ASSERT_EQ(pic.at(x, y), kBackground) << x << "," << y;
            } else {
                ASSERT_NE(pic.at(x, y), kBackground) << x << "," << y;
            }
        }
    }
    // Each line's text in its band of 20 rows, starting 4 rows into the box.
    for (int line = 0; line < 7; ++line) {
        int lit = 0;
        for (int y = top + 4 + line * 20; y < top + 4 + (line + 1) * 20; ++y)
            for (int x = 12; x < 8 + 752; ++x) lit += bright(pic.at(x, y));
        // A low threshold proves that text was drawn in the band without tying the test to the
        // shapes of the letters.
        EXPECT_GT(lit, 10) << "line " << line;
    }
    for (int x = 0; x < 12; ++x)
        for (int y = top; y < top + h; ++y) EXPECT_FALSE(bright(pic.at(x, y))) << "text left of its margin";
    chat_reset_for_test();
}

TEST(ChatBox, ShownNineSecondsAfterTheNewestMessage) {
    chat_reset_for_test();
    const LobbyView five = synthetic_view(5);
    const std::uint64_t t = 50000;
    // The steps depend on their order: the first draw at t starts the nine seconds, and the later
    // ones measure from it. 9000 ms is still shown, 9001 is not.
    const struct {
        const LobbyView& view;
        std::uint64_t at;
        bool drawn;
    } steps[] = {
        {five, t, true}, {five, t + 9000, true}, {five, t + 9001, false}, {five, t + 10000, false},
    };
    for (const auto& s : steps) {
        Picture pic;
        chat_overlay_draw_view(pic.pixels.data(), 768, 512, s.view, s.at);
        EXPECT_EQ(!pic.untouched(), s.drawn) << s.at - t;
    }
    const LobbyView six = synthetic_view(6);
    Picture again;
    chat_overlay_draw_view(again.pixels.data(), 768, 512, six, t + 20000);
    EXPECT_FALSE(again.untouched()) << "a new message shows the box again";
    Picture no_room;
    // Seven messages make the newest one new again, so the missing room is what keeps the box
    // away, not an expired time.
    LobbyView roomless = synthetic_view(7);
    roomless.room.clear();
    chat_overlay_draw_view(no_room.pixels.data(), 768, 512, roomless, t + 20000);
    EXPECT_TRUE(no_room.untouched());
    chat_reset_for_test();
}

TEST(ChatBox, LongMessagesWrapAndOnlyTheLastEightLinesShow) {
    chat_reset_for_test();
    LobbyView v = synthetic_view(0);
    v.room = "BOX001";
    v.chat.push_back({1, 0, "Ann", std::string(50, 'x')});  // "Ann: " + 50 = 55 = 2 lines of 40 at n 40
    EXPECT_EQ(chat_overlay_lines(v, 40).size(), 2u);
    EXPECT_EQ(chat_overlay_lines(v, 40)[1], std::string(15, 'x'));
    // "Bob: " and 100 letters make 105 characters, wrapped as 40 + 40 + 25. Five such messages
    // fill 15 lines, of which the last eight remain, ending with the 25 letters of message 6.
    for (int i = 2; i <= 6; ++i) v.chat.push_back({i, 0, "Bob", std::string(100, 'a' + i)});  // 3 lines each
    const auto lines = chat_overlay_lines(v, 40);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines.back(), std::string(25, 'a' + 6));
    v.message = "Sending...";
    EXPECT_EQ(chat_overlay_lines(v, 40).size(), 8u);
    // The notice takes the last line and is cut at the width. Had it wrapped, the last line would
    // hold the remaining 10 letters instead of 40.
    v.message = std::string(50, 'm');
    EXPECT_EQ(chat_overlay_lines(v, 40).back(), std::string(40, 'm'));
}

}  // namespace
