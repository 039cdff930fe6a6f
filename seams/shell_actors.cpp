// Stand-ins for what the shell uses of data and services not built yet: no
// model file (no shell is created), no module state pairs (the rows hold the
// host routines at once) and no attachment point on a carrying actor.

#include "seams/weak.h"
#include "src/actors/common/shell_services.h"

WEAK SharedFilePtr* tarrak_shell_model_file(u8) { return nullptr; }
WEAK const TarrakShellStateSources* tarrak_shell_state_sources() { return nullptr; }
WEAK bool actor_attachment_matrix(dActor_c*, const Vec3*, Matrix4x3*) { return false; }
