// How a player is drawn, over the synthetic model as the body: each case of
// the skip test, the ghost look of co-op adventure with its alpha switch, the
// remote player that joins the party, and the pictures a person sees on the
// screen of a private X server: the body opaque, as a ghost at alpha 12,
// absent on a blink frame, and with its mirrored copy in the mirror room.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "hal/online/state_sync.h"
#include "platform/env.h"
#include "render/gx/frame_triangle.h"
#include "render/picture/picture_geometry.h"
#include "render/present/present.h"
#include "render/raster/raster.h"
#include "render/window/dual_screen_layout.h"
#include "render/window/window.h"
#include "src/framework/scene.h"
#include "src/g3d/g3.h"
#include "src/game_services.h"
#include "src/level/level_objects_services.h"
#include "src/player/player.h"
#include "src/player/player_render.h"
#include "src/player/player_services.h"
#include "src/player/player_table.h"
#include "tests/src/models/model_fixture.h"
#include "tests/support/fresh_process.h"
#include "tests/support/x_server.h"

// ---- What the drawing reads of the game and the session ----

namespace {

// Every seat of the player table takes part (or none does).
void set_seats_active(bool on) {
    for (int seat = 0; seat < 4; ++seat) player_seat_bytes_set(seat, on ? 1 : 0, static_cast<u8>(seat));
}
// Every other slot is a party member, or none (state sync's party switch).
void party(bool on) {
    SyncConfig c;
    c.party_all = on;
    sync_end_configure(c, nullptr);
}
}  // namespace


namespace {

using modeltest::ModelTest;
namespace sm = synthetic_model;

struct PlayerBlock {
    alignas(8) u8 bytes[kPlayerBlockBytes];
};
PlayerBlock g_block;

constexpr fx32 kBodyX = 6144;  // 1.5 to the right of the view's centre
constexpr fx32 kHalf = 2048;

// Where a world point lands in the picture: the fixture's camera 8 back, a
// 40-degree vertical field, aspect 4:3, the viewport over the whole picture.
struct Point {
    int x, y;
};
Point project(double x, double y) {
    const double g = 3849.0 / 1401.0, aspect = 5461.0 / 4096.0, w = 8.0;
    const double nx = x * g / aspect / w, ny = y * g / w;
    return {int((nx + 1.0) * 0.5 * picture_width), int((1.0 - (ny + 1.0) * 0.5) * picture_height)};
}
// The centre of the body's first square (model x -2..-0.5 at half size) and of
// its mirrored copy.
double square_centre(bool mirrored) {
    const double x = kBodyX / 4096.0 + (-1.25 * kHalf / 4096.0);
    return mirrored ? -x : x;
}

u32 colour_word(u16 c) {
    auto w = [](u32 v) { return (v << 3) | (v >> 2); };
    return 0xFF000000u | w(c & 31) << 16 | w((c >> 5) & 31) << 8 | w((c >> 10) & 31);
}
bool checker_colour(u32 p) {
    p |= 0xFF000000u;
    return p == colour_word(sm::kRed) || p == colour_word(sm::kBlue);
}

class PlayerDrawing : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        game_mode_set(0);
        set_seats_active(true);
        party(false);
        pending_level().currentLevel = 1;
        std::memset(&g_block, 0, sizeof g_block);
        p = new (&g_block) Player();
        p->mAlpha = 31;
        p->classVector = {kHalf, kHalf, kHalf};
        body = static_cast<ModelAnim*>(Memory::AllocFromHeap(sizeof(ModelAnim), 4, nullptr));
        body->ModelAnim::Construct();
        ASSERT_EQ(body->ModelAnim::DoSetFile(load_bmd(sm::bmd()), 0, -1), 1);
        Mtx43::LoadTranslation(&body->transform, kBodyX, 0, 0);
        Model::UpdateVerts(body);
        p->mBodyModels[kPello] = body;
        game_player_actor_set(0, p);  // the local player, seated in the game's player table
    }
    void TearDown() override {
        game_player_actor_set(0, nullptr);
        body->ModelAnim::Destroy();
        p->~Player();
        ModelTest::TearDown();
    }
    // One frame's geometry of the player: the triangles it added.
    int draw() {
        gx_reset();
        G3::InitDefaultState(31);
        player_render_host(p);
        int n = 0;
        raster_frame_triangles(&n);
        return n;
    }
    u32 body_alpha(int material) const { return (body->data.materials[material].polygon_attr >> 16) & 31; }
    Player* p = nullptr;
    ModelAnim* body = nullptr;
};

