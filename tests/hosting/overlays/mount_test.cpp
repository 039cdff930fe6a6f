// The level overlay mount: the descriptor table, the row choice and its fatal
// list, the mount of synthetic overlays (fix-ups once, translation, cache,
// rock-collision word, a level-data address outside the overlay), and every
// row of this program's table mounted over the synthetic module set.
#include <set>

#include "hosting/modules/level_overlay.h"
#include "hosting/overlays/cross_words.h"
#include "hosting/overlays/overlay_mount.h"
#include "platform/env.h"
#include "tests/hosting/modules/module_data_fixture.h"
#include "tests/support/fresh_process.h"

namespace {

// ---- Synthetic overlays: three images with their own translators and fix-ups ----

struct Synthetic {
    // The address one past the overlay's last byte. It can be changed because the rock-collision
    // test moves it, and the rows read it through a pointer.
    u32 end;
    // Must reach past offset 0x2B2C, where the rock-collision test translates 0x02113CCC
    // (0x02113CCC - 0x021111A0), so 0x3000 bytes leave room.
    u8 image[0x3000];
    int fixups = 0;
};
Synthetic g_ov[3] = {{kLevelOverlayBase + 0x400, {}, 0}, {kLevelOverlayBase + 0x200, {}, 0}, {kLevelOverlayBase + 0x400, {}, 0}};
const u32 g_start = kLevelOverlayBase;

// The translator takes an address and nothing else, so the overlay's index is baked in as N. The
// range is half open: with an end of base + 0x200, base + 0x1FF translates and base + 0x200 gives
// null.
template <int N> u8* translate(u32 address) {
    if (address < kLevelOverlayBase || address >= g_ov[N].end) return nullptr;
    return g_ov[N].image + (address - kLevelOverlayBase);
}
// Counts its runs, so a test can tell a repeated patch from a cached mount; the bytes alone would
// not show it, since a second run writes the same word.
template <int N> void fixup() {
    ++g_ov[N].fixups;
    const u32 word = host(g_ov[N].image + 0x40);  // the image's word 0 points at its byte 0x40
    std::memcpy(g_ov[N].image, &word, 4);
}

// `n` must be the same index that `f` and `t` were instantiated with, or the range and the image
// would belong to different overlays. The row keeps the address of `end`, so a later change to it
// reaches rows already built.
OverlayDescriptor row(s32 level, const char* name, u32 level_data, OverlayFixup* f, OverlayTranslate* t, int n) {
    OverlayDescriptor d{};
    d.level = level;
    d.description = name;
    d.overlay = name;
    d.level_data = level_data;
    d.fixup = f;
    d.translate = t;
    d.start_word = &g_start;
    d.end_word = &g_ov[n].end;
    return d;
}

// Row k uses g_ov[k], which the tests rely on when they index both with one number. The level data
// of level 9 sits at +0x3FC, the last word before its end at +0x400.
std::vector<OverlayDescriptor> synthetic_rows() {
    return {row(4, "ov012", kLevelOverlayBase + 0x100, fixup<0>, translate<0>, 0),
            row(7, "ov016", kLevelOverlayBase + 0x80, fixup<1>, translate<1>, 1),
            row(9, "ov017", kLevelOverlayBase + 0x3FC, fixup<2>, translate<2>, 2)};
}

TEST(OverlayMount, EachRowIsFixedUpOnceTranslatedAndCached) {
    // The counters in g_ov are global and other tests mount the same rows, so the check for
    // exactly one fix-up needs a process of its own.
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_TRACE_MOUNT", "");
        const auto rows = synthetic_rows();
        // A zero word means not mounted yet: the first pass patches and fills it, the second finds
        // it filled.
        u32 cache[3] = {};
        StderrCapture err;
        for (int pass = 0; pass < 2; ++pass) {
            for (int k = 0; k < 3; ++k) {
                u8* data = overlay_mount_row(rows[k], cache[k], nullptr);
                c.expect(data == g_ov[k].image + (rows[k].level_data - kLevelOverlayBase),
                         "row " + std::to_string(k) + ": the level data's host pointer");
                c.eq(cache[k], host(data), "row " + std::to_string(k) + ": cached");
                // Checked in both passes: 1 after the first shows that the fix-up ran, 1 after the
                // second that the cached mount skipped it.
                c.eq(g_ov[k].fixups, 1, "row " + std::to_string(k) + ": the fix-ups ran once");
                c.eq(word_at(g_ov[k].image), host(g_ov[k].image + 0x40), "row " + std::to_string(k) + ": relinked");
            }
        }
        const std::string text = err.text();
        c.contains(text, "[mount] level 4: PATCHING (ov012)\n", "first mount");
        char hit[96];
        std::snprintf(hit, sizeof hit, "[mount] level 9: CACHE HIT %p (the patch pass does not run)\n",
                      static_cast<void*>(g_ov[2].image + 0x3FC));
        c.contains(text, hit, "second mount");
        std::size_t summaries = 0;
        for (std::size_t p = text.find("contested cross words"); p != std::string::npos;
             p = text.find("contested cross words", p + 1))
            ++summaries;
        // Three rows in two passes make six mounts, and each prints one summary.
        c.eq(summaries, 6u, "the cross words are rebound at every mount, cached or not");
        // The synthetic module set's one word is ov001's, with copies in ov002 and
        // ov078: bound to ov002's at every level of these rows, which load no ov078.
        c.contains(text,
                   "  [xl-seat] level 9: 1 contested cross words, 1 bound to the resident copy, 0 owner not loaded, 0 "
                   "no resident copy, 0 doubly covered (0 written)\n",
                   "the build's word bound");
        // Level 4 is mounted first, so it is the mount that writes the word; later mounts find it
        // already bound and report 0 written.
        c.contains(text, "  [xl-seat] level 4: 1 contested cross words, 1 bound to the resident copy, 0 owner not loaded, 0 "
                         "no resident copy, 0 doubly covered (1 written)",
                   "written at the first mount");
    });
}

