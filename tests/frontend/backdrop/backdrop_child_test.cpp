// The menu backdrop's two ends, with the real program as the child in its
// test pattern (VORNAX_MENU_BACKDROP_PATTERN) in place of a level: its frames
// reach the controller, only new ones are copied, a frame whose lock the other
// side holds is skipped on both sides, a child that ends is started again
// after the retry time, a custom picture stops the child, and the child dies
// within a second of its parent being killed.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "frontend/backdrop/backdrop.h"
#include "frontend/media/custom_media.h"
#include "frontend/menu/menu_state.h"
#include "platform/env.h"
#include "tests/support/build_paths.h"
#include "tests/support/fresh_process.h"
#include "tests/support/run_vornax.h"

namespace {

using Clock = std::chrono::steady_clock;

// The pattern's pixels at a few places, worked out by hand: red grows to the
// right (x * 255 / 511), green downwards (y * 255 / 383), blue 0x30 or 0xC0 in
// a checker of 64-pixel cells.
struct PatternPixel {
    int x, y;
    u32 argb;
};
constexpr PatternPixel kPatternPixels[] = {
    {0, 0, 0xFF000030u}, {64, 0, 0xFF1F00C0u}, {511, 383, 0xFFFFFF30u}, {0, 64, 0xFF002AC0u}, {128, 128, 0xFF3F5530u},
};

// The child's environment comes from this process's: the pattern in place of
// a level, and the asset root (the child's folder and its save file's) in a
// folder of the test's own.
struct PatternEnvironment {
    TempDir folder;
    PatternEnvironment() {
        folder.write("build/.keep", "");
        env_set("VORNAX_MENU_BACKDROP_PATTERN", "1");
        env_set("VORNAX_ASSET_ROOT", folder.path().c_str());
    }
    ~PatternEnvironment() {
        env_unset("VORNAX_MENU_BACKDROP_PATTERN");
        env_unset("VORNAX_ASSET_ROOT");
    }
};

BackdropHeader* header_of(BackdropController& c) { return static_cast<BackdropHeader*>(c.map.data); }

// Steps the controller once a menu frame until `done` or the time is up.
template <class Done> bool step_until(BackdropController& c, int choice, int ms, Done done) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until) {
        backdrop_update(c, choice);
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    return false;
}

u32 frame_of(BackdropController& c) { return __atomic_load_n(&header_of(c)->frame, __ATOMIC_ACQUIRE); }