TEST_F(PlayerDrawing, EachSkipCase) {
    struct Case {
        const char* what;
        int mode;
        bool seat;
        u8 player_no;
        u16 invincible;
        u8 alpha;
        u32 flags;
        bool drawn;
    };
    const Case cases[] = {
        {"drawn", 0, true, 0, 0, 31, 0, true},
        {"versus, seat taken", 1, true, 2, 0, 31, 0, true},
        {"versus, slot absent from the session", 1, false, 2, 0, 31, 0, false},
        {"adventure ignores the session's seats", 0, false, 2, 0, 31, 0, true},
        {"blink frame (odd timer)", 0, true, 0, 5, 31, 0, false},
        {"even timer", 0, true, 0, 4, 31, 0, true},
        {"alpha 0", 0, true, 0, 0, 0, 0, false},
        {"a fade", 0, true, 0, 0, 9, 0, true},
        {"hidden flag", 0, true, 0, 0, 31, 0x10, false},
        {"other flags", 0, true, 0, 0, 31, 0x2F, true},
    };
    for (const Case& c : cases) {
        game_mode_set(c.mode);
        set_seats_active(c.seat);
        p->mPlayerNo = c.player_no;
        p->mInvincibleTimer = c.invincible;
        p->mAlpha = c.alpha;
        p->actorFlags = c.flags;
        EXPECT_EQ(player_render_skip(p), !c.drawn) << c.what;
        EXPECT_EQ(draw(), c.drawn ? 4 : 0) << c.what;
        EXPECT_EQ(player_ghost_flags()[c.player_no], c.drawn ? 0 : 255) << c.what;
        if (c.drawn) EXPECT_EQ(body_alpha(0), c.alpha) << c.what;
    }
}

TEST_F(PlayerDrawing, TheInvincibleTimerShowsEverySecondFrame) {
    std::string shown;
    for (u16 t = 8; t > 0; --t) {
        p->mInvincibleTimer = t;
        shown += draw() ? '#' : '.';
    }
    EXPECT_EQ(shown, "#.#.#.#.");
}

TEST_F(PlayerDrawing, TheMirrorRoomAddsAMirroredCopy) {
    struct Case {
        s8 level;
        int triangles;
    };
    for (const Case& c : {Case{47, 8}, Case{1, 4}}) {
        pending_level().currentLevel = c.level;
        EXPECT_EQ(draw(), c.triangles) << "level " << int(c.level);
    }
    // The copy leaves the body's matrix and culling as they were.
    EXPECT_EQ(body->transform.m[3][0], kBodyX);
    EXPECT_EQ(body->data.materials[0].polygon_attr & 0xC0, 0xC0u);
}

TEST_F(PlayerDrawing, DinnetsVersusColourGoesIntoEveryMaterial) {
    p->mBodyModels[kPello] = nullptr;
    p->mBodyModels[kDinnet] = body;
    p->param = kDinnet;
    p->mVsPaletteWord = 0x1234;
    for (int mode : {0, 1}) {
        game_mode_set(mode);
        for (int m = 0; m < 2; ++m) body->data.materials[m].pltt_base = 7;
        draw();
        for (int m = 0; m < 2; ++m) EXPECT_EQ(body->data.materials[m].pltt_base, mode == 1 ? 0x1234u : 7u);
    }
}

