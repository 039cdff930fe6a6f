// The light beam's and the portrait's model files, by the ids the castle's
// module names. A unit of its own, so that a test program giving its own
// files leaves it out.
#include "src/actors/common/course_files.h"
#include "src/actors/common/light_beam.h"

SharedFilePtr* light_beam_model_file() { return course_file_handle(kLightBeamModelFile); }
SharedFilePtr* portrait_model_file() { return course_file_handle(kPortraitModelFile); }
