// The title display's frame order and its 3D screen switch, with the title
// screen's, the drawing toy's, the item markers', the number billboards' and
// the camera presets' own bodies noted on their way:
// the 3D pass by screen state (the title frames, the drawing toy's, the file
// select's), the sprite pass, and the switch's light target, shading bits,
// toon table and its files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qvo/io/io.h"
#include "src/title/camera.h"
#include "src/title/display.h"
#include "src/title/layers.h"
#include "src/title/resources.h"
#include "src/title/sprite_set.h"
#include "src/title/title_display_services.h"
#include "tests/src/title/screen_fixture.h"
#include "test_wraps.h"

namespace draw_order {
std::vector<std::string>& calls() {
    static std::vector<std::string> c;
    return c;
}
void note(const std::string& s) { calls().push_back(s); }
}  // namespace draw_order

// The title screen's, the drawing toy's, the item markers', the number
// billboards' and the camera presets' own bodies, each noted on its way there
// (the linker routes the display's calls here first).
namespace title {
struct TitleCamera;
struct TouchItem;
}  // namespace title
extern "C" {
void REAL_title_TitleScreen_FaceFrame();
void WRAP_title_TitleScreen_FaceFrame() {
    draw_order::note("face frame");
    REAL_title_TitleScreen_FaceFrame();
}
void REAL_title_TitleScreen_DrawFaceBillboards();
void WRAP_title_TitleScreen_DrawFaceBillboards() {
    draw_order::note("face billboards");
    REAL_title_TitleScreen_DrawFaceBillboards();
}
void REAL_title_DrawingToy_Draw();
void WRAP_title_DrawingToy_Draw() {
    draw_order::note("toy");
    REAL_title_DrawingToy_Draw();
}
void REAL_title_DrawingToy_DrawMarkers(const title::TitleCamera* camera);
void WRAP_title_DrawingToy_DrawMarkers(const title::TitleCamera* camera) {
    draw_order::note("toy markers");
    REAL_title_DrawingToy_DrawMarkers(camera);
}
void REAL_title_DrawingToy_Load(u32 mode, u32 face);
void WRAP_title_DrawingToy_Load(u32 mode, u32 face) {
    draw_order::note("toy loaded " + std::to_string(mode) + " " + std::to_string(face));
    REAL_title_DrawingToy_Load(mode, face);
}
void REAL_title_TitleCamera_Preset(s32 preset);
void WRAP_title_TitleCamera_Preset(s32 preset) {
    draw_order::note("preset " + std::to_string(preset));
    REAL_title_TitleCamera_Preset(preset);
}
void REAL_title_MarkerPair_Draw(u32 item, const title::TitleCamera* camera);
void WRAP_title_MarkerPair_Draw(u32 item, const title::TitleCamera* camera) {
    if (item == 0 || item == 23) draw_order::note("item markers " + std::to_string(item));
    REAL_title_MarkerPair_Draw(item, camera);
}
void REAL_title_Billboard_DrawNumber(const title::TouchItem* item, s32 value);
void WRAP_title_Billboard_DrawNumber(const title::TouchItem* item, s32 value) {
    draw_order::note("number " + std::to_string(value));
    REAL_title_Billboard_DrawNumber(item, value);
}
}

namespace {

using namespace screen_fixture;
using V = std::vector<std::string>;

struct DrawOrder : ScreenTest {
    void SetUp() override {
        ScreenTest::SetUp();
        draw_order::calls().clear();
    }
};

TEST_F(DrawOrder, TheThreeDPassByScreen) {
    struct Row {
        s16 screen, top;
        bool busy;
        V want;
    };
    const Row rows[] = {
        {0, 3, false, {"face billboards", "item markers 0", "item markers 23", "face frame"}},
        {1, 0, true, {"face billboards", "item markers 0", "item markers 23", "face frame"}},
        {1, 2, false, {"toy markers", "item markers 0", "item markers 23", "toy"}},
        {3, 0, false, {"toy markers", "item markers 0", "item markers 23", "toy"}},
        {5, 4, true, {"number 12", "number -1", "number 120", "item markers 0", "item markers 23"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "screen " << r.screen << " top " << r.top);
        TearDown();
        SetUp();
        make_engine(r.screen, r.top);
        frame(0);
        e->menu->stars[0] = 12;
        e->menu->stars[1] = -1;
        e->menu->stars[2] = 120;
        if (r.busy) title::MsgWindow::State().state = title::MsgWindowState::kShown;
        draw_order::calls().clear();
        title::Display::Draw3D();
        EXPECT_EQ(draw_order::calls(), r.want);
    }
}

TEST_F(DrawOrder, TheSpritePassHidesWhatNoListShows) {
    make_engine(5, 0);
    make_sprite_set();
    frames(2, 0);  // the page sprites hide on page 1
    title::SpriteSet* set = e->sprites;
    for (u32 i = 0; i < 2; ++i) std::memset(set->buffers[i].get(), 0xAB, 1024);
    draw_order::calls().clear();
    title::Display::DrawSprites(set);
    // Nothing is on page 1: every entry of both buffers is the hidden word.
    for (u32 i = 0; i < 2; ++i) {
        const u32* w = reinterpret_cast<const u32*>(set->buffers[i].get());
        for (u32 k = 0; k < 256; ++k) ASSERT_EQ(w[k], 192u) << i << " " << k;
    }
}

TEST_F(DrawOrder, TheScreenSwitch) {
    static const Vec3 targets[3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    static const Vec3 second{10, 11, 12};
    data().bind("title.display.light_targets", targets).bind("title.display.light1_target", &second, sizeof second);
    make_engine(0, 0);
    e->lights[0] = title::Light::New(0);
    e->lights[1] = title::Light::New(1);
    e->face.index = 1;
    e->left_by_touch = 0;
    struct Row {
        u32 screen;
        u32 before, shading;  // DISP3DCNT bit 1 before and after the switch
        u32 toon;     // the toon table shown
        V want;
    };
    const Row rows[] = {
        {0, 2, 0, 0, {"preset 1"}},
        {1, 2, 2, 0, {"preset 2", "toy loaded 0 1"}},
        {2, 0, 2, 4, {"preset 3"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.screen);
        io_write(0x04000060, r.before, 4);
        draw_order::calls().clear();
        title::Display::SwitchScreen(r.screen);
        EXPECT_EQ(draw_order::calls(), r.want);
        EXPECT_EQ(e->lights[0]->target.x, targets[r.screen].x);
        EXPECT_EQ(e->lights[0]->target.z, targets[r.screen].z);
        EXPECT_EQ(io_read(0x04000060, 4) & 2, r.shading);
        EXPECT_EQ(e->colours[0]->colours[3], toon(r.toon, 3));
        EXPECT_EQ(title::TitleFiles::Peek(title::TitlePanels::kFileSlot), nullptr);
    }
    EXPECT_EQ(e->lights[1]->target.y, second.y);
    EXPECT_EQ(e->lights[1]->colour, 0x18c6);
    for (auto& l : e->lights) title::Engine::Free(l.get()), l = nullptr;
}

}  // namespace
