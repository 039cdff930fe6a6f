// Stand-ins for the title engine's core and its title screen: the engine makes
// no record, its step never exits, its render, draw hook and teardown do
// nothing (the resume word comes back 0), the menu choice and the save-file
// press change nothing, no camera preset is applied, the face neither steps
// nor draws and no part figure plays.
#include "seams/weak.h"
#include "src/title/camera.h"
#include "src/title/title_display_services.h"

namespace title {
namespace TitleEngine {
WEAK u32 Init(const TitleServiceTable*, u32*) { return 1; }
WEAK u32 Step(s32, s32, u32, u32, u32) { return 0; }
WEAK u32 Render() { return 1; }
WEAK u32 DrawHook() { return 1; }
WEAK u32 Teardown() { return 0; }
WEAK void ResetRun() {}
}  // namespace TitleEngine
WEAK void func_ov007_020aec94(u32) {}
WEAK void func_ov007_020b6134(u32) {}
WEAK void TitleCamera::Preset(s32) {}
WEAK s32 figure_anim_frame(const Figure*) { return -1; }
namespace TitleScreen {
WEAK void FaceFrame() {}
WEAK void DrawFaceBillboards() {}
}  // namespace TitleScreen
}  // namespace title
