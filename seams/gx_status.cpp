// Stand-in until the 3D engine's matrix stacks are built: both stacks are empty.
#include "qvo/gx_status.h"

__attribute__((weak)) void gx_matrix_stack_levels(int* position_level, int* projection_level) {
    *position_level = 0;
    *projection_level = 0;
}
