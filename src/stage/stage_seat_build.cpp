// The Stage seat's build with Stage::Stage: the current Stage, or a new one.
#include "src/stage/stage_services.h"
#include "hosting/seats/stage_build.h"
#include "src/stage/stage.h"

namespace {
Stage* construct() { return Stage::Create(); }
}  // namespace

void* stage_seat_build() { return stage_seat_build_with(&construct); }
