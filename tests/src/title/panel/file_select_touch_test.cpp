// The file-select menu's page switch and touch step on the engine's records:
// the page of each item and the panel's position word, the page flags, the
// requests a touch and a release make (the navigation's answer, the element
// types' own requests, the back button and the remembered item), and what a
// type-11 or type-12 release leaves alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/title/file_select_touch.h"
#include "src/title/menu_engine_services.h"

namespace {

// Runs the touch step of the file-select menu on plain global records that stand in for the
// engine's. The accessor functions below hand these records to the code under test, while the page
// panel, the navigation and the sound calls are noted in vectors. A test calls reset first, then
// sets the phase, the touched element and the back button, runs FileSelect_StepTouch, and compares
// the requested item, the remembered item, the page flags and the noted calls.
FileSelectItems g_items;
FileSelectCursor g_cursor;
FileSelectControlPanel g_controls;
FileSelectTouch g_touch;
s16 g_last_item;
// One call of the navigation with the items it was given, noted before any answer, so a test can
// tell the request asked for from the one finally stored.
struct Asked {
    s16 current, requested;
};
std::vector<Asked> g_navigations;
struct PageSetUp {
    u32 page;
    fx32 position;
};
std::vector<PageSetUp> g_pages;
std::vector<u32> g_sounds;

}  // namespace

// The code under test reaches its records through these three functions, so what a test writes
// into the globals is what the step reads.
FileSelectCursor* file_select_cursor() { return &g_cursor; }
FileSelectTouch* file_select_touch() { return &g_touch; }
s16* file_select_last_item() { return &g_last_item; }
// The navigation is noted on its way to the engine's own (which keeps the
// request).
extern "C" s16 __real__Z19FileSelect_NavigatessPK15FileSelectTouch(s16, s16, const FileSelectTouch*);
// With the linker's wrap option, calls to the navigation arrive here and the __real_ name leads to
// the original. The names carry the mangled parameter types, so a changed signature needs both
// names and the linker option changed with it.
extern "C" s16 __wrap__Z19FileSelect_NavigatessPK15FileSelectTouch(s16 current, s16 requested,
                                                                   const FileSelectTouch* touch) {
    EXPECT_EQ(touch, &g_touch);
    g_navigations.push_back({current, requested});
    return __real__Z19FileSelect_NavigatessPK15FileSelectTouch(current, requested, touch);
}
void FileSelect_SetUpPagePanel(PanelElement* panel, u32 page, fx32 position) {
    EXPECT_EQ(panel, &g_cursor.pagePanel);
    g_pages.push_back({page, position});
}
// Unlike the navigation this does not pass the call on: no sound is played and just the id is
// kept.
extern "C" void __wrap__ZN5Sound9PlayBank2Ej(u32 id) { g_sounds.push_back(id); }

