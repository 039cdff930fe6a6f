// Writes the harnesses' seed corpus, one folder per harness under the folder
// given on the command line, from the tests' own fixture builders: the
// standard fixture cartridge with its tables and shared archive, the synthetic
// game-data set, LZ77 streams, save blocks, textures, geometry command streams,
// settings texts, particle archives, sound archives and sequences, texture
// animations, songs and menu theme pictures; and the outside input's seeds
// (outside_seeds.cpp). The dump-side seeds (the extraction,
// the back-to-front decoder) come from dump_seeds.cpp: the two fixture sets
// cannot be linked into one program.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include <cstdlib>

// The PNG encoder into memory comes with the minimap artwork fixture's copy of
// the stb writer (tests/support/minimap_art_fixture.h).

#include "hal/voice/voice.h"
#include "qvo/backup/save_blocks.h"
#include "tests/support/bmd_builder.h"
#include "tests/support/cartridge_fixture.h"
#include "tests/support/kcl_builder.h"
#include "tests/support/demo_course_level.h"
#include "tests/support/lvlm_builder.h"
#include "tests/support/particle_archive.h"
#include "tests/support/song_fixture.h"
#include "tests/support/synthetic_model.h"
#include "tests/support/synthetic_sdat.h"
#include "tests/support/gap_art_fixture.h"
#include "tests/support/minimap_art_fixture.h"
#include "tests/support/message_bank_builder.h"
#include "tests/support/printer_bank.h"
#include "tests/support/synthetic_set.h"
#include "tests/support/title_files.h"
#include "tests/fuzz/level_objects_layout.h"
#include "tests/fuzz/stage_level_layout.h"
#include "tests/fuzz/seeds/outside_seeds.h"

namespace fs = std::filesystem;

namespace {

fs::path g_out;

void seed(const char* harness, const std::string& name, const void* data, std::size_t size) {
    fs::create_directories(g_out / harness);
    std::ofstream f(g_out / harness / name, std::ios::binary);
    f.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!f) {
        std::fprintf(stderr, "cart_seeds: could not write %s/%s\n", harness, name.c_str());
        std::exit(1);
    }
}
void seed(const char* harness, const std::string& name, const std::vector<u8>& bytes) {
    seed(harness, name, bytes.data(), bytes.size());
}
void seed(const char* harness, const std::string& name, const std::string& text) {
    seed(harness, name, text.data(), text.size());
}

void put_word(std::vector<u8>& out, u32 w) {
    for (int i = 0; i < 4; ++i) out.push_back(u8(w >> (8 * i)));
}

