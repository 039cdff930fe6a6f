// Matrix initialisers of the game's 4.12 fixed point (4096 = 1.0).
#pragma once

#include "hosting/types.h"

// Nine words row by row (m00 m01 m02, m10 m11 m12, m20 m21 m22): a rotation and
// scale, alone or as the first nine words of a 4x3 matrix.
struct Matrix3x3 {
    fx32 m[3][3];
};
static_assert(sizeof(Matrix3x3) == 36);

// Sixteen words row by row.
struct Matrix4x4 {
    fx32 m[4][4];
};
static_assert(sizeof(Matrix4x4) == 64);

namespace Mtx33 {
// 4096 on the diagonal, 0 elsewhere.
void Identity(Matrix3x3* matrix);
// x, y and z on the diagonal, 0 elsewhere.
void Scale(Matrix3x3* matrix, fx32 x, fx32 y, fx32 z);
}  // namespace Mtx33

// Rows x, y, z of the 3x3 become the first three rows with 0 in the fourth
// column; the fourth row is 0, 0, 0, 4096.
void mtx33_to_mtx44(const Matrix3x3* source, Matrix4x4* out);
