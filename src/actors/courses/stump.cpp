// What the mega-mushroom tag tells a stump by name, idle while the class is not
// built: no stump keeps a tag.
#include "src/actors/courses/stump.h"

#include "src/actors/common/course_object_services.h"

void stump_link_trigger_tag(dActor_c*, dActor_c*) { unbuilt_member<Stump_row, "LinkTriggerTag">(); }