namespace {

// Fills the fields with odd values (request 9, flags 7, last item -5) so that a test can tell a
// field left alone from one that was written. The clearing also drops the pointers between the
// records, so they are set again here; call this before changing anything for a case.
void reset(s16 current) {
    g_items = {};
    g_items.current = current;
    g_items.requested = 9;
    g_items.page = 2;
    g_items.busy = 1;  // no page switch unless a case asks for it
    g_cursor = {};
    g_cursor.items = &g_items;
    g_cursor.remembered = -1;
    g_cursor.pageFlags[0] = g_cursor.pageFlags[1] = 7;
    g_controls = {};
    g_touch = {};
    g_touch.controls = &g_controls;
    g_last_item = -5;
    g_navigations.clear();
    g_pages.clear();
    g_sounds.clear();
}

TEST(FileSelectTouch, ThePageOfEachItemAndThePanelsPositionWord) {
    struct Case {
        s16 item;
        u32 page;
        bool last;
    };
    const Case cases[] = {{0, 0, false},  {2, 0, false},  {3, 6, false},  {6, 6, false},  {7, 1, false},
                          {8, 2, true},   {13, 2, true},  {14, 3, false}, {16, 3, false}, {17, 4, false},
                          {21, 4, false}, {22, 5, false}, {23, 5, false}, {24, 6, false}, {255, 6, false},
                          {-1, 6, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.item);
        reset(k.item);
        // The 6 is the fallback page. Items 3 to 6, 24 and above, and -1 belong to no page and so
        // must show it.
        FileSelect_ShowPage(0x1234, 6);
        EXPECT_EQ(g_cursor.pageIndex, k.page);
        ASSERT_EQ(g_pages.size(), 1u);
        EXPECT_EQ(g_pages[0].page, k.page);
        EXPECT_EQ(g_pages[0].position, k.page == 1 ? -4288 : -4296);
        // Items 8 to 13, those of page 2, are also stored as the last item; for the others the -5
        // from reset must still stand.
        EXPECT_EQ(g_last_item, k.last ? k.item : -5);
    }
}

TEST(FileSelectTouch, AnIdleItemRecordShowsItsPageFirst) {
    // Item 3 has no page of its own, so the fallback decides. A page word of 255 counts as none:
    // page 1 is shown and the flags become 0 and 1. With page word 4 that page is shown and the
    // flags stay at 7.
    reset(3);
    g_items.busy = 0;
    g_items.page = 255;
    FileSelect_StepTouch();
    ASSERT_EQ(g_pages.size(), 1u);
    EXPECT_EQ(g_pages[0].page, 1u) << "no page word: page 1 for an item of no page";
    EXPECT_EQ(g_cursor.pageFlags[0], 0);
    EXPECT_EQ(g_cursor.pageFlags[1], 1);
    reset(3);
    g_items.busy = 0;
    g_items.page = 4;
    FileSelect_StepTouch();
    ASSERT_EQ(g_pages.size(), 1u);
    EXPECT_EQ(g_pages[0].page, 4u);
    EXPECT_EQ(g_cursor.pageFlags[0], 7) << "a page word leaves the flags";
    reset(3);
    FileSelect_StepTouch();
    EXPECT_TRUE(g_pages.empty()) << "busy: no page switch";
}

TEST(FileSelectTouch, WithoutATouchOnlyAnItemlessMenuElementAsksTheNavigation) {
    struct Case {
        const char* what;
        s16 type, itemId;
        u32 subState;
        s16 requested;
        bool controlsReset;
    };
    // A request of 9 means the navigation was asked and gave back what reset had stored; 255 means
    // no request was left.
    const Case cases[] = {
        {"type 0 without an item: navigation", 0, -1, 0, 9, false},
        {"type 0 with an item: none", 0, 4, 0, 255, false},
        {"type 8, sub-state 1: the control panel reset, navigation", 8, -1, 1, 9, true},
        {"type 8, sub-state 0 with an item: the reset, none", 8, 4, 0, 255, true},
        {"type 8, sub-state 2: no reset", 8, -1, 2, 9, false},
        {"type 3: none", 3, -1, 0, 255, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        reset(5);
        g_controls.flags = 0x10;
        g_controls.pairs[11][1] = 0x77;
        g_touch.phase = 0;
        g_touch.touched = {k.type, k.itemId, k.subState};
        FileSelect_StepTouch();
        EXPECT_EQ(g_items.requested, k.requested);
        // The reset adds bit 0 and keeps the bit 0x10 that was already there, giving 0x11, while
        // the pair value goes to 0.
        EXPECT_EQ(g_controls.flags, k.controlsReset ? 0x11u : 0x10u);
        EXPECT_EQ(g_controls.pairs[11][1], k.controlsReset ? 0u : 0x77u);
    }
}

TEST(FileSelectTouch, AReleaseByElementTypeAndTheBackButton) {
    struct Case {
        const char* what;
        s16 type;
        u32 subState;
        s16 current;
        u32 back;
        s32 remembered;
        s16 asked;       // the request the navigation was given (-1: not asked)
        s16 requested;   // after the step
        s32 rememberedAfter;
        u16 flags0, flags1;
        bool sound;
    };
    // Most rows about other rules set the back button to 1, because without it an item such as 5
    // has its request replaced by 23. The rows for types 11 and 12 start from items 15 and 22,
    // where going on would change the remembered item, so an unchanged value shows that the step
    // ended early.
    const Case cases[] = {
        {"type 0 on items 17-19 asks 21", 0, 0, 18, 1, -1, 21, 21, -1, 7, 7, false},
        {"type 0 elsewhere keeps the request", 0, 0, 20, 1, -1, 9, 9, -1, 7, 7, false},
        {"type 1 on item 21 asks 17", 1, 0, 21, 1, -1, 17, 17, -1, 7, 7, false},
        {"type 7 on items 17-19 asks 14", 7, 0, 19, 1, -1, 14, 14, -1, 7, 7, false},
        {"a sub-state sets no request", 7, 1, 19, 1, -1, 9, 9, -1, 7, 7, false},
        {"type 11 ends the step with 255", 11, 0, 15, 0, -1, -1, 255, -1, 7, 7, false},
        {"type 12 likewise", 12, 0, 22, 1, 3, -1, 255, 3, 7, 7, false},
        {"type 12 in a sub-state goes on", 12, 2, 20, 1, -1, 9, 9, -1, 7, 7, false},
        {"on 22 with the back button: the remembered item", 5, 0, 22, 1, 16, 9, 16, -1, 0, 1, false},
        {"on 23 without it: the navigation's", 5, 0, 23, 0, 16, 9, 9, 16, 7, 7, false},
        {"elsewhere without it: 23 and the item remembered", 5, 0, 5, 0, -1, 9, 23, 5, 1, 0, false},
        {"from no item: the sound too", 5, 0, 255, 0, -1, 9, 23, 255, 1, 0, true},
        {"on 15: remembered at the end", 5, 0, 15, 1, -1, 9, 9, 15, 7, 7, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        reset(k.current);
        g_cursor.remembered = k.remembered;
        // Phase 5 is the release; the element's item is -1 throughout, so type and sub-state alone
        // tell the rows apart.
        g_touch.phase = 5;
        g_touch.touched = {k.type, -1, k.subState};
        g_touch.backButton = k.back;
        FileSelect_StepTouch();
        if (k.asked < 0) {
            EXPECT_TRUE(g_navigations.empty());
        } else {
            ASSERT_EQ(g_navigations.size(), 1u);
            EXPECT_EQ(g_navigations[0].current, k.current);
            EXPECT_EQ(g_navigations[0].requested, k.asked);
        }
        // The stored request can differ from the one the navigation saw: on item 22 with the back
        // button it is asked with 9, and then the remembered 16 replaces the answer and the memory
        // returns to -1.
        EXPECT_EQ(g_items.requested, k.requested);
        EXPECT_EQ(g_cursor.remembered, k.rememberedAfter);
        EXPECT_EQ(g_cursor.pageFlags[0], k.flags0);
        EXPECT_EQ(g_cursor.pageFlags[1], k.flags1);
        EXPECT_EQ(g_sounds, k.sound ? std::vector<u32>{3} : std::vector<u32>{});
    }
}

// Without the title module's navigation map the engine's own navigation
// keeps the request.
TEST(FileSelectTouch, TheNavigationKeepsTheRequestWithoutTheTitlesMap) {
    // This call passes through the wrapper above as well, which expects to be given &g_touch.
    for (s16 requested : {s16(0), s16(17), s16(255)})
        EXPECT_EQ(FileSelect_Navigate(3, requested, &g_touch), requested);
}

TEST(FileSelectTouch, AnyOtherPhaseClearsTheRequest) {
    for (u32 phase : {1u, 2u, 4u, 6u}) {
        SCOPED_TRACE(phase);
        reset(14);
        g_touch.phase = phase;
        FileSelect_StepTouch();
        EXPECT_EQ(g_items.requested, 255);
        EXPECT_TRUE(g_navigations.empty());
        // The step does not stop at clearing the request: item 14 is still remembered at its end.
        EXPECT_EQ(g_cursor.remembered, 14);
    }
}

}  // namespace
