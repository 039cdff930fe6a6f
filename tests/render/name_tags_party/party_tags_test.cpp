// The party members' name tags: drawn with the overlay painter only while
// VORNAX_PARTY is set and the UDP link is up; the name upper-cased over a
// darkened box, measured by the painter's font, its measuring function or six
// pixels a character, with a shadow copy when the painter has no font. The
// names are the versus rules' own, parsed from VORNAX_VS_NAMES; the link is
// the program's own loopback transport, configured (not opened) or gone.
#include <unistd.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "hal/online/comms_config.h"
#include "host/frame/world/world_render_services.h"
#include "host/settings/settings.h"
#include "platform/env.h"
#include "render/picture/picture_geometry.h"
#include "render/twod/twod_services.h"
#include "src/game_services.h"
#include "src/player/player.h"
#include "src/player/player_table.h"
#include "tests/hal/online/udp/udp_fixture.h"
#include "tests/support/frame_camera.h"
#include "tests/support/fresh_process.h"

// The game's seats and the painter as these tests set them.
namespace {
struct Peer {
    bool present;
    float sx, sy;  // where the anchor lands on the picture
};
Peer g_peers[16];
OverlayFont g_font;
bool g_with_font = false;
int (*g_measure)(const char*, int) = nullptr;
int g_local = 0;

struct PaintCall {
    std::string what;  // "darken" or "text"
    int x, y, w, h, amount;
    std::string text;
    u32 colour;
    int scale;
    u32* pixels;
    int width, height, stride;
};
std::vector<PaintCall> g_paint;

// The players' names of every case, one field a slot, as a session's copy of
// the program is given them: the versus rules parse them once, at the first
// name asked, so every case sets the same sixteen.
constexpr const char* kNames = ",ann,me,ab ~,,left,below,edge,gone,Zed,ab,abc,abcd,bob,,";
}  // namespace

int game_local_player_slot() { return g_local; }
bool game_player_present(int slot) { return slot >= 0 && slot < 16 && g_peers[slot].present; }
// The frame's camera: the view is the identity; the projection puts a
// world point at picture (x, -y) on a 2 x 2 viewport.
static void set_frame_camera() {
    s32 view[12] = {};
    view[0] = view[4] = view[8] = 4096;
    float projection[16] = {};
    projection[0] = 1.0f, projection[5] = -1.0f, projection[12] = -1.0f, projection[13] = 1.0f, projection[15] = 1.0f;
    const int viewport[4] = {0, 0, 2, 2};
    publish_frame_camera(view, projection, viewport);
}
void overlay_painter_bind(OverlayPainter& p) {
    p.font = g_with_font ? &g_font : nullptr;
    p.measure = g_measure;
}
void overlay_darken_rect(OverlayPainter& p, int x, int y, int w, int h, int amount) {
    g_paint.push_back({"darken", x, y, w, h, amount, "", 0, 0, p.pixels, p.width, p.height, p.stride});
}
void overlay_draw_text(OverlayPainter& p, int x, int y, const char* text, u32 colour, int scale) {
    g_paint.push_back({"text", x, y, 0, 0, 0, text, colour, scale, p.pixels, p.width, p.height, p.stride});
}

