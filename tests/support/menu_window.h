// The front end's window as another program's test sees it on a private X
// server: found by its title, read back once its picture holds still, and
// closed as a window manager would close it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MenuScreenshot {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, row after row
    bool operator==(const MenuScreenshot& o) const {
        return width == o.width && height == o.height && pixels == o.pixels;
    }
};

// Waits (up to `seconds`) for the window titled `title` on `display`; after
// `settle_ms` reads it back until two reads agree and `accept` takes the
// picture (null: any picture of more than one colour), keeps that in *shot
// when given, then closes the window. True when the window showed.
bool menu_window_shoot_and_close(const std::string& display, const char* title, int seconds, int settle_ms,
                                 MenuScreenshot* shot, bool (*accept)(const MenuScreenshot&) = nullptr);
// FNV-1a over the pixels' three colour bytes.
std::uint64_t menu_screenshot_hash(const MenuScreenshot& s);
void menu_screenshot_write_png(const std::string& path, const MenuScreenshot& s);