std::string read_file(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: cart_seeds <folder>\n");
        return 1;
    }
    g_out = argv[1];

    // Gap art: the two accepted shapes of a 32-row band and a short file.
    seed("gap_art", "bottom-up-24", gap_art_bmp(256, 32, 24, 0));
    seed("gap_art", "top-down-32", gap_art_bmp(512, -64, 32, 0));
    seed("gap_art", "short", gap_art_bmp(256, 32, 24, 0, 100));

    // Minimap artwork: a plate with a 4:3 well and one without a well.
    seed("minimap_art", "plate", minimap_png_bytes(60, 48, minimap_plate_pixels(true)));
    seed("minimap_art", "no-well", minimap_png_bytes(60, 48, minimap_plate_pixels(false)));

    // Cutscene scripts: players, the camera, objects, a sound and a message.
    seed("tarko", "records",
         std::vector<u8>{6, 0, 0, 0, 3, 0,  7, 4, 1, 0, 2, 0, 5,  6, 20, 0, 0, 5, 0,  6, 18, 2, 0, 0xFF, 0xFF,
                         10, 9, 1, 0, 8, 0, 4, 0, 0, 0,  8, 10, 1, 0, 2, 0, 13, 0,  0});
    // Cutscene commands: every player command and every cutscene-object
    // command once, each with its parameters (eight bytes of them).
    {
        std::vector<u8> script;
        for (u8 c = 0; c < 14; ++c) script.insert(script.end(), {15, 0, c, 0, u8(c + 2), 0, c, 1, 0, 2, 0, 3, 0, 0, 0x40});
        for (u8 c = 0; c < 24; ++c)
            script.insert(script.end(), {20, 60, c, 0, u8(c + 2), 0, c, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7});
        script.push_back(0);
        seed("tarko", "commands", script);
    }
    // Message banks: the header (text base at 4, count at 8), entries from 16,
    // texts from 40; every control sequence in message 1.
    {
        std::vector<u8> bank(40, 0);
        bank[8] = 2;
        const std::vector<u8> t0 = {1, 2, 253, 3, 255};
        const std::vector<u8> t1 = {10, 11, 254, 7, 1, 0, 0, 0, 50, 253, 254, 5, 3, 0, 1, 254, 5, 2, 0, 1, 12, 255};
        const u32 offsets[2] = {0, u32(t0.size())};
        for (int i = 0; i < 2; ++i) {
            bank[16 + 8 * i] = u8(offsets[i]);
            bank[16 + 8 * i + 4] = 96;
            bank[16 + 8 * i + 6] = 3;
        }
        bank.insert(bank.end(), t0.begin(), t0.end());
        bank.insert(bank.end(), t1.begin(), t1.end());
        seed("message", "bank", bank);
    }
    // The game's message bank as loaded by language: three messages, one
    // without its end byte at the file's end, and an empty bank.
    seed("message_bank", "bank", message_bank_builder::bank({{1, 2, 255}, {0xFD, 0xFE, 77, 255}, {5, 5}}));
    seed("message_bank", "empty", message_bank_builder::bank({}));
    // The message-box printer's banks: plain lines, every command, a name,
    // a 61-glyph line, and a text without its end.
    {
        std::vector<PrinterBankMessage> m(3);
        m[0] = {{1, 2, 3, 255, 4, 5, 255, 253}, 64, 2};
        m[1] = {{254, 7, 1, 0, 0, 0, 105, 254, 5, 1, 0, 1, 254, 5, 2, 0, 1, 7, 254, 5, 3, 0, 2, 254, 3, 0, 255, 255, 253}, 96, 1};
        m[2].text.assign(61, 9);
        m[2].text.push_back(255);
        m[2].width = 240;
        m[2].pages = 1;
        seed("printer_bank", "bank", build_printer_bank(m));
        seed("printer_bank", "unended", build_printer_bank({{{1, 2, 3}, 8, 1}}));
    }

    // Level object tables: a header, a main list of six tables (spawns, simple
    // spawns with a height mark, a warp, kind 9, an exit, kind 14) and one area
    // list, with the absolute addresses of where the harness puts them.
    {
        constexpr u32 kSize = 172;
        const u32 base = level_objects_layout::base_for(kSize);
        std::vector<u8> level;
        auto u8v = [&](u32 v) { level.push_back(u8(v)); };
        auto u16v = [&](u32 v) { u8v(v); u8v(v >> 8); };
        auto u32v = [&](u32 v) { u16v(v); u16v(v >> 16); };
        const u32 main_list = base + 28, entries = base + 36, spawns = base + 84, simple = base + 116,
                  warps = base + 132, areas = base + 140, area_list = base + 152, area_entries = base + 160;
        u32v(0); u32v(main_list); u16v(0); u16v(0); u16v(0); u16v(0);                      // header, 0
        u32v(areas); u8v(1); u8v(0); u16v(0); u32v(0);
        u16v(6); u16v(0); u32v(entries);                                                   // main list, 28
        for (auto [kind, count, records] : {std::tuple<u32, u32, u32>{0, 2, spawns}, {5, 2, simple}, {6, 1, warps},
                                            {9, 1, spawns}, {10, 1, spawns}, {14, 1, spawns}}) {
            u8v(kind); u8v(count); u16v(0); u32v(records);                                 // entries, 36
        }
        for (u32 v : {0u, 1u, 2u, 3u, 0u, 0x4000u, 0u, 7u, 2u, 0xFFFCu, 5u, 6u, 1u, 2u, 3u, 9u}) u16v(v);  // 84
        for (u32 v : {4u | (5u << 9), 10u, 20u, 30u, 0x1FFu | (3u << 9), 0u, 50u, 0u}) u16v(v);        // 116
        for (u32 v : {1u, 2u, 3u, 44u}) u16v(v);                                                          // 132
        u32v(area_list); u32v(0); u32v(0);                                                 // area row, 140
        u16v(1); u16v(0); u32v(area_entries);                                              // area list, 152
        u8v(0); u8v(1); u16v(0); u32v(spawns);                                             // 160
        level.resize(kSize - 1, 0);
        level.push_back(1);  // the last byte picks the entrance
        seed("level_objects", "level", level);
    }

    // The Stage's level data: a header with two areas (one animated), a skybox
    // id, collision parameters, and a fog list of two entries after the level's
    // bytes; and one with nine areas, which the check refuses.
    for (int variant = 0; variant < 2; ++variant) {
        constexpr u32 kLevel = 256;
        const u32 base = stage_level_layout::base_for(kLevel);
        std::vector<u8> level;
        auto u8v = [&](u32 v) { level.push_back(u8(v)); };
        auto u16v = [&](u32 v) { u8v(v); u8v(v >> 8); };
        auto u32v = [&](u32 v) { u16v(v); u16v(v >> 16); };
        const u32 areas = base + 64, clps = base + 160, anim = base + 200;
        u32v(clps); u32v(0); u16v(1); u16v(3); u16v(0); u16v(0);   // header, 0
        u32v(areas); u8v(variant ? 9 : 2); u8v(0); u16v(0); u32v(1u << 4);
        level.resize(64, 0);
        u32v(0); u32v(anim); u32v(0);                               // area 0, 64
        u32v(0); u32v(0); u32v(0);                                  // area 1
        level.resize(160, 0);
        for (char c : std::string("CLPS")) level.push_back(u8(c));  // collision parameters, 160
        u16v(8); u16v(2); u32v(0x11); u32v(0); u32v(0x22); u32v(0);
        level.resize(kLevel, 0);
        u8v(2); u8v(0); u16v(0);                                    // the fog list
        u8v(1); u8v(0xF8); u8v(0x80); u8v(0x08); u16v(100); u16v(900);
        u8v(0); u8v(0); u8v(0); u8v(0); u16v(0); u16v(0);
        seed("stage_level", variant ? "nine_areas" : "level", level);
    }

    // The camera's level tables: eight records (one of each kind), two paths
    // and four points, after the four bytes of counts, setting and floor.
    {
        std::vector<u8> cam = {8, 2, 1, 0x96};
        auto u16v = [&](u32 v) { cam.push_back(u8(v)); cam.push_back(u8(v >> 8)); };
        const u8 params[8] = {255, 0, 0, 255, 2, 255, 0, 255};
        for (u32 kind = 0; kind < 8; ++kind) {
            cam.push_back(u8(kind));
            cam.push_back(params[kind]);
            for (u32 v : {100 * kind, 50u, 0xFF38u, 0u, 0x1000 * kind, 0u}) u16v(v);
        }
        for (u32 v : {0u, 0x0004u, 0x901Eu}) u16v(v);  // path 0: points 0..3, lag 30, stops, side 16
        for (u32 v : {2u, 0x0002u, 0x08FFu}) u16v(v);  // path 1: points 2..3, no lag, side 8
        for (u32 v : {0u, 0u, 0u, 300u, 0u, 0u, 300u, 0u, 300u, 0u, 50u, 300u}) u16v(v);
        seed("camera_records", "level", cam);
    }

    // LZ77: a bare stream and a tagged file.
    seed("lz77", "stream", lz77_compress(pattern_bytes(900, 5)));

    // KCL: the test scene with a split octree and with leaves at the top.
    seed("kcl", "scene", kcl_fixture::build(kcl_fixture::test_scene()));
    kcl_fixture::Options flat;
    flat.split = false;
    seed("kcl", "scene_unsplit", kcl_fixture::build(kcl_fixture::test_scene(), flat));

    seed("game_file", "stream", lz77_compress(pattern_bytes(2048, 7)));
    seed("lz77", "tagged", lz77_tagged(pattern_bytes(300, 9)));
    {
        const std::vector<u8> rich = particle_fixture::rich_archive();
        seed("particle", "rich", rich.data(), rich.size());
        particle_fixture::EffectSpec plain;
        const std::vector<u8> one = particle_fixture::archive({plain});
        seed("particle", "one", one.data(), one.size());
    }

    // NARC: the standard archive and one with nested folders.
    seed("narc", "standard", build_narc(standard_members(), {"a.bin", "b.bin", "c/d.bin", "c/e.bin", "f.lz", "g/h/i.bin"}));
    seed("narc", "nested", build_narc({pattern_bytes(40, 1), pattern_bytes(41, 2)}, {"a/b.bin", "c.bin"}));
    seed("narc_mount", "standard", build_narc(standard_members(), {"a.bin", "b.bin", "c/d.bin", "c/e.bin", "f.lz", "g/h/i.bin"}));
    seed("narc_mount", "nested", build_narc({pattern_bytes(40, 1), pattern_bytes(41, 2)}, {"a/b.bin", "c.bin"}));

    // Card patches: the standard archive (a wrapped member among them) and a
    // small one, whose members the harness's mod replaces.
    seed("card_patch", "standard", build_narc(standard_members(), {"a.bin", "b.bin", "c/d.bin", "c/e.bin", "f.lz", "g/h/i.bin"}));
    seed("card_patch", "three", build_narc({pattern_bytes(40, 1), pattern_bytes(3, 2), pattern_bytes(9, 3)}, {"a.bin", "b.bin", "c.bin"}));

    // The standard fixture cartridge's tables.
    {
        FixtureCart cart = standard_cart();
        TempDir root;
        cart.write(root);
        const std::string files = read_file(fs::path(root.path()) / "build/assets/files.tsv");
        const std::string handles = read_file(fs::path(root.path()) / "build/assets/handles.tsv");
        seed("catalogue", "standard", files + std::string(1, '\0') + handles);

        std::vector<u8> image;
        put_word(image, FixtureCart::kFnt);
        put_word(image, FixtureCart::kFat);
        image.push_back(u8(cart.fnt.size()));
        image.push_back(u8(cart.fnt.size() >> 8));
        image.insert(image.end(), cart.fnt.begin(), cart.fnt.end());
        image.insert(image.end(), cart.fat.begin(), cart.fat.end());
        seed("cartridge", "standard", image);
    }
    {
        std::vector<std::string> ids;
        const Bytes fnt = build_fnt({"a.bin", "a/b/c.bin", "d/e.bin"}, &ids);
        std::vector<u8> image;
        put_word(image, 0x200);
        put_word(image, 0x400);
        image.push_back(u8(fnt.size()));
        image.push_back(u8(fnt.size() >> 8));
        image.insert(image.end(), fnt.begin(), fnt.end());
        for (u32 i = 0; i < ids.size(); ++i) {
            put_word(image, 0x1000 + 0x200 * i);
            put_word(image, 0x1000 + 0x200 * i + 16);
        }
        seed("cartridge", "three-files", image);
    }

    // The synthetic game-data set: its manifest, a NUL, its recipe.
    {
        const SyntheticSet& set = synthetic_set();
        seed("romdata", "synthetic", set.manifest + std::string(1, '\0') + set.recipe);
    }

    // The save chip: a blank chip, and one with a good first save block.
    {
        std::vector<u8> chip(0x2000, 0xFF);
        seed("save_chip", "blank", chip);
        std::vector<u8> payload = pattern_bytes(kSaveFileRecordSize, 4);
        const u16 sum = save_block_checksum(payload.data(), u32(payload.size()));
        for (u32 half : {0u, 0x1000u}) {
            chip[half] = u8(sum);
            chip[half + 1] = u8(sum >> 8);
            std::memcpy(chip.data() + half + 2, kSaveBlockMagic, sizeof kSaveBlockMagic);
            std::memcpy(chip.data() + half + kSaveBlockHeader, payload.data(), payload.size());
        }
        seed("save_chip", "one-block", chip);
    }

    // Textures: each format at 8 x 8 with enough bytes for every piece.
    for (int format = 1; format <= 7; ++format) {
        std::vector<u8> r = {u8(format), 1, 0x80, 0x80, 128, 0, 32, 0, 0, 0, 0, 0};
        const Bytes rest = pattern_bytes(128 + 32 + 64, unsigned(format));
        r.insert(r.end(), rest.begin(), rest.end());
        seed("texture", "format-" + std::to_string(format), r);
    }

    // HD pack pictures: a 16 x 16 and a 1 x 64 PNG with an alpha channel.
    for (const auto& wh : {std::pair<int, int>{16, 16}, std::pair<int, int>{1, 64}}) {
        const Bytes rgba = pattern_bytes(std::size_t(wh.first) * std::size_t(wh.second) * 4, 3);
        int length = 0;
        unsigned char* png = stbi_write_png_to_mem(rgba.data(), wh.first * 4, wh.first, wh.second, 4, &length);
        if (png) {
            seed("hd_picture", std::to_string(wh.first) + "x" + std::to_string(wh.second), png, std::size_t(length));
            std::free(png);
        }
    }

    // Geometry: a textured, lit triangle list sent packed through the FIFO,
    // and the same through the direct ports.
    {
        const u32 fx1 = 0x1000;
        const std::vector<std::pair<u32, std::vector<u32>>> commands = {
            {0x10, {1}}, {0x15, {}}, {0x1B, {fx1, fx1, fx1}}, {0x1C, {0, 0, u32(-2 * 0x1000)}},
            {0x20, {0x7FFF}}, {0x21, {0x1FF}}, {0x29, {0x001F00C0}}, {0x2A, {0x1C100000}},
            {0x40, {0}}, {0x23, {0x00000000, 0}}, {0x23, {0x00001000, 0}}, {0x23, {0x10000000, 0}}, {0x41, {}},
            {0x50, {0}},
        };
        std::vector<u8> fifo, ports;
        for (const auto& [op, words] : commands) {
            fifo.push_back(0);
            put_word(fifo, op);  // one command per packed word, its parameters after it
            for (u32 w : words) {
                fifo.push_back(0);
                put_word(fifo, w);
            }
            for (std::size_t i = 0; i < (words.empty() ? 1 : words.size()); ++i) {
                ports.push_back(u8(1 | ((op - 0x10) << 1)));
                put_word(ports, words.empty() ? 0 : words[i]);
            }
        }
        seed("gx_intake", "fifo", fifo);
        seed("gx_intake", "ports", ports);
    }

    // Models and bone animations: the synthetic model and two animations of
    // it, behind the byte that tells the harness which.
    {
        std::vector<u8> model{0};
        const std::vector<u8> bmd = synthetic_model::bmd();
        model.insert(model.end(), bmd.begin(), bmd.end());
        seed("model", "bmd", model);
        for (int i = 0; i < 2; ++i) {
            std::vector<u8> anim{1};
            const std::vector<u8> bca = synthetic_model::bca(8 + i, u16(0x100 * i), 0x400, 0x100 * i);
            anim.insert(anim.end(), bca.begin(), bca.end());
            seed("model", "bca" + std::to_string(i), anim);
        }
    }

    // Settings texts as the tests write them.
    seed("settings", "empty", std::string("{\n}"));
    seed("settings", "members",
         std::string(R"({"RenderScale":2, "cameramode" : "qv" , "Unknown": [1, {"a": 2}], "Volume": 40})"));
    seed("settings", "pad-layouts",
         std::string("{\n  \"PadLayouts\": [\n    { \"vid\": 1118, \"pid\": 654, \"name\": \"Pad \\\"Q\\\"\", \"a\": 0 }\n  ],\n"
                     "  \"KeyJump\": 75, \"MinimapScale\": 1.5, \"GapColor\": \"#102030\"\n}"));

    // Player profiles as the profile writes them, and one cut short.
    const std::string profile =
        R"({"username":"A\"B","player_id":"00112233445566778899aabbccddeeff","bindings":[[87,38,-1],[83,40,-2],)"
        R"([65,37,-4],[68,39,-8],[32,0,-4096],[88,0,-8192],[17,0,-131072],[16,0,-16384],[13,0,-16],[8,0,0],)"
        R"([90,0,-32768],[81,0,-256],[69,0,-512],[84,0,0]],"palettes":[["ff6600","","","","","","",""],)"
        R"(["","","","","","","",""],["","","","","","","",""],["","","","","","","","0a0b0c"]]})";
    seed("player_profile", "full", profile);
    seed("player_profile", "cut", profile.substr(0, 60));
    seed("player_profile", "shapes", std::string(R"({"bindings":[1,[2]],"palettes":{"a":1},"username":7})"));

    // Lobby replies as the server sends them, and the shapes the reader refuses.
    seed("lobby_json", "poll",
         std::string(R"({"cursor":12,"view":{"state":"lobby","match":"","members":[{"display":"Ann"},)"
                     R"({"display":"B\"o\\b"}]},"events":[{"kind":"chat","seq":3,"seat":-1,"display":"Ann",)"
                     R"("text":"hi \u0041\u00e9"}],"plan":{}})"));
    seed("lobby_json", "create", std::string(R"({"room":"ABCDEF","token":"0123456789abcdef0123456789abcdef"})"));
    seed("lobby_json", "numbers", std::string("[2147483647,-2147483648,007,-0,1.5,1e3]"));
    seed("lobby_json", "deep", std::string(25, '[') + std::string(25, ']'));
    seed("lobby_json", "duplicate", std::string(R"({"a":1,"a":2})"));
    seed("lobby_json", "literals", std::string(" [true,false,null] \r\n"));

    // Server profiles (the first byte's low bit clear: the plain file) and a
    // sealed copy's shape (set).
    seed("server_profile", "plain",
         std::string(1, '\0') + R"({"lobby_url":"https://lobby.example:8443/","relay_addr":"relay.example:41234"})");
    seed("server_profile", "local", std::string(1, '\0') + R"({"lobby_url":"http://127.0.0.1:8080","relay_addr":"r:1"})");
    seed("server_profile", "sealed", std::string("\x01") + "VlhQMQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA==\n");

    // Wireless file system messages: the end, then length, aid and message.
    {
        auto msg = [](std::vector<u8> d, u8 aid, std::vector<u8> m) {
            d.push_back(static_cast<u8>(m.size()));
            d.push_back(aid);
            d.insert(d.end(), m.begin(), m.end());
            d.push_back(200);  // the room for the answer
            return d;
        };
        seed("wfs_message", "info_request", msg({0x02}, 1, {2, 0x01, 0x00, 7, 0, 2, 14, 0}));
        seed("wfs_message", "read_request", msg({0x02}, 2, {4, 0x01, 0x00, 9, 0, 0, 2, 0, 1, 0, 0, 0}));
        seed("wfs_message", "read_into_entry", msg({0x02}, 3, {6, 0x01, 0x00, 3, 0, 0, 0, 0, 0, 0, 0, 0}));
        seed("wfs_message", "command", msg({0x02}, 1, {10, 0x01, 0x00, 5, 1, 0x20, 0, 0, 0, 0, 0, 0, 0, 0}));
        std::vector<u8> answer = {5, 0x02, 0x00, 1, 0, 0, 2, 0, 0, 0, 0, 0};
        answer.resize(12 + 498, 0x33);
        seed("wfs_message", "read_answer", msg({0x15}, 0, answer));
        seed("wfs_message", "truncated_answer", msg({0x15}, 0, {5, 0x02, 0x00, 1, 0, 0, 2}));
        seed("wfs_message", "child_info_answer", msg({0x11}, 0, {3, 0x02, 0x00, 1, 1, 0, 0, 2, 14, 0}));
    }

    // UDP datagrams: the end, the source and the seal flags, then the body.
    {
        auto mp2l = [](int bytes, int version, int type, int slot, u32 word) {
            std::vector<u8> d = {0x00, 0x01, 0x05};  // a loopback parent, from slot 1, sealed and read
            std::vector<u8> body(static_cast<std::size_t>(bytes), 0);
            std::memcpy(body.data(), "MP2L", 4);
            body[4] = static_cast<u8>(version);
            body[5] = static_cast<u8>(type);
            body[6] = static_cast<u8>(slot);
            body[7] = 3;
            std::memcpy(&body[12], &word, 4);
            d.insert(d.end(), body.begin(), body.end());
            return d;
        };
        seed("udp_datagram", "join", mp2l(144, 2, 1, 1, 0));
        seed("udp_datagram", "records", mp2l(144, 2, 3, 1, 2));
        auto wide = mp2l(532, 3, 2, 0, 0x80000301u);
        wide[0] = 0x0C;  // a wide loopback child
        wide[1] = 0x00;
        seed("udp_datagram", "accept", wide);
        auto direct = mp2l(144, 2, 1, 0, 0);
        direct[0] = 0x01;  // a direct parent
        direct[1] = 0x4B;
        seed("udp_datagram", "direct_join", direct);
        std::vector<u8> ack = {0x06, 0x20, 0x00, 'V', 'X', 'R', 'A', 1, 0, 16, 0, 'F', 'U', 'Z', 'Z', 'C', 'O', 'D', 'E'};
        seed("udp_datagram", "relay_ack", ack);
        std::vector<u8> aux = {0x06, 0x20, 0x07, 'S', 'Y', 'N', '1', 4, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1};
        aux.resize(3 + 56, 0);
        seed("udp_datagram", "syn1_origin", aux);
        std::vector<u8> voice = {0x00, 0x02, 0x1D, 'S', 'Y', 'N', 'V'};
        voice.resize(3 + 600, 0x77);
        seed("udp_datagram", "voice_long", voice);
        // State sync and voice: the path, the slots, then the message.
        std::vector<u8> body = {0x00, 0x10, 'S', 'Y', 'N', '1', 5, 0, 0, 0, 1, 0, 0, 0, 1, 0x43, 0x48, 2};
        body.resize(2 + 248, 0);
        body[2 + 16] = 0;     // from slot 0
        body[2 + 17] = 3;     // grounded
        body[2 + 34] = 0xFF;  // no state
        body[2 + 35] = 0xFF;
        body[2 + 16 + 92] = 1;  // an attack on slot 1
        seed("sync_voice", "body", body);
        std::vector<u8> delayed = body;
        delayed[0] = 0x02;
        seed("sync_voice", "body_delayed", delayed);
        seed("sync_voice", "ping", std::vector<u8>{0x00, 0x21, 'S', 'Y', 'N', 'P', 0, 2, 255, 0, 1, 2, 3, 4});
        std::vector<u8> spoken = {0x01, 0x03};
        std::vector<s16> pcm(640);
        for (std::size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<s16>((i * 97) % 4000);
        std::vector<u8> packet(kVoicePacketBytes);
        voice_build_packet(packet.data(), 3, 10, pcm.data(), 2);
        spoken.insert(spoken.end(), packet.begin(), packet.end());
        seed("sync_voice", "voice", spoken);
        seed("udp_datagram", "forged", std::vector<u8>{0x01, 0x09, 0x00, 'M', 'P', '2', 'L', 2, 1, 1, 0});
    }

    // Colour presets: a whole one as the menu writes it, one read leniently,
    // and the shapes the reader refuses.
    {
        std::string whole = "[PALETTE]\n";
        for (const char* part : {"CAP", "SHIRT", "PANTS", "GLOVES", "SHOES", "SKIN", "HAIR", "EMBLEM"})
            for (const char* c : {"_R", "_G", "_B"}) whole += std::string(part) + c + " = 200\n";
        seed("palette_preset", "whole", whole);
        seed("palette_preset", "lenient", "; made by hand\r\n[OTHER]\nCAP_R = x\n" + whole + "NAME = keep ; note\n");
        seed("palette_preset", "doubled", whole + "CAP_R = 1\n");
        seed("palette_preset", "wide", "[PALETTE]\nCAP_R = 0255\nCAP_G = 256\nCAP_B\n");
    }

    // Save images: one with a valid slot record, and an erased one.
    {
        std::vector<u8> image(8192, 0xFF);
        u8* r = image.data();
        std::memcpy(r + 2, "qv pello", 8);
        std::memset(r + 10, 0, 68);
        std::memcpy(r + 10, "8000", 4);
        r[10 + 65] = 3;
        u16 sum = 0;
        for (u8 b : {'q', 'v', ' ', 'p', 'e', 'l', 'l', 'o'}) sum = static_cast<u16>(sum + b);
        for (int i = 0; i < 68; ++i) sum = static_cast<u16>(((sum << 1) | (sum >> 15)) ^ r[10 + i]);
        r[0] = static_cast<u8>(sum);
        r[1] = static_cast<u8>(sum >> 8);
        seed("save_slots", "one-slot", image);
        seed("save_slots", "erased", std::vector<u8>(8192, 0xFF));
    }

    // Sound archives: the standard archive, and the same with a larger header
    // (its block table reaching past the usual four entries).
    {
        const Bytes standard = synthetic_sdat().bytes;
        Bytes wide_header = standard_sdat_builder().build(0x60);
        sdat_put16(wide_header, 14, 8);
        for (const char* harness : {"sdat", "snd_arc"}) {
            seed(harness, "standard", standard);
            seed(harness, "wide-header", wide_header);
        }
    }
    // Raw sequences: notes, waits, a loop, a call and its return, a second
    // track opened and a jump back, with the commands' argument prefixes.
    seed("sseq", "notes", std::vector<u8>{0xC1, 100, 0x3C, 100, 8, 0x3E, 90, 0x81, 0x10, 0x80, 4, 0xFF});
    seed("sseq", "loop-and-call",
         std::vector<u8>{0xD4, 2, 0x95, 12, 0, 0, 0x40, 100, 4, 0xFC, 0xFF, 0xFF, 0xC7, 0, 0x3C, 80, 2, 0xFD});
    seed("sseq", "tracks",
         std::vector<u8>{0xFE, 0x03, 0x00, 0x93, 1, 12, 0, 0, 0xE1, 0x90, 0, 0x3C, 127, 16, 0xFF, 0xD0, 1, 0xD3, 2,
                         0xCA, 40, 0x45, 100, 24, 0x94, 11, 0, 0});
    seed("sseq", "variables",
         std::vector<u8>{0xB0, 1, 5, 0, 0xB8, 1, 5, 0, 0xA2, 0xC1, 10, 0xA0, 0x3C, 100, 0, 100, 0, 4, 0xFF});

    // Texture animations of the synthetic model, behind the byte that tells
    // the harness which kind.
    {
        auto tagged = [](u8 kind, const std::vector<u8>& file) {
            std::vector<u8> out{kind};
            out.insert(out.end(), file.begin(), file.end());
            return out;
        };
        seed("texture_anim", "btp", tagged(0, synthetic_model::btp()));
        seed("texture_anim", "bta", tagged(1, synthetic_model::bta(12, "direct")));
        seed("texture_anim", "bma", tagged(2, synthetic_model::bma()));
        // The title engine's files: a joint animation, a pattern animation and
        // the model file.
        seed("title_models", "bca", tagged(0, synthetic_model::bca(6, 0x40, 0x400, 0x800)));
        seed("title_models", "btp", tagged(1, synthetic_model::btp()));
        seed("title_models", "bmd", tagged(2, synthetic_model::bmd()));
        // The title engine's file cache: a joint animation, a pattern
        // animation, a model file, a compressed slot and the panel file.
        seed("title_cache", "bca", tagged(0, synthetic_model::bca(6, 0x40, 0x400, 0x800)));
        seed("title_cache", "btp", tagged(1, synthetic_model::btp()));
        seed("title_cache", "bmd", tagged(2, synthetic_model::bmd()));
        seed("title_cache", "lz77", tagged(3, lz77_compress(pattern_bytes(700, 3))));
        seed("title_cache", "panels", tagged(4, synthetic_model::bmd_with_textures(11)));
    }

    // Custom songs: a short tone in each format, behind the byte that picks the
    // extension (0 wav, 1 flac, 2 mp3, 3 ogg).
    {
        TempDir dir;
        const std::pair<int, int> formats[] = {{0, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                                               {1, SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
                                               {2, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
                                               {3, SF_FORMAT_OGG | SF_FORMAT_VORBIS}};
        const char* const names[] = {"wav", "flac", "mp3", "ogg"};
        for (const auto& [kind, format] : formats) {
            const std::string path = dir.file(std::string("song.") + names[kind]);
            const int rate = kind == 0 ? 22050 : 44100;
            if (!write_song(path, format, rate, kind == 1 ? 1 : 2, rate / 4)) {
                std::fprintf(stderr, "cart_seeds: could not write the %s song\n", names[kind]);
                return 1;
            }
            const std::string bytes = read_file(path);
            seed("custom_song", names[kind], std::string(1, char(kind)) + bytes);
        }
    }

    // Menu theme pictures: a font with glyph pixels, a panel, a button.
    {
        std::vector<std::uint32_t> font(288 * 108, 0);
        for (int y = 0; y < 108; ++y)
            for (int x = 0; x < 288; ++x)
                if ((x % 18) <= (x / 18 + y / 18) % 18 && (y % 18) < 14) font[std::size_t(y) * 288 + x] = 0xFFFF00FFu;
        const std::vector<unsigned char> font_png = minimap_png_bytes(288, 108, font);
        const std::vector<unsigned char> panel_png = minimap_png_bytes(60, 48, minimap_plate_pixels(true));
        std::vector<u8> font_seed{3}, panel_seed{0}, button_seed{1};
        font_seed.insert(font_seed.end(), font_png.begin(), font_png.end());
        panel_seed.insert(panel_seed.end(), panel_png.begin(), panel_png.end());
        button_seed.insert(button_seed.end(), panel_png.begin(), panel_png.end());
        seed("menu_theme", "font", font_seed);
        seed("menu_theme", "panel", panel_seed);
        seed("menu_theme", "button", button_seed);
    }
    // The title engine's 2D files and message file.
    {
        using namespace title_files;
        seed("title_files", "palette", file2d({palette_chunk(2, 16)}));
        seed("title_files", "chars", file2d({chars_chunk(2, 3, true), {1, 2, 3, 4}}));
        seed("title_files", "map", file2d({map_chunk(8, 6)}));
        seed("title_files", "messages", messages({"START", "", "OPTIONS"}));
    }
    // pack.lua texts over the harness's fixed pack folder (tests/fuzz/fuzz_pack_lua.cpp).
    seed("pack_lua", "empty", std::string("-- declares nothing\n"));
    seed("pack_lua", "captured",
         std::string("-- name: My Texture Pack\n-- Generated from local texture capture.\n"
                     "vornax.texture { target = '0123456789abcdef', source = 'assets/a.png' }\n"
                     "vornax.texture { target = 'FEDCBA9876543210', source = 'assets/b.png' }\n"));
    seed("pack_lua", "character",
         std::string("vornax.character { id = 7, base = 1, name = 'Seven', body = 'models/body.bmd', "
                     "head_cap = 'models/cap.bmd', head_no_cap = 'models/../models/nocap.bmd', "
                     "hitbox = { radius = 30, height = 90 }, animations = { run = 'anims/run.bca' } }\n"));
    seed("pack_lua", "theme",
         std::string("vornax.menu_theme { panel = 'assets/a.png', button = 'assets/b.png', "
                     "selected = 'assets/a.png', font = 'assets/b.png', border = 4 }\nvornax.log('themed')\n"));
    seed("pack_lua", "escapes",
         std::string("vornax.character { id = 9, name = 'x', body = '../../etc/passwd', head_cap = 'out/x.bmd' }\n"));
    seed("pack_lua", "loops",
         std::string("local s = ('a'):rep(1000)\nwhile true do pcall(string.find, s, '.-.-.-b') end\n"));
    seed("pack_lua", "handlers",
         std::string("local function f() error({}) end\nfor i = 1, 100 do xpcall(f, function(e) return tostring(e) end) end\n"
                     "print(select('#', ('x=1,y=2'):gsub('(%w+)=(%w+)', '%2=%1')))\n"));

    // Level-edits files: every section kind for the harness's level, a
    // misplaced one, and one cut short.
    {
        using namespace lvlm;
        const std::string good = file(0, {objects(0xFF, 0, 0, repeat(object16(1, 2, 3, 4), 3)), objects(0, 5, 1, object8(0x203, 5, 6, 7)),
                                          objects(1, 1, 5, object16(9, 0, 0, 0)), objects(0xFF, 0, 1, {}), skybox(3)});
        seed("lvlm", "good", good);
        seed("lvlm", "cut", good.substr(0, good.size() - 5));
        seed("lvlm", "no-area", file(0, {objects(4, 0, 0, object16(1, 1, 1, 1))}));
        seed("lvlm", "other-level", file(7, {skybox(0)}));
        seed("lvlm", "empty", file(0, {}));
        // The demo course's own entrances, as they stand, with entrance 0
        // moved, and beside a new coin line and a sky.
        const std::vector<u8> img = demo_course::image();
        const demo_course::SubTable own = demo_course::entrances(img);
        const Section stock = objects(0xFF, 1, own.kind_byte >> 5, own.entries);
        seed("level_edits_course", "stock-entrances", file(demo_course::kLevel, {stock}));
        Section moved = stock;
        const u16 x = u16((moved.entries[2] | moved.entries[3] << 8) + 100);
        moved.entries[2] = u8(x);
        moved.entries[3] = u8(x >> 8);
        seed("level_edits_course", "moved-entrance", file(demo_course::kLevel, {moved}));
        seed("level_edits_course", "coins-and-sky",
             file(demo_course::kLevel, {stock, objects(0xFF, 0, 0, repeat(object16(1, 300, 60, 0), 4)), skybox(2)}));
        seed("level_edits_course", "cut", file(demo_course::kLevel, {stock}).substr(0, 30));
        seed("level_edits_course", "other-level", file(2, {stock}));
    }

    // Palette patch files and the models of the served-file modifications.
    {
        using namespace bmd_fixture;
        seed("palm", "two", palm({{"data/player/pello_model.bmd", "pello_body_pl", std::vector<u16>(16, 0x7C00)},
                                  {"data/player/garro_model.bmd", "garro_body_pl", std::vector<u16>(32, 0x001F)}}));
        seed("palm", "declared-three", palm({{"a.bmd", "t", {1, 2}}}, 3));
        Model dinnet;
        dinnet.bones = {{"skl_root", {}}};
        dinnet.palettes = {{"dinnet_all_16p_pl", std::vector<u16>(64, 0x2108)}};
        seed("palm", "dinnet-model", build(dinnet));
        seed("model_parse", "wall", minigame_wall());
        seed("model_parse", "body", minigame_body());
        seed("model_parse", "head", minigame_head());
        seed("model_parse", "wrapped-body", lz77_tagged(minigame_body()));
        seed("model_parse", "collision", kcl_fixture::build(kcl_fixture::test_scene()));
    }

    if (!write_outside_seeds(g_out.string())) {
        std::fprintf(stderr, "cart_seeds: could not write the outside input's seeds\n");
        return 1;
    }
    return 0;
}
