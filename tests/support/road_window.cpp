/*
 * Follows a running program from outside by polling: the log text is searched for a marker, then
 * the window id xdotool prints is passed on to window_shot. Each poll reads the log afresh.
 */
#include "tests/support/road_window.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

std::string road_play_log(const TempDir& dir) {
    std::error_code ec;
    // With the error code, a folder not made yet gives an empty loop instead of an exception, so
    // callers can poll early.
    for (const auto& e : std::filesystem::directory_iterator(dir.file("playlog"), ec))
        if (e.path().extension() == ".log") return read_text(e.path().string());
    return "";
}

unsigned long road_game_window(const std::string& display) {
    const std::string command = "DISPLAY=" + display + " timeout 10 xdotool search --onlyvisible --name '^(VORNAX|the adventure)' 2>/dev/null";
    std::FILE* p = popen(command.c_str(), "r");
    if (!p) return 0;
    char line[64] = {};
    // Only the first line is read, so with several matching windows the first id printed wins.
    const bool got = std::fgets(line, sizeof line, p) != nullptr;
    pclose(p);
    return got ? std::strtoul(line, nullptr, 10) : 0;
}

WindowShot road_shot_at(const TempDir& dir, const std::string& display, const std::string& marker,
                        const std::atomic<bool>& ended) {
    // 600 rounds of 100 ms allow the marker at least a minute.
    for (int i = 0; i < 600 && !ended; ++i) {
        if (road_play_log(dir).find(marker) != std::string::npos) {
            // A window the program has just made may not show yet: ask again.
            for (int tries = 0; tries < 20 && !ended; ++tries) {
                // Sleeping before each look, the first included, gives the window time to draw; 20
                // tries take at least 4 seconds.
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                const unsigned long w = road_game_window(display);
                WindowShot shot = w ? window_shot(display, w) : WindowShot{};
                if (!shot.pixels.empty()) return shot;
            }
            return {};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
}
