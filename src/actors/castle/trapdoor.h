// The trapdoor of the castle's floor (daObjC1_Trap_c, actor 36 "TRAP"): a
// spawner (parameter byte 255) places two floor flaps, 349.0 to each side
// along its facing; each flap is a solid actor with its own moving mesh.
// The flaps swing down when the player stands on them inside the trigger
// band, back up once the request lapses, or stay open for good when the
// player arrives in the entrance or free-move state.
//
// Parameter word: bits 0-7 255 the spawner, else the flap's side (1 turns
// the flap by half a turn).
//
// Start: the factory (the ov010 unit's row, 944 bytes, cleared) and
// InitResources. Stop: a flap whose spawner has gone destroys itself;
// CleanupResources takes the mesh out and gives back the files. State: the
// actors' own fields and the five state records; the flap's file references
// in a band of the image, its attribute table the module's data. Game thread
// only.
#pragma once

#include "hosting/states/state_member_fn.h"
#include "hosting/types.h"
#include "src/framework/bg_actor.h"
#include "src/framework/hosting_row.h"

struct fBase_c;
struct Model;
struct Player;

inline constexpr u16 kProfileTrapdoor = 36;
inline constexpr u32 kTrapdoorFactorySize = 944;
inline constexpr u8 kTrapSpawnerParam = 255;
inline constexpr s16 kTrapOpenRoll = -0x3D00, kTrapHeldOpenRoll = -0x3C00;

enum TrapStateId : u32 { kTrapClosed, kTrapSwinging, kTrapOpen, kTrapClosing, kTrapHeldOpen, kTrapStates };

struct daObjC1_Trap_c : dBgActor_c {
    u32 stateId;
    fx32 playerDistance;
    s16 swingSpeed;
    u8 openRequest;
    u8 spawner;
    u32 partner;
    u8 filesHeld;  // host bookkeeping: bit 0 the model, bit 1 the mesh

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();

    void TickClosed();
    void TickSwinging();
    void TickOpen();
    void TickClosing();
    void TickHeldOpen();
    // The ride test of a flap's mesh (the mesh's touch callback).
    static void OnRide(dBgW* mesh, dActor_c* owner, dActor_c* rider);

    daObjC1_Trap_c* Spawner() const;
    s16 Roll() const { return s16(rotation[2]); }
    void BuildMatrices();
};
static_assert(sizeof(daObjC1_Trap_c) <= kTrapdoorFactorySize);

// The five states in cell order (one tick routine each). The flaps run them
// from the host's rows; the image's own five records are proved against the
// cartridge's words ("FATAL: ov010 TRAP PMF source state %u (0x%08x): the mount
// holds ...") and given the host routines by the row's seat.
inline constexpr char kTrapStateTable[] = "Trapdoor";
inline constexpr StateEntry* kTrapStateCells[] = {
    state_routine<&daObjC1_Trap_c::TickClosed>, state_routine<&daObjC1_Trap_c::TickSwinging>,
    state_routine<&daObjC1_Trap_c::TickOpen>, state_routine<&daObjC1_Trap_c::TickClosing>,
    state_routine<&daObjC1_Trap_c::TickHeldOpen>};
// The record seat's line for record `state`.
void trapdoor_record_wrong(u32 state, const StateMemberFn& record, u32 rom_word);

Model* model_member(daObjC1_Trap_c* self);

inline constexpr char kOv010Word[] = "ov010";
// The ov010 unit: its traps name it; the records are seated first.
struct daObjC1_Trap_c_row : ModuleSolidRow<kOv010Word> {
    using cls = daObjC1_Trap_c;
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{kProfileTrapdoor, "TRAP", true}};
    static constexpr u32 size = kTrapdoorFactorySize;
    static constexpr ObjectTable object_table = ObjectTable::Compiled;
    // The flap's file references (model 1455, mesh 1456) and the record that
    // hands them with the module's attribute table to the mesh.
    using module_data = RowModuleData<NoModule, FileNumbers<1455, 1456>, NoVariants, BgActorFiles>;
    using states = States<OneFunction<&daObjC1_Trap_c::stateId>, StateMemberFn, kTrapStates, kTrapStateTable,
                          HostCells<kTrapStateCells>,
                          MountRecords<0, &trapdoor_record_wrong>>;
    static constexpr char probe_name[] = "TRAP";
    using own = OwnSlots<MainSlots<daObjC1_Trap_c>, ProbedRender<&daObjC1_Trap_c::Render>>;
};
// The overlay's set-up at its mount: the trapdoor flaps' state table and the
// image's five records.
struct Ov010_module : ModuleSetUp<10, &unit_state_seat<daObjC1_Trap_c_row::states>> {};
