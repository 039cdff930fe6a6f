// The one-time set-up of the cloud's and the billboard's modules and the file
// references their static initialisers build.
#include "src/actors/courses/course_modules.h"

#include "hal/cartridge/load_file.h"
#include "hosting/image_band.h"
#include "hosting/modules/module_data.h"
#include "src/files/shared_file.h"

namespace {

constexpr int kCloudModule = 39;

struct ModuleFile {
    SharedFilePtr ref;
    GlobalDestructorNode exit;
    u8 once;  // the module's once flag: set when its set-up has run
    u8 pad[3];
};
struct CourseModuleFiles {
    ModuleFile cloud;      // ov039
    ModuleFile billboard;  // ov044
};
VX_IMAGE_BAND_OBJECT(CourseModuleFiles, vornax_band_course_module_files, 48);

}  // namespace

void ov039_module_setup() {
    ModuleFile& m = vornax_band_course_module_files.cloud;
    if (m.once) return;
    m.once = 1;
    module_check_and_relink(kCloudModule);
    static_file_ref_build(&m.ref, kCloudModelFile, &m.exit);
}

void ov044_module_setup() {
    ModuleFile& m = vornax_band_course_module_files.billboard;
    if (m.once) return;
    m.once = 1;
    static_file_ref_build(&m.ref, kOrangeBallBillboardModelFile, &m.exit);
}

SharedFilePtr* cloud_model_file() {
    ModuleFile& m = vornax_band_course_module_files.cloud;
    return m.once ? &m.ref : nullptr;
}

SharedFilePtr* orange_ball_billboard_file() {
    ModuleFile& m = vornax_band_course_module_files.billboard;
    return m.once ? &m.ref : nullptr;
}
