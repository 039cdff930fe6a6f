// The minimap's frame: the touch panel, the rotation and zoom, the followed
// point and its clamp, the markers, the layer change; and its render.
#include <cstdio>
#include <cstring>

#include "platform/env.h"
#include "qvo/backup/backup_services.h"
#include "qvo/io/io.h"
#include "render/twod/twod_services.h"
#include "src/game_services.h"
#include "src/hud/hud_internal.h"
#include "src/hud/hud_services.h"
#include "src/hud/hud_words.h"
#include "src/hud/minimap.h"
#include "src/save/save_data.h"
#include "src/twod/g2_blend.h"
#include "src/twod/twod_game.h"
#include "src/versus/vs_tag.h"

namespace {

// Moves the map each frame and draws its markers. Behavior settles rotation and zoom first,
// derives the scale and background matrix from them, then shifts the map origin so the followed
// object stays within bounds. The markers are projected after that, so they share the background's
// origin. The layer change comes next, and the affine set is then published for the vertical-blank
// update to write. Render reads the stored positions and layers, and of the map's own state
// changes just the blink counters.
constexpr u32 kSubBg3Control = 0x0400100E, kSubBg2Control = 0x0400100C, kSubBg2Offset = 0x04001018;

u32 le32(const u8* p) { return p[0] | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24); }

void show_bg(u8 bit, bool on) {
    const u8 m = game_display_layer_mask(1);
    game_display_layer_mask_set(1, static_cast<u8>(on ? m | bit : m & ~bit));
}

// The position fold of course 29's level 5, layer 2.
Vec3 folded(const MapObject& o) {
    Vec3 p{o.x, o.y, o.z};
    const s8 level = game_level_words().current_level;
    if (level != 5 || GetCourseOfLevel(level) != 29 || hud_words().currentLayer != 2) return p;
    constexpr fx32 kZ = -2716 * 4096, kX = -5184 * 4096;
    if (p.z > kZ) {
        if (p.x > kX) return p;
        // Left of x = -5184 the drawn position is squeezed to a quarter in x and 7/8 in z. x =
        // -5584 and z = -2639 each lie 400 beyond their pivots and become -5284 and -2589.
        const fx32 dx = p.x - kX, dz = p.z - (-2239 * 4096);
        return {kX + minimap_mul12(dx, 1024), p.y, -2239 * 4096 + minimap_mul12(dz, 3584)};
    }
    const fx32 dx = p.x - (-4560 * 4096), dz = p.z - kZ;
    // From z = -2716 on, the x factor starts at 0.75 and shrinks with distance, while z is cut to
    // an eighth. 1000 units further, the factor is 3072 - 345 = 2727, about 0.67, and z becomes
    // -2841.
    const fx32 f = 3072 - (FxDiv(dz, -11872) >> 12);
    return {-4560 * 4096 + minimap_mul12(dx, f), p.y, kZ + minimap_mul12(dz, 512)};
}

Vec3 project(MinimapProcess* map, const MapObject& o) {
    const Vec3 p = folded(o);
    const Vec3 origin{map->mapOrigin[0], map->mapOrigin[1], map->mapOrigin[2]};
    Vec3 out;
    Minimap::ProjectToMap(&p, &origin, map->mapScale, map->rotation, &out);
    return out;
}

// The map's middle texel stands for world (0, 0), so the origin's offset in texels is added to
// half the map size. It must be recomputed after each origin change, or the background no longer
// lines up with the markers.
void reference_point(MinimapProcess* map) {
    map->bgRefX = map->mapHalf * 4096 + minimap_mul12(map->mapOrigin[0], map->worldScale);
    map->bgRefY = map->mapHalf * 4096 + minimap_mul12(map->mapOrigin[2], map->worldScale);
}

