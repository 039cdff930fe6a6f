// The host entries the classes give the rows of the mounted state tables
// (hosting/states/state_tables.h): a kind whose class is not built gives
// none, and its rows are seated with the refusal that freezes an actor
// entering them.
#include "hosting/states/state_tables.h"
#include "src/actors/common/cannon.h"
#include "src/actors/common/iron_ball.h"
#include "src/actors/common/sign_post.h"

StateHostEntry state_mount_entry(StateMountKind kind, u32 row) {
    switch (kind) {
    case StateMountKind::SignPost: return signpost_state_entry(row);
    case StateMountKind::Cannon: return cannon_mode_entry(row);
    case StateMountKind::RollingIronBall: return iron_ball_state_entry(row);
    default: return nullptr;
    }
}
