// The packs folder: which folders the scan loads, the pack page's rows, and
// switching a pack by its name or its marker.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "mods/packs/respack.h"
#include "tests/support/run_vornax.h"

namespace fs = std::filesystem;

namespace {

// Builds a packs folder on disk, then checks what the scan registers, what the list shows and how
// switching a pack changes the files. The state of a pack lives in the folder itself, as an off_
// prefix or a .disabled marker, so a switch is checked by looking at the files and then by a new
// scan. Each scan replaces the contents of the shared registry. The two small helpers turn the
// registry and the rows into values that one comparison can check, order included.
const char* const kScanPng = "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR";

// A pack that declares one texture (and its picture).
void texture_pack(const TempDir& dir, const std::string& folder, const char* key) {
    // The callers in one test give each pack a different key, because a hash that another pack
    // already owns would get the later pack refused.
    dir.write(folder + "/tex.png", std::string(kScanPng, 16));
    dir.write(folder + "/pack.lua", std::string("vornax.texture { target = '") + key + "', source = 'tex.png' }\n");
}

// Works because a pack made by texture_pack has exactly one texture: the list then names each
// loaded pack once, in load order. A pack without textures would not appear.
std::vector<std::string> loaded_packs() {
    std::vector<std::string> out;
    for (const PackTexture& t : respack_textures()) out.push_back(t.pack);
    return out;
}

// One line a row, such as "off_water=water off", so folder, shown name, state and order are
// compared together.
std::string rows_text(const std::vector<PackListEntry>& rows) {
    std::string out;
    for (const PackListEntry& r : rows) out += r.folder + "=" + r.display_name + (r.enabled ? " on\n" : " off\n");
    return out;
}

TEST(PackFolder, AMissingFolderAndAFileInItsPlace) {
    TempDir dir;
    // Filled beforehand to show that a successful scan empties the message. A missing folder
    // counts as having no packs, not as a failure.
    std::string error = "old";
    EXPECT_TRUE(respack_scan(dir.file("none").c_str(), &error));
    EXPECT_EQ(error, "");
    EXPECT_TRUE(respack_list(dir.file("none").c_str(), &error).empty());
    dir.write("file", "x");
    EXPECT_FALSE(respack_scan(dir.file("file").c_str(), &error));
    EXPECT_EQ(error, dir.file("file") + " is not a directory");
}

TEST(PackFolder, WhatTheScanLoadsAndThePageLists) {
    TempDir dir;
    texture_pack(dir, "packs/off_water", "0000000000000001");
    texture_pack(dir, "packs/.git", "0000000000000002");
    texture_pack(dir, "packs/mine", "0000000000000003");
    // An empty marker is enough: it is the file's presence that turns the pack off, not its text.
    dir.write("packs/mine/.disabled", "");
    texture_pack(dir, "packs/plain", "0000000000000004");
    // No script means neither a loaded pack nor a row nor an error.
    dir.write("packs/no-script/readme.txt", "x");
    texture_pack(dir, "elsewhere/linked", "0000000000000005");
    fs::create_directory_symlink(dir.file("elsewhere/linked"), dir.file("packs/via-link"));
    texture_pack(dir, "packs/dangling-marker", "0000000000000006");
    fs::create_symlink(dir.file("nowhere"), dir.file("packs/dangling-marker/.disabled"));
    dir.write("packs/loose.lua", "x");
    std::string error;
    EXPECT_TRUE(respack_scan(dir.file("packs").c_str(), &error)) << error;
    // The linked folder is loaded here but has no row below, so the scan and the page differ on
    // links. The folder whose name starts with a dot is in neither.
    EXPECT_EQ(loaded_packs(), (std::vector<std::string>{"dangling-marker", "plain", "via-link"}));
    const std::vector<PackListEntry> rows = respack_list(dir.file("packs").c_str(), &error);
    EXPECT_EQ(error, "");
    // The page also shows packs that are off, and drops the off_ prefix from the shown name while
    // keeping the real folder name for switching.
    EXPECT_EQ(rows_text(rows),
              "dangling-marker=dangling-marker on\n"
              "mine=mine off\n"
              "off_water=water off\n"
              "plain=plain on\n");
}

TEST(PackFolder, SwitchingPacks) {
    TempDir dir;
    const std::string root = dir.file("packs");
    texture_pack(dir, "packs/off_water", "0000000000000001");
    texture_pack(dir, "packs/fire", "0000000000000002");
    texture_pack(dir, "packs/off_ice", "0000000000000003");
    texture_pack(dir, "packs/ice", "0000000000000004");
    std::string error;
    // Off by its marker, then on again.
    EXPECT_TRUE(respack_set_enabled(root.c_str(), "fire", false, &error)) << error;
    EXPECT_EQ(dir.read("packs/fire/.disabled"), "Disabled by the pack menu\n");
    EXPECT_TRUE(respack_set_enabled(root.c_str(), "fire", false, &error));  // already off: nothing to do
    EXPECT_TRUE(respack_set_enabled(root.c_str(), "fire", true, &error)) << error;
    EXPECT_FALSE(dir.exists("packs/fire/.disabled"));
    // An off_ folder is renamed, its marker gone with it.
    dir.write("packs/off_water/.disabled", "");
    EXPECT_TRUE(respack_set_enabled(root.c_str(), "off_water", true, &error)) << error;
    EXPECT_TRUE(dir.exists("packs/water/pack.lua"));
    EXPECT_FALSE(dir.exists("packs/water/.disabled"));
    EXPECT_FALSE(dir.exists("packs/off_water"));
    // Taking off the prefix would give "ice", which exists already. The switch must refuse and
    // leave both folders as they were.
    EXPECT_FALSE(respack_set_enabled(root.c_str(), "off_ice", true, &error));
    EXPECT_EQ(error, "A resource pack already uses that name");
    EXPECT_TRUE(dir.exists("packs/off_ice/pack.lua"));
    // A marker that is a link is never written through.
    fs::create_symlink(dir.file("nowhere"), dir.file("packs/ice/.disabled"));
    EXPECT_FALSE(respack_set_enabled(root.c_str(), "ice", false, &error));
    EXPECT_EQ(error, "Pack selection marker must not be a link");
    // Writing through the link would have created its target, so the target must still be missing.
    EXPECT_FALSE(fs::exists(dir.file("nowhere")));
    // None of these folders exists, yet the answer is not the "no longer exists" one below: the
    // name is judged before the disk is looked at.
    for (const char* bad : {"", ".git", "a/b", "a\\b", "c:d"}) {
        EXPECT_FALSE(respack_set_enabled(root.c_str(), bad, true, &error)) << bad;
        EXPECT_EQ(error, "Invalid resource pack directory");
    }
    EXPECT_FALSE(respack_set_enabled(root.c_str(), "gone", true, &error));
    EXPECT_EQ(error, "Resource pack no longer exists");
    // Here the folder exists and its name passes the first check, but nothing is left once off_ is
    // taken away, hence a message of its own.
    texture_pack(dir, "packs/off_", "0000000000000005");
    EXPECT_FALSE(respack_set_enabled(root.c_str(), "off_", true, &error));
    EXPECT_EQ(error, "Invalid resource pack name");
    // The next scan sees the switches (a marker that points nowhere does not count).
    EXPECT_TRUE(respack_scan(root.c_str(), &error)) << error;
    // off_ice and off_ keep their prefix and stay out, while water loads under its new name.
    EXPECT_EQ(loaded_packs(), (std::vector<std::string>{"fire", "ice", "water"}));
}

TEST(PackFolder, TheFirstOfTwoThemesKeepsIt) {
    TempDir dir;
    // Written in reverse order, so that a-theme can win only by its name and not by being created
    // first.
    for (const char* name : {"b-theme", "a-theme"}) {
        const std::string p = std::string("packs/") + name;
        dir.write(p + "/p.png", std::string(kScanPng, 16));
        dir.write(p + "/pack.lua",
                  "vornax.menu_theme { panel = 'p.png', button = 'p.png', selected = 'p.png', font = 'p.png' }\n");
    }
    std::string error;
    // False because b-theme was refused, although a-theme did load and its theme can be read
    // below.
    EXPECT_FALSE(respack_scan(dir.file("packs").c_str(), &error));
    EXPECT_EQ(error, "b-theme: another enabled pack already owns the menu theme\n");
    PackMenuTheme theme;
    ASSERT_TRUE(respack_menu_theme(&theme));
    EXPECT_EQ(theme.pack_name, "a-theme");
    // The next scan starts from an empty registry.
    fs::remove_all(dir.file("packs"));
    // With the folder gone the scan still succeeds, and it must drop the old theme and not leave
    // it in place.
    EXPECT_TRUE(respack_scan(dir.file("packs").c_str(), &error));
    EXPECT_FALSE(respack_menu_theme(&theme));
}

}  // namespace
