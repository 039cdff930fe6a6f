// The menu's mods, pack and capture actions through the real mod host and
// pack code, in a folder of their own: each action's effect and status text,
// the refusals while a network session exists and in the pause menu, and the
// system's reason when the capture folder cannot be made.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "frontend/menu/menu_services.h"
#include "frontend/menu/menu_state.h"
#include "hal/online/comms_config.h"
#include "mods/lua/mod_host.h"
#include "platform/env.h"
#include "tests/support/fresh_process.h"
#include "tests/support/run_vornax.h"

namespace fs = std::filesystem;

namespace {

class MenuModActions : public testing::Test {
protected:
    void SetUp() override {
        previous_ = fs::current_path();
        fs::current_path(dir_.path());
        env_set("VORNAX_MODS", dir_.file("mods").c_str());
        env_unset("VORNAX_RESOURCE_PACKS");
        menu_state_reset(menu_state());
    }
    void TearDown() override {
        std::string ignored;
        mods_init(dir_.file("none").c_str(), 0, &ignored);
        fs::current_path(previous_);
        env_unset("VORNAX_MODS");
        env_unset("VORNAX_RESOURCE_PACKS");
    }
    std::string status() const { return menu_state().status; }
    void init_mods() {
        std::string error;
        mods_init(dir_.file("mods").c_str(), 0, &error);
        menu_load_mods();
    }

