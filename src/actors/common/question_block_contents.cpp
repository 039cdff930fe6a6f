// The item blocks' contents: the choice at the end of the hit, the content
// routines, the block's own coin burst, and the module's pairs (the state
// table's six and the content table's 36) with their start-up checks and the
// seats that bind the row's tables to them.
#include <cstdio>
#include <cstdlib>

#include "hosting/romdata/game_data.h"
#include "hosting/states/state_census.h"
#include "src/actors/common/block_services.h"
#include "src/actors/common/question_block.h"
#include "src/actors/common/spawn_helpers.h"
#include "src/actors/enemy/enemy_services.h"
#include "src/camera/camera_services.h"
#include "src/framework/actor_services.h"
#include "src/framework/process_create.h"
#include "src/game_services.h"
#include "src/save/save_data.h"

namespace {

// TickHit's particles use a constant of the same name and value in question_block.cpp. Change both
// together, or the effects and the content part company.
constexpr fx32 kContentAbove = 0x32000;
constexpr u16 kNoSlot = 0xFFFF;
constexpr u16 kProfileWalkingBomb = 206, kProfileCap = 269, kProfileOneUp = 276, kProfileGiantMushroom = 277,
              kProfileShell = 285, kProfilePowerFlower = 306, kProfileWingFeather = 345;
// The star flag is combined with the star number, so star 2 is spawned with parameter 0x42.
constexpr u32 kStarParamFlag = 0x40, kBombParam = 4, kCapParam = 18;
constexpr u16 kShellTimer = 180, kBombFuseCap = 60;
constexpr fx32 kCoinSpeed = 0x1800, kCapSpeed = 0x3320, kCapRise = 0x11000;
constexpr u32 kCensusFirst = 5;

// The cartridge's routines, by content routine; the state rows' enter and
// tick in row order.
constexpr u32 kRoutineAddress[8] = {0x021494CC, 0x02149478, 0x02149428, 0x02149384,
                                    0x021493DC, 0x021492D4, 0x02149288, 0x02149220};
// Kept in the same order as kStateBody, because mount compares and replaces the pairs by position.
constexpr u32 kStateAddress[kQuestionBlockStateCells] = {0x02149D80, 0x02149CCC, 0x02149C78,
                                                          0x021498E0, 0x021498C4, 0x02149878};
// The routine of each content cell: content 0-7 by hitter index, then the
// versus table.
constexpr u8 kCellRoutine[kQuestionBlockContentCells] = {
    kQbCoins,        kQbCoins,        kQbCoins,        kQbCoins,
    kQbStar,         kQbStar,         kQbStar,         kQbStar,
    kQbOneUp,        kQbOneUp,        kQbOneUp,        kQbOneUp,
    kQbShell,        kQbShell,        kQbShell,        kQbShell,
    kQbGiantMushroom, kQbGiantMushroom, kQbGiantMushroom, kQbGiantMushroom,
    kQbWingFeather,  kQbPowerFlower,  kQbPowerFlower,  kQbPowerFlower,
    kQbPowerFlower,  kQbPowerFlower,  kQbPowerFlower,  kQbPowerFlower,
    kQbWalkingBomb,  kQbPowerFlower,  kQbPowerFlower,  kQbPowerFlower,
    kQbWingFeather,  kQbWingFeather,  kQbWingFeather,  kQbWingFeather,
};

// Wraps a member function as a plain function taking the object as void*, so that its address fits
// the function word of a pair.
template <s32 (QuestionBlock::*F)()> s32 body(void* self) { return (static_cast<QuestionBlock*>(self)->*F)(); }
// Each content routine counts its calls in the state census.
template <s32 (QuestionBlock::*F)(), u32 N> s32 counted(void* self) {
    // N is the routine's place in QuestionBlockContent, which puts the counters at 5 to 12. Direct
    // calls from RunContent, such as a bomb given instead of the content, do not pass through here
    // and are not counted.
    CountStateEntry(kCensusFirst + N);
    return (static_cast<QuestionBlock*>(self)->*F)();
}
// The values in kCellRoutine index this table and kRoutineAddress alike, so all three must keep
// the order of QuestionBlockContent.
constexpr StateEntry* kRoutineBody[8] = {
    &counted<&QuestionBlock::GiveCoins, 0>,         &counted<&QuestionBlock::GiveStar, 1>,
    &counted<&QuestionBlock::GiveOneUp, 2>,         &counted<&QuestionBlock::GiveShell, 3>,
    &counted<&QuestionBlock::GiveGiantMushroom, 4>, &counted<&QuestionBlock::GiveWingFeather, 5>,
    &counted<&QuestionBlock::GivePowerFlower, 6>,   &counted<&QuestionBlock::GiveWalkingBomb, 7>,
};
// Enter and tick alternate, because the state table reads each two neighbouring pairs as one row.
constexpr StateEntry* kStateBody[kQuestionBlockStateCells] = {
    &body<&QuestionBlock::EnterIdle>, &body<&QuestionBlock::TickIdle>, &body<&QuestionBlock::EnterHit>,
    &body<&QuestionBlock::TickHit>,   &body<&QuestionBlock::EnterUsed>, &body<&QuestionBlock::TickUsed>,
};

// A pair stores its function as a 32-bit word, so host addresses are narrowed before they are
// compared or stored.
u32 word_of(StateEntry* f) { return p32_narrow(reinterpret_cast<const void*>(f)); }

// Proves each pair holds its cartridge routine (or already the host body)
// and points it at the host body; a pair that holds anything else stops the
// program: the module's data is not the cartridge's.
void mount(StateMemberFn* pairs, u32 count, u32 (*expected)(u32), StateEntry* (*host)(u32), const char* wrong) {
    for (u32 i = 0; i < count; ++i) {
        StateMemberFn& p = pairs[i];
        const u32 target = word_of(host(i));
        // The adjustment must be 0 because the host bodies expect the pointer to the start of the
        // object.
        if (p.adjustment == 0 && (p.function == target || p.function == expected(i))) {
            p.function = target;
            continue;
        }
        // The message supplied by the caller must take its arguments in this order: cell, function
        // word, adjustment, expected address.
        std::fprintf(stderr, wrong, i, p.function, p.adjustment, expected(i));
        // Flushed by hand because abort need not flush open streams.
        std::fflush(stderr);
        std::abort();
    }
}

// Each flag is set after its whole table has passed, and later seat calls return at once.
bool g_states_mounted, g_contents_mounted;
// The pairs a build without the module's pairs runs from: the host bodies.
StateMemberFn g_host_state_pairs[kQuestionBlockStateCells];
StateMemberFn g_host_content_pairs[kQuestionBlockContentCells];


StateEntry* state_body(u32 cell) { return kStateBody[cell]; }
// Two steps: cell to routine number, then routine to body. Cell 21 is content 5 with hitter index
// 1; it holds the power flower routine, number 6.
StateEntry* content_body(u32 cell) { return kRoutineBody[kCellRoutine[cell]]; }

// Uses the position without bumpOffset, so the bump's last pose does not shift where the content
// appears.
Vec3 content_point(const QuestionBlock* b) {
    return {b->position.x, b->position.y + kContentAbove, b->position.z};
}

// Spawns in the block's area and, unless told otherwise, with the block's rotation. The result is
// null when nothing was made, so a caller that goes on to set up the new actor tests it first.
dActor_c* spawn(QuestionBlock* b, u16 id, u32 param, const u16* rotation = nullptr) {
    const Vec3 at = content_point(b);
    fBase_c* made = Actor::Spawn(id, param, &at, rotation ? rotation : b->rotation, b->area, kNoSlot);
    return made ? static_cast<dActor_c*>(made) : nullptr;
}

// Passes the game's shared random word by address; the draw is not private to this block.
u32 draw() { return RandomStep(&game_random_word()); }

}  // namespace

