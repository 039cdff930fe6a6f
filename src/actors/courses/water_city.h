// The water-city course's objects (level 21, module ov029): the water whose
// level the player changes (daObjWc_Mizu_c, "TID_WATER"), the crystal
// diamonds on the walls that give the water a new target height
// (daObjWc_Obj03_c, "WATER_DIAMOND"), a lift that runs out and back when
// stepped on (daObjWc_Obj02_c, "ARROW_LIFT"), a cage lift that drops under a
// rider and climbs back (daObjWc_Obj05_c, "CAGE_LIFT"), planks that stand
// while a switch's event bit is set (daObjWc_Obj04_c,
// "SWITCH_ACTIVATED_PLANK"), and the module's set-ups of the shared floating
// platforms (daObjKi_Ita_c) and rotating platform (RotatingPlatform).
//
// Start: the module's once block (the module data's check and relink, then
// the module's eight static initialisers, which make its file references: the
// rows' module data) runs before the first class table is built; each class's
// factory and InitResources build an object. The entry setting (the course
// entry mode byte the castle leaves behind, 3 counting as 2) chooses the
// starting water level. Stop: every CleanupResources takes the mesh out of
// the collision world and gives back the files it took. State: the actors'
// own fields, the module's once flag and file references (an image band), and
// the stage's water height, which the water writes every frame. The
// module's tables (the water's heights, the platforms' rest heights, the
// attribute tables, the water's texture animation, the platforms' file
// records and spin word, the classes' tables) are the game data's, under the
// keys water_city.*: without them the water keeps its placed height, the
// platforms their own, the meshes take the default attributes, the water's
// texture stands still, the platforms are not built and the classes' tables
// are the unit's own. Game thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/actors/castle/bird.h"
#include "src/actors/common/rotating_platform.h"
#include "src/actors/courses/floating_raft.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/bg_actor.h"
#include "src/framework/hosting_row.h"
#include "src/models/animation.h"
#include "src/models/model.h"

struct fBase_c;
struct SharedFilePtr;
struct ClpsTable;

inline constexpr u16 kProfileRotatingPlatformTid = 94, kProfileFloatSquare = 95, kProfileArrowLift = 96,
                     kProfileWaterDiamond = 97, kProfileSwitchPlank = 98, kProfileCageLift = 99,
                     kProfileFloatRectangle = 100, kProfileTidWater = 101;
inline constexpr u32 kArrowLiftFactorySize = 808, kWaterDiamondFactorySize = 352, kSwitchPlankFactorySize = 936,
                     kCageLiftFactorySize = 816, kTidWaterFactorySize = 840, kRotatingPlatformTidFactorySize = 800;
// The level the module belongs to.
inline constexpr s8 kWaterCityLevel = 21;

// The module's file handles (the game's own numbers, below 0x8000, which the
// file table turns into file ids), in the order its static initialisers make
// them: the water's pair, a floating platform's pair, the arrow lift's pair,
// the diamond's model, the plank's pair, the cage lift's pair, two more pairs.
inline constexpr u16 kWaterCityFiles[] = {1738, 1739, 1740, 1741, 1742, 1743, 1744, 1745,
                                          1746, 1747, 1748, 1749, 1750, 1751, 1752};
inline constexpr u32 kWaterCityFileCount = sizeof kWaterCityFiles / sizeof kWaterCityFiles[0];
inline constexpr u16 kWaterModelFile = 1738, kWaterKclFile = 1739, kArrowLiftModelFile = 1742,
                     kArrowLiftKclFile = 1743, kDiamondModelFile = 1744, kPlankModelFile = 1745, kPlankKclFile = 1746,
                     kCageLiftModelFile = 1747, kCageLiftKclFile = 1748;

// ---- The module ----

// The module data every class of the module names: the module's once block
// (its layout check and relink), then its eight static initialisers' file
// references in their order. Every seat builder of the module runs it first;
// water_city_file(handle) is the reference of one of the module's handles
// (null for any other, or before the once block).
using Ov029Data = RowModuleData<Module<29>, FileList<kWaterCityFiles>>;
inline SharedFilePtr* water_city_file(u16 handle) { return ModuleDataUnit<Ov029Data>::file_of(handle); }
// The entry setting the module reads: the course entry mode byte, 3 and above
// counting as 2.
u32 water_city_entry_setting();
// A class's collision attribute table under its key in the game's data (null
// when the build carries none, or when its entries run past its bytes: the
// mesh's defaults).
const ClpsTable* water_city_attributes(DataKeyFor<const u8> key);

// ---- The arrow lift ----

struct daObjWc_Obj02_c : dBgActor_c {
    s32 travelled;      // along the current run
    u16 waitCounter;
    u8 ridden;          // set by the mesh's touch callback, cleared every frame
    u8 step;            // 0 idle, 1 out, 2 wait, 3 back, 4 wait
    u8 filesHeld;       // host bookkeeping: bit 0 the model, bit 1 the collision file

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
};
static_assert(sizeof(daObjWc_Obj02_c) <= kArrowLiftFactorySize);

