// The item blocks (QuestionBlock): actors 20 "QUESTION_BLOCK", 21
// "EXCLAMATION_BLOCK", 22 "EXCLAMATION_BLOCK_VS" and the three cap blocks 23
// "CAP_BLOCK_PELLO", 24 "CAP_BLOCK_BRUSK", 25 "CAP_BLOCK_GARRO". A solid block
// (dBgActor_c) struck from below, by a ground pound, an attack, a kick or the
// giant character: it bumps, then lets out what it holds (coins, a star, a
// one-up, a shell, a giant mushroom, a wing feather, a power flower, a lit
// walking bomb or a cap) and stays used, invisible and without collision,
// until no player is near; coin, one-up and star blocks then end.
//
// Parameter word: byte 0 the content (255 read as 0), byte 1 the coin count
// of content 0 (255 means 1) or the star number of content 1.
//
// The three state rows and the content cells are the module's static pairs:
// their start-up checks (port_questionblock_state_seat,
// port_questionblock_content_seat) prove each holds the cartridge's own
// routine and point it at the host body; the block dispatches through them.
//
// Start: the factory (the hosting row's, 1016 bytes) and InitResources.
// Stop: CleanupResources gives back exactly the files it took and the star's
// slot-table entry. State: the actor's own fields; the mounted pairs are the
// module's data. Game thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/states/state_member_fn.h"
#include "hosting/types.h"
#include "src/framework/bg_actor.h"
#include "src/models/model.h"
#include "src/framework/hosting_row.h"

struct Player;
struct fBase_c;

inline constexpr u32 kQuestionBlockFactorySize = 1016;
inline constexpr u16 kProfileQuestionBlock = 20, kProfileExclamationBlock = 21, kProfileVersusBlock = 22,
                     kProfileCapBlockPello = 23, kProfileCapBlockGarro = 25;
inline constexpr u32 kQuestionBlockContents = 8, kQuestionBlockHitters = 4;
// The content cells: 8 contents x 4 hitter indexes, then the versus table.
inline constexpr u32 kQuestionBlockContentCells = kQuestionBlockContents * kQuestionBlockHitters + 4;
inline constexpr u32 kQuestionBlockStateCells = 6;

// The content routines by their place in the census (entries 5 to 12).
enum QuestionBlockContent : u8 {
    kQbCoins = 0,
    kQbStar,
    kQbOneUp,
    kQbShell,
    kQbGiantMushroom,
    kQbWingFeather,
    kQbPowerFlower,
    kQbWalkingBomb,
};

struct QuestionBlock : dBgActor_c {
    ModelAnim inactive;        // id 20's look while the blocks are not active yet
    ShadowModel shadow;
    Matrix4x3 shadowMatrix;
    s32 bumpOffset;            // y offset of model and mesh in the bump
    s32 restY;                 // the height at creation: never below it
    s32 floorY;                // the shadow's floor
    s32 stateIndex;            // 0 idle, 1 hit, 2 used
    u16 bumpAngle;
    u16 bumpCount;             // the bump's frames left; state 2's timer
    u8 starSlot;               // the star's slot-table entry (bit 7: none)
    u8 starNumber;
    u8 hitterByte;             // low byte of the striker's parameter word
    u8 content;
    P32<dActor_c> secretLink;  // an INVISIBLE_SECRET waiting for this block
    // Host bookkeeping: the files InitResources took (kQbHeld* bits), so
    // that the clean-up gives back exactly those.
    u16 filesHeld;
    u8 pad2[2];

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();
    s32 OnStruck(Player* player);
    s32 OnHitByMegaChar(Player* player);
    s32 OnHitFromUnderneath(Player* player);

    bool CanBeHit();
    void UpdateModelMatrix();
    void UpdateShadow();
    fx32 FindFloor();
    // Whether id 20 shows its inactive look (bit 31 of save word 1 clear).
    bool IsInactive() const;
    // The content cell the end of the hit runs (content x 4 + hitter index,
    // or the versus table's cell), or -1 when it runs none: the walking bomb
    // and cap rules come first, and a content past the table gives nothing.
    s32 ContentCell() const;
    // The hitter index: the hitter byte below 4, else 3.
    static u32 HitterIndex(u8 hitter_byte) { return hitter_byte < kQuestionBlockHitters ? hitter_byte : 3; }

    // The states (rows 0-2).
    s32 EnterIdle();
    s32 TickIdle();
    s32 EnterHit();
    s32 TickHit();
    s32 EnterUsed();
    s32 TickUsed();

    // The content at the end of the hit: the walking bomb or cap rules, else
    // the content cell.
    void RunContent();
    // The content routines.
    s32 GiveCoins();
    s32 GiveStar();
    s32 GiveOneUp();
    s32 GiveShell();
    s32 GiveGiantMushroom();
    s32 GiveWingFeather();
    s32 GivePowerFlower();
    s32 GiveWalkingBomb();
    s32 GiveCap(u32 kind);

    // The block module's own coin burst: n coins (kind 2) at the point, each
    // in a new one of 32 directions, the speed compounding from coin to coin.
    void SpawnCoinBurst(const Vec3* at, s32 count, fx32 speed, u16 yaw_offset);
};
static_assert(sizeof(QuestionBlock) <= kQuestionBlockFactorySize);

