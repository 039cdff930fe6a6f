// The title engine's display set-up, screen switch, toon fade, draw order and
// the math units' save around the display callback.
#include "src/title/display.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "hal/memory/memory_helper_services.h"
#include "hal/memory/memory_helpers.h"
#include "hosting/romdata/game_data.h"
#include "qvo/io/io.h"
#include "qvo/io/math_units.h"
#include "src/files/shared_file.h"
#include "src/g3d/g3.h"
#include "src/title/camera.h"
#include "src/title/effect_fader.h"
#include "src/title/engine.h"
#include "src/title/engine_record.h"
#include "src/title/files2d.h"
#include "src/title/focus_cursor.h"
#include "src/title/layers.h"
#include "src/title/resources.h"
#include "src/title/sprite_set.h"
#include "src/title/title_screen_services.h"
#include "src/title/sprite_tree.h"
#include "src/title/title_display_services.h"
#include "src/title/touch_items.h"
#include "src/twod/twod_game.h"
#include "src/twod/vram_banks.h"

namespace title {

namespace {

// Programs the display hardware for the title: video memory banks, background layouts, character
// and palette loads, the 3D scene of a frame and the toon colour fade. Much of it hangs on the
// shared engine record, and where the record or a part is missing the work is skipped or a default
// is used. Layout and SetupSub write the background controls that LoadPage reads back to find
// character memory, so they come first. SwitchScreen prepares what Draw3D then draws, and Callback
// serves the capture and layout requests left in the record.
constexpr u32 kIo = 0x04000000;
constexpr u32 kMainDispcnt = 0x04000000, kSubDispcnt = 0x04001000;
constexpr u32 kMainBgCnt = 0x04000008, kSubBgCnt = 0x04001008;
constexpr u32 kMainBldCnt = 0x04000050, kMainBldAlpha = 0x04000052;
constexpr u32 kDisp3dCnt = 0x04000060;
constexpr u32 kLcdcBase = 0x06800000, kLcdcBytes = 0xA4000;
constexpr u32 kMainOam = 0x07000000, kMainPalette = 0x05000000;
constexpr u32 kLightVector = 0x040004C8, kLightColor = 0x040004CC;

// Video memory is reached through plain pointers like this one, registers through the io functions
// below.
void* at(u32 address) { return reinterpret_cast<void*>(std::uintptr_t{address}); }

u32 rd32(u32 a) { return static_cast<u32>(io_read(a, 4)); }
u16 rd16(u32 a) { return static_cast<u16>(io_read(a, 2)); }
void wr32(u32 a, u32 v) { io_write(a, v, 4); }
void wr16(u32 a, u16 v) { io_write(a, v, 2); }

// A background control value keeping bits 0, 1 and 6 of the register.
void bg_control(u32 base, u32 bg, u16 value) { wr16(base + 2 * bg, static_cast<u16>((rd16(base + 2 * bg) & 0x43) | value)); }
// Replaces only bits 0 and 1. bg_control keeps those bits, so the two can be called in either
// order.
void bg_priority(u32 base, u32 bg, u16 priority) {
    wr16(base + 2 * bg, static_cast<u16>((rd16(base + 2 * bg) & ~3u) | (priority & 3)));
}
// Bits 8-12 of a display control: the layers on.
void layers_on(u32 dispcnt, u32 layers) { wr32(dispcnt, (rd32(dispcnt) & ~0x1F00u) | ((layers & 0x1F) << 8)); }
// Layer masks as layers_on takes them: BG0 | BG3 | OBJ is 25, which it shifts to 0x1900 in the
// display control.
constexpr u32 BG0 = 1, BG1 = 2, BG2 = 4, BG3 = 8, OBJ = 16;

// DISP3DCNT without the acknowledge-on-write bits 12 and 13.
void disp3d_update(u32 clear, u32 set) { wr32(kDisp3dCnt, ((rd32(kDisp3dCnt) & ~(clear | 0x3000u)) | set)); }

// Light::Load: an enabled light's direction and colour, tagged with its number.
void load_light(const Light* l) {
    // A disabled light writes nothing, so the hardware keeps the values last loaded under that
    // number.
    if (!l || !l->enabled) return;
    const u32 n = (l->number & 3) << 30;
    // Drops the low three bits and keeps ten in two's complement: 2048 becomes 256 and -4096
    // becomes 0x200. The mask stops a negative component from spilling into its neighbours.
    const auto c10 = [](s16 v) { return static_cast<u32>(v >> 3) & 0x3FF; };
    wr32(kLightVector, n | c10(l->direction[0]) | c10(l->direction[1]) << 10 | c10(l->direction[2]) << 20);
    wr32(kLightColor, n | l->colour);
}

// One row of the bound data, so the row count is the number of tables. ToonFade::Step reaches
// table i at 32 * i colours.
struct ToonTable {
    u16 colours[32];
};

// The display tables from the game's data: the toon colour tables (32 RGB555
// colours each, as many as bound), the light's target by 3D screen and screen
// 0's second light's target. Null fields are missing.
DisplayTables display_tables() {
    const DataTable<const ToonTable> toons = data_table<const ToonTable>("title.display.toon_tables");
    return {toons.rows ? toons.rows->colours : nullptr, toons.count,
            data_binding<const Vec3>("title.display.light_targets"),
            data_binding<const Vec3>("title.display.light1_target")};
}

// Falls back to 0 without an engine or a menu. LoadSubObj and SwitchScreen look for language files
// of their own only from 2 upwards.
u32 language() {
    const TitleEngineRecord* e = title_engine();
    return e && e->menu ? e->menu->language : 0;
}

SpriteSet* sprite_set() {
    TitleEngineRecord* e = title_engine();
    return e ? e->sprites.get() : nullptr;
}
// Null for an index past the set or an empty place in it, which load_chars treats as nothing to
// load.
CharsRecord* chars(u32 i) {
    SpriteSet* s = sprite_set();
    return s && s->chars && i < s->char_count ? s->chars.get()[i].get() : nullptr;
}
PaletteRecord* palette(u32 i) {
    SpriteSet* s = sprite_set();
    return s && s->palettes && i < s->palette_count ? s->palettes.get()[i].get() : nullptr;
}
void load_chars(u32 record, u32 target, u32 offset) {
    if (const CharsRecord* r = chars(record)) CharsRecord::Load(r, target, offset);
}
void load_palette(u32 record, u32 target) {
    if (const PaletteRecord* r = palette(record)) PaletteRecord::Load(r, target, 0, 0);
}

// The bytes [from, from + bytes) of a cached file, or null (one line) when the
// file is missing or shorter.
const u8* file_span(u32 slot, u32 from, u32 bytes) {
    const u8* block = static_cast<const u8*>(TitleFiles::Get(slot));
    if (!block) return nullptr;
    const u32 size = file_extent(block);
    // Summed in 64 bits, so a large start cannot wrap round and pass. Bytes 192 to 223 of a
    // palette, for example, need a file of at least 224 bytes.
    if (static_cast<u64>(from) + bytes > size) {
        std::fprintf(stderr, "[title] file slot %u: %u bytes from %u run past its %u bytes; nothing is copied\n", slot,
                     bytes, from, size);
        return nullptr;
    }
    return block + from;
}
// Raw characters of a cached file into a target's character memory.
void file_chars(u32 slot, u32 bytes, u32 target, u32 offset) {
    const u8* data = file_span(slot, 0, bytes);
    if (!data) return;
    CharsRecord r{};
    r.data = data;
    r.width = 32;
    // A row of 32 characters takes 1024 bytes, so 0x4000 bytes make 16 rows. A part row is
    // dropped, and the count has to fit in 8 bits.
    r.height = static_cast<u8>(bytes / 1024);
    CharsRecord::Load(&r, target, offset);
}
void file_palette(u32 slot, u32 from, u32 bytes, u32 target, u32 offset) {
    const u8* data = file_span(slot, from, bytes);
    if (!data) return;
    PaletteRecord r{};
    r.data = reinterpret_cast<const u16*>(data);
    r.colours = static_cast<u16>(bytes / 2);
    PaletteRecord::Load(&r, target, 0, offset);
}
// A background's character memory (BGnCNT bits 2-5).
u8* char_base(bool sub, u32 bg) {
    // Reads the live register, so the result is right only once the background's control is set.
    // SetupSub gives sub background 1 the value 0x314, whose bits 2 to 5 hold 5: 0x06200000 + 5 *
    // 0x4000 = 0x06214000.
    const u32 cnt = rd16((sub ? kSubBgCnt : kMainBgCnt) + 2 * bg);
    return static_cast<u8*>(at((sub ? 0x06200000u : 0x06000000u) + ((cnt >> 2) & 15) * 0x4000));
}

void upload_panels(std::initializer_list<u32> panels) {
    for (u32 p : panels)
        if (Texture* t = TitlePanels::Panel(p)) t->UploadAll();
}

}  // namespace

namespace Display {

// Maps the banks to LCDC first, so that a single fill reaches them through one address range. They
// stay mapped there, and SetupMain and SetupSub then hand them out. The sprite memory is filled
// with 192 rather than 0 because a sprite at y 192 lies below the 192 visible lines.
void ClearVram() {
    GX::DisableAllBanks();
    GX::SetBanksToLcdc(511);
    Memory::Fill32(0, at(kLcdcBase), kLcdcBytes);
    Memory::Fill32(192, at(kMainOam), 1024);
    Memory::Fill32(0, at(kMainPalette), 1024);
}

void SetupMain() {
    GX::SetBankForTex(3);
    GX::SetBankForTexPltt(32);
    GX::SetBankForOBJ(64);
    // bg_control carries bit 6 over from the register, so it is cleared here once for the layouts
    // that follow.
    for (u32 bg = 0; bg < 4; ++bg) wr16(kMainBgCnt + 2 * bg, static_cast<u16>(rd16(kMainBgCnt + 2 * bg) & ~0x40u));
    wr16(kMainBgCnt + 4, static_cast<u16>(rd16(kMainBgCnt + 4) & ~3u));
    // With bit 4 clear, sprite characters are mapped in two dimensions, in rows of 32, which
    // matches the width of 32 the records here are given.
    wr32(kMainDispcnt, rd32(kMainDispcnt) & ~((1u << 4) | (1u << 20) | (1u << 21)));
}

void SetupSub() {
    GX::SetBankForSubBG(4);
    GX::SetBankForSubOBJ(256);
    GXS::SetGraphicsMode(0);
    // Bits 8 to 12 give the four backgrounds separate map blocks 2, 3, 0 and 1. Background 1 has
    // character block 5 to itself while the others share block 1. The priority bits are zero here,
    // so the register's own are kept.
    static constexpr u16 kControls[4] = {0x284, 0x314, 0x084, 0x184};
    for (u32 bg = 0; bg < 4; ++bg) bg_control(kSubBgCnt, bg, kControls[bg]);
    wr32(kSubDispcnt, rd32(kSubDispcnt) & ~((1u << 4) | (1u << 20) | (1u << 21)));
}

// Callback uses 0 for no request, and it falls outside the accepted range like any unknown kind.
void Layout(u32 kind) {
    if (kind < 1 || kind > 6) return;
    // Kinds 4 and 5 only change layers and priority on top of the layout already there, so they
    // must not lose its banks.
    if (kind != 4 && kind != 5) GX::ReleaseBgBanks();
    switch (kind) {
    case 1:
    // The two kinds swap the control values of backgrounds 2 and 3. A lower priority number is
    // drawn in front, so background 2 leads, then 3 in kind 1, then 0, with 1 at the back.
    case 6: {
        GX::SetGraphicsMode(1, 0, 1);
        GX::SetBanks(kRoleBg, kBankD);
        bg_control(kMainBgCnt, 1, 0x004);
        bg_control(kMainBgCnt, 2, kind == 1 ? 0x210 : 0x10c);
        bg_control(kMainBgCnt, 3, kind == 1 ? 0x10c : 0x210);
        bg_priority(kMainBgCnt, 0, 2);
        bg_priority(kMainBgCnt, 1, 3);
        bg_priority(kMainBgCnt, 2, 0);
        if (kind == 1) bg_priority(kMainBgCnt, 3, 1);
        layers_on(kMainDispcnt, kind == 1 ? (BG0 | BG1 | BG3 | OBJ) : (BG0 | BG1 | OBJ));
        layers_on(kSubDispcnt, kind == 1 ? (BG2 | BG3 | OBJ) : (BG0 | BG1 | BG2 | OBJ));
        break;
    }
    case 2:
        // Bank D stops serving the backgrounds and bank E takes its place. The controls and layers
        // are left as they were.
        GX::SetBanksToLcdc(kBankD);
        GX::SetBanks(kRoleBg, kBankE);
        break;
    case 3:
        GX::SetGraphicsMode(1, 3, 1);
        GX::SetBanks(kRoleBg, kBankD);
        bg_control(kMainBgCnt, 2, 0x004);
        bg_control(kMainBgCnt, 3, 0x4284);
        bg_priority(kMainBgCnt, 2, 0);
        bg_priority(kMainBgCnt, 3, 1);
        layers_on(kMainDispcnt, BG3);
        // Alpha blend: no first planes, BG3 second, weights 0 and 16.
        wr16(kMainBldCnt, static_cast<u16>(0x40 | (BG3 << 8)));
        wr16(kMainBldAlpha, static_cast<u16>(0 | (16 << 8)));
        break;
    case 4:
        bg_priority(kMainBgCnt, 0, 1);
        layers_on(kMainDispcnt, BG0 | BG3 | OBJ);
        break;
    case 5:
        layers_on(kMainDispcnt, BG0 | BG3 | OBJ);
        break;
    default:
        break;
    }
}

void ShowBackgrounds(u32 set) {
    TitleEngineRecord* e = title_engine();
    SpriteSet* s = e ? e->sprites.get() : nullptr;
    if (!s || set > 3) return;
    // Bit i stands for layer i, and a layer in neither mask keeps its state. Set 0 shows 1, 2, 3,
    // 6 and 7 and hides 0, 4 and 5; set 3 shows 4 to 7, hides 1 to 3 and leaves 0 alone. No set
    // has a layer in both masks.
    static constexpr u8 kShown[4] = {0xCE, 0x00, 0x01, 0xF0};
    static constexpr u8 kHidden[4] = {0x31, 0x02, 0x00, 0x0E};
    for (u32 i = 0; i < 8 && i < s->layer_count; ++i) {
        BgLayer* node = s->layers[i];
        if (!node) continue;
        if (kShown[set] & (1u << i)) node->visible = node->dirty = 1;
        if (kHidden[set] & (1u << i)) {
            node->visible = 0;
            node->dirty = 1;
        }
    }
}

// Returns 1 once a supported page has been gone through and 0 for any other number. Single files
// or records that are missing are skipped without changing the result.
u32 LoadPage(u32 page) {
    if (page != 1 && page != 3) return 0;
    const u32 lang = language();
    const u8* font = static_cast<const u8*>(TitleFiles::Get(37));
    // The character bases are taken from the control registers at this moment, so the page's
    // layout must be in place before the call. Only page 3 passes main background 3 as well.
    Text::Setup(font, font ? file_extent(font) : 0, 0, char_base(false, 1), char_base(true, 1),
                page == 3 ? char_base(false, 3) : nullptr, nullptr);
    if (page == 1) {
        load_chars(1, 0, 0);
        load_palette(1, 0);
        file_chars(44, 0x2000, 0, 0x2000);
        file_palette(45, 192, 32, 0, 480);
        TitleFiles::Release(44);
        TitleFiles::Release(45);
        file_chars(37 + lang, 0x4000, 4, 0);
        file_palette(43, 0, 512, 1, 0);
        TitleFiles::Release(37 + lang);
        TitleFiles::Release(43);
        LoadSubObj(1);
        load_chars(0, 8, 0);
        load_palette(0, 3);
    } else {
        LoadSubObj(2);
        load_chars(3, 9, 0);
        load_palette(2, 3);
    }
    Text::LoadPalette();
    return 1;
}

// Loads the shared characters first, so they remain when a language has no usable file of its own.
// A language file then replaces them at the same target and offset.
void LoadSubObj(u32 i) {
    load_chars(i, 5, 0);
    load_palette(1, 2);
    const u32 lang = language();
    if (lang < 2) return;
    // Each language from 2 upwards has two neighbouring slots: language 2 uses 24 for i = 1 and 25
    // for i = 2, and language 3 uses 26 and 27.
    const u32 slot = i + 2 * lang + 19;
    void* block = TitleFiles::Get(slot);
    if (!block) return;
    const TitleFile file{static_cast<const u8*>(block), file_extent(block), "title sprite characters"};
    CharsRecord r{};
    if (File2D::Chars(&file, &r)) {
        CharsRecord::Load(&r, 5, 0);
        // Its first 8192 bytes serve the main engine's sprites too.
        if (r.Bytes() >= 0x2000) {
            CharsRecord first{};
            first.data = r.data;
            first.width = 32;
            first.height = 8;
            CharsRecord::Load(&first, 0, 0);
        }
    }
    // Released only after both loads, because the record's data comes from the cached block.
    TitleFiles::Release(slot);
}

void Capture() { wr32(kCaptureControl, kCaptureValue); }

// Phase 0 resets the texture allocators and phase 1 begins the window for the panels. SwitchScreen
// places the model between the two and uploads panels only after phase 1.
void TexturePhase(u32 phase) {
    if (phase == 0) {
        InitTexVramAllocators();
    } else if (phase == 1) {
        const TextureUploadWindows& w = texture_upload_windows();
        TexMemory::Begin(w.a_begin, w.cleared[0]);
    }
}

// Rebuilds the scene for screen 0, 1 or 2 and ignores larger numbers. Common state comes first:
// the toon table, the first light's target and the panel bindings; each case then sets camera,
// model, panels and its own scene in that order.
void SwitchScreen(u32 screen) {
    TitleEngineRecord* e = title_engine();
    if (!e || screen > 2) return;
    ToonFade::Step(0, 0);
    const DisplayTables tables = display_tables();
    const DisplayTables* t = &tables;
    Light* light0 = e->lights[0];
    Light* light1 = e->lights[1];
    if (light0 && t && t->light_targets) light0->target = t->light_targets[screen];
    void* panel_file = TitleFiles::Get(TitlePanels::kFileSlot);
    for (u32 p = 0; p < TitlePanels::kPanels; ++p)
        if (panel_file) TitlePanels::Bind(p, panel_file, p);
    const u32 lang = language();
    const u32 lang_slot = 30 + lang;
    // Languages from 2 upwards rebind panels 2 and 6 to the first two textures of their own file.
    // This has to follow the loop above, which binds every panel to the shared file; without an
    // own file the shared ones stay.
    if (lang >= 2) {
        if (void* own = TitleFiles::Get(lang_slot)) {
            TitlePanels::Bind(2, own, 0);
            TitlePanels::Bind(6, own, 1);
        }
    }
    TitleCamera* main = e->cameras[0];
    switch (screen) {
    case 0:
        TitleCamera::Preset(1);
        // Bit 1 chooses toon shading when clear and highlight shading when set. Screen 2 sets it,
        // so it must be cleared on the way back; screen 1 leaves it alone.
        disp3d_update(1u << 1, 0);
        if (light1) {
            if (t && t->light1_target) light1->target = *t->light1_target;
            light1->colour = 0x18c6;
        }
        TexturePhase(0);
        TitleFace::Load(&e->face, 0);
        e->face.zoom = 0;
        Transition::PlaceModel(main);
        TexturePhase(1);
        upload_panels({8, 7, 6, 9, 10});
        TitleParticles::SetVram();
        break;
    case 1:
        TitleCamera::Preset(2);
        TexturePhase(0);
        Transition::PlaceModel(main);
        TexturePhase(1);
        upload_panels({1, 3, 4});
        DrawingToy::Load(e->left_by_touch, e->face.index);
        break;
    case 2:
        TitleCamera::Preset(3);
        disp3d_update(0, 1u << 1);
        ToonFade::Step(4, 0);
        TexturePhase(0);
        Transition::PlaceModel(main);
        TexturePhase(1);
        upload_panels({2, 0, 10});
        SheetScene::Create();
        break;
    default:
        break;
    }
    // The files are held until here so that the panels bound to them are uploaded before the
    // release.
    TitleFiles::Release(TitlePanels::kFileSlot);
    if (lang >= 2) TitleFiles::Release(lang_slot);
}

// Draws one frame in two passes: billboards, numbers, messages and markers under the item camera,
// then lights, scenes, particles and the model under the main camera. A new draw call belongs on
// the side of Project(0) whose camera it needs.
void Draw3D() {
    TitleEngineRecord* e = title_engine();
    if (!e) return;
    const s32 screen = e->screen ? e->screen->current : 0;
    const s32 top = e->top ? e->top->current : -1;
    // These are values of the running state, not SwitchScreen's argument: the sheet scene that
    // SwitchScreen(2) creates is drawn at state 5. Without a state the defaults 0 and -1 select
    // the title frames.
    const bool title_frames = screen == 0 || (screen == 1 && top == 0);
    const bool toy_frames = (screen == 1 && top == 2) || screen == 2 || screen == 3 || screen == 4;
    if (e->colours[0]) e->colours[0]->ToToon();
    G3::ResetMatrixStacks();
    G3::SetClearColor(0x7fff, 0, 0x7fff, 63, true);
    TitleCamera* item_camera = e->cameras[1];
    TitleCamera::Project(1);
    if (toy_frames) DrawingToy::DrawMarkers(item_camera);
    if (screen == 5 && e->menu) {
        // Items 14, 15 and 16 carry the star counts 0, 1 and 2.
        for (u32 f = 0; f < 3; ++f)
            if (TouchItem* item = e->items[14 + f]) Billboard::DrawNumber(item, e->menu->stars[f]);
    }
    if (title_frames) TitleScreen::DrawFaceBillboards();
    if (MsgWindow::IsBusy()) MsgWindow::Draw();
    for (u32 k = 0; k < TouchItem::kCount; ++k) MarkerPair::Draw(k, item_camera);
    TitleEngine::FocusMarkerPlace();
    TitleCamera::Project(0);
    // The hardware turns a light vector by the current vector matrix at the moment it is written,
    // so the lights are loaded after the main camera. Loading them earlier would tie them to the
    // item camera.
    if (Light* l0 = e->lights[0]) {
        l0->Aim();
        load_light(l0);
    }
    if (screen == 0) {
        if (Light* l1 = e->lights[1]) {
            l1->Aim();
            load_light(l1);
        }
    }
    if (toy_frames) DrawingToy::Draw();
    if (screen == 5) SheetScene::Draw();
    TitleParticles::Draw(e->cameras[0], true);
    if (title_frames) TitleScreen::FaceFrame();
    Transition::StepModel(e->cameras[0]);
}

void DrawSprites(SpriteSet* set) {
    // Steps even without a sprite set, so the markers' progress does not depend on one.
    Markers::Step();
    if (!set) return;
    for (u32 i = 0; i < 2; ++i) {
        if (!set->buffers[i]) continue;
        // Puts every entry at y 192, below the visible lines, before Emit fills in those in use;
        // leftovers from the last frame stay hidden. The fill also zeroes the affine parameters
        // that lie between the entries, so anything meant for them has to be written later.
        Memory::Fill32(192, set->buffers[i].get(), 1024);
        if (set->sprite_lists[i]) SpriteTree::Emit(set->buffers[i], set->sprite_lists[i]->first, 0);
    }
    Markers::UploadAffine();
}

// The math units are saved before anything else and restored last, so whatever runs between may
// divide or take roots freely. A request raised by Transition::Step is served in the same call.
// Each request is cleared once served, and the capture is started before a layout can move the
// banks.
void Callback(void (*pending)()) {
    MathContext context;
    MathUnits::Save(&context);
    Transition::Step();
    TitleEngineRecord* e = title_engine();
    if (e && e->capture_request) {
        Capture();
        e->capture_request = 0;
    }
    if (e && e->layout_request) {
        Layout(e->layout_request);
        e->layout_request = 0;
    }
    if (pending) pending();
    MathUnits::Restore(&context);
}

}  // namespace Display

namespace ToonFade {

// Moves the fade cursor towards table index and blends the current colours over the given number
// of frames. The cursor's user field is 1 while a blend is written and 0 otherwise.
void Step(s32 index, s32 frames) {
    TitleEngineRecord* e = title_engine();
    if (!e || !e->toon_fade) return;
    StateCursor* c = e->toon_fade;
    ColourTable* current = e->colours[0];
    ColourTable* from = e->colours[1];
    ColourTable* to = e->colours[2];
    if (!current || !from || !to) return;
    c->requested = static_cast<s16>(index);
    c->Step();
    const s64 n = static_cast<s32>(c->frames);
    // The first frame of a state loads the new target once and the starting colours once, so the
    // later blends run between two fixed tables. With no frames to fade over, the current table is
    // loaded at once and no blend follows.
    if (c->frames == 0) {
        const DisplayTables tables = display_tables();
    const DisplayTables* t = &tables;
        const u32 i = static_cast<u32>(c->current);
        to->source = t && t->toon_tables && i < t->toon_count ? t->toon_tables.get() + 32 * i : nullptr;
        to->Load();
        if (frames == 0) {
            current->Load();
            c->user = 0;
            return;
        }
        from->Load();
    }
    if (n >= 0 && n <= frames) {
        // The share is in 4096ths: frame 2 of 8 gives 1024, and the last frame gives exactly 4096.
        // The division is reached only for 0 < n < frames, so it cannot divide by zero.
        const s32 p = n == 0 ? 0 : (n >= frames ? 4096 : static_cast<s32>(n * 4096 / frames));
        ColourTable::Blend(p, from, to, current);
        c->user = 1;
    } else {
        c->user = 0;
    }
}

}  // namespace ToonFade

// Steps the fade and returns its progress on the same scale, 1024 for frame 2 of 8. It returns
// 4096, meaning finished, also when there is no fade to run or frames is zero or negative, so a
// caller waiting for the end is not held up.
fx32 title_toon_fade_step(s32 index, s32 frames) {
    ToonFade::Step(index, frames);
    TitleEngineRecord* e = title_engine();
    if (!e || !e->toon_fade || frames <= 0) return 4096;
    const u32 n = e->toon_fade->frames;
    return n >= static_cast<u32>(frames) ? 4096 : static_cast<fx32>(n * 4096 / static_cast<u32>(frames));
}

namespace MathUnits {

namespace {
void get64(u32 address, u32 out[2]) {
    const u64 v = io_read(address, 8);
    out[0] = static_cast<u32>(v);
    out[1] = static_cast<u32>(v >> 32);
}
u64 join(const u32 v[2]) { return static_cast<u64>(v[1]) << 32 | v[0]; }
}  // namespace

// Saves operands and modes but no results, since Restore computes those again. The masks keep only
// the mode bits and leave the units' status bits out.
void Save(MathContext* c) {
    get64(kIo + kDivNumer, c->numerator);
    get64(kIo + kDivDenom, c->denominator);
    c->divide_mode = static_cast<u16>(io_read(kIo + kDivCnt, 2) & 3);
    get64(kIo + kSqrtParam, c->sqrt_parameter);
    c->sqrt_mode = static_cast<u16>(io_read(kIo + kSqrtCnt, 2) & 1);
}

// Writing the operands back runs both units again, so their results are those
// of the interrupted computation.
void Restore(const MathContext* c) {
    // Each mode goes in before its operands, so that the calculation they start runs at the right
    // width.
    io_write(kIo + kDivCnt, c->divide_mode, 2);
    io_write(kIo + kDivNumer, join(c->numerator), 8);
    io_write(kIo + kDivDenom, join(c->denominator), 8);
    io_write(kIo + kSqrtCnt, c->sqrt_mode, 2);
    io_write(kIo + kSqrtParam, join(c->sqrt_parameter), 8);
}

}  // namespace MathUnits

}  // namespace title
