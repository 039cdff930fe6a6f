// The title engine's core: the record made in its order of construction, the
// frame's step with the screen machine, the render pass, the display
// callback's draw hook, the teardown, and the exit protocol.
#include "src/title/engine_core.h"

#include <cstdio>

#include "qvo/io/io.h"
#include "src/g3d/g3.h"
#include "src/system/console_services.h"
#include "src/title/camera.h"
#include "src/title/display.h"
#include "src/title/drawing_toy.h"
#include "src/title/effect_fader.h"
#include "src/title/focus_cursor.h"
#include "src/title/input_history.h"
#include "src/title/layers.h"
#include "src/title/markers.h"
#include "src/title/msg_window.h"
#include "src/title/page_sprites.h"
#include "src/title/screens.h"
#include "src/title/sheet.h"
#include "src/title/sound_bank.h"
#include "src/title/sprite_set.h"
#include "src/title/title_display_services.h"
#include "src/title/title_screen_services.h"
#include "src/title/touch_items.h"
#include "src/twod/g2_blend.h"

namespace title {

namespace {

constexpr u32 kMainDispcnt = 0x04000000, kSubDispcnt = 0x04001000;
constexpr u32 kMainBlend = 0x04000050, kSubBlend = 0x04001050;
constexpr u32 kPowcnt = 0x04000304;
constexpr u32 kAllLayers = 0x3F, kBackdrop = 0x20;
// Init allocates both records by these sizes, so they must grow with the structs or a new last
// field would lie outside its block.
constexpr u32 kRecordBytes = 392, kMenuBytes = 60;

void write32(u32 a, u32 v) { io_write(a, v, 4); }
u32 read32(u32 a) { return static_cast<u32>(io_read(a, 4)); }

// Backgrounds and sprites of both engines off.
void layers_off() {
    write32(kMainDispcnt, read32(kMainDispcnt) & ~0x1F00u);
    write32(kSubDispcnt, read32(kSubDispcnt) & ~0x1F00u);
}
void blend_both(u32 planes, s32 brightness) {
    G2::SetBlendBrightness(kMainBlend, planes, brightness);
    G2::SetBlendBrightness(kSubBlend, planes, brightness);
}

template <class T> void free_part(P32<T>& p) {
    // Engine::Free ignores null, so a part that was never made may be passed. Only the block
    // itself is released; anything it owns must be freed separately.
    Engine::Free(p.get());
    p = nullptr;
}

TitleEngineRecord* engine() { return title_engine(); }

}  // namespace

// The console language of the owner's settings as the message language.
u8 message_language(u8 console) {
    // The two numberings differ: 0 and 1 share a language, 4 and 5 change places, and a value
    // above 5 gives 0.
    switch (console) {
    case 0: case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    case 4: return 5;
    case 5: return 4;
    default: return 0;
    }
}

namespace TitleEngine {

void ResetRun() {
    TitleEngineRecord* e = engine();
    if (!e) return;
    // Flag 0 is the one engine_hold sets and clears, so a reset leaves the engine held until
    // something clears it.
    Engine::SetFlag(0);
    e->capture_request = 0;
    e->layout_request = 1;
    e->exit_code = 0;
    e->exit_flag = 0;
    e->frame = 0;
    e->picked = -1;
    e->camera_preset = 0;
    e->left_by_touch = 1;
    TitleCameras::ResetItemCamera();
    for (auto& item : e->items)
        if (item) item->Place(e->cameras[1]);
}

u32 Init(const TitleServiceTable* services, u32* resume) {
    TitleEngineWords& words = title_engine_words();
    // Ready stays 0 until the end of Init so that DrawHook does nothing while the record is half
    // built.
    words.ready = 0;
    // Anti-aliasing and alpha blending on, toon shading; the buffers swap with
    // W-buffering.
    G3::SetDisplayControl(true, true, true, 2);
    G3::SetClearColor(0x7fff, 0, 0x7fff, 63, false);

    // The hooks must be in place before the first allocation below. Without a service table the
    // allocation hooks keep their earlier values, and the file loader gets nulls.
    if (services) {
        Engine::SetAllocHook(services->alloc.get());
        Engine::SetFreeHook(services->free.get());
        Engine::SetHeapCheckHook(services->largest_free.get());
        TitleFiles::Init(services->load_file.get(), services->free_file.get());
    } else {
        TitleFiles::Init(nullptr, nullptr);
    }

    Display::ClearVram();
    Display::SetupMain();
    Display::SetupSub();
    Display::Layout(1);
    G3::ResetMatrixStacks();
    write32(g3reg::VIEWPORT, 0xBFFF0000u);

    blend_both(kAllLayers, -16);
    layers_off();
    write32(kPowcnt, read32(kPowcnt) & ~0x8000u);

    auto* e = static_cast<TitleEngineRecord*>(Engine::AllocZeroed(kRecordBytes));
    if (!e) {
        std::fprintf(stderr, "FATAL: [title] the engine's heap gives no %u bytes for the engine record\n", kRecordBytes);
        std::abort();
    }
    words.record = e;
    // On its first Step this cursor reports a change from -1 to the title, so the title's Enter
    // runs with from -1 and the top cursor is reset to 0.
    e->screen = StateCursor::New(kScreenTitle);
    e->top = StateCursor::New(-1);
    e->page = StateCursor::New(1);
    for (s32 c = 0; c < 2; ++c) {
        e->cameras[c] = TitleCamera::New();
        title_engine_camera(c) = e->cameras[c];
    }
    e->lights[0] = Light::New(0);
    e->lights[1] = Light::New(1);
    e->touch = TouchHistory::New();
    e->keys = KeyHistory::New();
    // Both tweens write straight into fields of the record, so they must not be stepped after it
    // is freed.
    e->page_tween = Tween::NewScalar(&e->page_offset);
    e->row_tween = Tween::NewScalar(&e->row_offset);
    e->first_file = e->second_file = -1;
    e->menu = static_cast<MenuContext*>(Engine::AllocZeroed(kMenuBytes));
    OwnerSettings owner{};
    ReadFirmwareUserSettings(&owner);
    if (e->menu) e->menu->language = message_language(owner.language);
    TitlePanels::Build();
    for (u32 p = 0; p < TitlePanels::kPanels; ++p) e->panels[p] = TitlePanels::Panel(p);
    e->face = TitleFaceWords{};
    e->toon_fade = StateCursor::New(0);
    for (auto& c : e->colours) c = ColourTable::New(nullptr);
    // Table 0's source points into table 2 and table 1's into table 0, so a table must outlive the
    // use of any table that points to it.
    if (e->colours[0] && e->colours[2]) e->colours[0]->source = e->colours[2]->colours;
    if (e->colours[1] && e->colours[0]) e->colours[1]->source = e->colours[0]->colours;
    for (u32 k = 0; k < TouchItem::kCount; ++k) e->items[k] = TouchItem::New(k);
    e->sprites = SpriteSet::New(31, 31);
    if (e->sprites) SpriteSet::Build(e->sprites);
    e->spare = 0;

    // One check covers the earlier allocations, so the lines above test menu and the colour tables
    // themselves, while the lines below use menu without a test. Touch items are not required
    // here; the loops that step them skip null entries.
    if (!e->screen || !e->top || !e->page || !e->cameras[0] || !e->cameras[1] || !e->touch || !e->keys ||
        !e->menu || !e->toon_fade) {
        std::fprintf(stderr, "FATAL: [title] the engine's heap ran out while the engine record was made\n");
        std::abort();
    }
    e->menu->resume = reinterpret_cast<u8*>(resume);
    e->system_command = services ? services->system_command : Fn32<SystemCommandFn>(nullptr);

    FocusCreate();
    SoundBank::New();
    MsgWindow::Init(e->cameras[1], e->panels[TitlePanels::kPanels - 1], e->menu->language);
    TitleParticles::Init();
    Transition::New();
    Markers::New();

    ResetRun();
    const u32 word = resume ? *resume : 0;
    // A word of 13, binary 01101, gives resume bit 1, variant 2 for face 0 and variant 1 for face
    // 1. Teardown packs the same layout with resume_word.
    e->face.resume_bit = word & 1;
    e->face.variants[0] = static_cast<u8>(word >> 1 & 3);
    e->face.variants[1] = static_cast<u8>(word >> 3 & 3);
    words.ready = 1;
    return 1;
}

namespace {

void enter_screen(TitleEngineRecord* e, s32 screen, s32 from) {
    switch (screen) {
    case kScreenTitle: TitleScreen::Enter(from); break;
    case kScreenFileSelect: FileSelectScreen::Enter(); break;
    // Restart lasts one frame: the entry clears the exit code, then step_screen asks for the
    // title, which the screen cursor takes on the next frame.
    case kScreenRestart: e->exit_code = 0; break;
    case kScreenToyPlay: DrawingToy::PlayEnter(); break;
    case kScreenToyDraw: DrawingToy::DrawEnter(); break;
    case kScreenToyBack: DrawingToy::BackEnter(); break;
    default: break;
    }
}

void step_screen(s32 screen) {
    switch (screen) {
    case kScreenTitle: TitleScreen::Step(); break;
    case kScreenFileSelect: FileSelectScreen::Step(); break;
    case kScreenRestart: ask_screen(kScreenTitle); break;
    case kScreenToDrawing: DrawingToy::ToDrawingStep(); break;
    case kScreenToyPlay: DrawingToy::PlayStep(); break;
    case kScreenToyDraw: DrawingToy::DrawStep(); break;
    case kScreenToyBack: DrawingToy::BackStep(); break;
    default: break;
    }
}

void screen_machine(TitleEngineRecord* e) {
    for (auto& item : e->items)
        if (item) item->ReadTouch(e->touch);
    MsgWindow::Step();

    e->screen->Step();
    const s32 screen = e->screen->current;
    const bool screen_changed = e->screen->frames == 0;
    if (screen_changed) {
        // Reset comes before the entry because it clears any request. A top state the entry asks
        // for through ask_top then survives, and the Step below takes it in the same frame.
        e->top->Reset(0);
        enter_screen(e, screen, e->screen->before);
    }
    e->top->Step();
    if (screen_changed || e->top->frames == 0) e->keys->ClearCounters();
    step_screen(screen);

    // Stepped after the screen so that a page the screen asks for applies in this frame. A screen
    // or top request made from here on waits for the next frame.
    e->page->Step();
    e->picked = -1;
    for (auto& item : e->items)
        if (item) item->Step();
    for (auto& s : e->page_sprites)
        if (s) s->Step();
    for (auto& w : e->widgets)
        if (w) w->Step();
}

}  // namespace

u32 Step(s32 x, s32 y, u32 down, u32 w4, u32 keys) {
    TitleEngineWords& words = title_engine_words();
    TitleEngineRecord* e = words.record;
    if (!e) return 0;
    // Ready drops here and returns at the end of Render, so DrawHook uploads no sprites while they
    // are being changed. Each Step therefore needs a Render after it.
    words.ready = 0;
    const u16 buttons = static_cast<u16>(keys);
    e->keys->Step(&buttons);
    TouchSample touch{static_cast<u16>(x), static_cast<u16>(y), static_cast<u16>(down), static_cast<u16>(w4)};
    // PadToTouch gets the sample before the history records it, so whatever it writes there
    // reaches the touch items as touch input.
    PadToTouch(&touch);
    e->touch->Step(&touch);
    SoundBank::EndFrame();
    screen_machine(e);
    // Code 1 is reported at once, but another code waits for the exit flag: choosing save file 1
    // stores 4, and Step returns 0 until the flag is set.
    return e->exit_flag || e->exit_code == 1 ? e->exit_code : 0;
}

u32 Render() {
    TitleEngineWords& words = title_engine_words();
    TitleEngineRecord* e = words.record;
    if (!e) return 1;
    Display::Draw3D();
    Display::DrawSprites(e->sprites);
    e->frame += 1;
    words.ready = 1;
    return 1;
}

namespace {
void upload_sprites() {
    if (TitleEngineRecord* e = engine(); e && e->sprites) SpriteSet::Upload(e->sprites);
}
}  // namespace

u32 DrawHook() {
    if (!title_engine_words().ready || !engine()) return 1;
    Display::Callback(upload_sprites);
    return 1;
}

u32 Teardown() {
    TitleEngineWords& words = title_engine_words();
    TitleEngineRecord* e = words.record;
    if (!e) return 0;
    // Read first, because the face words lie in the record that is freed below.
    const u32 word = resume_word(e->face.resume_bit, e->face.variants[0], e->face.variants[1]);
    words.ready = 0;
    // With the exit flag set and a code other than 10 or 11, all planes go to brightness 16 and
    // the layers turn off. Otherwise the layers stay as they are and only the backdrop is set, to
    // -16.
    if (e->exit_code != 10 && e->exit_code != 11 && e->exit_flag) {
        blend_both(kAllLayers, 16);
        layers_off();
    } else {
        blend_both(kBackdrop, -16);
    }

    free_part(e->screen);
    free_part(e->top);
    free_part(e->page);
    for (s32 c = 0; c < 2; ++c) {
        TitleCamera::Delete(e->cameras[c]);
        e->cameras[c] = nullptr;
    }
    for (auto& l : e->lights) free_part(l);
    free_part(e->touch);
    free_part(e->keys);
    free_part(e->page_tween);
    free_part(e->row_tween);
    free_part(e->menu);
    // The panels came from TitlePanels and are not freed one by one: the record drops its
    // pointers, then their file slot is released.
    for (auto& p : e->panels) p = nullptr;
    TitleFiles::Release(TitlePanels::kFileSlot);
    free_part(e->toon_fade);
    for (auto& c : e->colours) free_part(c);
    for (auto& item : e->items) {
        TouchItem::Delete(item);
        item = nullptr;
    }
    for (auto& s : e->page_sprites) {
        PageSprite::Delete(s);
        s = nullptr;
    }
    for (auto& w : e->widgets) {
        BgWidget::Delete(w);
        w = nullptr;
    }
    SpriteSet::Delete(e->sprites);
    e->sprites = nullptr;
    TitleFace::Unload(&e->face);
    DrawingToy::Unload();
    SheetScene::Delete();
    // The pointer is cleared before the block is freed, so a lookup made by the deletes below
    // finds null rather than freed memory.
    words.record = nullptr;
    Engine::Free(e);

    FocusDelete();
    TitleParticles::Delete();
    SoundBank::Delete();
    MsgWindow::Delete();
    Transition::Delete();
    Markers::Delete();
    TitleFiles::ReleaseAll();
    return word;
}

}  // namespace TitleEngine

}  // namespace title