// What InitResources took (QuestionBlock::filesHeld).
inline constexpr u16 kQbHeldModel = 0x1, kQbHeldCollision = 0x2, kQbHeldInactiveModel = 0x4,
                     kQbHeldInactiveAnim = 0x8, kQbHeldBomb = 0x10, kQbHeldCap = 0x20, kQbHeldContent = 0x40,
                     kQbHeldFlowerA = 0x80, kQbHeldFlowerB = 0x100, kQbHeldFeather = 0x200,
                     kQbHeldModelSet = 0x400;

// The block module's own file references, its row's module data: built from
// the module's numbers (handles of the file table below 0x8000, file ids from
// there on) by the seat builder, or on first use: the block models of ids 20,
// 21 and 22, 23, 24 and 25, id 20's inactive model and its texture animation,
// and the collision file.
enum : u32 { kQbModel20, kQbModel21And22, kQbModel23, kQbModel24, kQbModel25, kQbInactiveModel, kQbInactiveAnim,
             kQbCollision, kQbOwnFiles };
inline constexpr u16 kQuestionBlockFiles[kQbOwnFiles] = {1123, 32782, 1127, 1128, 1126, 1125, 1124, 32781};
using QuestionBlockModuleFiles = RowModuleData<NoModule, FileList<kQuestionBlockFiles>>;

// The files a block takes: its own and the models of what it may let out (the
// content classes' records; null where their tables are not given).
struct SharedFilePtr;
struct ClpsTable;
struct QuestionBlockFiles {
    P32<SharedFilePtr> blockModel[6];  // by id - 20
    P32<SharedFilePtr> inactiveModel;  // id 20's inactive look and its texture animation
    P32<SharedFilePtr> inactiveAnim;
    P32<SharedFilePtr> collision;
    P32<SharedFilePtr> walkingBomb;
    P32<SharedFilePtr> caps[3];         // by character kind 0-2
    P32<SharedFilePtr> oneUp, shell, giantMushroom, wingFeather, flowerA, flowerB;
};
QuestionBlockFiles question_block_files();
// The level's collision-attribute table (the checked level header's; null:
// the mesh's defaults).
const ClpsTable* level_clps_table();

// The module's static pairs: the state table's six (enter and tick of rows
// 0-2) and the content table's 36, the game data's (question_block.state_pairs
// and question_block.content_pairs), or, in a build whose data gives none,
// the host's own pairs holding the host bodies.
StateMemberFn* image_question_block_state_pairs();
StateMemberFn* image_question_block_content_pairs();

// The module's start-up checks, each once per process: every pair must hold
// its cartridge routine with adjustment 0 (then it gets the host body), else
// the "FATAL: QuestionBlock ... -- WRONG BYTES" line and an abort.
void port_questionblock_state_seat();
void port_questionblock_content_seat();
// The cartridge address a cell must hold, and the host body it gets.
u32 questionblock_state_cell_address(u32 cell);
u32 questionblock_content_cell_address(u32 cell);

// The model the actor probe reports in slot 9 (as QUESTION_BLOCK): for id 20
// the model member that lies later in the object, else the usual one.
Model* question_block_probe_model(QuestionBlock* self);

// The seat of the row's state table: the six pairs checked and seated, then
// the table bound to them as three rows.
void question_block_state_table_seat(StateTable<ActorState>& table);
inline constexpr char kQuestionBlockStateTable[] = "QuestionBlock";
// The content table: the 36 pairs checked and seated, then the table bound to
// them; the end of the hit runs its content cell by number.
void question_block_content_table_seat(StateTable<StateMemberFn>& table);
inline constexpr char kQuestionBlockContentTable[] = "QuestionBlockContent";
using QuestionBlockContents = States<RowsOnly, StateMemberFn, kQuestionBlockContentCells, kQuestionBlockContentTable,
                                     SeatWith<&question_block_content_table_seat>>;

struct QuestionBlock_row : UnitRow {
    using cls = QuestionBlock;
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char probe_name[] = "QUESTION_BLOCK";
    static constexpr UnitId ids[] = {{20, "QUESTION_BLOCK", true},        {21, "EXCLAMATION_BLOCK", false},
                                     {22, "EXCLAMATION_BLOCK_VS", false}, {23, "CAP_BLOCK_PELLO", false},
                                     {24, "CAP_BLOCK_BRUSK", false},      {25, "CAP_BLOCK_GARRO", false}};
    static constexpr u32 size = 1016;
    using base = BgActorRoot;
    using members = Members<&QuestionBlock::inactive, &QuestionBlock::shadow>;
    static constexpr int words = 32;
    using module_data = QuestionBlockModuleFiles;
    using states = States<ByIndex<&QuestionBlock::stateIndex>, ActorState, 3, kQuestionBlockStateTable,
                          SeatWith<&question_block_state_table_seat>, Also<&unit_state_seat<QuestionBlockContents>>>;
    using own =
        OwnSlots<MainSlots<QuestionBlock>, ProbedRender<&QuestionBlock::Render, &question_block_probe_model>,
                 Empty<slot::OnPendingDestroy>, Own<slot::OnGroundPounded, &QuestionBlock::OnStruck>,
                 Own<slot::OnAttacked1, &QuestionBlock::OnStruck>, Own<slot::OnKicked, &QuestionBlock::OnStruck>,
                 Own<slot::OnHitByMegaChar, &QuestionBlock::OnHitByMegaChar>,
                 Own<slot::OnHitFromUnderneath, &QuestionBlock::OnHitFromUnderneath>>;
};
