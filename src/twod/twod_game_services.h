// What the 2D helpers need of services built elsewhere: the register layer's
// DMA request, the audited halfword copy and the OAM copy routines, the DMA
// end-interrupt row, the game's display-state byte and the DMA wait. Their
// owners' headers take the place of these declarations as they land; the
// stand-ins are in seams/dma.cpp and seams/display_2d.cpp.
#pragma once

#include "hosting/types.h"

// Performs a DMA transfer at once: count = control bits 0-20 in 32-bit units
// (bit 26) or 16-bit units, source fixed when bits 23-24 are 2, destination
// fixed when bits 21-22 are 2, an end interrupt when bit 30 is set; clears the
// enable bit when done.
void DmaRequest(u32 channel, u32 source, u32 destination, u32 control);
// Registers the channel's end-of-DMA handler and enables interrupt bit 8 + n.
void dma_end_handler_set(u32 channel, u32 (*callback)(void*), void* user);
// Copies 1024 bytes into engine A's or engine B's OAM.
void oam_copy_to_engine_a(const void* list);
void oam_copy_to_engine_b(const void* list);

// The bouncing-sprite scene's corner sprite, from the 2D scene's tables.
struct BounceScene;
void bounce_scene_corner_sprite(BounceScene* scene);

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
u8 pause_screen_state_byte();
bool event_data_active();
bool level_screens_alt_second_flag();
// The cached background offset pair the plain lower screen resets.
void level_cached_bg_offset_clear();