TEST(OverlayMount, TheRockCollisionWordOfOv016) {
    struct Case {
        u32 held;
        bool fatal;
        // Zero is also the real expected value of the third case, so the check below tells the
        // cases apart by `held`, not by this field.
        u32 after;  // 0: the translation of 0x02113CCC's overlay offset
    };
    // The synthetic ov016 is shorter than the real one: its range ends at +0x200,
    // so the rock record's address is checked against a row whose translator
    // covers it.
    const Case cases[] = {{0x02113CCC, false, 0}, {0x12345678, false, 0x12345678}, {0, false, 0}};
    for (const Case& k : cases) {
        // Moves the end so that 0x02113CCC is the last word inside the range; with the usual end
        // at +0x200 the translator would return null for it.
        g_ov[1].end = 0x02113CCC + 4;
        auto rows = synthetic_rows();
        // A fresh zero cache for each case makes every mount a first one.
        u32 cache = 0;
        u32 rock = k.held;
        overlay_mount_row(rows[1], cache, &rock);
        if (k.held == 0x02113CCC)
            EXPECT_EQ(rock, host(g_ov[1].image + (0x02113CCC - kLevelOverlayBase)));
        else
            EXPECT_EQ(rock, k.after) << std::hex << k.held;
        // g_ov outlives the loop, so the short range is put back for the mounts that follow.
        g_ov[1].end = kLevelOverlayBase + 0x200;
    }
    // A row that is not ov016's leaves the word alone.
    auto rows = synthetic_rows();
    u32 cache = 0, rock = 0x02113CCC;
    overlay_mount_row(rows[0], cache, &rock);
    EXPECT_EQ(rock, 0x02113CCCu);
    // In this style the child starts the test program anew and runs this test again up to the
    // death statement, so the code above must give the same result when repeated.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            u32 c2 = 0;
            u32 wrong = 0x02100000;
            overlay_mount_row(synthetic_rows()[1], c2, &wrong);
        },
        testing::KilledBySignal(SIGABRT),
        "FATAL: STATIC_ROCK CLPS seat: data_ov102_0214e190\\[0\\] holds 02100000, ROM says 02113ccc -- WRONG BYTES\n");
}

