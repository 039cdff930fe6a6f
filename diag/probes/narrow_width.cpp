// The width self-test: each of 22 narrow queries is called once through a
// declaration that returns the whole 32-bit register and once through its own
// narrow declaration, extended per kind. A query whose whole register differs
// from its extended result hands its callers garbage in the upper bits.
#include <cstdio>
#include <cstring>

#include "diag/probes/narrow_return.h"
#include "qvo/backup/backup_services.h"
#include "src/framework/actor.h"
#include "src/framework/fx_math.h"
#include "src/models/animation.h"
#include "src/player/player_entries.h"
#include "src/save/save_data.h"
#include "src/save/save_data_services.h"
#include "src/twod/twod_game.h"

namespace {

int g_checks = 0, g_passes = 0;

// The function read through a declaration returning 32 bits: what its callers
// see of the return register when they read it whole.
template <class R, class... P, class... A> u32 wide(R (*f)(P...), A... args) {
    return reinterpret_cast<u32 (*)(P...)>(f)(static_cast<P>(args)...);
}

s32 extend(u32 narrow, const char* kind) {
    if (std::strcmp(kind, "s8") == 0) return static_cast<s8>(narrow);
    if (std::strcmp(kind, "s16") == 0) return static_cast<s16>(narrow);
    if (std::strcmp(kind, "u16") == 0) return static_cast<u16>(narrow);
    return static_cast<u8>(narrow);
}

// One check's verdict from its two reads.
void verdict(const char* label, const char* kind, const char* want, u32 w, s32 ext) {
    const bool sign = std::strcmp(want, "negative") == 0;
    const bool top = std::strcmp(want, "top bit") == 0;
    const u32 top_bit = std::strcmp(kind, "u8") == 0 ? 0x80u : 0x8000u;
    const bool exercised = sign ? ext < 0 : top ? (static_cast<u32>(ext) & top_bit) != 0 : true;
    nrwidth_check(label, kind, w, ext, want, exercised);
}

// One check: the wide read, then the narrow reference.
template <class R, class... P, class... A>
void check(const char* label, const char* kind, const char* want, R (*f)(P...), A... args) {
    const u32 w = wide(f, args...);
    verdict(label, kind, want, w, extend(static_cast<u32>(f(static_cast<P>(args)...)), kind));
}

// A counter step: both reads start from the same counter.
template <class T> void check_counter(const char* label, const char* kind, T (*f)(T*), T start) {
    T counter = start;
    const u32 w = wide(f, &counter);
    counter = start;
    verdict(label, kind, "top bit", w, extend(static_cast<u32>(f(&counter)), kind));
}

// A byte of the game's state set for one check and put back after it.
class HeldByte {
public:
    HeldByte(u8* byte, u8 value) : byte_(byte) {
        if (!byte_) return;
        old_ = *byte_;
        *byte_ = value;
    }
    ~HeldByte() {
        if (byte_) *byte_ = old_;
    }
    HeldByte(const HeldByte&) = delete;
    HeldByte& operator=(const HeldByte&) = delete;

private:
    u8* byte_;
    u8 old_ = 0;
};

u8* player_byte(int n) {
    u8* record = game_player_record(0);
    return record ? record + n : nullptr;
}

// Entry 0 of a game byte table (its entry size `stride`, byte `at`), or null.
u8* table_byte(GameByteTable t, u32 at) { return t.bytes && t.count > 0 ? const_cast<u8*>(t.bytes) + at : nullptr; }

}  // namespace

bool nrwidth_check(const char* label, const char* kind, u32 wide_value, s32 ext, const char* want, bool exercised) {
    ++g_checks;
    const bool sign_check = std::strcmp(want, "negative") == 0 || std::strcmp(want, "top bit") == 0;
    const char* result = wide_value != static_cast<u32>(ext) ? "FAIL (wide read differs)"
                         : sign_check && !exercised       ? "FAIL (input missed)"
                                                          : "PASS";
    const bool passed = result[0] == 'P';
    if (passed) ++g_passes;
    std::fprintf(stderr, "[nrwidth] %-44s %-4s wide=0x%08x ext=%-7d want=%-16s %s\n", label, kind, wide_value, ext, want,
                 result);
    return passed;
}