// ---- The water diamond ----

struct daObjWc_Obj03_c : dActor_c {
    Model model;
    dCcAc_c cylinder;
    u32 waterId;        // the unique id of its water, 0 until found
    u8 waterIndex;      // parameter bit 0: which water it drives
    u8 spinning;
    u8 filesHeld;

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
};
static_assert(sizeof(daObjWc_Obj03_c) <= kWaterDiamondFactorySize);

// ---- The switch plank ----

struct daObjWc_Obj04_c : dBgActor_c {
    Model plank;            // the visible plank
    Matrix4x3 meshMatrix;   // the mesh's matrix, translation in world units
    u16 counter;            // frames shown
    u8 state;               // 0 hidden, 1 shown
    u8 shown;               // drawn this frame
    u8 eventBit;            // parameter bits 0-4
    u8 filesHeld;

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();
};
static_assert(sizeof(daObjWc_Obj04_c) <= kSwitchPlankFactorySize);
// A plank blinks once it has been shown this many frames.
inline constexpr u16 kPlankSteadyFrames = 360;

// ---- The cage lift ----

struct daObjWc_Obj05_c : dBgActor_c {
    s32 topHeight;
    u32 loopSound;
    u16 counter;
    u8 ridden;          // a player touched it this frame
    u8 riddenBefore;    // ... and on the frame before
    u8 state;           // 0 idle, 1 down, 2 wait, 3 parked
    u8 filesHeld;

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    // The mesh's touch callback: a player marks the lift ridden.
    void OnRide(dActor_c* toucher);
};
static_assert(sizeof(daObjWc_Obj05_c) <= kCageLiftFactorySize);
inline constexpr fx32 kCageLiftDrop = 0xA28000;  // 2600.0 below its top

// ---- The water ----

// Laid out as the castle moat water up to its files-held byte: the water is
// drawn by the moat water's Render.
struct daObjWc_Mizu_c : dBgActor_c {
    TextureTransformer texture;
    u8 filesHeld;       // host bookkeeping: bit 0 the model, bit 1 the collision file
    u8 kind;            // parameter bit 0: 1 keeps its placed height; also the diamonds' water index
    s8 savedArea;       // the area it was placed in
    u8 pad;
    s32 targetHeight;
    u32 loopSound;
    u16 wavePhase;
    u16 pad2;
    s32 shownHeight;    // the height plus the wave

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    // The draw entry into the castle moat water's Render.
    s32 Render();
};
static_assert(sizeof(daObjWc_Mizu_c) <= kTidWaterFactorySize);
inline constexpr fx32 kWaterStep = 0xA000;  // 10.0 a frame toward the target

// ---- The floating and rotating platforms' module set-ups ----

// The rest height of a floating platform: in level 21, for a platform of
// area 0, the module's rest-height entry for the entry setting; otherwise (or
// when the module's data carries no table) its own height.
fx32 water_city_rest_height(const dActor_c* platform);

// ---- Hosting ----

// The module's set-ups of the shared platforms: one per floating platform's
// profile (each with its own file set), the rotating platform's from its
// record and spin word, and its release.
s32 ov029_FloatRectangle_InitResources(daObjKi_Ita_c* platform);
s32 ov029_FloatSquare_InitResources(daObjKi_Ita_c* platform);
s32 ov029_RotatingPlatform_InitResources(RotatingPlatform* platform);
s32 ov029_RotatingPlatform_CleanupResources(RotatingPlatform* platform);

// ---- The hosting rows ----

// The ov029 unit's rows: the water city's eight classes. Each seat builder
// runs the module's once block when its flag is clear, then writes the
// class's table in the game's image under the row's key (the unit's own when
// the image has none):
// the default base bodies with the unit's traps ("ov029") in slots 13 and 14,
// then the class's own slots. The solid lifts and platforms run the shared
// dBgActor_c census and destructors; the diamond, the plank and the water
// their own. Slot 9 is the shared model draw unless a row says otherwise.
// Every key's least size is the class's whole table (31 or 32 words).
struct Ov029Row : UnitRow {
    static constexpr TrapForm trap_form = TrapForm::Named;
    static constexpr char trap_word[] = "ov029";
    using module_data = Ov029Data;
};
// The solid ones: 32 slots, the shared dBgActor_c tables first.
struct Ov029SolidRow : Ov029Row {
    using base = BgActorRoot;
    static constexpr int words = 32;
    using prelude = Calls<&seat_shared_actor_base_tables>;
};
// ... with the dBgActor_c census and destructors.
struct Ov029SharedDtorRow : Ov029SolidRow {
    static constexpr auto census_target = &dbgactor_destroy;
};

