// Texture capture to a pack: the pictures the 3D engine's capture wrote become
// a numbered pack that the next scan registers under the captured keys; and
// what the capture folder may hold.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "mods/packs/respack.h"
#include "render/texture/hd_textures.h"
#include "tests/support/run_vornax.h"

namespace fs = std::filesystem;

namespace {

// Exactly 24 bytes: the 8-byte signature, a chunk length of 13, "IHDR", then width 1 and height 1.
// It holds NUL bytes, so a string must be made from it with an explicit length; taken as a plain C
// string it would end after the first eight.
const char* const kCapturePng = "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x01\0\0\0\x01";

// Packs `capture` under `packs` and returns the error text, empty on success. Each call also
// checks that the returned flag and the error text agree, so no test can pass on a failure without
// a message. `*pack` is overwritten on failure too, with whatever the call left there.
std::string capture_error(const std::string& capture, const std::string& packs, std::string* pack = nullptr) {
    std::string out, error;
    const bool ok = texture_capture_to_pack(capture.c_str(), packs.c_str(), &out, &error);
    EXPECT_EQ(ok, error.empty());
    if (pack) *pack = out;
    return error;
}

TEST(TextureCapture, CaptureThenPackThenTheNextScan) {
    TempDir dir;
    const std::string capture = dir.file("texture-work/capture");
    // The keys are out of numeric order on purpose: the pack.lua expected below lists them
    // ascending, with 00000000000000ff first, so the order cannot come from the order of capture.
    const std::vector<u64> keys = {0x0123456789abcdefull, 0xfedcba9876543210ull, 0x00000000000000ffull};
    // The front end makes the folder with its parents before it starts capture.
    fs::create_directories(capture);
    hdtex_reset_for_test();
    hdtex_set_capture(capture.c_str(), true);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // One word per pixel of an 8x4 picture. The colour differs by key (0xFF102030, 0xFF102031,
        // 0xFF102032), so a picture copied under another key's name fails the byte comparison
        // below.
        const std::vector<u32> words(8 * 4, 0xFF102030u + static_cast<u32>(i));
        hdtex_dump(keys[i], 8, 4, words.data());
        hdtex_dump(keys[i], 8, 4, words.data());  // once per key
    }
    hdtex_set_capture(nullptr, false);
    hdtex_reset_for_test();
    // A stray file beside the pictures must neither stop the packing nor reach the pack; the exact
    // pack.lua text and the count of registered textures would both show it.
    dir.write("texture-work/capture/notes.txt", "not a picture");

    std::string pack;
    EXPECT_EQ(capture_error(capture, dir.file("mods/resource-packs"), &pack), "");
    // The test never makes mods/resource-packs itself, so the packing has to create the missing
    // parents along with the first numbered folder.
    EXPECT_EQ(pack, dir.file("mods/resource-packs/my-texture-pack-001"));
    EXPECT_EQ(dir.read("mods/resource-packs/my-texture-pack-001/README.txt"),
              "Edit or upscale assets/*.png without changing their filenames.\n"
              "Restart the game to load this resource pack. Rename the folder to off_... to disable it.\n"
              "Captured original textures are local working files; publish only your own replacement art.\n");
    // The whole script is compared, so a changed header, quote or order fails here. Each target is
    // the picture's file name without .png, which is what ties an edited picture back to its key.
    EXPECT_EQ(dir.read("mods/resource-packs/my-texture-pack-001/pack.lua"),
              "-- name: My Texture Pack\n-- Generated from local texture capture.\n"
              "vornax.texture { target = '00000000000000ff', source = 'assets/00000000000000ff.png' }\n"
              "vornax.texture { target = '0123456789abcdef', source = 'assets/0123456789abcdef.png' }\n"
              "vornax.texture { target = 'fedcba9876543210', source = 'assets/fedcba9876543210.png' }\n");
    // A leftover temporary would mean the script was not moved to its final name.
    EXPECT_FALSE(dir.exists("mods/resource-packs/my-texture-pack-001/pack.lua.tmp"));

    std::string report;
    EXPECT_TRUE(respack_scan(dir.file("mods/resource-packs").c_str(), &report)) << report;
    // The set compares keys without regard to scan order. It would also hide a key registered
    // twice, which is why the size of the list is checked separately after the loop.
    std::set<u64> registered;
    for (const PackTexture& t : respack_textures()) {
        registered.insert(t.key);
        EXPECT_EQ(t.pack, "my-texture-pack-001");
        char name[32];
        // Sixteen lower-case digits padded with zeros, as the capture names its files: key 0xff
        // gives 00000000000000ff.png.
        std::snprintf(name, sizeof name, "%016llx.png", static_cast<unsigned long long>(t.key));
        // The scan's paths have links resolved, so the expected one goes through canonical; a
        // temporary folder reached through a link would otherwise differ in spelling only.
        EXPECT_EQ(t.source, fs::canonical(pack).string() + "/assets/" + name);
        // The copy is the captured picture.
        EXPECT_EQ(dir.read("texture-work/capture/" + std::string(name)),
                  dir.read("mods/resource-packs/my-texture-pack-001/assets/" + std::string(name)));
    }
    EXPECT_EQ(registered, std::set<u64>(keys.begin(), keys.end()));
    EXPECT_EQ(respack_textures().size(), keys.size());

