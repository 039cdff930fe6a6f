// The three carry callbacks that platforms, lifts and traps give their moving
// collision mesh: the rider's point carried with the mesh, the same with the
// mesh's turn added to the rider's yaw, and the mesh's movement of the frame
// added to a displacement. The collision code runs them (as the mesh's carry
// callback) whenever it resolves a rider standing on the mesh.
//
// The two trailing words are the 32-bit addresses of the rider's two angle
// vectors (three 16-bit angles each, the second the yaw); a zero word is no
// vector.
//
// Start: none. Stop: none. State: none. Game thread only.
#pragma once

#include "hosting/types.h"
#include "src/framework/fx_math.h"

struct dActor_c;
struct dBgPi;
struct dBgW;

// The point under the mesh's old pose mapped through its new one (mesh slot
// 10); the slot's result.
u32 MeshRider_CarryPoint(dBgW* mesh, dActor_c* owner, dBgPi* info, Vec3* point, u32 angles_a, u32 angles_b);
// MeshRider_CarryPoint, then the mesh's yaw change (slot 11) added to the yaw
// of each angle vector given, the second first. The first vector's address
// in the low half, the yaw change in the high half.
u32 MeshRider_CarryPointAndTurn(dBgW* mesh, dActor_c* owner, dBgPi* info, Vec3* point, u32 angles_a, u32 angles_b);
// The mesh's movement of this frame (slot 12) added to the vector; the z
// movement.
u32 MeshRider_AddMovement(dBgW* mesh, dActor_c* owner, dBgPi* info, Vec3* displacement, u32 unused_a,
                          u32 unused_b);
