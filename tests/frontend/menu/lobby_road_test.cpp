// The lobby's road to a session between two copies of the real program: a
// lobby of the test's own over TLS on loopback and the project's relay; two
// copies on the demo cartridge, each a child in a folder of its own with its
// window on a private X server, are walked through their menus by keys (a
// real X event tool): one creates the room, the other types its code and
// joins, the host starts. The lobby hands each its plan; each copy boots the
// session from it and the session comes up on both over the relay, which it
// can only do when both took the plan's code and key.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/frontend/lobby/test_servers.h"
#include "tests/support/build_paths.h"
#include "tests/support/demo_road.h"
#include "tests/support/run_vornax.h"
#include "tests/support/shell_command.h"
#include "tests/support/started_processes.h"
#include "tests/support/window_shot.h"
#include "tests/support/x_server.h"

namespace {


const char* const kRoom = "QWERTY";
const char* const kHostToken = "h0h1h2h3h4h5h6h7h8h9hahbhchdhehf";
const char* const kGuestToken = "g0g1g2g3g4g5g6g7g8g9gagbgcgdgegf";
const char* const kCode = "RQ7Z2K0P";
const char* const kKey = "5e551011ae7d00000000000000000000000000000000000000000000c0ffee00";
const char* const kOtherKey = "0ddba11000000000000000000000000000000000000000000000000000000000";
const char* const kMatch = "match-1";

// The visible menu windows on the display.
std::vector<unsigned long> menu_windows(const std::string& display) {
    std::string ids;
    run_command(xdotool(display, "search --onlyvisible --name '^Vornax Co-op$'"), &ids);
    std::vector<unsigned long> out;
    std::stringstream in(ids);
    for (unsigned long id = 0; in >> id;) out.push_back(id);
    return out;
}

// Keys (xdotool key names) or text typed into one window, as a keyboard
// sends them once that window has the focus.
void press(const std::string& display, unsigned long window, const std::string& keys) {
    EXPECT_TRUE(run_command(xdotool(display, "windowfocus --sync " + std::to_string(window))));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(run_command(xdotool(display, "key --delay 150 " + keys))) << keys;
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
}

void type_text(const std::string& display, unsigned long window, const std::string& text) {
    EXPECT_TRUE(run_command(xdotool(display, "windowfocus --sync " + std::to_string(window))));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(run_command(xdotool(display, "type --delay 150 " + text))) << text;
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
}

// The play logs a copy has written so far, one after the other.
std::string play_log(const TempDir& dir) {
    std::string text;
    for (const std::string& file : list_files(dir.path()))
        if (file.rfind("playlog/", 0) == 0) text += dir.read(file);
    return text;
}

// The project's relay on `port`, a process group of its own that the test
// ends; it ends by itself after three minutes.
pid_t start_relay(const std::string& port) {
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        if (!started_child_setup(parent)) _exit(127);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        execl(build_paths::relay, build_paths::relay, "--port", port.c_str(), "--seconds", "180",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    if (pid > 0) started_group_add(pid);
    return pid;
}

// A shared save text of a good record: "8000", zeros, byte 65 = 0, byte 66 = 0.
std::string good_save() { return "38303030" + std::string(128, '0'); }

// A lobby with two seats that keeps its own state: the first create opens
// the room, a join with its code takes the second seat, the host's start
// hands every poll from then on the plan of the member who polls.
class TwoSeatLobby {
public:
    TwoSeatLobby(const lobby_test::Identity& cert, std::string relay, std::string guest_key)
        : server_(&cert), relay_(std::move(relay)), guest_key_(std::move(guest_key)) {
        server_.set_handler([this](const lobby_test::SeenRequest& r) { return answer(r); });
    }
    lobby_test::HttpServer& server() { return server_; }

    int count(const std::string& action) {
        std::lock_guard<std::mutex> hold(lock_);
        int n = 0;
        for (const std::string& a : actions_) n += a == action;
        return n;
    }
    // How many polls of `token` were answered with a plan.
    int plans_served(const std::string& token) {
        std::lock_guard<std::mutex> hold(lock_);
        return token == kHostToken ? host_plans_ : guest_plans_;
    }
    std::string last_body(const std::string& action) {
        std::lock_guard<std::mutex> hold(lock_);
        return bodies_[action];
    }

private:
    static std::string member(const std::string& body, const std::string& name) {
        const std::string key = "\"" + name + "\":\"";
        const std::size_t at = body.find(key);
        if (at == std::string::npos) return "";
        const std::size_t end = body.find('"', at + key.size());
        return end == std::string::npos ? "" : body.substr(at + key.size(), end - at - key.size());
    }

    std::string plan_of(bool host) const {
        return std::string("{\"role\":\"") + (host ? "parent" : "child") + "\",\"code\":\"" + kCode +
               "\",\"relay\":\"" + relay_ + "\",\"names\":\"" + host_nick_ + "," + guest_nick_ +
               "\",\"players\":2,\"slot\":" + (host ? "0" : "1") +
               ",\"session_type\":\"party\",\"adventure_save\":\"" + save_ + "\",\"session_key\":\"" + (host ? std::string(kKey) : guest_key_) +
               "\",\"player_palettes\":\"\",\"player_characters\":\"\"}";
    }

    lobby_test::ScriptedReply answer(const lobby_test::SeenRequest& r) {
        std::lock_guard<std::mutex> hold(lock_);
        lobby_test::ScriptedReply reply;
        reply.body = "{}";
        const std::size_t slash = r.request_line.find("/port/lobby/");
        const std::size_t space = r.request_line.find(' ', slash == std::string::npos ? 0 : slash);
        const std::string action =
            slash == std::string::npos ? "" : r.request_line.substr(slash + 12, space - slash - 12);
        actions_.push_back(action);
        bodies_[action] = r.body;
        const std::string token = member(r.body, "token");
        if (action == "create") {
            host_nick_ = member(r.body, "nick");
            const std::string sent = member(r.body, "adventure_save");
            if (sent.size() == 136) save_ = sent;
            reply.body = std::string("{\"room\":\"") + kRoom + "\",\"token\":\"" + kHostToken + "\"}";
        } else if (action == "join") {
            if (member(r.body, "room") != kRoom || host_nick_.empty()) {
                reply.status = 404;
                reply.body = "{\"error\":\"no_such_room\"}";
            } else {
                guest_nick_ = member(r.body, "nick");
                reply.body = std::string("{\"room\":\"") + kRoom + "\",\"token\":\"" + kGuestToken + "\"}";
            }
        } else if (action == "start") {
            started_ = token == kHostToken && !guest_nick_.empty();
            if (!started_) {
                reply.status = 409;
                reply.body = "{\"error\":\"not_enough_players\"}";
            }
        } else if (action == "poll") {
            std::string members = "{\"display\":\"" + host_nick_ + "\"}";
            if (!guest_nick_.empty()) members += ",{\"display\":\"" + guest_nick_ + "\"}";
            reply.body = std::string("{\"view\":{\"state\":\"") + (started_ ? "arming" : "open") +
                         "\",\"match\":\"" + (started_ ? kMatch : "") + "\",\"members\":[" + members +
                         "]},\"cursor\":0,\"events\":[]";
            if (started_ && (token == kHostToken || token == kGuestToken)) {
                reply.body += ",\"plan\":" + plan_of(token == kHostToken);
                ++(token == kHostToken ? host_plans_ : guest_plans_);
            }
            reply.body += "}";
        }
        return reply;
    }

    lobby_test::HttpServer server_;
    std::string relay_;
    std::string guest_key_;
    std::mutex lock_;
    std::vector<std::string> actions_;
    std::map<std::string, std::string> bodies_;
    std::string host_nick_, guest_nick_;
    std::string save_ = good_save();
    bool started_ = false;
    int host_plans_ = 0, guest_plans_ = 0;
};

// One copy of the program in its folder: the demo cartridge, the server
// profile beside the program, no live backdrop and no music in the menu.
struct Copy {
    TempDir dir;
    VornaxRun run;
    std::atomic<bool> ended{false};
    std::thread thread;
};

void start_copy(Copy& c, const std::string& display, const std::string& lobby_url, const std::string& relay,
                const std::string& ca_file, bool with_save) {
    place_demo_cartridge(c.dir);
    if (with_save) place_demo_save(c.dir);
    c.dir.write("server-profile.json", "{\"lobby_url\":\"" + lobby_url + "\",\"relay_addr\":\"" + relay + "\"}");
    c.dir.write("settings.json", "{\n  \"PresentBackend\": 0,\n  \"MenuBackground\": 8,\n  \"MenuMusic\": -2\n}\n");
    VornaxRunOptions o = demo_run_options(c.dir, {{"DISPLAY", display},
                                                  {"SDL_VIDEODRIVER", "x11"},
                                                  {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"},
                                                  {"XDG_CONFIG_HOME", c.dir.file("config")},
                                                  {"XDG_DATA_HOME", c.dir.file("data")},
                                                  {"VORNAX_MODS", c.dir.file("mods")},
                                                  {"VORNAX_LOBBY_CA_FILE", ca_file}});
    // The play log is read while the copy runs.
    o.env.erase("VORNAX_NO_PLAYLOG");
    o.timeout_seconds = 150;
    c.thread = std::thread([&c, o] {
        c.run = run_vornax(o);
        c.ended = true;
    });
}

// What one walk from the menus to the session left behind.
struct RoadRun {
    bool shown = false;  // both menus showed
    std::string host_log, guest_log;
    VornaxRun host, guest;
    int creates = 0, joins = 0, starts = 0, host_plans = 0, guest_plans = 0;
    std::string join_body, ready_body;
};

// The host creates the room, the guest joins it by its typed code, the host
// starts; then both boot from the lobby's plans (the guest's with
// `guest_key`) and run until the session is up on both, a copy ends, or
// `wait_seconds` have passed since the start.
RoadRun walk_to_session(const std::string& guest_key, int wait_seconds) {
    RoadRun out;
    XServer x(1600, 900);
    EXPECT_TRUE(x.ok()) << x.error();
    if (!x.ok()) return out;
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";

    TempDir certs;
    lobby_test::Identity ca = lobby_test::make_authority(certs.path(), "road-ca");
    lobby_test::Identity cert = lobby_test::make_server_identity(certs.path(), "road-lobby", ca, "IP:127.0.0.1");
    const std::string relay = "127.0.0.1:" + std::to_string(lobby_test::closed_port());
    TwoSeatLobby lobby(cert, relay, guest_key);
    const pid_t relay_pid = start_relay(relay.substr(relay.find(':') + 1));
    EXPECT_GT(relay_pid, 0);

    Copy host, guest;
    // The host: HOST, down to CREATE LOBBY on the first save file.
    start_copy(host, display, lobby.server().base_url(), relay, ca.cert_file, true);
    unsigned long host_window = 0;
    wait_until([&] {
        const auto ws = menu_windows(display);
        if (!ws.empty()) host_window = ws.front();
        return host_window != 0 || host.ended;
    }, 90);
    if (host_window) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        press(display, host_window, "Return");
        press(display, host_window, "Down Down Down Down Return");
        EXPECT_TRUE(wait_until([&] { return lobby.count("poll") > 0; }, 30)) << "the host's room never polled";
    }

    // The guest: JOIN, the room code typed, JOIN LOBBY.
    start_copy(guest, display, lobby.server().base_url(), relay, ca.cert_file, false);
    unsigned long guest_window = 0;
    if (host_window)
        wait_until([&] {
            for (unsigned long w : menu_windows(display))
                if (w != host_window) guest_window = w;
            return guest_window != 0 || guest.ended;
        }, 90);
    if (guest_window) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        press(display, guest_window, "Down Return");
        press(display, guest_window, "Return");
        type_text(display, guest_window, kRoom);
        press(display, guest_window, "Return Down Down Return");
        EXPECT_TRUE(wait_until([&] { return lobby.count("join") > 0; }, 30)) << "the guest never joined";
        // The host: up from the room line to START GAME.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        press(display, host_window, "Up Up Return");
        EXPECT_TRUE(wait_until([&] { return lobby.count("start") > 0; }, 30)) << "the host never started";
    }

    // Both boot from their plans and run until the session is up on each.
    const auto has = [](const TempDir& dir, const char* text) {
        return play_log(dir).find(text) != std::string::npos;
    };
    wait_until([&] {
        return (has(host.dir, "session up after") || host.ended) && (has(guest.dir, "session up after") || guest.ended);
    }, wait_seconds);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    if (host_window && !host.ended) window_close_request(display, host_window);
    if (guest_window && !guest.ended) window_close_request(display, guest_window);
    if (host.thread.joinable()) host.thread.join();
    if (guest.thread.joinable()) guest.thread.join();
    if (relay_pid > 0) started_group_end(relay_pid, true);

    out.shown = host_window && guest_window;
    out.host = host.run;
    out.guest = guest.run;
    out.host_log = host.run.err + play_log(host.dir);
    out.guest_log = guest.run.err + play_log(guest.dir);
    out.creates = lobby.count("create");
    out.joins = lobby.count("join");
    out.starts = lobby.count("start");
    out.host_plans = lobby.plans_served(kHostToken);
    out.guest_plans = lobby.plans_served(kGuestToken);
    out.join_body = lobby.last_body("join");
    out.ready_body = lobby.last_body("ready");
    lobby_test::free_identity(cert);
    lobby_test::free_identity(ca);
    return out;
}

// The last part of a copy's log, where it stopped.
std::string log_tail(const std::string& log) {
    constexpr std::size_t kTail = 12000;
    return log.size() > kTail ? log.substr(log.size() - kTail) : log;
}

bool has_tool() { return run_command("command -v xdotool"); }

TEST(LobbyRoad, TheLobbysPlanStartsTheSessionOnBothCopies) {
    ASSERT_TRUE(has_tool()) << "xdotool is not installed (scripts/install-deps installs it)";
    const RoadRun r = walk_to_session(kKey, 60);
    const std::string& host_all = r.host_log;
    const std::string& guest_all = r.guest_log;
    ASSERT_TRUE(r.shown) << "a menu never showed\n" << host_all << "\n----\n" << guest_all;

    // What the lobby was sent: the host's create, the guest's join with the
    // typed code, the host's start and the ready of the match.
    EXPECT_EQ(r.creates, 1);
    EXPECT_EQ(r.joins, 1);
    EXPECT_NE(r.join_body.find(std::string("\"room\":\"") + kRoom + "\""), std::string::npos) << r.join_body;
    EXPECT_GE(r.starts, 1);
    EXPECT_GE(r.host_plans, 1);
    EXPECT_GE(r.guest_plans, 1);
    EXPECT_NE(r.ready_body.find(kMatch), std::string::npos) << r.ready_body;

    // Each boots the online game as the plan says, as host and as joiner.
    EXPECT_NE(host_all.find("[coop-menu] start action 2, same process and window"), std::string::npos) << host_all;
    EXPECT_NE(guest_all.find("[coop-menu] start action 3, same process and window"), std::string::npos) << guest_all;
    EXPECT_EQ(host_all.find("session plan refused"), std::string::npos) << host_all;
    EXPECT_EQ(guest_all.find("session plan refused"), std::string::npos) << guest_all;
    EXPECT_NE(host_all.find("installed as parent"), std::string::npos) << host_all;
    EXPECT_NE(guest_all.find("installed as child"), std::string::npos) << guest_all;
    // Paired by the relay on the plan's code, and each took the other in
    // under the plan's key (the other case shows a foreign key never is).
    const std::string code = std::string("on code '") + kCode + "'";
    EXPECT_NE(host_all.find("[comms:relay] paired as parent " + code), std::string::npos) << host_all;
    EXPECT_NE(guest_all.find("[comms:relay] paired as child " + code), std::string::npos) << guest_all;
    EXPECT_NE(host_all.find("[comms:loopback] slot 1 joined at round"), std::string::npos) << host_all;
    EXPECT_NE(host_all.find("live mask 0x3, players 2"), std::string::npos) << host_all;
    EXPECT_NE(guest_all.find("[comms:loopback] accepted as slot 1 at round"), std::string::npos) << guest_all;
    EXPECT_NE(guest_all.find("live mask 0x3, players 2"), std::string::npos) << guest_all;
    // The session's start-up wait ends with the session up on both.
    EXPECT_NE(host_all.find("session up after"), std::string::npos) << host_all;
    EXPECT_NE(guest_all.find("session up after"), std::string::npos) << guest_all;
    // Each closed window ended its copy with 0.
    EXPECT_EQ(r.host.exit_code, 0) << log_tail(host_all);
    EXPECT_EQ(r.guest.exit_code, 0) << log_tail(guest_all);
    EXPECT_FALSE(r.host.timed_out) << log_tail(host_all);
    EXPECT_FALSE(r.guest.timed_out) << log_tail(guest_all);
    // The key never reaches a log.
    EXPECT_EQ(host_all.find(kKey), std::string::npos);
    EXPECT_EQ(guest_all.find(kKey), std::string::npos);
}

// A lobby that hands the guest another key than the host's: both boot and
// are paired by the relay on the code, but neither takes the other in.
TEST(LobbyRoad, APlanWithAnotherKeyNeverJoinsTheSession) {
    ASSERT_TRUE(has_tool()) << "xdotool is not installed (scripts/install-deps installs it)";
    const RoadRun r = walk_to_session(kOtherKey, 25);
    ASSERT_TRUE(r.shown) << "a menu never showed\n" << r.host_log << "\n----\n" << r.guest_log;
    const std::string code = std::string("on code '") + kCode + "'";
    EXPECT_NE(r.host_log.find("[comms:relay] paired as parent " + code), std::string::npos) << r.host_log;
    EXPECT_NE(r.guest_log.find("[comms:relay] paired as child " + code), std::string::npos) << r.guest_log;
    EXPECT_EQ(r.host_log.find("joined at round"), std::string::npos) << r.host_log;
    EXPECT_EQ(r.guest_log.find("accepted as slot"), std::string::npos) << r.guest_log;
    EXPECT_EQ(r.host_log.find("session up after"), std::string::npos) << r.host_log;
    EXPECT_EQ(r.guest_log.find("session up after"), std::string::npos) << r.guest_log;
    // Both still wait on the front end's waiting screen, which the closed
    // window cancels: the run ends with 0.
    EXPECT_NE(r.host_log.find("[coop-menu] multiplayer startup cancelled"), std::string::npos) << r.host_log;
    EXPECT_NE(r.guest_log.find("[coop-menu] multiplayer startup cancelled"), std::string::npos) << r.guest_log;
    EXPECT_EQ(r.host.exit_code, 0);
    EXPECT_EQ(r.guest.exit_code, 0);
    EXPECT_FALSE(r.host.timed_out);
    EXPECT_FALSE(r.guest.timed_out);
}

}  // namespace
