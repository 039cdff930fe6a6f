// The climbing node the Player holds on a pole or a tree: the climbable hit
// cylinder of the actor that offers it. Its point is the cylinder's position
// (the cylinder's slot 2), its length the cylinder's height and its flags the
// cylinder's kind word (0x400000 no grab, 0x1000000 a spinning pole, 0x2000000
// a top to stand on).
#include "src/collision/hit_cylinder.h"
#include "src/player/player_services.h"

struct ClimbNode : dCc_c {};

void climb_node_point(ClimbNode* node, Vec3* out) { *out = *node->GetPos(); }
fx32 climb_node_length(const ClimbNode* node) { return node->height; }
u32 climb_node_flags(const ClimbNode* node) { return node->kind; }
ClimbNode* climb_node_of(dCc_c* cylinder) { return static_cast<ClimbNode*>(cylinder); }