StateMemberFn* image_question_block_state_pairs() {
    // All six pairs (the key's least size).
    if (StateMemberFn* pairs = data_binding<StateMemberFn>("question_block.state_pairs")) return pairs;
    // The host array starts zeroed, so a zero function word in the first pair means it has not
    // been filled yet. The pairs written here already hold the host bodies, which mount accepts as
    // they are.
    if (!g_host_state_pairs[0].function)
        for (u32 i = 0; i < kQuestionBlockStateCells; ++i) g_host_state_pairs[i] = {word_of(state_body(i)), 0};
    return g_host_state_pairs;
}

StateMemberFn* image_question_block_content_pairs() {
    // All 36 pairs (the key's least size).
    if (StateMemberFn* pairs = data_binding<StateMemberFn>("question_block.content_pairs")) return pairs;
    // Filled on first use like the state pairs. The 36 cells share eight bodies, so many pairs
    // hold the same word.
    if (!g_host_content_pairs[0].function)
        for (u32 i = 0; i < kQuestionBlockContentCells; ++i) g_host_content_pairs[i] = {word_of(content_body(i)), 0};
    return g_host_content_pairs;
}

// A cell past the table gives 0 and never reads outside the array.
u32 questionblock_state_cell_address(u32 cell) { return cell < kQuestionBlockStateCells ? kStateAddress[cell] : 0; }
u32 questionblock_content_cell_address(u32 cell) {
    return cell < kQuestionBlockContentCells ? kRoutineAddress[kCellRoutine[cell]] : 0;
}

