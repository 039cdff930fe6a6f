// The Stage's row: the level scene's host table in the process slot order
// (20 words: the 18 slots and two past the table). Every word starts as the
// Stage's named trap ("FATAL: Stage vtable slot %d (%s) is not hosted"); the
// row hosts 0-17 over them:
//
// | slot | word                                                            |
// | 0    | the host's level boot with its stored arguments, then the        |
// |      | Stage's hand-off after the level's objects                      |
// | 1    | the Stage's BeforeInitResources                                 |
// | 2, 13, 14 | the scenes' shared bodies                                  |
// | 3    | the game's Stage::CleanupResources, from the level-to-scene      |
// |      | crossing only (else the named trap)                             |
// | 4, 5 | dScene_c's                                                      |
// | 6    | the Stage's frame                                               |
// | 7    | open while the star-select interlude runs, else dScene_c's       |
// | 8, 11, 12 | the shared empty body                                      |
// | 9    | the Stage's render (1 at once under VORNAX_STAGE_SLOT9_HOST)     |
// | 10   | dScene_c::BeforeRender                                          |
// | 15   | answers true                                                    |
// | 16, 17 | ~Stage under the census, each with its line; the current      |
// |      | Stage forgotten                                                 |
//
// Start: the Stage's build (stage_seat_build_with) seats the table before it
// constructs the Stage. Stop: the game's own teardown runs slot 16 or 17.
// State: the table is the unit's (ProcessUnit<Stage_row>::table()).
#pragma once

#include "hosting/seats/hosted_scene_seats.h"
#include "hosting/seats/stage_seat.h"
#include "hosting/seats/stage_services.h"
#include "hosting/units/process_unit.h"
#include "src/framework/scene.h"
#include "src/stage/stage.h"

struct Stage_row : ProcessRow<Stage_row> {
    using cls = Stage;
    using seat_type = StageSeat;
    static constexpr ProcessStart start = ProcessStart::Given;
    static constexpr auto start_table = &process_named_traps<Stage_row>;
    static constexpr char trap_word[] = "Stage";
    static constexpr const char* slot_names[20] = {
        "InitResources", "BeforeInitResources", "AfterInitResources", "CleanupResources",
        "BeforeCleanupResources", "AfterCleanupResources", "Behavior", "BeforeBehavior", "AfterBehavior", "Render",
        "BeforeRender", "AfterRender", "OnPendingDestroy", "Virtual34", "Virtual38", "OnHeapCreated", "~Stage (D1)",
        "~Stage (D0)", "(past the table)", "(past the table)"};
    using own = OwnSlots<
        Own<slot::InitResources, &Stage::InitAfterLevelBoot>, Own<slot::BeforeInitResources, &Stage_BeforeInitResources>,
        FromTable<slot::AfterInitResources, &scene_base_seat>, Own<slot::CleanupResources, &Stage::CleanupInCrossing>,
        FromTable<slot::BeforeCleanupResources, &dscene_seat>, FromTable<slot::AfterCleanupResources, &dscene_seat>,
        Own<slot::Behavior, &Stage_Frame>, Own<slot::BeforeBehavior, &Stage::BeforeBehaviorOutsideInterlude>,
        Empty<slot::AfterBehavior>, Own<slot::Render, &Stage::RenderUnlessHosted>,
        Own<slot::BeforeRender, &dScene_c::BeforeRender>, Empty<slot::AfterRender>, Empty<slot::OnPendingDestroy>,
        FromTable<slot::Virtual34, &scene_base_seat>, FromTable<slot::Virtual38, &scene_base_seat>,
        Returns<slot::OnHeapCreated, true>, Own<slot::CompleteDestructor, &Stage::DestroyCounted>,
        Own<slot::DeletingDestructor, &Stage::DestroyDeleting>>;
};
