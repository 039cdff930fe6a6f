// The enemy base's hand placement: a held enemy in its holder's hand.
#include "src/actors/enemy/enemy_base.h"
#include "src/actors/enemy/enemy_services.h"
#include "src/player/player.h"

Matrix4x3* dEnemyBase_c::AttachToHand(Player* holder, const Vec3* offset) {
    static Matrix4x3 scratch;
    if (!Player_HandMatrix(holder, &scratch)) return nullptr;
    // Saved before LoadTranslation overwrites the scratch matrix; the hand's own rotation is
    // dropped and the holder's yaw used instead.
    const Vec3 t{scratch.m[3][0], scratch.m[3][1], scratch.m[3][2]};
    rotation[1] = motionAngle[1] = holder->rotation[1];
    Mtx43::LoadTranslation(&scratch, t.x, t.y, t.z);
    Mtx43::RotateZYX(&scratch, rotation[0], rotation[1], rotation[2]);
    Mtx43::Translate(&scratch, offset->x >> 3, offset->y >> 3, offset->z >> 3);
    // The matrix holds positions divided by 8, so 80 units stand there as 10.
    position = {scratch.m[3][0] << 3, scratch.m[3][1] << 3, scratch.m[3][2] << 3};
    return &scratch;
}
