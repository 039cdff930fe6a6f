// The camera's registry row. Its table: 0 InitResources, 1 and 15 return 1, 2
// dBase_c's AfterInitResources, 3 the camera's clean-up, 4, 5, 7, 10 fBase_c's,
// 6 Behavior, 8 and 11 the empty after-step, 9 Render, 12 empty, 13 and 14
// fatal traps, 16 the census wrapper over the dBase_c destructor, 17 dBase_c's
// deleting destructor. The host's second step (camera_gated_seat) puts the
// gated bodies into 6 and 9.
#pragma once

#include "hosting/seats/stage_camera_services.h"
#include "hosting/units/process_unit.h"
#include "src/camera/camera.h"

inline constexpr u16 kCameraClassId = 332;

struct Camera_row : ProcessRow<Camera_row> {
    using cls = Camera;
    static constexpr UnitId ids[] = {{kCameraClassId, "CAMERA", true}};
    static constexpr auto factory = &camera_create;
    static constexpr char slot13_line[] = "FATAL: Camera vtable slot 13 trap\n";
    static constexpr char slot14_line[] = "FATAL: Camera vtable slot 14 trap\n";
    using own = OwnSlots<Own<slot::InitResources, &Camera_InitResources>, Returns<slot::BeforeInitResources, true>,
                         Own<slot::CleanupResources, &Camera_CleanupResources>, Own<slot::Behavior, &Camera_Behavior>,
                         Empty<slot::AfterBehavior>, Own<slot::Render, &Camera_Render>, Empty<slot::AfterRender>,
                         Empty<slot::OnPendingDestroy>, FatalTrap<slot::Virtual34, slot13_line>,
                         FatalTrap<slot::Virtual38, slot14_line>, Returns<slot::OnHeapCreated, true>>;
    using gated = OwnSlots<Own<slot::Behavior, &Camera::GatedBehavior>, Own<slot::Render, &Camera::GatedRender>>;
};
