// Start-up as a child process sees it: the asset root, the play log, the
// start-up error report and the instance suffix.
#include <gtest/gtest.h>

#include <filesystem>
#include <ctime>
#include <fstream>
#include <future>
#include <climits>
#include <regex>
#include <string>

#include "frontend/first_run/first_run.h"
#include "host/startup/instance.h"
#include "tests/support/run_vornax.h"

namespace fs = std::filesystem;

namespace {

bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

std::vector<std::string> logs_in(const std::string& folder) {
    std::vector<std::string> logs;
    for (const std::string& f : list_files(folder))
        if (starts_with(f, "playlog/play_")) logs.push_back(f);
    return logs;
}

// Video memory occupied before the reservation: a failure the start-up error
// report covers.
void occupy_video_memory(VornaxRunOptions& o) {
    o.env["VORNAX_IO_PRESSURE_AT"] = "tls";
    o.env["VORNAX_IO_PRESSURE_BASE"] = "6000000";
    o.env["VORNAX_IO_PRESSURE_BYTES"] = "900000";
}

TEST(Startup, EmptyAssetRootLogsTheRunAndStopsAtTheMissingGameData) {
    TempDir program, root;
    VornaxRunOptions o;
    o.folder = program.path();
    o.env["VORNAX_ASSET_ROOT"] = root.path();
    VornaxRun run = run_vornax(o);
    EXPECT_EQ(run.exit_code, 2);

    std::vector<std::string> logs = logs_in(root.path());
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_TRUE(std::regex_match(logs[0], std::regex(R"(playlog/play_\d{8}_\d{6}\.log)"))) << logs[0];
    std::string log = root.read(logs[0]);
    EXPECT_TRUE(starts_with(log, "[recorder] session start\n")) << log;
    EXPECT_NE(run.out.find("flight recorder: " + root.file(logs[0]) + "\n"), std::string::npos) << run.out;
    // The front end finds the game data missing; the log says where it looked.
    EXPECT_NE(log.find("[first-run] the game data under " + root.path() + " is incomplete"), std::string::npos)
        << log;
    // This program was built without its build tables: it says it cannot
    // import, and names no extraction log, since it wrote none.
    const std::string status = std::string("[coop-menu] ") + kNoTablesStatus + "\n";
    EXPECT_NE(log.find(status), std::string::npos) << log;
    EXPECT_FALSE(root.exists("extraction.log"));
    // A user at the terminal is shown why it stopped, not only where the log is.
    EXPECT_NE(run.err.find(status), std::string::npos) << run.err;
    // The front end's failure is not one the start-up error report covers, and a
    // refusal told with its line is no crash: no exit or crash report.
    EXPECT_FALSE(program.exists("startup_error.txt"));
    for (const std::string& file : run.files)
        EXPECT_TRUE(file.rfind("exit.txt", 0) != 0 && file.rfind("crash", 0) != 0 &&
                    file.rfind("vornax-crashes/", 0) != 0)
            << file;
}

TEST(Startup, ARangeFailureLeavesTheErrorFileWithTheUserText) {
    TempDir program, root;
    VornaxRunOptions o;
    o.folder = program.path();
    o.env["VORNAX_ASSET_ROOT"] = root.path();
    occupy_video_memory(o);
    VornaxRun run = run_vornax(o);
    EXPECT_EQ(run.exit_code, 2);
    ASSERT_TRUE(program.exists("startup_error.txt"));
    EXPECT_NE(program.read("startup_error.txt").find("video memory"), std::string::npos);
    EXPECT_FALSE(root.exists("startup_error.txt"));
    std::string log = root.read(logs_in(root.path()).at(0));
    EXPECT_NE(log.find("io_init failed\n"), std::string::npos) << log;
}

TEST(Startup, AStaleErrorFileIsRemovedAtStart) {
    TempDir program, root;
    program.write("startup_error.txt", "an earlier run's text");
    program.write("startup_error.other.txt", "another instance's text");
    VornaxRunOptions o;
    o.folder = program.path();
    o.env["VORNAX_ASSET_ROOT"] = root.path();
    VornaxRun run = run_vornax(o);
    EXPECT_EQ(run.exit_code, 2);  // stops later, at the front end
    EXPECT_FALSE(program.exists("startup_error.txt"));
    EXPECT_TRUE(program.exists("startup_error.other.txt"));
}

TEST(Startup, WithoutAnAssetRootTheProgramFolderBecomesIt) {
    TempDir program, elsewhere;
    VornaxRunOptions o;
    o.folder = program.path();
    o.working_dir = elsewhere.path();
    VornaxRun run = run_vornax(o);
    EXPECT_EQ(run.exit_code, 2);
    ASSERT_EQ(logs_in(program.path()).size(), 1u);
    EXPECT_TRUE(logs_in(elsewhere.path()).empty());
    EXPECT_NE(program.read(logs_in(program.path())[0]).find("the game data under " + program.path() + " is"),
              std::string::npos);
}

TEST(Startup, AnAssetRootThatCannotBeEnteredIsReported) {
    TempDir program;
    VornaxRunOptions o;
    o.folder = program.path();
    o.env["VORNAX_ASSET_ROOT"] = program.path() + "/no-such-folder";
    VornaxRun run = run_vornax(o);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.err.find("[startup] the asset root " + program.path() + "/no-such-folder (VORNAX_ASSET_ROOT) "
                           "cannot be entered: No such file or directory"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(logs_in(program.path()).empty());
}

TEST(Startup, TwoRunsInTheSameSecondGetTheirOwnLogs) {
    TempDir root;
    auto start = [&] {
        VornaxRunOptions o;
        o.env["VORNAX_ASSET_ROOT"] = root.path();
        return run_vornax(o);
    };
    // Pre-create the first-choice names of this second and the next, so both runs
    // must fall back to the names with their process ids.
    auto now = std::time(nullptr);
    for (int i = 0; i < 3; ++i) {
        std::time_t t = now + i;
        char name[64];
        std::strftime(name, sizeof name, "playlog/play_%Y%m%d_%H%M%S.log", std::localtime(&t));
        root.write(name, "taken");
    }
    auto a = std::async(std::launch::async, start);
    auto b = std::async(std::launch::async, start);
    a.get();
    b.get();
    std::vector<std::string> logs = logs_in(root.path());
    int fresh = 0;
    for (const std::string& f : logs) {
        std::string text = root.read(f);
        if (text == "taken") continue;
        ++fresh;
        EXPECT_TRUE(std::regex_match(f, std::regex(R"(playlog/play_\d{8}_\d{6}(_\d+)?\.log)"))) << f;
        EXPECT_TRUE(starts_with(text, "[recorder] session start\n"));
    }
    EXPECT_EQ(fresh, 2);
}

TEST(Startup, NoPlayLogWhenItIsSwitchedOff) {
    // What stops the run reaches standard error: the front end's line, or,
    // where the window self-test skips the front end, the boot's own.
    struct Case {
        const char* sw;
        const char* line;
    } cases[] = {{"VORNAX_NO_PLAYLOG", "[coop-menu]"}, {"VORNAX_WINDOW_SELFTEST", "FATAL: this program was built"}};
    for (const Case& c : cases) {
        TempDir root;
        VornaxRunOptions o;
        o.env["VORNAX_ASSET_ROOT"] = root.path();
        o.env[c.sw] = "1";
        VornaxRun run = run_vornax(o);
        EXPECT_EQ(run.exit_code, 2) << c.sw;
        EXPECT_FALSE(root.exists("playlog")) << c.sw;
        EXPECT_NE(run.err.find(c.line), std::string::npos) << c.sw << "\n" << run.err;
    }
}

TEST(Startup, TheErrorFileCarriesTheInstanceSuffixAndAStaleOneIsReplaced) {
    struct Case {
        const char* instance;
        const char* file;
    } cases[] = {
        {"a b/c", "startup_error.abc.txt"},
        {"!!//..", "startup_error.txt"},
        {"abcdefghijklmnop", "startup_error.abcdefghijklmno.txt"},
    };
    for (const Case& c : cases) {
        TempDir program;
        program.write(c.file, "stale text of an earlier run");
        VornaxRunOptions o;
        o.folder = program.path();
        o.env["VORNAX_ASSET_ROOT"] = program.path();
        o.env["VORNAX_INSTANCE"] = c.instance;
        occupy_video_memory(o);
        VornaxRun run = run_vornax(o);
        EXPECT_EQ(run.exit_code, 2) << c.instance;
        ASSERT_TRUE(program.exists(c.file)) << c.instance;
        EXPECT_EQ(program.read(c.file).find("stale"), std::string::npos) << c.instance;
        EXPECT_NE(program.read(c.file).find("video memory"), std::string::npos) << c.instance;
        int error_files = 0;
        for (const std::string& f : run.files) error_files += starts_with(f, "startup_error");
        EXPECT_EQ(error_files, 1) << c.instance;
    }
}

// The path the "flight recorder" line prints, as the user would type it from
// the folder they started the program in.
std::string recorder_path(const VornaxRun& run) {
    std::smatch m;
    if (!std::regex_search(run.out, m, std::regex("flight recorder: ([^\n]*)\n"))) return {};
    return m[1];
}

TEST(Startup, TheFlightRecorderLineNamesAFileTheUserCanOpen) {
    enum Root { kAbsolute, kRelative, kUnset };
    for (Root kind : {kAbsolute, kRelative, kUnset}) {
        TempDir program, user;
        VornaxRunOptions o;
        o.folder = program.path();
        o.working_dir = user.path();
        if (kind == kAbsolute) o.env["VORNAX_ASSET_ROOT"] = user.file("root");
        if (kind == kRelative) o.env["VORNAX_ASSET_ROOT"] = "root";
        if (kind != kUnset) fs::create_directories(user.file("root"));
        VornaxRun run = run_vornax(o);
        EXPECT_EQ(run.exit_code, 2) << kind;
        std::string shown = recorder_path(run);
        ASSERT_FALSE(shown.empty()) << kind << run.out;
        fs::path opened = fs::path(shown).is_absolute() ? fs::path(shown) : fs::path(user.path()) / shown;
        ASSERT_TRUE(fs::is_regular_file(opened)) << kind << ": " << shown;
        std::ifstream in(opened);
        std::string first;
        std::getline(in, first);
        EXPECT_EQ(first, "[recorder] session start") << kind;
        const std::string where = kind == kUnset ? program.path() : user.file("root");
        EXPECT_EQ(fs::canonical(opened).parent_path(), fs::canonical(where + "/playlog")) << kind;
    }
}

TEST(Startup, APlayLogThatCannotBeMadeLeavesStandardErrorWithTheUser) {
    TempDir root;
    root.write("playlog", "a file where the folder would go");
    VornaxRunOptions o;
    o.env["VORNAX_ASSET_ROOT"] = root.path();
    VornaxRun run = run_vornax(o);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_TRUE(std::regex_search(run.err, std::regex("\\[recorder\\] the play log " + root.path() +
                                                       "/playlog/play_\\d{8}_\\d{6}\\.log could not be created "
                                                       "\\(Not a directory\\); this run's log stays on standard error\n")))
        << run.err;
    // The run goes on reporting where the user sees it.
    EXPECT_NE(run.err.find("[io] fixed ranges:"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(std::string("[coop-menu] ") + kNoTablesStatus), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("flight recorder:"), std::string::npos) << run.out;
    EXPECT_EQ(root.read("playlog"), "a file where the folder would go");
}

TEST(Startup, WithoutADisplayTheErrorTextAlsoReachesTheTerminal) {
    TempDir program, root;
    VornaxRunOptions o;
    o.folder = program.path();
    o.env["VORNAX_ASSET_ROOT"] = root.path();
    o.unset = {"VORNAX_NO_DIALOG", "DISPLAY", "WAYLAND_DISPLAY"};
    occupy_video_memory(o);
    VornaxRun run = run_vornax(o);
    EXPECT_EQ(run.exit_code, 2);
    ASSERT_TRUE(program.exists("startup_error.txt"));
    const std::string text = program.read("startup_error.txt");
    EXPECT_NE(text.find("video memory"), std::string::npos) << text;
    // run.err is what the program's original standard error received.
    EXPECT_NE(run.err.find("Vornax could not start\n" + text + "\n"), std::string::npos) << run.err;
    // The play log has it too.
    std::vector<std::string> logs = logs_in(root.path());
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(root.read(logs[0]).find("Vornax could not start\n" + text), std::string::npos);
}

// A program folder of `length` characters below `base`, in segments short
// enough for the file system.
std::string folder_of_length(const std::string& base, std::size_t length) {
    std::string path = base;
    while (path.size() < length) {
        std::size_t room = length - path.size() - 1;
        path += "/" + std::string(std::min<std::size_t>(room, 200), 'p');
    }
    fs::create_directories(path);
    return path;
}

// The error file's path is not cut: a long program folder gets the whole
// name, and a user's file whose name is the cut one is left alone.
TEST(Startup, ALongProgramFolderGetsTheWholeErrorFileName) {
    TempDir base, root;
    const std::string folder = folder_of_length(base.path(), 275);
    ASSERT_EQ(folder.size(), 275u);
    std::ofstream(folder + "/startup_error.t") << "the user's own file";
    VornaxRunOptions o;
    o.folder = folder;
    o.env["VORNAX_ASSET_ROOT"] = root.path();
    occupy_video_memory(o);
    VornaxRun run = run_vornax(o);
    EXPECT_EQ(run.exit_code, 2);
    ASSERT_TRUE(fs::exists(folder + "/startup_error.t"));
    std::ifstream kept(folder + "/startup_error.t");
    std::string kept_text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept_text, "the user's own file");
    std::ifstream report(folder + "/startup_error.txt");
    std::string report_text((std::istreambuf_iterator<char>(report)), std::istreambuf_iterator<char>());
    EXPECT_NE(report_text.find("video memory"), std::string::npos) << run.files.size();
}

// A folder so long that the error file's path passes the system's limit: the
// file is neither deleted nor written under a cut name, and one line says so.
TEST(Startup, AnErrorFilePathBeyondTheSystemLimitIsRefused) {
    TempDir base, root;
    const std::string folder = folder_of_length(base.path(), PATH_MAX - 14);  // the program's own path still fits
    const std::string cut = (folder + "/startup_error.txt").substr(0, PATH_MAX - 1);
    const std::string cut_name = cut.substr(folder.size() + 1);
    std::ofstream(cut) << "the user's own file";
    ASSERT_TRUE(fs::exists(cut)) << cut_name;
    VornaxRunOptions o;
    o.folder = folder;
    o.env["VORNAX_ASSET_ROOT"] = root.path();
    occupy_video_memory(o);
    VornaxRun run = run_vornax(o);
    EXPECT_EQ(run.exit_code, 2);
    std::string log = root.read(logs_in(root.path()).at(0));
    for (const char* action : {"deleted", "written"})
        EXPECT_NE(log.find(std::string("more than this system allows (") + std::to_string(PATH_MAX - 1) +
                           "); it is not " + action + "\n"),
                  std::string::npos)
            << log;
    EXPECT_TRUE(fs::exists(cut)) << cut_name;
    std::vector<std::string> errors;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
        std::string name = e.path().filename().string();
        if (name.find("startup_erro") != std::string::npos) errors.push_back(name);
    }
    EXPECT_EQ(errors, std::vector<std::string>{cut_name});
}

TEST(InstanceSuffix, Rules) {
    struct Case {
        const char* value;
        std::string suffix;
    } cases[] = {
        {nullptr, ""},
        {"", ""},
        {"a b/c", ".abc"},
        {"...", ""},
        {"A-z_9", ".A-z_9"},
        {"abcdefghijklmnop", ".abcdefghijklmno"},
        {"x123456789012345678901234567890123456789012345678901234567890123", ""},  // 64 characters
    };
    for (const Case& c : cases) EXPECT_EQ(instance_suffix_of(c.value), c.suffix) << (c.value ? c.value : "(unset)");
}

}  // namespace