// The versus starts repair a player that came up with another number: its
// number byte is the record's, and its palette word moves two rows a number,
// which is what Dinnet's materials then take.
TEST_F(PlayerDrawing, ARepairedPlayerNumberMovesTheVersusPaletteWord) {
    p->mBodyModels[kPello] = nullptr;
    p->mBodyModels[kDinnet] = body;
    p->param = kDinnet;
    p->mPlayerNo = 3;
    p->mVsPaletteWord = 0x1000 + 2 * 3;
    u8* number = player_number_field(p);
    ASSERT_EQ(number, &p->mPlayerNo);
    const int old = *number;
    *number = 1;
    player_palette_row_move(p, 2 * (1 - old));
    EXPECT_EQ(p->mVsPaletteWord, 0x1000u + 2 * 1);
    game_mode_set(1);
    draw();
    EXPECT_EQ(body->data.materials[0].pltt_base, 0x1002u);
}

// The ghosts' alpha switch, read once in a process of its own.
TEST(PlayerGhostAlpha, ClampedToOneThroughThirtyOne) {
    struct Case {
        const char* value;
        int alpha;
    };
    for (const Case& c : {Case{nullptr, 12}, Case{"0", 1}, Case{"-5", 1}, Case{"40", 31}, Case{"20", 20}}) {
        EXPECT_IN_FRESH_PROCESS([c](Checks& k) {
            if (c.value)
                env_set("VORNAX_ADVENTURE_ALPHA", c.value);
            else
                env_unset("VORNAX_ADVENTURE_ALPHA");
            k.eq(int(player_ghost_alpha()), c.alpha, c.value ? c.value : "unset");
        });
    }
}

// A remote player outside the party is a ghost; once it joins, the next frame
// draws it with its own alpha again.
TEST_F(PlayerDrawing, ARemotePlayerThatJoinsThePartyIsSolidOnTheNextFrame) {
    EXPECT_IN_FRESH_PROCESS([this](Checks& c) {
        env_set("VORNAX_ADVENTURE", "1");
        env_set("VORNAX_ADVENTURE_ALPHA", "40");
        game_player_actor_set(0, nullptr);  // this player is not the local one
        p->mPlayerNo = 3;
        p->mAlpha = 20;
        draw();
        c.eq(int(player_ghost_flags()[3]), 1, "a ghost");
        c.eq(int(body_alpha(0)), 31, "ghost alpha 40 clamped to 31");
        party(true);
        draw();
        c.eq(int(player_ghost_flags()[3]), 0, "a party member");
        c.eq(int(body_alpha(0)), 20, "its own alpha");
        party(false);
        game_player_actor_set(0, p);
        draw();
        c.eq(int(player_ghost_flags()[3]), 0, "the local player's own body is never a ghost");
    });
}

// In the menu backdrop child the native staff roll, read at every call,
// hides every player whatever its state.
TEST_F(PlayerDrawing, TheBackdropChildWithTheStaffRollDrawsNoPlayer) {
    EXPECT_IN_FRESH_PROCESS([this](Checks& c) {
        env_set("VORNAX_MENU_BACKDROP_CHILD", "1");
        env_unset("VORNAX_MENU_NATIVE_STAFF_ROLL");
        c.eq(draw(), 4, "the child without the staff roll");
        env_set("VORNAX_MENU_NATIVE_STAFF_ROLL", "1");
        c.eq(draw(), 0, "with it");
        p->mInvincibleTimer = 1;
        c.expect(player_render_skip(p), "a blink frame too");
        game_mode_set(1);
        set_seats_active(false);
        c.expect(player_render_skip(p), "an absent versus slot too");
        env_unset("VORNAX_MENU_NATIVE_STAFF_ROLL");
        p->mInvincibleTimer = 0;
        game_mode_set(0);
        c.expect(!player_render_skip(p), "read again at each call");
    });
}

// ---- What a person sees ----

void settle() {
    for (int i = 0; i < 5; ++i) {
        SDL_PumpEvents();
        SDL_Delay(10);
    }
}

