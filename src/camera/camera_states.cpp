// The camera's states: one declarative table of the 19 states' Init and Main
// functions (their console addresses and host bodies), from which the state
// table of the image, the cartridge's static initialiser of it and the
// dispatcher keyed by address are all made; the state change and the per-frame
// state step.
#include <algorithm>
#include <array>
#include <cstdio>

#include "hosting/init/init_services.h"
#include "src/camera/camera.h"
#include "src/fader/fader.h"

namespace {

using StateBody = u32 (Camera::*)();

enum class Cell : u8 { Init, Main };

struct StateRow {
    u8 state;
    Cell cell;
    u32 address;
    StateBody body;
};

// Each state's Init and Main: the console address the game's data holds and
// the host body that runs in its place.
constexpr StateRow kStateRows[] = {
    {0, Cell::Init, 0x0200AF0C, &Camera::InitBoot},
    {0, Cell::Main, 0x02009E70, &Camera::FollowStep},
    {1, Cell::Init, 0x02009E50, &Camera::InitWithMode<1>},
    {1, Cell::Main, 0x02009E70, &Camera::FollowStep},
    {2, Cell::Init, 0x02009E30, &Camera::InitWithMode<0>},
    {2, Cell::Main, 0x02009E70, &Camera::FollowStep},
    {3, Cell::Init, 0x02009E10, &Camera::InitWithMode<6>},
    {3, Cell::Main, 0x02009E70, &Camera::FollowStep},
    {4, Cell::Init, 0x02009DF0, &Camera::InitWithMode<2>},
    {4, Cell::Main, 0x02009E70, &Camera::FollowStep},
    {5, Cell::Init, 0x02009DD0, &Camera::InitWithMode<3>},
    {5, Cell::Main, 0x02009E70, &Camera::FollowStep},
    {6, Cell::Init, 0x02009DB0, &Camera::InitWithMode<4>},
    {6, Cell::Main, 0x02009E70, &Camera::FollowStep},
    {7, Cell::Init, 0x02009D90, &Camera::InitWithMode<7>},
    {7, Cell::Main, 0x02009E70, &Camera::FollowStep},
    {8, Cell::Init, 0x02009D70, &Camera::InitWithMode<16>},
    {8, Cell::Main, 0x02009E70, &Camera::FollowStep},
    {9, Cell::Init, 0x02009D30, &Camera::InitBehindView},
    {9, Cell::Main, 0x02009AA8, &Camera::BehindViewStep},
    {10, Cell::Init, 0x020098B8, &Camera::InitTransition},
    {10, Cell::Main, 0x0200987C, &Camera::TransitionStep},
    {11, Cell::Init, 0x0200985C, &Camera::InitWithMode<23>},
    {11, Cell::Main, 0x02009E70, &Camera::FollowStep},
    {12, Cell::Init, 0x020097EC, &Camera::InitFirstPerson},
    {12, Cell::Main, 0x020095E4, &Camera::FirstPersonStep},
    {13, Cell::Init, 0x02005324, &Camera::InitLookAtPoint},
    {13, Cell::Main, 0x02005110, &Camera::LookAtPointStep},
    {14, Cell::Init, 0x020050DC, &Camera::InitForcedFollow},
    {14, Cell::Main, 0x02005098, &Camera::ForcedFollowStep},
    {15, Cell::Init, 0x020095C4, &Camera::InitLookAtExit},
    {15, Cell::Main, 0x02009540, &Camera::LookAtExitStep},
    {16, Cell::Init, 0x02009A8C, &Camera::InitStickView},
    {16, Cell::Main, 0x020098E0, &Camera::StickViewStep},
    {17, Cell::Init, 0x020094E4, &Camera::InitFrontView},
    {17, Cell::Main, 0x020094C0, &Camera::FrontViewStep},
    {18, Cell::Init, 0x02005060, &Camera::InitTurnBehind},
    {18, Cell::Main, 0x02005000, &Camera::TurnBehindStep},
};
constexpr u32 kRowCount = sizeof kStateRows / sizeof kStateRows[0];

// The rows hold every state's two cells in order, once each.
constexpr bool rows_complete() {
    if (kRowCount != 2 * kCameraStates) return false;
    for (u32 i = 0; i < kRowCount; ++i)
        if (kStateRows[i].state != i / 2 || kStateRows[i].cell != (i % 2 ? Cell::Main : Cell::Init)) return false;
    return true;
}
static_assert(rows_complete(), "the state table lists each state's Init and Main in order");

struct AddressRow {
    u32 address;
    StateBody body;
};

// The dispatcher's rows: each address once, ascending. An address held by
// several cells must have one body.
constexpr u32 kAddressCount = [] {
    u32 n = 0;
    for (u32 i = 0; i < kRowCount; ++i) {
        bool seen = false;
        for (u32 j = 0; j < i; ++j) seen = seen || kStateRows[j].address == kStateRows[i].address;
        n += !seen;
    }
    return n;
}();
static_assert(kAddressCount == 29, "the camera's states use 29 distinct functions");

constexpr std::array<AddressRow, kAddressCount> kAddresses = [] {
    std::array<AddressRow, kAddressCount> rows{};
    u32 n = 0;
    for (u32 i = 0; i < kRowCount; ++i) {
        bool seen = false;
        for (u32 j = 0; j < n; ++j) seen = seen || rows[j].address == kStateRows[i].address;
        if (!seen) rows[n++] = {kStateRows[i].address, kStateRows[i].body};
    }
    std::sort(rows.begin(), rows.end(), [](const AddressRow& a, const AddressRow& b) { return a.address < b.address; });
    return rows;
}();

constexpr bool one_body_per_address() {
    for (const StateRow& r : kStateRows)
        for (const AddressRow& a : kAddresses)
            if (a.address == r.address && a.body != r.body) return false;
    return true;
}
static_assert(one_body_per_address(), "a function shared by several states has one host body");

// The state table as the program's own data: the image's 76 words as the
// cartridge's initialiser writes them.
constexpr std::array<CameraState, kCameraStates> built_in_table() {
    std::array<CameraState, kCameraStates> t{};
    for (const StateRow& r : kStateRows) {
        if (r.cell == Cell::Init)
            t[r.state].init = r.address;
        else
            t[r.state].main = r.address;
    }
    return t;
}

constinit std::array<CameraState, kCameraStates> g_states = built_in_table();
u32 g_unhosted;

}  // namespace