// Mounts the pairs in place, in whichever array the lookup returns. A mismatch aborts within
// mount, so the flag is reached only when all six pairs hold host bodies.
void port_questionblock_state_seat() {
    if (g_states_mounted) return;
    mount(image_question_block_state_pairs(), kQuestionBlockStateCells, &questionblock_state_cell_address,
          &state_body,
          "FATAL: QuestionBlock state %u: the mount holds %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n");
    g_states_mounted = true;
}

void port_questionblock_content_seat() {
    if (g_contents_mounted) return;
    mount(image_question_block_content_pairs(), kQuestionBlockContentCells, &questionblock_content_cell_address,
          &content_body,
          "FATAL: QuestionBlock content static %u: the mount holds %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n");
    g_contents_mounted = true;
}

// ---- The states through the module's pairs ----

void question_block_state_table_seat(StateTable<ActorState>& table) {
    // The pairs are checked and replaced before the table is bound to them, so no state runs
    // through an unchecked pair.
    port_questionblock_state_seat();
    // Three rows of an enter and a tick pair each.
    static_assert(sizeof(ActorState) == 2 * sizeof(StateMemberFn) && kQuestionBlockStateCells == 2 * 3);
    // The six pairs are viewed as three rows without copying, which holds only while the size
    // assertion above does. A table that already has rows keeps them.
    if (!table.rows) state_table_bind(table, reinterpret_cast<ActorState*>(image_question_block_state_pairs()));
}

void question_block_content_table_seat(StateTable<StateMemberFn>& table) {
    port_questionblock_content_seat();
    // Here each pair is a row of its own, so the cell number is the row number.
    if (!table.rows) state_table_bind(table, image_question_block_content_pairs());
}

// ---- The content ----

s32 QuestionBlock::ContentCell() const {
    const u32 hitter = HitterIndex(hitterByte);
    switch (profileId) {
        // The versus cells follow the 32 ordinary ones, giving 32 to 35. The content byte is not
        // read for this id.
        case kProfileVersusBlock: return s32(kQuestionBlockContents * kQuestionBlockHitters + hitter);
        case kProfileQuestionBlock:
        case kProfileExclamationBlock: {
            // The content byte may be 0-254; the table has 8 rows.
            if (content >= kQuestionBlockContents) return -1;
            // Id 21 ignores who struck it. With content 5 it always runs cell 20, the feather,
            // while id 20 struck by hitter 2 runs cell 22, the power flower.
            const u32 index = profileId == kProfileExclamationBlock ? 0 : hitter;
            return s32(content * kQuestionBlockHitters + index);
        }
        // Cap blocks have no cell; RunContent deals with them before it asks for one.
        default: return -1;
    }
}

