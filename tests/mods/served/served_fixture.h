// A synthetic dump for the served-file tests: catalogue tables and extracted
// files under a folder of their own (the asset root), the served-file hooks
// installed as the program installs them, and the file layer's patch pass run
// over it, keeping what it places for each file id.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "hal/cartridge/card_patch.h"
#include "hal/cartridge/fs_catalogue.h"
#include "mods/served/asset_mods.h"
#include "mods/served/served_state.h"
#include "platform/env.h"
#include "tests/support/bmd_builder.h"
#include "tests/support/run_vornax.h"

namespace served_test {

using Bytes = std::vector<std::uint8_t>;

struct Dump {
    TempDir root;
    std::vector<std::pair<std::string, Bytes>> files;  // by catalog id
    std::map<unsigned, Bytes> placed;                  // what the patch pass placed, unwrapped

    // Catalog id 0 is a file no modification names (0 means "not found" to the lookups).
    Dump() { add("data/first.bin", Bytes(16, 0xAA)); }

    unsigned add(const std::string& path, const Bytes& bytes) {
        files.emplace_back(path, bytes);
        return unsigned(files.size() - 1);
    }
    void write() const {
        std::string list = "file_id\thex_id\tpath\tkind\tsize\n";
        for (unsigned i = 0; i < files.size(); ++i) {
            list += std::to_string(i) + "\t0x0\t" + files[i].first + "\tdata\t" + std::to_string(files[i].second.size()) + "\n";
            root.write("extracted/qvd/files/" + files[i].first,
                       std::string(files[i].second.begin(), files[i].second.end()));
        }
        root.write("build/assets/files.tsv", list);
        root.write("build/assets/handles.tsv", "handle\tid\n");
    }
    // Writes the dump, installs the hooks with `settings` and runs the pass;
    // returns what the hooks printed.
    std::string serve(const ServedSettings& settings) {
        write();
        env_set("VORNAX_ASSET_ROOT", root.path().c_str());
        fs_catalog_reset_for_tests();
        file_claims_hook = nullptr;
        file_content_hook = nullptr;
        file_id_map_hook = nullptr;
        served_files_install();
        served_files_reset_for_tests(&settings);
        placed.clear();
        current() = this;
        testing::internal::CaptureStderr();
        card_patch_pass(place);
        std::string log = testing::internal::GetCapturedStderr();
        current() = nullptr;
        return log;
    }
    // The bytes the game is served for a file: the placed copy, else the cartridge's own.
    Bytes served(unsigned id) const {
        auto it = placed.find(id);
        return it != placed.end() ? it->second : files[id].second;
    }
    static Dump*& current() {
        static Dump* d = nullptr;
        return d;
    }
    static void place(u32 id, const void* data, u32 size) {
        FileBytes out;
        ASSERT_TRUE(lz77_unwrap(static_cast<const u8*>(data), size, out));
        current()->placed[id] = Bytes(out.data, out.data + out.size);
    }
};

inline void clear_hooks() {
    file_claims_hook = nullptr;
    file_content_hook = nullptr;
    file_id_map_hook = nullptr;
    served_files_reset_for_tests(nullptr);
    for (const char* v : {"VORNAX_VS_COLORS", "VORNAX_VS_CHAR_COLORS", "VORNAX_VS_CHARS", "VORNAX_STAGE_GEOM",
                          "VORNAX_LOVESME_MODEL", "VORNAX_LOVESME_WEAVE_DUMP"})
        env_unset(v);
}

// A character model of two colour tables ("<stem>_body_pl" of `n` colours and "<stem>_eye_pl" of 16).
inline Bytes character_model(const std::string& stem, int n = 16, std::uint16_t base = 0x0421) {
    bmd_fixture::Model m;
    m.bones = {{"skl_root", {}}};
    bmd_fixture::Palette body{stem + "_body_pl", {}}, eye{stem + "_eye_pl", {}};
    for (int i = 0; i < n; ++i) body.colours.push_back(std::uint16_t(base + i));
    for (int i = 0; i < 16; ++i) eye.colours.push_back(std::uint16_t(0x7000 + i));
    m.palettes = {body, eye};
    return bmd_fixture::build(m);
}

// Dinnet's model with the four stacked rows of "dinnet_all_16p_pl": row r
// holds a ramp of one hue (green, red, blue, yellow).
inline Bytes dinnet_model() {
    bmd_fixture::Model m;
    m.bones = {{"skl_root", {}}};
    bmd_fixture::Palette rows{"dinnet_all_16p_pl", {}};
    const int hue[4][3] = {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {1, 1, 0}};
    for (int r = 0; r < 4; ++r)
        for (int i = 0; i < 16; ++i) {
            const int v = 8 + i;
            rows.colours.push_back(std::uint16_t(hue[r][0] * v | (hue[r][1] * v) << 5 | (hue[r][2] * v) << 10));
        }
    m.palettes = {rows, {"dinnet_eye_pl", std::vector<std::uint16_t>(16, 0x1234)}};
    return bmd_fixture::build(m);
}

// A Dinnet head: one row of sixteen colours in "dinnet_all_16p_pl".
inline Bytes dinnet_head_model() {
    bmd_fixture::Model m;
    m.bones = {{"head", {}}};
    m.palettes = {{"dinnet_all_16p_pl", std::vector<std::uint16_t>(16, 0x0200)}};
    return bmd_fixture::build(m);
}

}  // namespace served_test
