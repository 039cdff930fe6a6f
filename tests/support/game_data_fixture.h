// A test world's own game data: named objects (a level's data, a script, a
// profile record) and key bindings, mounted over the build's tables while the
// fixture lives, as a cartridge of the test's making would be. Every call
// mounts the rows given so far; the destructor takes them away again.
//
//   TestGameData data;
//   data.object("port_ov009_image", level, sizeof level)
//       .bind("controls.key_maps", maps, sizeof maps);
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "hosting/romdata/game_data.h"

class TestGameData {
public:
    TestGameData() = default;
    TestGameData(const TestGameData&) = delete;
    TestGameData& operator=(const TestGameData&) = delete;
    ~TestGameData() { clear(); }

    // An object of the set under its manifest name, in place of one of that
    // name given before; its span is [home, home + size).
    TestGameData& object(const std::string& name, const void* home, std::size_t size);
    // A binding of `key` to `size` bytes at `home`, in place of one given
    // before (an object named "test:" and the key joins the set too, so the
    // bytes have a span).
    TestGameData& bind(DataKeyFor<void> key, const void* home, std::size_t size);
    template <class T, std::size_t N> TestGameData& bind(DataKeyFor<void> key, T (&rows)[N]) {
        return bind(key, rows, sizeof rows);
    }
    // Takes every row away and mounts nothing.
    void clear();

private:
    void remount();
    std::deque<std::string> names_;
    std::vector<GameDataObject> objects_;
    std::vector<DataBindingRow> bindings_;
    GameDataSet set_ = {};
    bool mounted_ = false;
};