TEST(OverlayMount, ALevelDataAddressOutsideTheOverlayIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The end is exclusive, so an address equal to it is already outside: 0x021111A0 + 0x200 =
    // 0x021113A0. The expected text is a regular expression, hence the escaped brackets.
    EXPECT_EXIT(
        {
            auto rows = synthetic_rows();
            rows[1].level_data = kLevelOverlayBase + 0x200;  // the first byte past ov016's range
            u32 cache = 0;
            overlay_mount_row(rows[1], cache, nullptr);
        },
        testing::KilledBySignal(SIGABRT),
        "FATAL: ov016 mount: 0x021113a0 outside the overlay \\[0x021111a0, 0x021113a0\\)\n");
    // The level data of this row stays within range, so the absent routines alone cause the abort.
    EXPECT_EXIT(
        {
            auto rows = synthetic_rows();
            rows[0].fixup = nullptr;
            rows[0].translate = nullptr;
            u32 cache = 0;
            overlay_mount_row(rows[0], cache, nullptr);
        },
        testing::KilledBySignal(SIGABRT), "FATAL: ov012 mount: this build carries no image of the overlay\n");
}

// ---- The row choice ----

TEST(HostedLevel, TheFirstRowOfTheLevelAndTheFatalListOfTheRest) {
    // The result is the row's index, not the level: level 7 is found at index 1.
    const auto rows = synthetic_rows();
    EXPECT_EQ(hosted_level_choose_from(rows.data(), 3, 7), 1);
    EXPECT_EQ(hosted_level_choose_from(rows.data(), 3, 9), 2);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The anchors at both ends require this line to be all that the child writes to stderr, with
    // the rows listed in table order.
    EXPECT_EXIT(hosted_level_choose_from(synthetic_rows().data(), 3, 5), testing::KilledBySignal(SIGABRT),
                "^FATAL: level 5 is not a hosted level. Hosted: 4 \\(ov012\\) 7 \\(ov016\\) 9 \\(ov017\\)\n$");
}

