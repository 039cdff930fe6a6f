// Stand-ins for the title engine's core and its title screen: the menu choice
// and the save-file press change nothing, no camera preset is applied and the
// face neither steps nor draws.
#include "seams/weak.h"
#include "src/title/camera.h"
#include "src/title/title_display_services.h"

namespace title {
WEAK void func_ov007_020aec94(u32) {}
WEAK void func_ov007_020b6134(u32) {}
WEAK void TitleCamera::Preset(s32) {}
namespace TitleScreen {
WEAK void FaceFrame() {}
WEAK void DrawFaceBillboards() {}
}  // namespace TitleScreen
}  // namespace title