namespace {

// The session's switches and names, and the UDP link: up is the program's
// loopback transport as a session configures it (a parent on free ports, not
// opened), down is none.
void party_switches() {
    env_set("VORNAX_NAME_TAGS", "1");
    env_set("VORNAX_PARTY", "1");
    env_set("VORNAX_VS_NAMES", kNames);
}
void udp_link(bool up) {
    if (!up) {
        loopback_reset_for_tests();
        return;
    }
    if (loopback_get_status().installed) return;
    const int base = udp_test::free_port_base(29);
    ASSERT_GT(base, 0) << "no free loopback ports";
    env_set("VORNAX_COMMS_ROLE", "parent");
    env_set("VORNAX_COMMS_PORT", std::to_string(base).c_str());
    testing::internal::CaptureStderr();
    const bool configured = loopback_configure();
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(configured);
    ASSERT_EQ(loopback_get_status().installed, 1) << "the link is up";
}

// Each present peer is seated in the game's player table as a Player record
// where its anchor lands, an absent one's slot emptied. The camera below puts
// a world point at picture (x / 32768, y / 32768); the anchor is 200 world
// units (25 picture rows) above the feet.
struct PlayerBlock {
    alignas(8) u8 bytes[kPlayerBlockBytes];
};
PlayerBlock g_players[16];
void seat_peers() {
    for (int slot = 0; slot < 16; ++slot) {
        Player* p = nullptr;
        if (g_peers[slot].present) {
            std::memset(&g_players[slot], 0, sizeof g_players[slot]);
            p = new (&g_players[slot]) Player();
            p->position = {static_cast<s32>(g_peers[slot].sx * 32768.0f),
                           static_cast<s32>((g_peers[slot].sy - 25.0f) * 32768.0f), 0};
        }
        game_player_actor_set(slot, p);
    }
}

int measure_ten(const char* text, int scale) { return 10 * scale * static_cast<int>(std::string(text).size()); }

class PartyTags : public ::testing::Test {
protected:
    void SetUp() override {
        const auto dir = std::filesystem::temp_directory_path() / ("vornax_party_tags-" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        settings_reset_for_test(dir.string().c_str());
        party_switches();
        udp_link(true);
        g_with_font = false;
        g_measure = nullptr;
        g_local = 0;
        for (auto& p : g_peers) p = Peer{false, 0, 0};
        for (int c = 0; c < 95; ++c) g_font.advance[c] = 7;
        g_font.advance['A' - 32] = 3, g_font.advance['B' - 32] = 4;
        g_paint.clear();
        render_set_scale_and_aspect(0.0, 2);
        set_frame_camera();
    }
    void TearDown() override {
        for (auto& p : g_peers) p = Peer{false, 0, 0};
        seat_peers();
    }
    void draw() {
        seat_peers();
        name_tags_draw(picture_.data(), 1368);
    }
    std::vector<u32> picture_ = std::vector<u32>(1368 * 1024, 0);
};

TEST_F(PartyTags, OnlyWhileThePartySwitchIsSetAndTheLinkIsUp) {
    g_peers[1] = Peer{true, 200, 100};  // "ann"
    udp_link(false);
    draw();
    EXPECT_TRUE(g_paint.empty());
    udp_link(true);
    env_unset("VORNAX_PARTY");
    draw();
    EXPECT_TRUE(g_paint.empty());
    env_set("VORNAX_PARTY", "1");
    draw();
    EXPECT_EQ(g_paint.size(), 3u);  // box, shadow, name
}

TEST_F(PartyTags, TheWidthComesFromTheFontTheMeasureOrSixPixelsACharacter) {
    ASSERT_EQ(picture_width, 512);
    ASSERT_EQ(picture_height, 384);
    struct Case {
        const char* name;
        bool font;
        bool measure;
        int scale;  // render scale: 2 gives u = 1, 4 gives u = 2
        int slot;
        const char* text;  // the slot's name
        int u, width;
    };
    const Case cases[] = {
        // a, b upper-cased; the space 5 u; '~' has its own advance.
        {"font", true, false, 2, 3, "ab ~", 1, 3 + 4 + 5 + 7},
        {"font at u 2", true, false, 4, 10, "ab", 2, 2 * (3 + 4)},
        {"measure", false, true, 2, 11, "abc", 1, 30},
        {"six a character", false, false, 4, 12, "abcd", 2, 6 * 2 * 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_with_font = c.font;
        g_measure = c.measure ? measure_ten : nullptr;
        render_set_scale_and_aspect(0.0, c.scale);
        for (auto& p : g_peers) p = Peer{false, 0, 0};
        g_peers[c.slot] = Peer{true, 201, 150};
        g_paint.clear();
        draw();
        const int x = 201 - c.width / 2, y = 150 - 12 * c.u;
        ASSERT_EQ(g_paint.size(), c.font ? 2u : 3u);
        EXPECT_EQ(g_paint[0].what, "darken");
        EXPECT_EQ(g_paint[0].x, x - 3);
        EXPECT_EQ(g_paint[0].y, y - 2);
        EXPECT_EQ(g_paint[0].w, c.width + 6);
        EXPECT_EQ(g_paint[0].h, 12 * c.u);
        EXPECT_EQ(g_paint[0].amount, 135);
        if (!c.font) {
            EXPECT_EQ(g_paint[1].what, "text");
            EXPECT_EQ(g_paint[1].x, x + c.u);
            EXPECT_EQ(g_paint[1].y, y + c.u);
            EXPECT_EQ(g_paint[1].colour, 0xFF101020u);
            EXPECT_EQ(g_paint[1].scale, c.u);
        }
        const PaintCall& name = g_paint.back();
        EXPECT_EQ(name.what, "text");
        EXPECT_EQ(name.x, x);
        EXPECT_EQ(name.y, y);
        EXPECT_EQ(name.colour, 0xFFFFFFFFu);
        EXPECT_EQ(name.scale, c.u);
        std::string upper(c.text);
        for (char& ch : upper)
            if (ch >= 'a' && ch <= 'z') ch -= 32;
        EXPECT_EQ(name.text, upper);
        // The painter is bound to the presented picture with its size.
        EXPECT_EQ(name.pixels, picture_.data());
        EXPECT_EQ(name.stride, 1368);
        EXPECT_EQ(name.width, picture_width);
        EXPECT_EQ(name.height, picture_height);
    }
}

TEST_F(PartyTags, TheLocalPlayerAbsentSlotsEmptyNamesAndAnchorsOffThePictureGetNoTag) {
    g_with_font = true;
    g_local = 2;
    g_peers[2] = Peer{true, 100, 100};    // "me"
    g_peers[4] = Peer{true, 100, 100};    // no name
    g_peers[5] = Peer{true, -1, 100};     // "left"
    g_peers[6] = Peer{true, 100, 385};    // "below"
    g_peers[7] = Peer{true, 512, 384};    // "edge", on the limits: drawn
    g_peers[8] = Peer{false, 100, 100};   // "gone"
    draw();
    ASSERT_EQ(g_paint.size(), 2u);
    EXPECT_EQ(g_paint[1].text, "EDGE");
}

TEST_F(PartyTags, TheProbeSaysEachTagsSlotNameAndAnchor) {
    EXPECT_IN_FRESH_PROCESS([this](Checks& checks) {
        env_set("VORNAX_TAG_PROBE", "1");
        g_with_font = true;
        g_peers[9] = Peer{true, 300, 200};  // "Zed"
        StderrCapture err;
        draw();
        checks.contains(err.text(), "[nametag] slot=9 name=Zed screen=300,200\n", "probe line");
    });
}

// A stacked image narrower than the host picture: the painter gets the
// narrower width, so nothing is painted past the image's right edge.
TEST(PartyTagsTarget, ThePainterIsBoundNoWiderThanTheTargetRows) {
    party_switches();
    udp_link(true);
    g_with_font = true;
    g_local = 0;
    for (auto& p : g_peers) p = Peer{false, 0, 0};
    g_peers[13] = Peer{true, 100, 100};  // "bob"
    render_set_scale_and_aspect(0.0, 2);
    set_frame_camera();
    std::vector<u32> image(400 * 400);
    g_paint.clear();
    seat_peers();
    name_tags_draw(image.data(), 400);
    ASSERT_EQ(g_paint.size(), 2u);
    EXPECT_EQ(g_paint[1].width, 400);
    EXPECT_EQ(g_paint[1].stride, 400);
    g_peers[13] = Peer{false, 0, 0};
    seat_peers();
}

}  // namespace