struct Screen {
    std::vector<std::uint32_t> pixels;
    int cw = 0, ch = 0, x = 0, y = 0, w = 0, h = 0;
    // The screen pixel at the centre of picture pixel (px, py).
    u32 at(Point q) const {
        const int sx = x + int((q.x + 0.5) * w / picture_width), sy = y + int((q.y + 0.5) * h / picture_height);
        return pixels[std::size_t(sy) * std::size_t(cw) + std::size_t(sx)] | 0xFF000000u;
    }
};

// The frame rasterised into the host picture and shown in the window.
Screen show(void* window, std::vector<u32>& picture) {
    raster_set_texture_filter(0);
    raster_set_edge_smoothing(0);
    raster_clear_picture(picture.data());
    raster_render_frame(picture.data());
    Screen s;
    window_client_size(window, &s.cw, &s.ch);
    layout_fit_rect(s.cw, s.ch, picture_width, picture_height, &s.x, &s.y, &s.w, &s.h);
    present_software(window, picture.data(), PICTURE_STRIDE, picture_width, picture_height, s.x, s.y, s.w, s.h, false);
    settle();
    s.pixels = x_window_capture(window, s.cw, s.ch);
    return s;
}

TEST_F(PlayerDrawing, OnTheScreenOpaqueGhostBlinkAndMirror) {
    EXPECT_IN_FRESH_PROCESS([this](Checks& c) {
        XServer x(1400, 1000);
        c.expect(x.ok(), x.error());
        env_set("VORNAX_PRESENT_BACKEND", "0");
        env_unset("VORNAX_DUAL_SCREEN");
        env_set("VORNAX_ADVENTURE", "1");
        env_unset("VORNAX_ADVENTURE_ALPHA");
        void* window = window_create(0, nullptr, "player drawing", nullptr);
        c.expect(window != nullptr, "the window opens");
        if (!window) return;
        SDL_SetWindowSize(static_cast<SDL_Window*>(window), 1024, 768);
        settle();
        std::vector<u32> picture(std::size_t(PICTURE_STRIDE) * PICTURE_MAX_ROWS);
        const Point here = project(square_centre(false), 0.0), there = project(square_centre(true), 0.0);
        const Point empty = project(0.0, 2.0);

        draw();  // opaque: the checker's colours
        Screen opaque = show(window, picture);
        c.expect(opaque.pixels.size() == std::size_t(opaque.cw) * std::size_t(opaque.ch), "the screen is read");
        if (opaque.pixels.empty()) return;
        const u32 clear = opaque.at(empty);
        c.expect(checker_colour(opaque.at(here)), "the opaque body shows its texture");
        c.eq_hex(opaque.at(there), clear, "no mirrored copy outside the mirror room");

        game_player_actor_set(0, nullptr);  // a remote player outside the party: a ghost at alpha 12
        draw();
        Screen ghost = show(window, picture);
        const u32 g = ghost.at(here), o = opaque.at(here);
        c.expect(g != o && g != clear, "the ghost is see-through");
        for (int ch = 0; ch < 3; ++ch) {
            const int gv = int((g >> (8 * ch)) & 255), ov = int((o >> (8 * ch)) & 255), cv = int((clear >> (8 * ch)) & 255);
            const int want = cv + (ov - cv) * 12 / 31;
            c.expect(std::abs(gv - want) <= 12, "channel " + std::to_string(ch) + " blends about 12/31 of the body");
        }
        game_player_actor_set(0, p);

        p->mInvincibleTimer = 3;  // a blink frame: nothing of the player
        draw();
        Screen blink = show(window, picture);
        c.eq_hex(blink.at(here), clear, "absent on a blink frame");
        p->mInvincibleTimer = 0;

        pending_level().currentLevel = 47;  // the mirror room: the body and its mirrored copy
        draw();
        Screen mirror = show(window, picture);
        c.expect(checker_colour(mirror.at(here)), "the body");
        c.expect(checker_colour(mirror.at(there)), "its mirrored copy");
        SDL_DestroyWindow(static_cast<SDL_Window*>(window));
    });
}

}  // namespace