// Drives BG2, which appears while the pad is touched and lingers until panelTimer runs out. While
// `hide` holds, the function returns early and the timer stands still.
void touch_panel(MinimapProcess*) {
    HudWords& w = hud_words();
    const HudView v = hud_view();
    const bool save = hud_save_bit();
    const bool hide = !hud_fader_at_start() || (v.displayState & (1u << 30)) || v.transitionRunning ||
                      w.buttonState[hud_local_slot()] != 0 || v.panelTest;
    if (hide) {
        if (save || v.transitionRunning) show_bg(0x04, false);
        return;
    }
    w.panelTimer = w.panelTimer > hud_frame_step() ? static_cast<u16>(w.panelTimer - hud_frame_step()) : 0;
    const bool shown = !hud_paused() && game_level_words().pending_level < 0 && !w.countdownFinished &&
                       !w.touchModeSwitch && !v.messageShown && (v.padTouch || w.panelTimer);
    if (shown) {
        show_bg(0x04, true);
        if (v.padTouch) {
            w.panelTimer = 30;
            // Puts BG2's point (256, 128) under the touch. A touch at (100, 140) gives offsets 156
            // and -12, which the nine-bit mask wraps to 500.
            io_write(kSubBg2Offset, static_cast<u32>((256 - v.padX) & 0x1FF), 2);
            io_write(kSubBg2Offset + 2, static_cast<u32>((128 - v.padY) & 0x1FF), 2);
        }
        // Blends BG2 (0x04) with BG3 and the backdrop (0x28) at weights 4/16 and 13/16, so the map
        // shows through the panel.
        G2::SetBlendAlpha(0x04001050, 0x04, 0x28, 4, 13);
        const u16 kept = static_cast<u16>(io_read(kSubBg2Control, 2) & 0x43);
        io_write(kSubBg2Control, (v.padPanelKind == 2 ? 0x5500u : 0x5300u) | kept, 2);
    } else if (hud_versus() || save) {
        show_bg(0x04, false);
        w.panelTimer = 0;
        if (!hud_paused()) {
            const u32 d = static_cast<u32>(io_read(0x04001000, 4));
            io_write(0x04001000, (d & ~0x1F00u) | (u32(game_display_layer_mask(1) & 0x1F) << 8), 4);
            io_write(0x04001050, 0, 2);
        }
    }
}

}  // namespace

