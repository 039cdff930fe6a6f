// The crash folder: where it is, and the old dumps it keeps.
#include <filesystem>
#include <fstream>

#include "diag/faults/crash_folder.h"
#include "platform/env.h"
#include "tests/support/fresh_process.h"
#include "tests/support/run_vornax.h"

namespace {

namespace fs = std::filesystem;

TEST(CrashFolder, UnderTempWithOneSeparatorAndFourDumpsKept) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        TempDir dir;
        const std::string folder = dir.path() + "/vornax-crashes";
        fs::create_directories(folder);
        // Seven old dumps with distinct times, oldest first, and files the prune
        // must not touch.
        const auto now = fs::file_time_type::clock::now();
        // File 0 is ten hours old and file 6 is four, so the digit in the name and the file time
        // give the same order.
        for (int i = 0; i < 7; ++i) {
            const std::string name = folder + "/crash-2026010" + std::to_string(i) + "-000000-000001.txt";
            std::ofstream(name) << i;
            // The temporary stream above has already closed the file, so no later write can
            // replace the time set here.
            fs::last_write_time(name, now - std::chrono::hours(10 - i));
        }
        std::ofstream(folder + "/quarantine.log") << "kept";
        std::ofstream(folder + "/crash.txt") << "kept";
        // With the other two variables gone, TEMP decides the folder. Its value ends in a slash,
        // which a plain join would double.
        env_unset("TMPDIR");
        env_unset("TMP");
        env_set("TEMP", (dir.path() + "/").c_str());
        // No other call into the crash folder code is made before the listing, so the pruning has
        // to be done by the time the path is returned.
        c.eq(std::string(crash_folder_path()), folder, "the folder, with a single separator");
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(folder)) left.push_back(e.path().filename().string());
        std::sort(left.begin(), left.end());
        c.eq(left.size(), 6u, "four dumps and the two other files");
        // Files 2 and 3 lie on either side of the limit: 3 to 6 are the four newest, 0 to 2 go.
        c.expect(std::find(left.begin(), left.end(), "crash-20260103-000000-000001.txt") != left.end() &&
                     std::find(left.begin(), left.end(), "crash-20260102-000000-000001.txt") == left.end(),
                 "the three oldest are gone");
    });
}

TEST(CrashFolder, TheProgramMakesItBesideItselfWithoutATemporaryFolder) {
    VornaxRunOptions options;  // the child's environment has no TEMP, TMP or TMPDIR
    TempDir dir;
    options.folder = dir.path();
    // No fault is asked for, so the folder must come from an ordinary run.
    VornaxRun run = run_vornax(options);
    EXPECT_FALSE(run.timed_out);
    EXPECT_TRUE(fs::is_directory(dir.path() + "/vornax-crashes")) << run.err;
}

}  // namespace
