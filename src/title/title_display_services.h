// What the title engine's display, touch items, focus cursor and sprite set
// call in services that are not built yet: the engine's core (the menu choice
// and the save-file press), the title screen (camera presets, the face's
// frame and billboards), the drawing toy, the item markers, the pad
// focus update of the actors' services, the part figures' animation frame,
// and the cartridge's tables whose console addresses are not known yet.
// Stand-ins in seams/ answer until their owners build them.
#pragma once

#include "hosting/types.h"
#include "src/framework/fx_math.h"
#include "src/title/engine_core.h"
#include "src/title/markers.h"
#include "src/title/msg_window.h"
#include "src/title/sheet.h"
#include "src/title/text.h"

namespace title {

struct Billboard;
struct TitleCamera;
struct TitleFile;
struct Figure;

// ---- The title screen ----
namespace TitleScreen {
// The title frame's face step (after the particles).
void FaceFrame();
// Draws the three face billboards of the title frames.
void DrawFaceBillboards();
}  // namespace TitleScreen

// The frame of a part figure's animation (-1 while it plays none).
s32 figure_anim_frame(const Figure* figure);

// ---- The drawing toy ----
namespace DrawingToy {
u32 DisplayState();
bool Locked();
void Load(u32 mode, u32 face);
void Draw();
void DrawMarkers(const TitleCamera* camera);
// Frees the toy's parts (the title's entry from screen 4 and the teardown).
void Unload();
}  // namespace DrawingToy

// ---- Item markers ----
namespace MarkerPair {
// Item k's billboard follows its motion record (projected again for the
// camera only when it moved) and is drawn while the item is shown.
void Draw(u32 item, const TitleCamera* camera);
}  // namespace MarkerPair
namespace FocusMarker {
// Sets the focus marker's texture, size and offsets for an item group.
void Look(Billboard* marker, u32 kind);
}  // namespace FocusMarker

// ---- The actors' services ----
namespace TitleEngine {
// The focus update, run while an item is focused.
void FocusUpdate();
}  // namespace TitleEngine

}  // namespace title