namespace Minimap {

void Behavior(MinimapProcess* map) {
    if (map->refused) return;
    HudWords& w = hud_words();
    const HudView v = hud_view();
    touch_panel(map);
    // 2. Rotation.
    if (minimap_big_map_level() || (!hud_versus() && !hud_save_bit() && !map->zoomedOut)) {
        map->rotation = 0;
    } else if (map->zoomedOut) {
        if (w.rotateLatch) {
            // The opening turn waits until the zoom-back below sets rotateLatch. From 0, 64 a
            // frame reaches the half turn 0x8000 after 512 frames and stops there.
            map->rotation = static_cast<u16>(map->rotation + 64);
            if (map->rotation >= 0x8000) w.rotateLatch = 0;
        }
    } else if (!v.messageShown && (v.cameraFlags & 0xC008) == 0) {
        // Clearing the low five bits turns the map in steps of 32, so 0x1234 becomes 0x1220. With
        // a message shown or a 0xC008 flag set, the last rotation is held.
        map->rotation = static_cast<u16>(v.cameraYAngle & ~31u);
    }
    // 3. Zoom.
    if (!map->zoomedOut) {
        if (v.messageShown) {
            if (map->zoom < 3000) map->zoom += 28;
        } else if (map->zoom < map->zoomTarget) {
            // The step of 28 is cut off at the target: 2550 with a target of 2560 goes to 2560, so
            // the zoom settles instead of swinging around it.
            map->zoom = map->zoom + 28 > map->zoomTarget ? map->zoomTarget : map->zoom + 28;
        } else if (map->zoom > map->zoomTarget) {
            map->zoom = map->zoom - 28 < map->zoomTarget ? map->zoomTarget : map->zoom - 28;
        }
    } else if (w.zoomBackLatch) {
        map->zoom -= 9;
        if (map->zoom <= map->zoomTarget) {
            map->zoom = map->zoomTarget;
            w.zoomBackLatch = 0;
            w.rotateLatch = 1;
        }
    }
    // 4. Scales and matrix.
    map->mapScale = map->zoom ? FxDiv(map->worldScale, map->zoom) : 0;
    const fx32 s = sin_of(map->rotation), c = cos_of(map->rotation);
    map->bgMatrix[0] = minimap_mul12(c, map->zoom);
    map->bgMatrix[1] = minimap_mul12(s, map->zoom);
    map->bgMatrix[2] = -minimap_mul12(s, map->zoom);
    map->bgMatrix[3] = minimap_mul12(c, map->zoom);
    reference_point(map);
    // 5. The followed point, clamped.
    MapObject me{};
    if (map_followed_object(&me)) {
        const Vec3 at = project(map, me);
        const s32 x = at.x >> 12, z = at.z >> 12;
        const s8 level = game_level_words().current_level;
        const bool tight = GetCourseOfLevel(level) == 29 || (level == 46 && GetCourseOfLevel(level) == 19);
        const s32 lox = tight ? 96 : 36, hix = tight ? 160 : 220, loz = tight ? 64 : 36, hiz = tight ? 128 : 156;
        const s32 cx = x < lox ? lox : x > hix ? hix : x, cz = z < loz ? loz : z > hiz ? hiz : z;
        if (cx != x || cz != z) {
            // Shifting the origin by the overshoot puts the object back on its bound. At x = 230
            // with a bound of 220 and a scale of 1310, an unturned map moves 10 / 0.32, about 31
            // world units, and the object then projects to about 220.
            const Vec3 from{at.x, 0, at.z}, to{cx << 12, 0, cz << 12};
            Vec3 off;
            MapToWorldOffset(&from, &to, map->mapScale, map->rotation, &off);
            map->mapOrigin[0] += off.x;
            map->mapOrigin[2] += off.z;
            reference_point(map);
        }
    }
    // 6. The players.
    MapPlayerMarkers& pm = map_player_markers();
    for (int i = 0; i < kMapPlayers; ++i) {
        MapObject o{};
        if (!map_player(i, &o)) {
            pm.layer[i] = -1;
            continue;
        }
        const Vec3 at = project(map, o);
        pm.x[i] = at.x >> 12;
        pm.z[i] = at.z >> 12;
        // The local player passes the current layer and so gets the hysteresis; the others switch
        // at the threshold itself. currentLayer still holds the earlier value here, as the layer
        // step comes later.
        pm.layer[i] = static_cast<s8>(LayerForHeight(o.area, o.y, i == hud_local_slot() ? w.currentLayer : -1));
    }
    // 7. The markers, each list within its slots.
    for (int i = 0; i < kStarMarkers; ++i) {
        MapObject o{};
        map->starLayer[i] = -1;
        if (!map_star_object(i, &o)) continue;
        const Vec3 at = project(map, o);
        map->starX[i] = at.x >> 12;
        map->starZ[i] = at.z >> 12;
        map->starKind[i] = o.kind <= 4 ? o.kind : 0;
        map->starLayer[i] = o.kind == 4 ? 1 : o.layer;
    }
    for (int i = 0; i < kSecondMarkers; ++i) {
        MapObject o{};
        map->secondLayer[i] = -1;
        if (!map_second_object(i, &o) || !o.present) continue;
        const Vec3 at = project(map, o);
        map->secondX[i] = at.x >> 12;
        map->secondZ[i] = at.z >> 12;
        map->secondKind[i] = o.kind <= 2 ? o.kind : 0;
        map->secondLayer[i] = o.layer;
    }
    const u8* save = reinterpret_cast<const u8*>(data_0209caa0());
    const bool key = save && !(le32(save + 4) & (1u << 6)) && (le32(save + 8) & (1u << 17));
    MapObject rabbit{};
    map->keyPresent = -1;
    if (key && map_rabbit(&rabbit)) {
        const Vec3 at = project(map, rabbit);
        map->keyX = at.x >> 12;
        map->keyZ = at.z >> 12;
        map->keyPresent = 1;
    }
    for (int i = 0; i < kThirdMarkers; ++i) {
        MapObject o{};
        map->thirdLayer[i] = -1;
        if (!map_third_object(i, &o)) continue;
        const Vec3 at = project(map, o);
        map->thirdX[i] = at.x >> 12;
        map->thirdZ[i] = at.z >> 12;
        map->thirdLayer[i] = o.area;
    }
    // 8. The layer.
    const s32 layer = LayerForHeight(me.area, me.y, w.currentLayer);
    // The registers are touched only when the layer changes, and -1 just hides BG3. The new zoom
    // target is then approached in steps by later frames.
    if (layer != w.currentLayer && layer < 16) {
        if (layer < 0) {
            show_bg(0x08, false);
        } else {
            const u16 size = minimap_big_map_level() ? 0x4010 : 0x10;
            const u16 kept = static_cast<u16>(io_read(kSubBg3Control, 2) & 0x43);
            io_write(kSubBg3Control, static_cast<u32>((31 - layer) << 8 | size | kept), 2);
            show_bg(0x08, true);
        }
        w.currentLayer = static_cast<s8>(layer);
        map->zoomTarget = ZoomOfLayer(layer);
    }
    // 9.
    const s32 rx = map->bgRefX >> 12, ry = map->bgRefY >> 12;
    PublishBgAffine(map->bgMatrix, rx, ry, rx - kMapScreenCentreX, ry - kMapScreenCentreY);
    // The tag mode hides the taggers from the survivors' maps.
    VsTag_MinimapProbe();
}

void Render(MinimapProcess* map) {
    if (map->refused) return;
    const HudView v = hud_view();
    if (hud_paused() && hud_save_bit() && !(v.pause[2] && !v.pause[0] && !v.pause[1] && v.pauseStep < 3)) return;
    const s8 layer = hud_words().currentLayer;
    auto mark = [](const void* def, s32 x, s32 z) {
        if (def && minimap_marker_shown(x, z)) OAM::AddObj(1, def, x, z, -1, 2, nullptr);
    };
    const MapPlayerMarkers& pm = map_player_markers();
    const int me = hud_local_slot();
    if (hud_versus()) {
        // Icons come in groups of four per slot, and slots from 4 up reuse the first four groups:
        // slot 5 with character 2 takes group 5 & 3 = 1 and so index 6.
        mark(hud_sprite(HudSprite::MmVsPlayerIcons, (me & 3) * 4u + v.character), pm.x[me], pm.z[me]);
        const void* arrow = hud_sprite(HudSprite::MmArrow, 0);
        if (arrow && minimap_marker_shown(pm.x[me], pm.z[me]))
            OAM::DrawSprite(1, arrow, pm.x[me], pm.z[me], -1, 2, map->markerScale, map->markerScale,
                            static_cast<u16>(map->rotation - v.facing - 0x8000), 0);
        for (int i = 0; i < kMapPlayers; ++i)
            if (i != me && pm.layer[i] >= 0 && pm.layer[i] == layer)
                mark(hud_sprite(HudSprite::MmVsPlayerIconsS, static_cast<u32>(i & 3)), pm.x[i], pm.z[i]);
    } else {
        const bool blinks = (v.blinkTimer / 10) & 1;
        if (!blinks && !v.iconHidden)
            mark(hud_sprite(HudSprite::MmPlayerIcons, v.character * 4u + (v.capKind & 3)), pm.x[me], pm.z[me]);
        if (hud_save_bit() && v.arrowMode) {
            // Mode 1 leaves out the map's rotation, so the arrow ignores the map's turn; the other
            // modes add it and follow the turned map.
            const u16 angle = v.arrowMode == 1 ? static_cast<u16>(-v.facing - 0x8000)
                                               : static_cast<u16>(map->rotation - v.facing - 0x8000);
            const void* arrow = hud_sprite(HudSprite::MmArrow, 0);
            if (arrow && minimap_marker_shown(pm.x[me], pm.z[me]))
                OAM::DrawSprite(1, arrow, pm.x[me], pm.z[me], -1, 2, map->markerScale, map->markerScale, angle, 0);
        }
    }
    map->blink[0] = static_cast<u8>((map->blink[0] + hud_frame_step()) % 12);
    for (int i = 0; i < kStarMarkers; ++i) {
        // The test for a negative layer matters when the current layer is itself -1: the two
        // values would match and an empty slot would be drawn.
        if (map->starLayer[i] < 0 || map->starLayer[i] != layer) continue;
        const u8 kind = map->starKind[i];
        if (kind == 4) {
            if (v.kind4Flag) mark(hud_sprite(HudSprite::MmKind4Marker, 0), map->starX[i], map->starZ[i]);
            continue;
        }
        // Counts 0-4 show frame 0 and 5-11 show frame 1, except that kind 3 stays on frame 0. Kind
        // 2 on its second frame picks sprite 5.
        const u32 frame = kind != 3 && map->blink[0] > 4 ? 1 : 0;
        mark(hud_sprite(HudSprite::MmStarMarkers, kind * 2u + frame), map->starX[i], map->starZ[i]);
    }
    for (int i = 0; i < kSecondMarkers; ++i)
        if (map->secondLayer[i] >= 0 && map->secondLayer[i] == layer)
            mark(hud_sprite(HudSprite::MmSecondMarkers, map->secondKind[i] + (hud_versus() ? 3u : 0u)), map->secondX[i],
                 map->secondZ[i]);
    if (map->keyPresent == 1 && !(v.messageShown && (v.pauseStateWord & 8))) {
        // Advances once per render rather than by the frame step: five renders on one sprite, five
        // on the other. Unlike the other markers, the key is not filtered by layer.
        map->keyBlink = static_cast<u8>((map->keyBlink + 1) % 10);
        mark(hud_sprite(HudSprite::MmStarKeys, map->keyBlink < 5 ? 0 : 1), map->keyX, map->keyZ);
    }
    for (int i = 0; i < kThirdMarkers; ++i)
        if (map->thirdLayer[i] >= 0 && map->thirdLayer[i] == layer)
            mark(hud_sprite(HudSprite::MmThirdMarker, 0), map->thirdX[i], map->thirdZ[i]);
}

s32 RenderHosted(MinimapProcess* map) {
    static const bool trace = env_get("VORNAX_MM_TRACE") != nullptr;
    static int renders = 0;
    if (trace && (renders < 2 || renders % 120 == 0)) {
        const OamList& l = oam_list(1);
        int n = 0;
        const u8* b = reinterpret_cast<const u8*>(l.entries);
        // Counts the non-zero bytes of the object list, not its sprites, and does so before Render
        // adds this frame's markers.
        for (u32 i = 0; i < sizeof l.entries; ++i) n += b[i] != 0;
        std::printf("  [mm] render #%d: marker=(%d,%d) mode=%u hidden=%u scale=%d oam=%d\n", renders,
                    map_player_markers().x[0], map_player_markers().z[0], hud_view().arrowMode, hud_view().iconHidden,
                    map->zoom, n);
        std::fflush(stdout);
    }
    ++renders;
    Render(map);
    return 1;
}

}  // namespace Minimap
