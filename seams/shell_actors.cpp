// Stand-in for what the shell uses of a service not built yet: no attachment
// point on a carrying actor.

#include "seams/weak.h"
#include "src/actors/common/shell_services.h"

WEAK bool actor_attachment_matrix(dActor_c*, const Vec3*, Matrix4x3*) { return false; }