    // A second capture takes the next number; the capture folder is kept.
    EXPECT_EQ(capture_error(capture, dir.file("mods/resource-packs"), &pack), "");
    EXPECT_EQ(pack, dir.file("mods/resource-packs/my-texture-pack-002"));
    // Both packs claim the same keys: the second is refused at the scan.
    EXPECT_FALSE(respack_scan(dir.file("mods/resource-packs").c_str(), &report));
    // All three keys clash, yet the report has one line, for the lowest key: a pack is reported at
    // its first clash and not once for each texture.
    EXPECT_EQ(report, "my-texture-pack-002: texture hash 00000000000000ff is already owned by another pack\n");
}

TEST(TextureCapture, WhatTheCaptureFolderMayHold) {
    TempDir dir;
    const std::string packs = dir.file("packs");
    // A missing folder has its own message, apart from that of a folder that exists but holds no
    // usable picture.
    EXPECT_EQ(capture_error(dir.file("absent"), packs), "Start capture and play a level first.");
    // Only a text file and a link named like a key.
    dir.write("c1/notes.txt", "x");
    // The link's target is a picture the packing would accept under a key name, so the link is
    // passed over for being a link and not for its contents.
    dir.write("real.png", std::string(kCapturePng, 24));
    fs::create_symlink(dir.file("real.png"), dir.file("c1/0123456789abcdef.png"));
    // Three near misses with valid contents: an upper-case extension, a name of fifteen digits,
    // and sixteen characters ending in "g", which is no hex digit. Only the name can rule them
    // out.
    dir.write("c1/0123456789ABCDEF.PNG", std::string(kCapturePng, 24));
    dir.write("c1/0123456789abcde.png", std::string(kCapturePng, 24));
    dir.write("c1/0123456789abcdeg.png", std::string(kCapturePng, 24));
    EXPECT_EQ(capture_error(dir.file("c1"), packs), "No captured textures yet. Resume and visit a level.");
    // Nothing may be created before the capture is known to hold a picture, not even the parent
    // folder.
    EXPECT_FALSE(dir.exists("packs"));
    // A JPEG under a key name.
    dir.write("c2/00000000000000aa.png", std::string(kCapturePng, 24));
    dir.write("c2/00000000000000bb.png", "\xFF\xD8\xFF\xE0\0\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0\xFF\xDB\0\x43");
    // One bad picture refuses the whole capture although 00000000000000aa.png beside it is good,
    // and the message names the file at fault.
    EXPECT_EQ(capture_error(dir.file("c2"), packs), "A captured PNG is invalid: 00000000000000bb.png");
    // A picture too short to hold its header.
    dir.write("c3/00000000000000aa.png", std::string(kCapturePng, 20));
    // Twenty bytes end after the width, so the height in bytes 20 to 23 is missing; the full 24
    // are accepted elsewhere in this test.
    EXPECT_EQ(capture_error(dir.file("c3"), packs), "A captured PNG is invalid: 00000000000000aa.png");
    EXPECT_FALSE(dir.exists("packs"));
    // Upper-case digits keep their case in the pack.
    dir.write("c4/ABCDEF0000000000.png", std::string(kCapturePng, 24));
    std::string pack;
    EXPECT_EQ(capture_error(dir.file("c4"), packs, &pack), "");
    EXPECT_NE(dir.read("packs/my-texture-pack-001/pack.lua").find("target = 'ABCDEF0000000000'"), std::string::npos);
    std::string report;
    EXPECT_TRUE(respack_scan(packs.c_str(), &report)) << report;
    // Stops the test here when the list is empty, since the next lines index its first entry.
    ASSERT_EQ(respack_textures().size(), 1u);
    EXPECT_EQ(respack_textures()[0].target, "ABCDEF0000000000");
    // The text keeps its case but the key is the number, so upper-case digits still match the
    // engine's hash.
    EXPECT_EQ(respack_textures()[0].key, 0xABCDEF0000000000ull);
}

TEST(TextureCapture, AtMost4096PicturesAndAt999Packs) {
    TempDir dir;
    // Names run from 0000000000000000 to 0000000000000fff, exactly the limit, which must still
    // pack and scan.
    for (int i = 0; i < 4096; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "cap/%016x.png", i);
        dir.write(name, std::string(kCapturePng, 24));
    }
    std::string pack;
    EXPECT_EQ(capture_error(dir.file("cap"), dir.file("packs"), &pack), "");
    std::string report;
    EXPECT_TRUE(respack_scan(dir.file("packs").c_str(), &report)) << report;
    EXPECT_EQ(respack_textures().size(), 4096u);
    // The 4097th picture. The refusal has to come before a folder is made, so no
    // my-texture-pack-002 may appear.
    dir.write("cap/ffffffffffffffff.png", std::string(kCapturePng, 24));
    EXPECT_EQ(capture_error(dir.file("cap"), dir.file("packs")), "Capture exceeds 4096 textures.");
    EXPECT_FALSE(dir.exists("packs/my-texture-pack-002"));

    dir.write("one/00000000000000aa.png", std::string(kCapturePng, 24));
    // Takes each name from 001 to 999 with an empty folder: a name counts as used because the
    // folder exists, whatever is in it. With three digits there is no next number to try.
    for (int n = 1; n <= 999; ++n) {
        char name[40];
        std::snprintf(name, sizeof name, "full/my-texture-pack-%03d", n);
        fs::create_directories(dir.file(name));
    }
    EXPECT_EQ(capture_error(dir.file("one"), dir.file("full")), "No unused texture pack name.");
}

}  // namespace
