/*
 * Builds diagonal 3x3 matrices and widens a 3x3 to a 4x4, in fixed point where FX32_ONE stands for
 * 1.0.
 */
#include "hal/memory/matrix_init.h"

namespace Mtx33 {

void Identity(Matrix3x3* matrix) { Scale(matrix, FX32_ONE, FX32_ONE, FX32_ONE); }

void Scale(Matrix3x3* matrix, fx32 x, fx32 y, fx32 z) {
    *matrix = {};
    matrix->m[0][0] = x;
    matrix->m[1][1] = y;
    matrix->m[2][2] = z;
}

}  // namespace Mtx33

void mtx33_to_mtx44(const Matrix3x3* source, Matrix4x4* out) {
    // The source is copied first so that out may share its storage; writing row 0's fourth column
    // would otherwise overwrite m10.
    const Matrix3x3 in = *source;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) out->m[row][column] = in.m[row][column];
        out->m[row][3] = 0;
    }
    out->m[3][0] = out->m[3][1] = out->m[3][2] = 0;
    out->m[3][3] = FX32_ONE;
}
