// The current Stage the seat tests give the code under test: set it, and the
// game's current-Stage slot holds it, which stage_current returns.
#pragma once

struct CurrentStage {
    CurrentStage& operator=(void* stage);
};
CurrentStage current_stage();
