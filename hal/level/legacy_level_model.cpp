// The legacy boot's level model: file 0x797 (a handle of the file table)
// loaded through a shared file reference into a host Model of its own. Both
// are the world's, so they live in the image; the draw of the frame reads the
// model through legacy_level_model().
#include <new>

#include "hal/cartridge/load_file.h"
#include "hal/level/level_boot.h"
#include "host/frame/world/world_render_services.h"
#include "hosting/image_band.h"
#include "hosting/models/model_entries.h"
#include "hosting/seats/stage_frame_services.h"
#include "src/game_services.h"
#include "src/models/bmd.h"
#include "src/models/model.h"

namespace {

constexpr unsigned kLegacyLevelModelFile = 0x797;

struct LegacyLevelModel {
    alignas(4) u8 model[sizeof(Model)];
    SharedFilePtr file;
    u32 constructed;
    u32 loaded;
};
VX_IMAGE_BAND_OBJECT(LegacyLevelModel, vx_legacy_level_model, 112);

Model* model_of(LegacyLevelModel& m) { return reinterpret_cast<Model*>(m.model); }

}  // namespace

bool legacy_level_model_load(int* scale_shift, unsigned* handle) {
    LegacyLevelModel& m = vx_legacy_level_model;
    *scale_shift = 0;
    *handle = kLegacyLevelModelFile;
    if (!m.constructed) {
        model_of(m)->Model::Construct();
        m.constructed = 1;
    }
    // A second load gives back the first one's model and reference.
    if (m.loaded) {
        model_of(m)->Model::Destroy();
        model_of(m)->Model::Construct();
        SharedFilePtr::Release(&m.file);
        m.loaded = 0;
    }
    SharedFilePtr::Construct(&m.file, kLegacyLevelModelFile);
    void* data = model_loadfile(&m.file);
    if (!data) return false;
    model_setfile(model_of(m), data, 1, -1);
    m.loaded = 1;
    *scale_shift = static_cast<int>(bmd_header(data)->scale_shift);
    return true;
}

Model* legacy_level_model() {
    LegacyLevelModel& m = vx_legacy_level_model;
    return m.loaded ? model_of(m) : nullptr;
}

// The frame's draw of the level under the legacy boot: the loaded model, once.
void legacy_level_model_draw() {
    if (Model* model = legacy_level_model()) Model_Render(model);
}
