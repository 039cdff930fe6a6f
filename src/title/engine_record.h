// The title engine's record: one 392-byte block of the engine's heap whose
// fields the cartridge's code reaches at fixed offsets (the screen, top and
// page cursors, the exit words, the cameras and lights, the toon fade, the
// input records, the chosen files, the sprite set, the panels, page sprites
// and widgets, the face, the twenty-four touch items and the picked item), the
// 60-byte menu context it points to, and the global words beside it (the
// record pointer and the ready flag) in an image band.
//
// Start: the engine's init makes the record and its parts. Stop: the engine's
// teardown frees them. Game thread only.
#pragma once

#include <cstddef>

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/title/resources.h"

namespace title {

struct StateCursor;
struct TitleCamera;
struct Light;
struct ColourTable;
struct TouchHistory;
struct KeyHistory;
struct Tween;
struct Texture;
struct SpriteSet;
struct PageSprite;
struct BgWidget;
struct TouchItem;
struct Billboard;

// The menu context: the resume word's address inside the file-select summary
// table (so +8 from it is the sound-output choice and +9 the power option
// byte), the three files' star totals (-1 for an unwritten file), the damaged
// flags of the file records and the shared record, the notice to show and the
// message language.
struct MenuContext {
    P32<u8> resume;
    s16 stars[3];
    u8 spare[45];
    u8 files_damaged;
    u8 shared_damaged;
    u8 notice;
    u8 language;
    u8 pad;
};
static_assert(sizeof(MenuContext) == 60);
static_assert(offsetof(MenuContext, files_damaged) == 55 && offsetof(MenuContext, language) == 58);

// Offsets from the resume word's address of the summary table's option bytes.
inline constexpr u32 kSoundChoiceOffset = 8, kPowerOptionOffset = 9;

using SystemCommandFn = u8(u8 command);

struct TitleEngineRecord {
    u32 frame;
    P32<StateCursor> screen;
    P32<StateCursor> top;
    P32<StateCursor> page;
    u32 exit_code;
    u32 exit_flag;
    u32 capture_request;
    u32 layout_request;
    u32 left_by_touch;
    u32 camera_preset;
    P32<MenuContext> menu;
    Fn32<SystemCommandFn> system_command;
    P32<TitleCamera> cameras[2];  // main, item
    P32<Light> lights[2];
    P32<StateCursor> toon_fade;
    P32<ColourTable> colours[3];  // current, from, to
    P32<TouchHistory> touch;
    P32<KeyHistory> keys;
    s32 first_file;
    s32 second_file;
    u32 record_view;
    fx32 page_offset;
    fx32 row_offset;
    P32<Tween> page_tween;
    P32<Tween> row_tween;
    P32<SpriteSet> sprites;
    P32<Texture> panels[11];
    P32<PageSprite> page_sprites[9];
    P32<BgWidget> widgets[8];
    TitleFaceWords face;
    P32<TouchItem> items[24];
    P32<Billboard> sheet_markers[3];
    s32 picked;
    u32 spare;
};
static_assert(sizeof(TitleEngineRecord) == 392);
static_assert(offsetof(TitleEngineRecord, toon_fade) == 64 && offsetof(TitleEngineRecord, touch) == 80);
static_assert(offsetof(TitleEngineRecord, sprites) == 116 && offsetof(TitleEngineRecord, page_sprites) == 164);
static_assert(offsetof(TitleEngineRecord, widgets) == 200 && offsetof(TitleEngineRecord, face) == 232);
static_assert(offsetof(TitleEngineRecord, items) == 276 && offsetof(TitleEngineRecord, picked) == 384);

// The engine's global words.
struct TitleEngineWords {
    P32<TitleEngineRecord> record;
    u32 ready;
};
TitleEngineWords& title_engine_words();
inline TitleEngineRecord* title_engine() { return title_engine_words().record.get(); }

// Convenience reads of the record (0, -1 or 0 when a part is missing).
s32 engine_screen();
s32 engine_top();
s32 engine_page();
// The power option and sound choice bytes of the summary table (0 without a menu context).
u8 engine_power_option();
u8* engine_sound_choice();
// Sends a front-end system command; 0 when the engine has no callback.
u8 engine_system_command(u8 command);


}  // namespace title
