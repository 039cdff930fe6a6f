/*
 * Moves a rider along with its mesh by asking the mesh's own slots for the carried point, the yaw
 * change and the movement, then writing the results into the caller's vectors.
 */
#include "src/actors/common/mesh_rider.h"

#include "hosting/p32.h"
#include "src/collision/bgw.h"

u32 MeshRider_CarryPoint(dBgW* mesh, dActor_c*, dBgPi*, Vec3* point, u32, u32) {
    // The slot reads its input while writing to point, so the input must be a separate copy.
    const Vec3 copy = *point;
    return slot_call<bgw_slot::CarryPoint>(mesh, &copy, point);
}

u32 MeshRider_CarryPointAndTurn(dBgW* mesh, dActor_c* owner, dBgPi* info, Vec3* point, u32 angles_a,
                                u32 angles_b) {
    MeshRider_CarryPoint(mesh, owner, info, point, angles_a, angles_b);
    const s16 turn = slot_call<bgw_slot::GetAngleChange>(mesh);
    if (u16* b = p32_widen<u16>(angles_b)) b[1] = u16(b[1] + u16(turn));
    if (u16* a = p32_widen<u16>(angles_a)) a[1] = u16(a[1] + u16(turn));
    // With angles_a ending in 0x1234 and a turn of -2, the result is 0xFFFE1234.
    return (angles_a & 0xFFFFu) | (u32(u16(turn)) << 16);
}

u32 MeshRider_AddMovement(dBgW* mesh, dActor_c*, dBgPi*, Vec3* displacement, u32, u32) {
    Vec3 move{0, 0, 0};
    slot_call<bgw_slot::GetMovement>(mesh, &move);
    displacement->x += move.x;
    displacement->y += move.y;
    displacement->z += move.z;
    return u32(move.z);
}
