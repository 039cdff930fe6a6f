// What the register layer reads of the 3D engine for the geometry status word.
#pragma once

// The position-matrix stack level (0 to 31) and the projection stack level
// (0 or 1), each clamped, 0 when negative.
void gx_matrix_stack_levels(int* position_level, int* projection_level);
