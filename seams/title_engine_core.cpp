// Stand-ins for the title engine's core and its title screen: the menu choice
// and the save-file press change nothing, no camera preset is applied, the face
// neither steps nor draws and no part figure plays.
#include "seams/weak.h"
#include "src/title/camera.h"
#include "src/title/title_display_services.h"

namespace title {
WEAK void func_ov007_020aec94(u32) {}
WEAK void func_ov007_020b6134(u32) {}
WEAK void TitleCamera::Preset(s32) {}
WEAK s32 figure_anim_frame(const Figure*) { return -1; }
namespace TitleScreen {
WEAK void FaceFrame() {}
WEAK void DrawFaceBillboards() {}
}  // namespace TitleScreen
}  // namespace title
