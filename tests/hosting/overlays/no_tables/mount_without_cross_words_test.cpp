// The overlay mount in a program built without tables: the build gives no
// contested cross words, so the mount binds none and says so once; it prints
// no summary of 0 words that would read as a check that passed.
#include <cstring>

#include "hosting/modules/level_overlay.h"
#include "hosting/overlays/cross_words.h"
#include "hosting/overlays/overlay_mount.h"
#include "tests/support/fresh_process.h"

namespace {

// A synthetic overlay with its own translator and fix-up.
u8 g_image[0x400];
const u32 g_start = kLevelOverlayBase;
const u32 g_end = kLevelOverlayBase + 0x400;
int g_fixups = 0;

u8* translate(u32 address) {
    if (address < kLevelOverlayBase || address >= g_end) return nullptr;
    return g_image + (address - kLevelOverlayBase);
}
void fixup() { ++g_fixups; }

OverlayDescriptor row(s32 level, const char* name) {
    OverlayDescriptor d{};
    d.level = level;
    d.description = name;
    d.overlay = name;
    d.level_data = kLevelOverlayBase + 0x100;
    d.fixup = fixup;
    d.translate = translate;
    d.start_word = &g_start;
    d.end_word = &g_end;
    return d;
}

TEST(OverlayMount, WithoutTheBuildsCrossWordsOneLineSaysNoneWereChecked) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        c.expect(cross_word_tables().words == nullptr, "this build's tables carry no cross words");
        const OverlayDescriptor rows[2] = {row(4, "ov012"), row(7, "ov016")};
        u32 cache[2] = {};
        StderrCapture err;
        for (int pass = 0; pass < 2; ++pass)
            for (int k = 0; k < 2; ++k)
                c.expect(overlay_mount_row(rows[k], cache[k], nullptr) == g_image + 0x100, "row mounted");
        c.eq(g_fixups, 2, "each row fixed up once");
        const std::string text = err.text();
        c.eq(text.find("contested cross words,"), std::string::npos, "no summary");
        const std::string line =
            "[xl-seat] this build's tables carry no contested cross words: none was checked against the cartridge, "
            "and none was bound\n";
        c.contains(text, line, "the note");
        c.eq(text.find(line), text.rfind(line), "said once");
    });
}

}  // namespace