struct daObjWc_Obj02_c_row : Ov029SharedDtorRow {
    using cls = daObjWc_Obj02_c;
    static constexpr char table_key[] = "water_city.arrow_lift.class_table";
    static constexpr UnitId ids[] = {{kProfileArrowLift, "ARROW_LIFT", true}};
    static constexpr u32 size = kArrowLiftFactorySize;
    using own = OwnSlots<MainSlots<daObjWc_Obj02_c>, Own<slot::Render, &Bird::Render>>;
};
struct daObjWc_Obj05_c_row : Ov029SharedDtorRow {
    using cls = daObjWc_Obj05_c;
    static constexpr char table_key[] = "water_city.cage_lift.class_table";
    static constexpr UnitId ids[] = {{kProfileCageLift, "CAGE_LIFT", true}};
    static constexpr u32 size = kCageLiftFactorySize;
    static constexpr char probe_name[] = "CAGE_LIFT";
    using own = OwnSlots<MainSlots<daObjWc_Obj05_c>,
                         ProbedRender<&Bird::Render, &model_member_of<dBgActor_c>>>;
};
// The floating platforms: rafts, each profile with its own set-up.
template <auto Init> struct FloatingPlatformRow : Ov029SharedDtorRow {
    using cls = daObjKi_Ita_c;
    using own = OwnSlots<Own<slot::InitResources, Init>, Own<slot::CleanupResources, &daObjKi_Ita_c::CleanupResources>,
                         Own<slot::Behavior, &daObjKi_Ita_c::Behavior>, Own<slot::Render, &Bird::Render>>;
};
struct FloatOnWaterPlatformTidRectangle_row
    : FloatingPlatformRow<&ov029_FloatRectangle_InitResources> {
    static constexpr UnitId ids[] = {{kProfileFloatRectangle, "FLOAT_ON_WATER_PLATFORM_TID_RECTANGLE", true}};
    static constexpr char table_key[] = "water_city.float_rectangle.class_table";
};
struct FloatOnWaterPlatformTidSquare_row
    : FloatingPlatformRow<&ov029_FloatSquare_InitResources> {
    static constexpr UnitId ids[] = {{kProfileFloatSquare, "FLOAT_ON_WATER_PLATFORM_TID_SQUARE", true}};
    static constexpr char table_key[] = "water_city.float_square.class_table";
};
struct RotatingPlatformTid_row : Ov029SharedDtorRow {
    using cls = RotatingPlatform;
    static constexpr char table_key[] = "water_city.rotating_platform.class_table";
    static constexpr UnitId ids[] = {{kProfileRotatingPlatformTid, "ROTATING_PLATFORM_TID", true}};
    static constexpr u32 size = kRotatingPlatformTidFactorySize;
    using own = OwnSlots<Own<slot::InitResources, &ov029_RotatingPlatform_InitResources>,
                         Own<slot::CleanupResources, &ov029_RotatingPlatform_CleanupResources>,
                         Own<slot::Behavior, &RotatingPlatform::Behavior>, Own<slot::Render, &Bird::Render>>;
};
struct daObjWc_Obj04_c_row : Ov029SolidRow {
    using cls = daObjWc_Obj04_c;
    static constexpr char table_key[] = "water_city.plank.class_table";
    static constexpr UnitId ids[] = {{kProfileSwitchPlank, "SWITCH_ACTIVATED_PLANK", true}};
    static constexpr u32 size = kSwitchPlankFactorySize;
    using members = Members<&daObjWc_Obj04_c::plank>;
    using own = OwnSlots<MainSlots<daObjWc_Obj04_c>, Own<slot::Render, &daObjWc_Obj04_c::Render>>;
};
struct daObjWc_Obj03_c_row : Ov029Row {
    using cls = daObjWc_Obj03_c;
    static constexpr char table_key[] = "water_city.diamond.class_table";
    static constexpr UnitId ids[] = {{kProfileWaterDiamond, "WATER_DIAMOND", true}};
    static constexpr u32 size = kWaterDiamondFactorySize;
    using base = ActorRoot;
    using members = Members<&daObjWc_Obj03_c::model, &daObjWc_Obj03_c::cylinder>;
    using own = OwnSlots<MainSlots<daObjWc_Obj03_c>, Own<slot::Render, &Bird::Render>>;
};
struct daObjWc_Mizu_c_row : Ov029SolidRow {
    using cls = daObjWc_Mizu_c;
    static constexpr char table_key[] = "water_city.water.class_table";
    static constexpr UnitId ids[] = {{kProfileTidWater, "TID_WATER", true}};
    static constexpr u32 size = kTidWaterFactorySize;
    using members = Members<&daObjWc_Mizu_c::texture>;
    using own = OwnSlots<MainSlots<daObjWc_Mizu_c>, Own<slot::Render, &daObjWc_Mizu_c::Render>>;
};