// Tries the special rules before the table. Cap blocks give a bomb or their cap and never reach
// the table. Id 20 gives a bomb on the same condition, except in level 31. Ids 21 and 22 ignore
// the condition and go straight to their cell.
void QuestionBlock::RunContent() {
    const u16 id = profileId;
    const bool bomb_instead = SaveData::IsCharacterBitSet() != 0;
    if (id >= kProfileCapBlockPello && id <= kProfileCapBlockGarro) {
        static constexpr u32 kCapKind[3] = {0, 2, 1};
        if (bomb_instead) GiveWalkingBomb();
        else GiveCap(kCapKind[id - kProfileCapBlockPello]);
        return;
    }
    if (id == kProfileQuestionBlock && bomb_instead && game_current_level() != 31) {
        GiveWalkingBomb();
        return;
    }
    const s32 cell = ContentCell();
    // Nothing is spawned, but TickHit still moves the block to the used state afterwards.
    if (cell < 0) {
        std::fprintf(stderr, "[question block] content %u of parameter 0x%08x is past the 8 rows of the table: nothing comes out\n",
                     unsigned(content), param);
        return;
    }
    QuestionBlockContents::RunRow(this, u32(cell), StateHalf::only);
}

s32 QuestionBlock::GiveCoins() {
    const u8 n = u8(param >> 8);
    const Vec3 at = content_point(this);
    // A parameter of 0x0500 releases five coins. Only 255 is replaced by 1, so a count of 0 is
    // passed on as 0.
    SpawnCoinBurst(&at, n == 0xFF ? 1 : n, kCoinSpeed, 0);
    dActor_c::DestroyForLevelPart(this);
    return 1;
}

s32 QuestionBlock::GiveStar() {
    spawn(this, kProfilePowerStar, starNumber | kStarParamFlag);
    // The star's slot-table entry is not touched here; CleanupResources releases it.
    MarkForDestruction();
    return 1;
}

s32 QuestionBlock::GiveOneUp() {
    spawn(this, kProfileOneUp, 0);
    dActor_c::DestroyForLevelPart(this);
    return 1;
}

s32 QuestionBlock::GiveShell() {
    // The block is not destroyed, so it can reappear and give another shell. The timer is set only
    // on a shell that was really made.
    if (dActor_c* shell = spawn(this, kProfileShell, 0)) shell_timer_set(shell, kShellTimer);
    return 1;
}

s32 QuestionBlock::GiveGiantMushroom() {
    spawn(this, kProfileGiantMushroom, 0);
    return 1;
}

s32 QuestionBlock::GiveWingFeather() {
    // In versus mode the feather takes the block's own yaw, otherwise the camera's angle plus a
    // quarter turn. The cast wraps the sum: 0xE000 + 0x4000 becomes 0x2000.
    const u16 yaw = game_level_words().versus_mode ? this->rotation[1] : u16(game_camera_angle() + 0x4000);
    const u16 rotation[3] = {0, yaw, 0};
    spawn(this, kProfileWingFeather, 0, rotation);
    return 1;
}

s32 QuestionBlock::GivePowerFlower() {
    spawn(this, kProfilePowerFlower, 0);
    return 1;
}

// Reached both from the table, for content 7 with hitter index 0, and directly from RunContent's
// special rules.
s32 QuestionBlock::GiveWalkingBomb() {
    if (dActor_c* bomb = spawn(this, kProfileWalkingBomb, kBombParam))
        walking_bomb_light(bomb, ClosestPlayer(), kBombFuseCap);
    return 1;
}

s32 QuestionBlock::GiveCap(u32 kind) {
    // The shift binds before the OR, so the kind lands in the second byte: kind 2 gives 0x212.
    dActor_c* cap = spawn(this, kProfileCap, kCapParam | kind << 8);
    if (!cap) return 1;
    cap->horzSpeed = kCapSpeed;
    cap->motionAngle[0] = cap->motionAngle[2] = 0;
    // Adds the upper half of the random draw to the camera's angle turned by half a circle. The
    // cast wraps the sum: 0x9000 + 0x4000 + 0x8000 becomes 0x5000.
    cap->motionAngle[1] = u16((draw() >> 16) + game_camera_angle() + 0x8000);
    // Only the rise, 17.0, goes into the velocity; the sideways motion is given as horzSpeed and
    // the yaw set above.
    cap->velocity = {0, kCapRise, 0};
    return 1;
}

void QuestionBlock::SpawnCoinBurst(const Vec3* at, s32 count, fx32 speed, u16 yaw_offset) {
    ScatterCoins(this, at, count, speed, yaw_offset, 0);
}
