// The two fixed-point rotation matrices built from a sine and a cosine.
#include "hosting/runtime/runtime.h"

void mtx43_rotation_x(Mtx43Fx* out, s16 sine, s16 cosine) {
    const s32 s = sine, c = cosine;
    *out = Mtx43Fx{{{4096, 0, 0}, {0, c, s}, {0, -s, c}, {0, 0, 0}}};
}

void mtx43_rotation_z(Mtx43Fx* out, s16 sine, s16 cosine) {
    const s32 s = sine, c = cosine;
    *out = Mtx43Fx{{{c, s, 0}, {-s, c, 0}, {0, 0, 4096}, {0, 0, 0}}};
}
