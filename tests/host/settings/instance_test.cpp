// Parallel instances save settings.json through temporary files of their own:
// each case runs this test program again as a child with its VORNAX_INSTANCE,
// after putting a folder where one instance's temporary file would go.
#include <gtest/gtest.h>

#include <cstdio>

#include "host/settings/settings.h"
#include "platform/env.h"
#include "platform/paths.h"
#include "tests/support/run_vornax.h"

namespace {

constexpr const char* kChildFolder = "VORNAX_TEST_SETTINGS_FOLDER";

// The child's part: one save into the folder it was given.
TEST(SettingsInstance, ChildSave) {
    const char* folder = env_get(kChildFolder);
    if (!folder) GTEST_SKIP() << "runs only as the child of EachInstanceHasItsOwnTemporaryFile";
    settings_reset_for_test(folder);
    std::printf("saved=%d\n", settings_save_camera_mode(1));
}

struct InstanceCase {
    const char* instance;  // nullptr: unset
    const char* blocked;   // a folder in the way of this temporary file
    int saved;
};

TEST(SettingsInstance, EachInstanceHasItsOwnTemporaryFile) {
    const InstanceCase cases[] = {
        {"alpha", "settings.json.alpha.tmp", 0},
        {"beta", "settings.json.alpha.tmp", 1},
        {nullptr, "settings.json.alpha.tmp", 1},
        {nullptr, "settings.json.tmp", 0},
        {"a/b!c.d", "settings.json.abcd.tmp", 0},
        {"!!", "settings.json.tmp", 0},
    };
    for (const InstanceCase& c : cases) {
        TempDir dir;
        ASSERT_TRUE(make_dir(dir.file(c.blocked)));
        VornaxRunOptions options;
        options.program = program_path();
        options.copy_binary = false;
        options.folder = dir.path();
        options.args = {"--gtest_filter=SettingsInstance.ChildSave"};
        options.env[kChildFolder] = dir.path();
        if (c.instance) options.env["VORNAX_INSTANCE"] = c.instance;
        VornaxRun run = run_vornax(options);
        std::string label = std::string(c.instance ? c.instance : "(unset)") + " / " + c.blocked;
        EXPECT_EQ(run.exit_code, 0) << label << "\n" << run.out << run.err;
        EXPECT_NE(run.out.find("saved=" + std::to_string(c.saved)), std::string::npos) << label << "\n" << run.out;
        if (c.saved) {
            EXPECT_EQ(dir.read("settings.json"), "{\n  \"CameraMode\": \"freecam\"\n}") << label;
        } else {
            EXPECT_FALSE(dir.exists("settings.json")) << label;
        }
    }
}

}  // namespace