void nrwidth_selftest() {
    g_checks = g_passes = 0;
    std::fputs("[nrwidth] each function read through a WIDE declaration against its narrow reference\n", stderr);

    check("cstd::atan2(-0x3000, 0x10000)", "s16", "negative", cstd::atan2, -0x3000, 0x10000);
    {
        HeldByte b(player_byte(1), 0x9c);
        check("GetPlayerFlagByte (byte = 0x9c)", "u8", "top bit", GetPlayerFlagByte, 0, 1);
    }
    check_counter<u8>("DecIfAbove0_Byte(0x81)", "u8", DecIfAbove0_Byte, 0x81);
    check_counter<u16>("DecIfAbove0_Short(0x8001)", "u16", DecIfAbove0_Short, 0x8001);
    // dx is the target's x less the origin's; dy the origin's y less the target's.
    const Vec3 origin{0, 0, 0}, left{-0x1000, 0, 0x100}, above{0x100, 0x1000, 0x100};
    check("Vec3_HorzAngle(dx < 0)", "s16", "negative", Vec3_HorzAngle, &origin, &left);
    check("Vec3_VertAngle(dy < 0)", "s16", "negative", Vec3_VertAngle, &origin, &above);
    {
        HeldByte b(table_byte(game_level_part_table(), 0), static_cast<u8>(-3));
        check("GetLevelPart (entry = -3)", "s8", "negative", GetLevelPart, 0);
    }
    {
        HeldByte b(table_byte(game_area_table(), 4), 0xa5);
        check("IsAreaShowing (flag = 0xa5)", "u8", "top bit", IsAreaShowing, 0);
    }
    {
        const u8 channel[4] = {0, 0, 0, 0};  // one value for every frame, at index 0
        const u16 values[1] = {0x8123};
        check("func_020456a0 (a3 == 0, tbl[0] = 0x8123)", "u16", "top bit", bca_sample,
              static_cast<const u8*>(channel), static_cast<const void*>(values), 1u, 0u, true);
    }
    check("dActor_c::ReflectAngle(0x1000, 0x1000, 0x1234)", "s16", "negative", dActor_c::ReflectAngle, 0x1000, 0x1000,
          0x1234);
    {
        auto* record = reinterpret_cast<SaveFileRecord*>(data_0209caa0());
        HeldByte b(&record->coinRecords[0], 0x96);
        check("SaveData::GetCoinRecord (record = 0x96)", "u8", "top bit", SaveData::GetCoinRecord, 0);
    }
    check("func_02020168 (flag & 0x20)", "u8", "range 0..0x20", func_02020168);
    check("func_020201f0 (flag & 0x10)", "u8", "range 0..0x10", func_020201f0, 0);
    check("func_02020364 (flag & 8)", "u8", "range 0..8", func_02020364, 0);
    check("IsPlayerWarping ((flag & 0x70) >> 4)", "u8", "range 0..7", IsPlayerWarping, 0);
    check("GetStarCameraSetting (nibble 0xf)", "u8", "range 0..15", GetStarCameraSetting, 0);
    check("func_ov007_020c3be0 (RGB555 blend)", "u16", "range 0..0x7fff", func_ov007_020c3be0, 0x800, 0x7fff, 0x001f);
    check("OAM::GetObjWidth(0, 12)", "u8", "range 8..64", OAM::GetObjWidth, 0u, 12u);
    check("OAM::GetObjHeight(0, 12)", "u8", "range 8..64", OAM::GetObjHeight, 0u, 12u);
    check("SaveData::CountStarsCollectedInLevel(0)", "u8", "range 0..8", SaveData::CountStarsCollectedInLevel, 0u);
    check("CountStarsCollectedInLevelToDisplay(0)", "u8", "range 0..8", CountStarsCollectedInLevelToDisplay, 0u);
    check("NumStars()", "u8", "range 0..240", NumStars);

    std::fprintf(stderr, "[nrwidth] %d of %d PASS\n", g_passes, g_checks);
}
