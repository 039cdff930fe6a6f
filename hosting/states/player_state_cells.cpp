#include "hosting/states/player_state_cells.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Init, Main and Cleanup of the 78 state objects, as the cartridge holds them.
const u32 kRomCells[kPlayerStateObjects][3] = {
    {0x020d0c54, 0x020d0a44, 0x020d092c},  // 0 ST_LEDGE_HANG
    {0x020d08b0, 0x020d0824, 0},  // 1 ST_LEDGE_CLIMB
    {0x020cf6bc, 0x020cf398, 0},  // 2 ST_CEILING_HANG
    {0x020d7ed0, 0x020d7504, 0x020d736c},  // 3 ST_TONGUE
    {0x020d666c, 0x020d6474, 0},  // 4 ST_SPIT
    {0x020d62f8, 0x020d60b8, 0x020d6084},  // 5 ST_CARRIED
    {0x020e0adc, 0x020e0aa8, 0},  // 6 ST_HOP
    {0x020d9b68, 0x020d966c, 0x020d9654},  // 7 ST_HURT
    {0x020cc910, 0x020cc7d0, 0},  // 8 ST_HURT_WATER
    {0x020d59b0, 0x020d5834, 0},  // 9 ST_SHOCKED
    {0x020d5750, 0x020d53ac, 0},  // 10 ST_BURNING
    {0x020d529c, 0x020d5038, 0},  // 11 ST_BURN_BOUNCE
    {0x020c6010, 0x020c5e34, 0},  // 12 ST_DEAD_HIT
    {0x020c59c0, 0x020c5780, 0},  // 13 ST_DEAD_PIT
    {0x020d4270, 0x020d38c0, 0},  // 14 ST_WALK
    {0x020d32bc, 0x020d2404, 0x020d2378},  // 15 ST_WAIT
    {0x020db4d8, 0x020db3bc, 0x020db368},  // 16 ST_GRABBED
    {0x020d369c, 0x020d34bc, 0},  // 17 ST_SKID
    {0x020e22c0, 0x020e2118, 0},  // 18 ST_JUMP
    {0x020e1b80, 0x020e1af8, 0},  // 19 ST_FALL
    {0x020db2e8, 0x020db0bc, 0x020db0a4},  // 20 ST_THROWN
    {0x020e1a10, 0x020e13c0, 0},  // 21 ST_SIDE_FLIP
    {0x020e1990, 0x020e13c0, 0},  // 22 ST_SLIDE_HOP
    {0x020e027c, 0x020dfdf0, 0},  // 23 ST_FLY
    {0x020c976c, 0x020c816c, 0x020c8128},  // 24 ST_SPECIAL
    {0x020df740, 0x020df3ec, 0x020df3c8},  // 25 ST_HANG_ON
    {0x020ca8d0, 0x020ca7f4, 0},  // 26 ST_FREE_MOVE
    {0x020dec0c, 0x020deab8, 0},  // 27 ST_WIND_LIFT
    {0x020de8ac, 0x020de45c, 0x020de3b4},  // 28 ST_FLOAT
    {0x020c6dc4, 0x020c6b3c, 0},  // 29 ST_TELEPORT
    {0x020de2a0, 0x020ddfdc, 0},  // 30 ST_WHIRL
    {0x020df208, 0x020def14, 0x020deefc},  // 31 ST_CANNON
    {0x020c69a0, 0x020c662c, 0x020c65f8},  // 32 ST_CRUSHED
    {0x020cc780, 0x020cc27c, 0x020cc228},  // 33 ST_SHELL_RIDE
    {0x020dd104, 0x020dcc28, 0},  // 34 ST_DIVE_SLIDE
    {0x020dca80, 0x020dc740, 0},  // 35 ST_SLOPE_SLIDE
    {0x020d82cc, 0x020d828c, 0x020d8274},  // 36 ST_DIZZY
    {0x020d1ea0, 0x020d1a1c, 0x020d19fc},  // 37 ST_CARRY
    {0x020d4f8c, 0x020d4de8, 0},  // 38 ST_LAUNCHED
    {0x020d19a8, 0x020d16bc, 0},  // 39 ST_CARRY_HEAVY
    {0x020d0e8c, 0x020d0d78, 0},  // 40 ST_WALL_SLIDE
    {0x020c568c, 0x020c5560, 0},  // 41 ST_STAGGER
    {0x020e17f8, 0x020e1714, 0},  // 42 ST_WALL_JUMP
    {0x020e0c04, 0x020e0b50, 0},  // 43 ST_SLOPE_HOP
    {0x020c54e8, 0x020c52bc, 0},  // 44 ST_STUCK
    {0x020e088c, 0x020e04ec, 0},  // 45 ST_LAND
    {0x020cfa90, 0x020cf714, 0},  // 46 ST_PUSH
    {0x020e119c, 0x020e10ec, 0x020e10d4},  // 47 ST_SPIN
    {0x020c4bd8, 0x020c48e0, 0x020c4760},  // 48 ST_TALK
    {0x020e0fac, 0x020e0d48, 0x020e0d28},  // 49 ST_CRATE_BOUNCE
    {0x020d2224, 0x020d2184, 0},  // 50 ST_QUICKSAND
    {0x020c7838, 0x020c6f3c, 0x020c6f34},  // 51 ST_ENTRANCE
    {0x020deeac, 0x020dedf0, 0},  // 52 ST_PULL_FREE
    {0x020d15e0, 0x020d1354, 0},  // 53 ST_CROUCH
    {0x020c4088, 0x020c3f40, 0},  // 54 ST_RESPAWN
    {0x020d112c, 0x020d0ee0, 0},  // 55 ST_CRAWL
    {0x020e18a8, 0x020e13c0, 0},  // 56 ST_BACK_FLIP
    {0x020c3ed8, 0x020c3dd0, 0},  // 57 ST_POSE
    {0x020e127c, 0x020e1238, 0},  // 58 ST_LONG_JUMP
    {0x020dd79c, 0x020dd3c4, 0},  // 59 ST_PUNCH
    {0x020c3d6c, 0x020c3d1c, 0},  // 60 ST_SCRIPTED_FLIGHT
    {0x020dddf0, 0x020dd9f8, 0x020dd9e0},  // 61 ST_GROUND_POUND
    {0x020dd17c, 0x020dcc28, 0},  // 62 ST_DIVE
    {0x020dafd4, 0x020dae6c, 0},  // 63 ST_THROW
    {0x020da794, 0x020da438, 0x020da41c},  // 64 ST_SWING
    {0x020da3b0, 0x020d9fec, 0x020d9fc4},  // 65 ST_SWINGPLAYER
    {0x020dc510, 0x020dc48c, 0},  // 66 ST_CROUCH_KICK
    {0x020dc3e0, 0x020dc1d0, 0},  // 67 ST_SLIDE_KICK
    {0x020caef4, 0x020cad10, 0x020cac38},  // 68 ST_LOOK
    {0x020cac30, 0x020cac28, 0x020cac20},  // 69 ST_INERT
    {0x020ce550, 0x020cd94c, 0x020cd1e4},  // 70 ST_SWIM
    {0x020e162c, 0x020e13c0, 0},  // 71 ST_WATER_JUMP
    {0x020cd0d0, 0x020ccccc, 0x020cd1e4},  // 72 ST_SWIM_SURFACE
    {0x020ccc3c, 0x020cc9c0, 0x020cd1e4},  // 73 ST_SURFACE_JUMP
    {0x020cbd34, 0x020cb5bc, 0x020cb568},  // 74 ST_CLIMB
    {0x020cb2f0, 0x020cb15c, 0x020cb568},  // 75 ST_POLE_TOP
    {0x020e17f8, 0x020e1714, 0},  // 76 ST_CLIMB_JUMP
    {0x020e16a4, 0x020e13c0, 0},  // 77 ST_POLE_JUMP
};