bool process_gone(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return true;
    if (kill(pid, 0) != 0) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

bool wait_stopped(pid_t pid) {
    for (int i = 0; i < 2000; ++i) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const std::size_t close = text.rfind(')');
        if (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'T') return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Stops the child at a moment it does not hold the frame lock: a child
// stopped mid-copy would keep the menu skipping every frame.
bool stop_outside_lock(pid_t pid, const BackdropHeader* h) {
    for (int i = 0; i < 200; ++i) {
        kill(pid, SIGSTOP);
        if (!wait_stopped(pid)) return false;
        if (__atomic_load_n(&h->lock, __ATOMIC_ACQUIRE) == 0) return true;
        kill(pid, SIGCONT);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    return false;
}

TEST(BackdropChild, ThePatternChildsFramesReachTheMenuWithTheirHeader) {
    PatternEnvironment env;
    BackdropController c;
    c.program = build_paths::program;
    ASSERT_TRUE(step_until(c, 1, 20000, [&] { return c.has_picture && c.last_frame >= 3; }))
        << "no picture from the child in 20 s (starts " << c.starts << ")";
    EXPECT_EQ(c.starts, 1u);
    EXPECT_EQ(c.level, 1) << "scene 1 boots level 1";
    ASSERT_EQ(c.picture.size(), 512u * 384u);
    for (const PatternPixel& p : kPatternPixels)
        EXPECT_EQ(c.picture[static_cast<std::size_t>(p.y) * 512 + p.x], p.argb) << p.x << "," << p.y;
    // The pattern child has no game: no camera samples, no cutscene, no facing.
    EXPECT_EQ(c.camera_samples, 0u);
    EXPECT_EQ(c.cutscene, 0u);
    EXPECT_EQ(c.facing, -1001);
    EXPECT_EQ(c.staff_shot, -1);
    // Paced at 33 ms: frames go on flowing, never more than about 30 a second.
    const u32 first = frame_of(c);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const u32 second = frame_of(c);
    EXPECT_GE(second - first, 1u);
    EXPECT_LE(second - first, 32u);
    const std::string save = c.save_path;
    ASSERT_FALSE(save.empty());
    EXPECT_EQ(save.rfind(env.folder.path() + "/build/menu-backdrop-", 0), 0u) << save;
    const std::string map = c.map.name;
    const std::string named = R"(Local\VORNAXMenu-)" + std::to_string(getpid()) + "-";
    EXPECT_EQ(map.rfind(named, 0), 0u) << map;
    backdrop_stop(c);
    EXPECT_EQ(c.child, -1);
    EXPECT_FALSE(c.has_picture);
    EXPECT_TRUE(c.save_path.empty());
    EXPECT_NE(access(("/dev/shm/" + map).c_str(), F_OK), 0) << "the mapping's name is gone with the stop";
}

TEST(BackdropChild, OnlyNewFramesAreCopiedAndAHeldLockSkipsTheFrameOnBothSides) {
    PatternEnvironment env;
    BackdropController c;
    c.program = build_paths::program;
    ASSERT_TRUE(step_until(c, 0, 20000, [&] { return c.has_picture; }));
    BackdropHeader* h = header_of(c);

    // The menu holds the lock: the child publishes nothing meanwhile.
    u32 expected = 0;
    ASSERT_TRUE(__atomic_compare_exchange_n(&h->lock, &expected, 1u, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED));
    const u32 held_at = frame_of(c);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(frame_of(c), held_at) << "the child wrote while the menu held the lock";
    __atomic_exchange_n(&h->lock, 0u, __ATOMIC_RELEASE);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_GT(frame_of(c), held_at) << "the child goes on once the lock is free";

    // The child stopped: no new frame, so no copy over a marked picture.
    ASSERT_TRUE(stop_outside_lock(c.child, h)) << "the child could not be stopped outside its lock";
    backdrop_update(c, 0);
    const u32 copied = c.last_frame;
    ASSERT_EQ(copied, frame_of(c));
    c.picture[0] = 0x12345678u;
    for (int i = 0; i < 5; ++i) backdrop_update(c, 0);
    EXPECT_EQ(c.picture[0], 0x12345678u) << "a frame already copied was copied again";

    // A new frame while the child holds the lock (the test acts as the child
    // here): the menu skips it, and copies it once the lock is free.
    expected = 0;
    ASSERT_TRUE(__atomic_compare_exchange_n(&h->lock, &expected, 1u, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED));
    __atomic_store_n(&h->frame, copied + 1, __ATOMIC_RELEASE);
    backdrop_update(c, 0);
    EXPECT_EQ(c.last_frame, copied) << "copied under the other side's lock";
    EXPECT_EQ(c.picture[0], 0x12345678u);
    EXPECT_EQ(h->lock, 1u) << "the menu released a lock it did not hold";
    __atomic_exchange_n(&h->lock, 0u, __ATOMIC_RELEASE);
    backdrop_update(c, 0);
    EXPECT_EQ(c.last_frame, copied + 1);
    EXPECT_EQ(c.picture[0], kPatternPixels[0].argb);
    EXPECT_EQ(h->lock, 0u);
    kill(c.child, SIGCONT);
}

TEST(BackdropChild, AChildThatEndsIsStartedAgainAfterTheRetryTimeAndAChangeRestartsAtOnce) {
    PatternEnvironment env;
    BackdropController c;
    c.program = build_paths::program;
    const auto first_start = Clock::now();
    ASSERT_TRUE(step_until(c, 1, 20000, [&] { return c.has_picture; }));
    ASSERT_EQ(c.starts, 1u);
    auto ms_since = [](Clock::time_point t) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
    };
    // Killed by hand: started again, but not before 3000 ms after the last start.
    const int first = c.child;
    kill(first, SIGKILL);
    ASSERT_TRUE(step_until(c, 1, 8000, [&] { return c.starts == 2; })) << "not started again";
    EXPECT_GE(ms_since(first_start), 2900) << "started again before the retry time";
    EXPECT_NE(c.child, first);
    // Killed at once: the next start waits the whole retry time.
    const auto second_start = Clock::now();
    kill(c.child, SIGKILL);
    ASSERT_TRUE(step_until(c, 1, 8000, [&] { return c.starts == 3; })) << "not started again";
    EXPECT_GE(ms_since(second_start), 2900);
    EXPECT_LE(ms_since(second_start), 6000);
    ASSERT_TRUE(step_until(c, 1, 20000, [&] { return c.has_picture; }));

    // From scene 1 to the staff roll: started at once, level 6.
    const auto changed = Clock::now();
    backdrop_update(c, 2);
    EXPECT_EQ(c.starts, 4u);
    EXPECT_EQ(c.level, 6);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - changed).count(), 1500);
    EXPECT_FALSE(c.has_picture) << "the change forgets the last scene's picture";
    ASSERT_TRUE(step_until(c, 2, 20000, [&] { return c.has_picture; }));
    EXPECT_EQ(c.staff_shot, -1) << "no staff-roll script runs in the pattern";
}