    TempDir dir_;
    fs::path previous_;
};

TEST_F(MenuModActions, ModsAreSwitchedAndRescanned) {
    dir_.write("mods/enabled.txt", "");
    dir_.write("mods/broken.lua", "-- name: Broken\n-- description: never loads\nthis is not lua\n");
    init_mods();
    MenuState& st = menu_state();
    ASSERT_EQ(st.mod_count, 3);
    EXPECT_STREQ(st.mod_names[0], "Broken");
    EXPECT_STREQ(st.mod_texts[0], "never loads");
    EXPECT_STREQ(st.mod_names[2], "ZUMEL Movement");
    // The movement mod is item 2 of the first page.
    st.item = 2;
    EXPECT_TRUE(menu_run_action(10));
    EXPECT_EQ(status(), "Mod selection saved.");
    EXPECT_EQ(st.mod_enabled[2], 1);
    EXPECT_EQ(dir_.read("mods/enabled.txt"), "zumel-movement\n");
    // A mod that fails to load: its error is the status and its text.
    st.item = 0;
    EXPECT_TRUE(menu_run_action(10));
    EXPECT_NE(status().find("broken.lua:3:"), std::string::npos) << status();
    EXPECT_EQ(st.mod_enabled[0], 0);
    EXPECT_EQ(st.mod_failed[0], 1);
    EXPECT_NE(std::string(st.mod_texts[0]).find("broken.lua:3:"), std::string::npos);
    // A rescan finds a new mod and keeps the selection.
    dir_.write("mods/added.lua", "-- name: Added\n");
    EXPECT_TRUE(menu_run_action(11));
    EXPECT_EQ(status(), "Mod selection saved.");
    EXPECT_EQ(st.mod_count, 4);
    EXPECT_STREQ(st.mod_names[0], "Added");
    EXPECT_EQ(st.mod_enabled[3], 1);
    // A page past the list goes back to the first.
    st.mod_page = 3;
    menu_load_mods();
    EXPECT_EQ(st.mod_page, 0);
}

TEST_F(MenuModActions, ModsStayAsTheyAreInANetworkSession) {
    EXPECT_IN_FRESH_PROCESS([this](Checks& c) {
        env_set("VORNAX_COMMS_ROLE", "parent");
        env_set("VORNAX_COMMS_PORT", std::to_string(41000 + ::getpid() % 4000).c_str());
        c.expect(loopback_configure(), "the transport is installed");
        dir_.write("mods/enabled.txt", "");
        init_mods();
        for (int action : {10, 11}) {
            menu_set_status("");
            c.expect(menu_run_action(action), "handled");
            c.eq(status(), std::string("Change gameplay mods before a network session."), "refused");
        }
        c.eq(dir_.read("mods/enabled.txt"), std::string(""), "the selection is unchanged");
        c.eq(int{menu_state().mod_enabled[1]}, 0, "the mod is still off");
    });
}

TEST_F(MenuModActions, TextureCaptureStartsAndStops) {
    MenuState& st = menu_state();
    EXPECT_TRUE(menu_run_action(12));
    EXPECT_EQ(status(), "Capture started. Play levels to collect textures.");
    EXPECT_EQ(st.capture_on, 1);
    EXPECT_TRUE(fs::is_directory(dir_.file("texture-work/capture")));
    EXPECT_TRUE(menu_run_action(12));
    EXPECT_EQ(status(), "Texture capture stopped.");
    EXPECT_EQ(st.capture_on, 0);
    // Nothing captured: the pack is refused with the capture's own reason.
    EXPECT_TRUE(menu_run_action(13));
    EXPECT_FALSE(status().empty());
    EXPECT_NE(status(), "Pack created. Edit its PNGs; restart to load it.");
}

TEST_F(MenuModActions, ACaptureFolderThatCannotBeMadeLeavesCaptureOff) {
    dir_.write("texture-work", "a file where the folder should be");
    EXPECT_TRUE(menu_run_action(12));
    EXPECT_EQ(menu_state().capture_on, 0);
    EXPECT_EQ(status(), std::make_error_code(std::errc::not_a_directory).message());
}

TEST_F(MenuModActions, PacksAreListedAndSwitched) {
    env_set("VORNAX_RESOURCE_PACKS", dir_.file("packs").c_str());
    MenuState& st = menu_state();
    EXPECT_TRUE(menu_run_action(31));
    EXPECT_EQ(status(), "No resource packs installed.");
    EXPECT_EQ(st.pack_count, 0);
    dir_.write("packs/alpha/pack.lua", "");
    dir_.write("packs/beta/pack.lua", "");
    EXPECT_TRUE(menu_run_action(31));
    EXPECT_EQ(status(), "Choose a pack to switch ON or OFF.");
    ASSERT_EQ(st.pack_count, 2);
    EXPECT_STREQ(st.pack_names[1], "beta");
    EXPECT_EQ(st.pack_enabled[0], 1);
    st.item = 0;
    EXPECT_TRUE(menu_run_action(30));
    EXPECT_EQ(status(), "Saved. Restart the game to apply pack changes.");
    EXPECT_EQ(st.pack_enabled[0], 0);
    EXPECT_STREQ(st.pack_names[0], "alpha");
    EXPECT_TRUE(menu_run_action(30));
    EXPECT_EQ(st.pack_enabled[0], 1);
    // The list shrank since it was drawn.
    fs::remove_all(dir_.file("packs/beta"));
    st.item = 1;
    EXPECT_TRUE(menu_run_action(30));
    EXPECT_EQ(status(), "Pack list changed. Refresh and try again.");
    EXPECT_EQ(st.pack_count, 1);
    // In the pause menu nothing changes.
    st.in_game = 1;
    st.item = 0;
    EXPECT_TRUE(menu_run_action(30));
    EXPECT_EQ(status(), "Change resource packs on the title screen, then restart.");
    EXPECT_EQ(st.pack_enabled[0], 1);
}

TEST_F(MenuModActions, ThePacksFolderDefaultsToTheModsFolder) {
    dir_.write("mods/resource-packs/gamma/pack.lua", "");
    EXPECT_TRUE(menu_run_action(31));
    ASSERT_EQ(menu_state().pack_count, 1);
    EXPECT_STREQ(menu_state().pack_names[0], "gamma");
}

TEST_F(MenuModActions, OtherActionsAreNotTheirs) {
    for (int action : {1, 4, 9, 15, 99}) EXPECT_FALSE(menu_run_action(action)) << action;
}

}  // namespace