bool g_checked;

[[noreturn]] void wrong_bytes(u32 index, int cell, const StateMemberFn& pair, u32 rom) {
    std::fprintf(stderr, "FATAL: Player state object %u cell %d holds %08x/%d, the ROM's table says %08x/0 -- WRONG BYTES\n",
                 index, cell, pair.function, pair.adjustment, rom);
    std::fflush(stderr);
    std::abort();
}

// The map's entry for an address, or null.
const PlayerStateWrapper* wrapper_of(std::span<const PlayerStateWrapper> map, u32 address) {
    auto it = std::lower_bound(map.begin(), map.end(), address,
                               [](const PlayerStateWrapper& e, u32 a) { return e.address < a; });
    return it != map.end() && it->address == address ? &*it : nullptr;
}

}  // namespace

const u32 (&player_state_rom_cells())[kPlayerStateObjects][3] { return kRomCells; }

void player_state_cells_check() {
    if (g_checked) return;
    g_checked = true;
    const std::span<const PlayerStateWrapper> map = player_state_wrapper_map();
    int seated = 0, empty = 0;
    for (u32 i = 0; i < kPlayerStateObjects; ++i) {
        // A state object that is not there has no filled cell.
        auto* cells = static_cast<StateMemberFn*>(player_state_object_by_index(i));
        for (int c = 0; c < 3; ++c) {
            const u32 rom = kRomCells[i][c];
            StateMemberFn none{0, 0};
            StateMemberFn& pair = cells ? cells[c] : none;
            if (pair.function == 0) {
                if (rom != 0) {
                    std::fprintf(stderr,
                                 "[pmf3] Player state object %u cell %d: the ROM fills it with %08x, the sinit left it "
                                 "null here; left null\n",
                                 i, c, rom);
                    ++empty;
                }
                continue;
            }
            const PlayerStateWrapper* w = wrapper_of(map, pair.function);
            if (!w || w->wrapper == 0 || pair.function != rom || pair.adjustment != 0) wrong_bytes(i, c, pair, rom);
            pair.function = w->wrapper;
            ++seated;
        }
    }
    if (seated + empty != kPlayerStateCells) {
        std::fprintf(stderr, "FATAL: seated %d Player state cells and found %d null, the ROM fills %d\n", seated, empty,
                     kPlayerStateCells);
        std::fflush(stderr);
        std::abort();
    }
}