TEST(BackdropChild, ACustomPictureStopsTheChildAndDeletesItsSaveFiles) {
    PatternEnvironment env;
    TempDir root;
    // A 2 x 1 BMP: blue then red, 24-bit rows padded to 8 bytes.
    const unsigned char bmp[] = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 1, 0,
                                 0,   0,   1, 0, 24, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0,
                                 0,   0,   0, 0,  0, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0};
    root.write("menu/backgrounds/two.bmp", std::string(reinterpret_cast<const char*>(bmp), sizeof bmp));
    custom_media_root_override_for_test(root.path());
    MenuState st{};
    custom_media_refresh(st);
    ASSERT_EQ(st.custom_background_count, 1);

    BackdropController c;
    c.program = build_paths::program;
    ASSERT_TRUE(step_until(c, 0, 20000, [&] { return c.has_picture; }));
    const int child = c.child;
    const std::string save = c.save_path;
    env.folder.write(save.substr(env.folder.path().size() + 1), "save");
    env.folder.write(save.substr(env.folder.path().size() + 1) + ".tmp", "tmp");
    StderrCapture err;
    backdrop_update(c, 8);
    EXPECT_EQ(c.child, -1);
    EXPECT_TRUE(process_gone(child));
    EXPECT_NE(access(save.c_str(), F_OK), 0);
    EXPECT_NE(access((save + ".tmp").c_str(), F_OK), 0);
    ASSERT_TRUE(c.has_picture);
    EXPECT_EQ(c.picture[0], 0xFF0000FFu) << "the left half is blue";
    EXPECT_EQ(c.picture[511], 0xFFFF0000u) << "the right half is red";
    for (int i = 0; i < 10; ++i) backdrop_update(c, 8);
    EXPECT_EQ(c.starts, 1u) << "no child for a custom picture";

    // A picture past the list does nothing; one that does not load says so.
    backdrop_update(c, 9);
    EXPECT_FALSE(c.has_picture);
    root.write("menu/backgrounds/two.bmp", "BM damaged");
    backdrop_update(c, 8);
    EXPECT_FALSE(c.has_picture);
    EXPECT_NE(err.text().find("[coop-menu] custom background unavailable\n"), std::string::npos);
    custom_media_root_override_for_test("");
}

TEST(BackdropChild, TheChildDiesWithinASecondOfItsParentBeingKilled) {
    PatternEnvironment env;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t parent = fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
        close(fds[0]);
        BackdropController c;
        c.program = build_paths::program;
        int child = -1;
        for (int i = 0; i < 2000 && !c.has_picture; ++i) {
            backdrop_update(c, 3);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        child = c.has_picture ? c.child : -1;
        (void)!write(fds[1], &child, sizeof child);
        for (;;) pause();
    }
    close(fds[1]);
    int child = -1;
    ASSERT_EQ(read(fds[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
    close(fds[0]);
    ASSERT_GT(child, 0) << "the child never published";
    ASSERT_FALSE(process_gone(child));
    kill(parent, SIGKILL);
    int status = 0;
    waitpid(parent, &status, 0);
    const auto killed = Clock::now();
    while (!process_gone(child) && Clock::now() - killed < std::chrono::milliseconds(1000))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(process_gone(child)) << "the child outlived its parent by a second";
    if (!process_gone(child)) kill(child, SIGKILL);
}

// A child whose mapping name is not one of the menu's publishes nothing and
// ends at once, whatever the name points at.
TEST(BackdropChild, AMappingNameOfAnotherPrefixIsRefusedByTheChild) {
    for (const char* name : {"/OtherMenu-1-2", "VORNAXMenu-1-2", "/VORNAXMenu-1-2", R"(Global\VORNAXMenu-1-2)", ""}) {
        VornaxRunOptions o;
        o.env["VORNAX_MENU_BACKDROP_CHILD"] = "1";
        o.env["VORNAX_MENU_BACKDROP_PATTERN"] = "1";
        o.env["VORNAX_MENU_BACKDROP_MAP"] = name;
        o.timeout_seconds = 20;
        const VornaxRun run = run_vornax(o);
        EXPECT_FALSE(run.timed_out) << name;
        EXPECT_EQ(run.exit_code, 0) << name << "\n" << run.err;
    }
}

}  // namespace