CameraState* camera_states() { return g_states.data(); }
const CameraState* camera_state(u32 k) { return k < kCameraStates ? &g_states[k] : nullptr; }
void camera_state_table_fill() {
    for (const StateRow& r : kStateRows) {
        CameraState& s = g_states[r.state];
        if (r.cell == Cell::Init) {
            s.init = r.address;
            s.initAdjust = 0;
        } else {
            s.main = r.address;
            s.mainAdjust = 0;
        }
    }
}

u32 cam_state_address_count() { return kAddressCount; }

bool cam_state_hosted(u32 address) {
    const auto it = std::lower_bound(kAddresses.begin(), kAddresses.end(), address,
                                     [](const AddressRow& r, u32 a) { return r.address < a; });
    return it != kAddresses.end() && it->address == address;
}

u32 cam_state_dispatch(Camera* c, u32 address) {
    const auto it = std::lower_bound(kAddresses.begin(), kAddresses.end(), address,
                                     [](const AddressRow& r, u32 a) { return r.address < a; });
    if (it == kAddresses.end() || it->address != address) {
        ++g_unhosted;
        std::fprintf(stderr, "  [cam] unhosted camera state fn 0x%08x (no-op)\n", address);
        return 1;
    }
    return (c->*it->body)();
}

u32 cam_state_unhosted_count() { return g_unhosted; }

// ---- The state change and the state step ----

u32 Camera::SetState(const CameraState* state) {
    if (mFlags & kCamLocked) return 0;
    if (state != mState.get()) {
        if (mState.get() == camera_state(12)) {
            ReleaseStageWipeOverride();
            SyncFocus();
        }
        mState = state;
        mStateStep = 0;
    }
    return RunStateInit();
}

u32 Camera::RunStateInit() {
    if (mFlags & kCamRestartAsked) mFlags = (mFlags & ~kCamRestartAsked) | kCamRestarting;
    const CameraState* s = mState.get();
    if (!s || s->init == 0) return 1;
    return cam_state_dispatch(this, s->init);
}

u32 Camera::RunStateMain() {
    if (const CameraMode* m = mMode.get()) {
        s32 fov = mFov;
        ApproachLinear(&fov, m->fov, 128);
        mFov = static_cast<u16>(fov);
    }
    if (mFlags & kCamFrozen) return 1;
    if (mFlags & kCamRestarting) {
        RestartStep();
        return 1;
    }
    const CameraState* s = mState.get();
    if (!s || s->main == 0) return 1;
    return cam_state_dispatch(this, s->main);
}

// The camera-state table as the start-up's initialiser check reads it, and the
// cartridge's static initialiser that writes it.
u32* camera_state_table() { return &camera_states()[0].init; }

// The cartridge's static initialiser of the camera-state table: the Init and
// Main pairs of the 19 states, adjustment 0.
void __sinit_02073a24() { camera_state_table_fill(); }
