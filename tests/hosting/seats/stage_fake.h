// The current Stage the seat tests give the code under test (a fake of the
// Stage's stand-in, which holds none): set it, and stage_current returns it.
#pragma once

void*& fake_current_stage();
