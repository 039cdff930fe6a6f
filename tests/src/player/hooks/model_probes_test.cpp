// The texture dump of a model file: every texture, palette and material once
// per file, a file seen already printing nothing; the versus colour probe's
// line for a missing model.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/low_arena.h"
#include "src/models/bmd.h"
#include "src/models/model.h"
#include "src/player/player_model_probes.h"
#include "src/player/player_services.h"
#include "tests/support/fresh_process.h"
#include "tests/support/synthetic_model.h"

namespace {

int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A checked and relocated copy of a synthetic model file in low memory.
u8* model_file(u32 textures) {
    const synthetic_model::Bytes bytes = synthetic_model::bmd_with_textures(textures);
    auto* file = static_cast<u8*>(low_alloc(bytes.size(), 16, "a test model file"));
    std::memcpy(file, bytes.data(), bytes.size());
    EXPECT_TRUE(bmd_relocate_checked(file, u32(bytes.size()), "test model"));
    return file;
}

TEST(TexModelDump, EachFileOnceWithItsTables) {
    EXPECT_IN_FRESH_PROCESS([](Checks& k) {
        static Model model;
        std::memset(&model, 0, sizeof model);
        model.data.file = model_file(3);
        StdoutCapture out;
        k.eq(player_texmodel_dump(&model), 1, "the first dump");
        k.eq(player_texmodel_dump(&model), 0, "the file was seen");
        const std::string text = out.text();
        const BmdHeader* h = reinterpret_cast<const BmdHeader*>(model.data.file.get());
        k.eq(count(text, "[texmodel] file="), 1, "one header line");
        k.contains(text, " tex=3 pal=" + std::to_string(h->palette_count) + " mat=" + std::to_string(h->material_count),
                   "the counts");
        k.eq(count(text, "\n  tex "), 3, "a line per texture");
        k.eq(count(text, "\n  pal "), int(h->palette_count), "a line per palette");
        k.eq(count(text, "\n  mat "), int(h->material_count), "a line per material");
        static Model empty;
        std::memset(&empty, 0, sizeof empty);
        k.eq(player_texmodel_dump(&empty), 0, "no file");
        k.eq(player_texmodel_dump(nullptr), 0, "no model");
    });
}

TEST(VsColourLines, AMissingModelSaysSo) {
    StderrCapture err;
    player_material_lines(nullptr, "head", nullptr);
    EXPECT_NE(err.text().find(" slot-1 head model=NULL\n"), std::string::npos) << err.text();
}

}  // namespace
