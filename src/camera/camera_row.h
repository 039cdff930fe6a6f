// The camera's registry row: its factory and the seat builder of its table.
#pragma once

#include "hosting/seats/stage_camera_services.h"
#include "hosting/units/hosting_unit.h"

inline constexpr u16 kCameraClassId = 332;

struct Camera_row : UnitRow {
    static constexpr UnitId ids[] = {{kCameraClassId, "CAMERA", true}};
    static constexpr auto factory = &camera_create;
    static constexpr auto seat_builder = &camera_seat;
};