TEST(HostedLevel, WithoutALevelOrSwitchLevelOneAndLevel41IsNotHosted) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child prints to stderr because that is the stream the death test matches, and leaves
    // with status 0, so an abort inside the choice fails the test.
    EXPECT_EXIT(
        {
            env_unset("VORNAX_LEVEL");
            std::fprintf(stderr, "row %d\n", hosted_level_choose());
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "^row 0\n$");
    // Level 48 is at row 32: the table is not sorted by level, so a row index can't stand in for a
    // level.
    EXPECT_EXIT(
        {
            env_set("VORNAX_LEVEL", "48");
            std::fprintf(stderr, "row %d\n", hosted_level_choose());
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "^row 32\n$");
    // Built from the table itself, so the expected list follows any change to the rows or their
    // order.
    std::string list = "^FATAL: level 41 is not a hosted level. Hosted:";
    for (int k = 0; k < kOverlayDescriptorCount; ++k) {
        const OverlayDescriptor& d = overlay_descriptors()[k];
        list += " " + std::to_string(d.level) + " \\(" + d.description.get() + "\\)";
    }
    EXPECT_EXIT(
        {
            env_set("VORNAX_LEVEL", "41");
            hosted_level_choose();
        },
        testing::KilledBySignal(SIGABRT), list + "\n$");
}

// ---- This program's table ----

TEST(OverlayDescriptors, FiftyOneRowsOneLevelEachWithTheOverlayOfItsLevel) {
    const OverlayDescriptor* rows = overlay_descriptors();
    std::set<int> levels;
    for (int k = 0; k < kOverlayDescriptorCount; ++k) {
        const OverlayDescriptor& d = rows[k];
        EXPECT_TRUE(levels.insert(d.level).second) << "level " << d.level << " twice";
        char name[16];
        // A level's overlay number is the level plus 8, so level 51 gives "ov059". The mask keeps
        // the number to three digits, which fit the buffer.
        std::snprintf(name, sizeof name, "ov%03d", (d.level + 8) & 0xFF);
        EXPECT_STREQ(d.overlay.get(), name) << "row " << k;
        EXPECT_EQ(d.flag, k == 0 ? 1u : 0u) << "row " << k;
        const LevelOverlayShape* shape = level_overlay_shape(d.level + 8);
        // Stops the test here on null, because the shape is dereferenced just below.
        ASSERT_NE(shape, nullptr) << "row " << k;
        EXPECT_GE(d.level_data, kLevelOverlayBase) << "row " << k;
        EXPECT_LT(d.level_data, shape->range_end) << "row " << k;
    }
    // 51 distinct levels with lowest 0, highest 51 and no 41 can only be 0 to 51 without 41.
    EXPECT_EQ(levels.size(), 51u);
    EXPECT_EQ(levels.count(41), 0u);
    EXPECT_EQ(*levels.begin(), 0);
    EXPECT_EQ(*levels.rbegin(), 51);
    EXPECT_EQ(rows[0].level, 1);
    EXPECT_EQ(rows[46].level, 51);
}

// Every row of the program's table mounted over the synthetic module set: the
// overlay's own fix-up list is applied and the level data translates into the
// overlay's buffer.
TEST(OverlayDescriptors, EveryRowMountsOverTheModuleSet) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        // Must come before the loop, which compares each row with the overlays of this set.
        apply_module_set();
        StderrCapture quiet;
        for (int k = 0; k < kOverlayDescriptorCount; ++k) {
            const OverlayDescriptor& d = overlay_descriptors()[k];
            const LevelOverlayImage& image = overlay_of(d.level + 8);
            const std::string what = std::string(d.overlay.get()) + " (row " + std::to_string(k) + ")";
            c.expect(d.translate.get() == image.translate && d.fixup.get() == image.fixup, what + ": its routines");
            c.eq_hex(*d.end_word.get(), level_overlay_shape(image.module)->range_end, what + ": end word");
            // Indexed by row, not by level, like the cache words below.
            u8* data = mount_level_overlay[k]();
            c.expect(data == image.image + (d.level_data - kLevelOverlayBase), what + ": level data");
            c.eq_hex(overlay_mount_cache()[k], host(data), what + ": cache word");
            c.expect(in_qvstate(&overlay_mount_cache()[k], 4), what + ": the cache word is in the image");
            // After the fix-ups, each pair's field holds the 32-bit host address of its target
            // within the same image. Only the first wrong pair is reported, to keep a broken
            // overlay from flooding the output.
            for (u32 p = 0; p < image.pair_count; ++p)
                if (word_at(image.image + image.pairs[p].field) != host(image.image + image.pairs[p].target)) {
                    c.expect(false, what + ": fix-up pair " + std::to_string(p));
                    break;
                }
            c.expect(mount_level_overlay[k]() == data, what + ": the second mount gives the cached pointer");
            c.expect(console_to_host(d.level_data, k) == data, what + ": console_to_host");
        }
        c.expect(console_to_host(0x02000010, 0) == reinterpret_cast<void*>(std::uintptr_t{0x02000010}),
                 "main memory is itself");
        c.expect(console_to_host(0x04000130, 0) == reinterpret_cast<void*>(std::uintptr_t{0x04000130}),
                 "a register is itself");
        // The second argument is again a row index: 41 here is a row of the table, not the level
        // 41 that the table lacks.
        c.expect(console_to_host(0x02111CC0, 41) == nullptr, "past ov008's range: none");
        c.expect(console_to_host(0x08000000, 0) == nullptr, "outside every range: none");
    });
}

}  // namespace
