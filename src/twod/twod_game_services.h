// What the 2D helpers need of services built elsewhere: the DMA channels
// (hal/threads/dma.h), the audited halfword copy and the OAM copy routines, the
// game's display-state byte and the DMA wait. Their owners' headers take the
// place of these declarations as they land; the stand-ins are in
// seams/display_2d.cpp.
#pragma once

#include "hal/threads/dma.h"
#include "hosting/types.h"

// Copies 1024 bytes into engine A's or engine B's OAM.
void oam_copy_to_engine_a(const void* list);
void oam_copy_to_engine_b(const void* list);

// The file loads into VRAM and palette memory and the message font
// (src/twod/file_loads.cpp): each copy is bounded by its destination's console
// range. The alternative screen loader, the text layer and the inputs the
// level's 2D screens read (seams/display_2d.cpp until their owners land).
u32 LoadFileAndUncompress(u32 file_id, void* destination);
void LoadFileTo(u32 file_id, void* destination);
namespace Message {
// Stores the screen mode and loads the font: 2 the 3D text's characters into
// the minigame work buffer, 1 the sub screen's BG1, any other the main BG3.
void LoadFont(int screen_mode);
}  // namespace Message
// The minigame framework's 16 KiB work buffer, or null.
void* MgGetWorkBuffer();
namespace LevelScreens {
void AltLoad();
}  // namespace LevelScreens
namespace TextLayer {
void Start(u32 value);
}  // namespace TextLayer
u8 GetLanguage();
u8 GetGameMode();
// The cached background offset pair the plain lower screen resets.
void level_cached_bg_offset_clear();
