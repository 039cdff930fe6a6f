// Screen 0 of the title engine, the title itself: the opening, the reveal of
// the face, its zoom, the idle with its buttons, the options panel, the
// damaged-data notice and the ways out (the file select, the versus entry,
// the minigames, the drawing toy and the time-out that starts the title
// again).
#include <initializer_list>

#include "hosting/romdata/game_data.h"
#include "src/framework/fx_math.h"
#include "src/models/model.h"
#include "src/title/camera.h"
#include "src/title/display.h"
#include "src/title/effect_fader.h"
#include "src/title/engine_core.h"
#include "src/title/figure.h"
#include "src/title/focus_cursor.h"
#include "src/title/input_history.h"
#include "src/title/layers.h"
#include "src/title/model_instance.h"
#include "src/title/msg_window.h"
#include "src/title/page_sprites.h"
#include "src/title/screens.h"
#include "src/title/sheet.h"
#include "src/title/sound_bank.h"
#include "src/title/text.h"
#include "src/title/title_display_services.h"
#include "src/title/title_screen_services.h"
#include "src/title/touch_items.h"

namespace title {

namespace {

// Runs the title as a state machine. Enter cleans up after the screen that was left and picks the
// first top state; Step then passes the top cursor's frame count to one handler per state, and the
// handlers act on fixed frame numbers. They move on by asking for a new top, page or screen state,
// or through a transition whose end callback (reveal_end, leave_end) does the asking. The engine
// record holds the shared state: the exit code, how the title was left, the face words and the top
// cursor's user word, which each state uses in its own way.
constexpr fx32 U = 4096;
// Command numbers for engine_system_command. The answers to 21 and 20 become the menu's damage
// flags in Enter, and the answers to 23 and 22 replace those flags in notice.
constexpr u8 kTitleMusic = 17, kMusicFade = 19, kReadShared = 21, kReadFiles = 20, kResetFiles = 22,
             kRewriteShared = 23;
constexpr u32 kSceneStateOffset = 4;  // the summary's scene state byte from the resume word
constexpr u32 kBounce = 2;  // a frame cursor's end mode that turns the animation back

TitleEngineRecord* engine() { return title_engine(); }
// 20.12 product, rounded to the nearest step.
fx32 mul(fx32 a, fx32 b) { return static_cast<fx32>((static_cast<s64>(a) * b + 2048) >> 12); }
// ease(x) = 2x - x squared; tri(u) = 2u below 1/2, else 2 - 2u.
fx32 ease(fx32 x) { return 2 * x - mul(x, x); }
// Peaks at 4096 for u = 2048 and is 0 at both ends, so it serves as a there-and-back factor:
// place_billboards dims with it and still finishes at full alpha.
fx32 tri(fx32 u) { return u < U / 2 ? 2 * u : 2 * U - 2 * u; }

// The index is not checked; callers in this file pass 0 or 1. The result is null when there is no
// engine or no figure, so callers must test it.
Figure* figure(u32 i) {
    TitleEngineRecord* e = engine();
    return e ? e->face.figures[i].get() : nullptr;
}
FrameCursor* joint_cursor(const ModelInstance* m) { return m ? m->joint_cursor.get() : nullptr; }
// Frames from the cursor's frame to its last frame (-1 without an animation).
s32 frames_left(const FrameCursor* c) { return c && c->index >= 0 ? c->count - 1 - c->frame : -1; }

void set_scale(ModelInstance* m, fx32 s) {
    if (m) m->scale = Vec3{s, s, s};
}

bool new_touch() {
    const TitleEngineRecord* e = engine();
    return e && e->touch && e->touch->current.touching && !e->touch->previous.touching;
}
// new_touch() has to come first: its success is what proves that the record and its touch history
// exist before they are read here.
bool new_touch_after_release() {
    const TitleEngineRecord* e = engine();
    return new_touch() && e->touch->released_frames > 0;
}
// Keys down now that were not down before, limited to the mask. Buttons 3 with previous 1 leave 2,
// so a key that is kept down counts once.
bool new_key(u16 mask = 0xFFFF) {
    const TitleEngineRecord* e = engine();
    return e && e->keys && ((e->keys->buttons & ~e->keys->previous) & mask) != 0;
}

// Only leaves a request in the sprite's motion; an index past the count or an absent sprite is
// ignored.
void ask_sprite(u32 n, s16 state) {
    TitleEngineRecord* e = engine();
    if (e && n < PageSprite::kCount && e->page_sprites[n]) ItemMotion::Ask(e->page_sprites[n]->motion, state);
}
void wobble_sprite(u32 n) {
    TitleEngineRecord* e = engine();
    if (e && n < PageSprite::kCount && e->page_sprites[n]) e->page_sprites[n]->motion->SetTimer(60);
}
void wobble_item(u32 k) {
    if (TouchItem* item = engine_item(k)) item->motion->SetTimer(60);
}

void scroll_widget_layer(u32 w, s32 x, s32 y) {
    TitleEngineRecord* e = engine();
    if (!e || !e->widgets[w] || !e->widgets[w]->layer) return;
    e->widgets[w]->layer->scroll_x = x;
    e->widgets[w]->layer->scroll_y = y;
}

// A missing engine, menu or resume word reads as 0, which sends Enter to the full opening.
u8 scene_state() {
    const TitleEngineRecord* e = engine();
    const u8* resume = e && e->menu ? e->menu->resume.get() : nullptr;
    return resume ? resume[kSceneStateOffset] : 0;
}

// ---- Transition ends ----

void reveal_end(EffectFader*) {
    // State 1 is the zoom-in. The hold released here is the one back_from_sub_screen takes, so it
    // lasts until the transition has ended.
    ask_top(1);
    engine_hold(false);
}
// Decides where a finished leaving transition goes. Code 9 stays inside the engine and opens the
// file select, code 8 goes to the restart screen, and the rest go to top state 7, which raises the
// exit flag.
void leave_end(EffectFader*) {
    TitleEngineRecord* e = engine();
    if (!e) return;
    if (e->exit_code == 9) {
        // The exit words are cleared because the file select is another screen of this engine; a
        // code left here would still read as an exit.
        e->exit_code = 0;
        e->exit_flag = 0;
        e->layout_request = 6;
        ask_screen(kScreenFileSelect);
        ask_page(8);
    } else if (e->exit_code == 8) {
        ask_screen(kScreenRestart);
    } else {
        ask_top(7);
    }
}

// ---- The face billboards ----

void place_billboards(fx32 t) {
    TitleEngineRecord* e = engine();
    // Both billboards' start positions (x, y), then their end positions.
    const s16* moves = data_binding<const s16>("title.face.billboard_moves");
    if (!e) return;
    for (u32 i = 0; i < 2; ++i) {
        Billboard* b = e->face.billboards[i];
        if (!b) continue;
        if (moves) {
            const s32 x0 = moves[2 * i], y0 = moves[2 * i + 1];
            const s32 x1 = moves[4 + 2 * i], y1 = moves[4 + 2 * i + 1];
            // The start is shifted to 20.12, while the pixel difference times t is already 20.12.
            // From 10 to 30 at t = 2048 this gives 40960 + 40960 = 81920, which is pixel 20.
            b->x = (x0 << 12) + (x1 - x0) * t;
            b->y = (y0 << 12) + (y1 - y0) * t;
        }
        // Only the second billboard dims on its way: at t = 2048 the alpha is (126976 - 61440) /
        // 31 = 2114, about 16/31, and it is back at 4096 when t is 0 or 4096.
        if (i == 1) b->alpha = (31 * U - 15 * ease(tri(t))) / 31;
    }
}
void fade_billboards(u32 frame, u32 frames) {
    TitleEngineRecord* e = engine();
    // A length of 0 would divide by zero below.
    if (!e || frames == 0) return;
    // The arithmetic is unsigned, so frames past the end must be caught before the subtraction,
    // which would otherwise wrap. Frame 10 of 40 gives 4096 * 30 / 40 = 3072.
    const fx32 a = frame >= frames ? 0 : static_cast<fx32>(U * (frames - frame) / frames);
    for (auto& b : e->face.billboards)
        if (b) b->alpha = a;
}

// ---- The options highlight ----

void highlight(u32 row) {
    TitleEngineRecord* e = engine();
    if (!e) return;
    // The lit palette, then the plain one.
    const u8* palettes = data_binding<const u8>("title.options.bar_palettes");
    BgLayer* layer = e->widgets[1] ? e->widgets[1]->layer.get() : nullptr;
    // Start indexes of two 32-entry runs for each row; the second start is 32 past the first, so
    // row 0 covers entries 131 to 194. Row 3 matches none of them and leaves all three rows in the
    // plain palette.
    static constexpr u32 kRuns[3][2] = {{131, 163}, {323, 355}, {451, 483}};
    if (layer && layer->source && palettes) {
        const u32 entries = static_cast<u32>(layer->width) * layer->height;
        u16* map = const_cast<u16*>(layer->source.get());
        for (u32 r = 0; r < 3; ++r)
            for (u32 run : kRuns[r])
                if (run + 32 <= entries) Map::SetPalette(map + run, 32, r == row ? palettes[0] : palettes[1]);
        BgLayer::ShiftWindow(layer, 0, 0, 0);
    }
    PageSprite* marker = e->page_sprites[7];
    if (!marker || !marker->motion) return;
    ItemMotion* m = marker->motion;
    // The marker returns to its layout column for rows 0 and 1, since row 3 moves it sideways.
    // Without a layout it keeps its present x.
    const fx32 layout_x = m->layout ? static_cast<fx32>(m->layout->x) * U : m->x;
    if (row == 0 || row == 1) {
        m->x = layout_x;
        m->y = (row == 0 ? 40 : 88) * U;
    } else if (row == 3) {
        const TouchItem* back = engine_item(8);
        const Billboard* b = back ? back->billboard.get() : nullptr;
        if (back) {
            // Puts the marker left of item 8 by half the item's width plus 12 pixels: a width of
            // 64 gives 44 pixels. Without a billboard only the 12 remain.
            m->x = back->motion->x - (static_cast<fx32>(b ? b->width / 2 : 0) + 12) * U;
            m->y = 162 * U;
        }
    }
}

// ---- The spin of the opening's figure ----

constexpr u32 kSpinRunning = 1, kSpinTapped = 2;

// Figure callback that holds the opening until it clears itself; opening() starts the animation
// only once the callback is null. The top cursor's user word keeps bit 0 for running, bit 1 for
// tapped and the tap's frame in the upper half.
void spin(Figure* f) {
    TitleEngineRecord* e = engine();
    if (!e || !f || !f->instance) return;
    u32& word = e->top->user;
    const u32 a = e->top->frames;
    if (a == 1) {
        f->instance->visible = 1;
        word = kSpinRunning;
        // Once a save file exists there is nothing to wait for, so the callback ends at frame 1
        // and the opening plays on its own.
        if (!title_no_file_yet()) {
            f->callback = nullptr;
            return;
        }
    }
    if (a >= 4 && !(word & kSpinTapped) && e->touch && e->touch->current.touching) {
        const s32 x = e->touch->current.x, y = e->touch->current.y;
        if (x >= 96 && x <= 160 && y >= 64 && y <= 128) {
            SoundBank::Play(52);
            ask_sprite(8, 4);
            // Keeps the flags and stores the tap's frame above them: a tap at frame 50 while
            // running gives 0x00320003. The tapped bit stops later touches from playing the sound
            // again.
            word = (word & 0xFFFF) | kSpinTapped | (a & 0xFFFF) << 16;
        }
    }
    ModelData* render = f->instance->render.get();
    Matrix4x3* joint = render ? render->matrices.get() : nullptr;
    if ((word & kSpinRunning) && joint) {
        // One turn is 65536; sin_of takes the same units.
        const u16 t1 = static_cast<u16>((a % 160) * 65536 / 160);
        const fx32 s1 = sin_of(t1), s2 = -sin_of(static_cast<u16>(2 * t1));
        // The rock uses twice the angle of the 160-frame turn and is made up to half as strong
        // again, or weaker, by s1, so the two halves of the cycle differ.
        const s32 swing = mul(130 * s2, U + s1 / 2);
        // Rocks around a quarter turn (0x3FFF). At frame 20 the swing is about -720700, which
        // takes off about 1407 units and leaves nearly 82 degrees. The product with 0x7FFF does
        // not fit 32 bits, hence the s64.
        const u16 angle = static_cast<u16>(0x3FFF + static_cast<s32>(static_cast<s64>(swing) * 0x7FFF / 4096 / 4096));
        const fx32 s = sin_of(angle), c = cos_of(angle);
        Matrix4x3& m = *joint;
        m = Matrix4x3{};
        m.m[0][0] = c;
        m.m[0][1] = s;
        m.m[1][0] = -s;
        m.m[1][1] = c;
        m.m[2][2] = U;
        // The translation row: a vertical bob of a quarter unit (1024) with a 40-frame period.
        m.m[3][1] = sin_of(static_cast<u16>((a % 40) * 65536 / 40)) / 4;
    }
    // A tap does not release the figure at once. Frames 0 and 20 of the bob's period are where its
    // sine is zero, so the animation takes over without a jump in height.
    if ((word & kSpinTapped) && (a % 40 == 0 || a % 40 == 20)) f->callback = nullptr;
}

// ---- Top states ----

void opening_end(TitleEngineRecord* e, Figure* f) {
    // Shared end of the opening, whether it played out, was skipped or had no figure. The callback
    // is removed so that spin cannot act on the figure during the reveal.
    TitleScreen::HideWidgets();
    ask_top(10);
    if (f) {
        f->callback = nullptr;
        set_scale(f->instance, U);
    }
    ask_sprite(8, 1);
    (void)e;
}

// Frame 0 readies the figure and leaves it to spin; the animation runs after spin lets go. The
// frames left in that animation, not the state's own count, decide when the opening ends.
void opening(TitleEngineRecord* e, u32 n) {
    Figure* f = figure(0);
    const bool no_file = title_no_file_yet();
    if (n == 0) {
        Transition::Request(4, 6, nullptr);
        TitleCamera::Preset(4);
        if (f) {
            f->callback = spin;
            f->Play(1, 0);
            // Playing and then pausing gives the cursor an animation to hold, and the code below
            // resumes it from the paused frame.
            f->Pause();
            set_scale(f->instance, no_file ? 6000 : 3500);
        }
        scroll_widget_layer(6, 0, 0);
        Text::ClearLayer(0);
    }
    if (n == 1) {
        if (no_file) {
            SoundBank::Play(50);
            ask_sprite(8, 0);
        } else {
            SoundBank::Play(51);
        }
    }
    if (n == 30) Transition::Request(7, 24, nullptr);
    FrameCursor* c = f && f->instance ? joint_cursor(f->instance) : nullptr;
    if (!c) {
        // Without the figure (the game data gives none) there is nothing to
        // play: the opening ends after its first sounds.
        if (n >= 1) {
            Transition::Request(3, 10, nullptr);
            opening_end(e, f);
        }
        return;
    }
    if (!f->callback && c) {
        if (c->state != FrameCursor::kPlaying) {
            f->Play(1, c->state == FrameCursor::kPaused ? c->frame : 0);
        } else if (no_file) {
            const s32 frame = c->frame;
            // Without a save file the figure shrinks during the animation: 6000 up to frame 16,
            // 3500 from frame 20, and a straight line between, so frame 18 gives 6000 - 2500 * 2 /
            // 4 = 4750.
            const fx32 s = frame <= 16 ? 6000 : frame >= 20 ? 3500 : 6000 - (6000 - 3500) * (frame - 16) / 4;
            set_scale(f->instance, s);
        }
    }
    const s32 left = frames_left(c);
    // Skipping needs a save file and at least 31 frames left; later than that the closing
    // transition has already been asked for.
    if (n > 3 && !no_file && left >= 31 && (new_key() || new_touch())) {
        SoundBank::Stop(51, 30);
        f->Pause();
        // Jumps to the last frame, or to 0 for an empty animation.
        if (c) c->frame = static_cast<s16>(c->count > 0 ? c->count - 1 : 0);
        Transition::Request(3, 10, nullptr);
        opening_end(e, f);
        return;
    }
    if (left == 31) Transition::Request(3, 10, nullptr);
    // Comes 25 animation frames after the transition request, so the top state changes while the
    // figure is in its last frames.
    if (left == 6) opening_end(e, f);
}

// Nothing in this handler asks for the next state; reveal_end does so when the transition
// requested at frame 60 ends. The two faces have their own sounds and timing.
void reveal(TitleEngineRecord* e, u32 n) {
    if (n == 0) engine_system_command(kTitleMusic);
    const bool face1 = e->face.index == 1;
    if (n == 30) SoundBank::Play(face1 ? 44 : 43);
    if (n == (face1 ? 122u : 128u)) SoundBank::Play(face1 ? 46 : 45);
    if (n == 60) {
        Transition::Request(5, 3, reveal_end);
        TitleCamera::Preset(1);
    }
    if (n == 61) place_billboards(U);
}

// The zoom overshoots and settles: frame 9 gives 6096 * 81 / 100 = 4937, frame 10 gives 6096,
// frame 11 gives 4096 + 5 * 19 * 19 = 5901, and frame 30 is back at 4096. Face 1 skips the curve
// and stays at 4096.
void zoom_in(TitleEngineRecord* e, u32 n) {
    if (n == 0) TitleFace::Animate(0, 0, 0);
    fx32 z = U;
    if (n >= 1 && n <= 9) z = static_cast<fx32>(6096 * n * n / 100);
    if (n == 10) {
        ask_page(3);
        z = 6096;
    }
    if (n >= 11 && n <= 29) z = static_cast<fx32>(U + 5 * (30 - n) * (30 - n));
    if (n >= 1) e->face.zoom = e->face.index == 1 ? U : z;
    if (n > 30) ask_top(0);
}

// Falls as one minus the fourth power of the time: at frame 30 u is 2048, its fourth power 256 and
// the zoom 3840. It reaches 0 at frame 60 and is kept there.
void zoom_out(TitleEngineRecord* e, u32 n) {
    if (n > 60) {
        e->face.zoom = 0;
        return;
    }
    const fx32 u = static_cast<fx32>(n * U / 60), u2 = mul(u, u);
    e->face.zoom = U - mul(u2, u2);
}

// Picks that move the options highlight and the pad focus.
void follow_picks(TitleEngineRecord* e) {
    const TouchItem* back = e->items[8];
    // Nothing follows the picks until item 8 is at rest, so the marker is not placed from an item
    // that is still sliding.
    if (!back || back->motion->State() != ItemMotion::kRest || e->picked < 0) return;
    const s32 p = e->picked;
    if (p == 8) highlight(3);
    if (p == 12 || p == 13) highlight(1);
    if (p >= 9 && p <= 11) highlight(0);
    // Items 10 and 11 share item 9's row, so the focus goes to 9 for all three.
    if (StateCursor* focus = TitleEngine::FocusState()) focus->requested = static_cast<s16>(p == 10 || p == 11 ? 9 : p);
}

void idle(TitleEngineRecord* e, u32 n) {
    // Coming back from the options restarts the face partway into animation 0, blended over 8
    // frames.
    if (n == 0 && e->top->before == 8) {
        ask_page(3);
        TitleFace::Animate(0, e->face.index == 1 ? 61 : 20, 8);
    }
    if (n >= 40) {
        // A 340-frame cycle that starts at frame 40: sprite 1 wobbles at 40, item 1 at 110, item 0
        // at 180, item 2 at 250, and sprite 1 again at 380.
        const u32 a = (n - 40) % 340;
        if (a == 0) wobble_sprite(1);
        if (a == 70) wobble_item(1);
        if (a == 140) wobble_item(0);
        if (a == 210) wobble_item(2);
    }
    const TouchItem* toy = e->items[7];
    const bool shown = toy && toy->motion->State() == ItemMotion::kRest && toy->motion->scale == U;
    // Flag 0 is up while a pressed item holds other input; without this test the way to the toy
    // could cut into that press.
    if (shown && !Engine::GetFlag(0)) {
        if (new_touch_after_release()) {
            // Remembered because leave_for_toy runs a different sequence for touch and for button,
            // and the items' page 7 picks what slides in by it.
            e->left_by_touch = 1;
            TitleFace::Animate(1, 0, 8);
            ask_top(4);
        } else if (new_key(Keys::kB)) {
            e->left_by_touch = 0;
            ask_top(4);
        }
    }
    // The time-out is tied to the face's animation: it makes choice 8 with 34 frames left. Without
    // a face model it does not come.
    if (e->face.model && frames_left(joint_cursor(e->face.model)) == 34) func_ov007_020aec94(8);
}

// The camera's glide to the face's anchor (left by button).
void anchor_glide(TitleEngineRecord* e, u32 n) {
    TitleCamera* c = e->cameras[0];
    if (!c || !c->target_tween || !c->distance_tween) return;
    Tween* tt = c->target_tween;
    Tween* dt = c->distance_tween;
    const fx32 t = n >= 30 ? U : static_cast<fx32>(n * U / 30);
    // Eased twice, so most of the way is covered early: at frame 15 t is 2048, the first ease
    // gives 3072 and the second 3840.
    const fx32 ee = ease(ease(t));
    c->target.x = tt->start[0] + mul(tt->end[0] - tt->start[0], ee);
    // The height lags behind x and catches up at the end. With ee = 3840 the subtracted part is
    // 1744, leaving 2096, about half the way; at ee = 4096 it is 0 and the target is met.
    c->target.y = tt->start[1] + mul(tt->end[1] - tt->start[1], ee - ease(tri(mul(ee, ee))));
    c->distance = dt->start[0] + mul(scalar_end(dt) - dt->start[0], ease(ee));
}

// Stores the glide's start and end in the camera's tweens, which anchor_glide then reads by hand.
// The end defaults to the present target, so without the face's matrices only the distance
// changes.
void set_anchor(TitleEngineRecord* e) {
    TitleCamera* c = e->cameras[0];
    ModelInstance* m = e->face.model;
    if (!c || !c->target_tween || !c->distance_tween) return;
    const bool face1 = e->face.index == 1;
    Tween* tt = c->target_tween;
    Tween* dt = c->distance_tween;
    tt->start[0] = c->target.x;
    tt->start[1] = c->target.y;
    tt->start[2] = c->target.z;
    dt->start[0] = c->distance;
    scalar_end(dt) = c->distance - (face1 ? 40960 : 20480);
    tt->end[0] = c->target.x;
    tt->end[1] = c->target.y;
    tt->end[2] = c->target.z;
    const Matrix4x3* at = m && m->render ? m->render->matrices.get() : nullptr;
    if (at) {
        const fx32 element = face1 ? at->m[0][1] : at->m[1][1];
        const fx32 offset = face1 ? mul(39035, element) : mul(-34115, element);
        tt->end[0] = at->m[3][0];
        // Offsets the joint's height by a scaled matrix element. For face 0 with an element of
        // 4096 this is -34115 * 1096 / 4096 = -9128.
        tt->end[1] = at->m[3][1] + offset * (face1 ? 1696 : 1096) / 4096;
    }
}

// Left by button, the sequence runs on fixed frames with a camera glide; left by touch, it follows
// the face's own animation. Both fade the billboards and the toon table, then ask for the drawing
// screen.
void leave_for_toy(TitleEngineRecord* e, u32 n) {
    const bool face1 = e->face.index == 1;
    ModelInstance* m = e->face.model;
    FrameCursor* c = joint_cursor(m);
    if (n == 0) {
        ask_page(2);
        SoundBank::Play(face1 ? 29 : 28);
    }
    if (!e->left_by_touch) {
        if (n == 0) {
            if (m) {
                for (FrameCursor* slot : {m->joint_cursor.get(), m->srt_cursor.get(), m->pattern_cursor.get()})
                    if (slot) slot->state = FrameCursor::kStopped;
            }
            // Both face-part figures' animations turn back at their ends from now on.
            for (u32 i = 0; i < 2; ++i)
                if (Figure* f = figure(i))
                    if (FrameCursor* fc = joint_cursor(f->instance)) fc->end_mode = kBounce;
            // Must come before the glide below, which already reads the tween ends in this same
            // frame.
            set_anchor(e);
        }
        if (n <= 30) anchor_glide(e, n);
        if (n >= 2) ToonFade::Step(2, 15);
        fade_billboards(n, 40);
        // The billboards reach alpha 0 in this same frame, so they are gone when the screen is
        // asked for.
        if (n >= 40) {
            e->layout_request = 2;
            ask_screen(kScreenToDrawing);
        }
        return;
    }
    if (n >= 1 && n <= 11) {
        const fx32 u = static_cast<fx32>(n * U / 12);
        // A quick dip and a slower recovery in three joined lines: 3072 at frame 3, 3584 at frame
        // 9 and 3925 at frame 11, then 4096 from frame 12.
        e->face.zoom = u <= 1024 ? U - u : (u <= 3072 ? 2816 + u / 4 : 2048 + u / 2);
    } else if (n >= 12) {
        e->face.zoom = U;
    }
    // Without the face's animation (the game data gives no face) the way out
    // runs as if the animation ended with the billboards' 30-frame fade, so
    // the title never waits for an animation that is not there.
    const s32 left = frames_left(c) >= 0 ? frames_left(c) : 30 - static_cast<s32>(n);
    // Latched in the user word so that the fade keeps stepping once begun. Without an animation it
    // starts at frame 12, where 30 - 12 = 18.
    if (n >= 2 && left >= 0 && left <= 18) e->top->user |= 1;
    if (e->top->user & 1) ToonFade::Step(2, 15);
    fade_billboards(n, 30);
    if (left == 2) {
        // Stops the face two frames short of its last frame while the screen changes.
        if (c) c->state = FrameCursor::kPaused;
        e->layout_request = 2;
        ask_screen(kScreenToDrawing);
    }
}

// Acts once, at frame 0. The hold lasts until reveal_end, which also moves on to the zoom-in.
void back_from_sub_screen(TitleEngineRecord* e, u32 n) {
    if (n != 0) return;
    engine_hold(true);
    place_billboards(U);
    if (e->screen->before == kScreenRestart) {
        Transition::Request(1, 2, reveal_end);
    } else {
        Transition::Request(2, 3, reveal_end);
    }
}

// Code 8 leads back into the title, so the music is left alone; other codes fade it. leave_end
// then reads the same exit code to choose the destination.
void leaving(TitleEngineRecord* e, u32 n) {
    if (n != 0) return;
    if (e->exit_code == 8) {
        Transition::Request(1, 0, leave_end);
    } else {
        Transition::Request(e->exit_code == 10 || e->exit_code == 11 ? 2 : 1, 0, leave_end);
        engine_system_command(kMusicFade);
    }
    engine_hold(true);
}

void options(TitleEngineRecord* e, u32 n) {
    if (n == 0) {
        ask_page(14);
        TitleFace::Animate(2, 0, 8);
        // Presets the pick to the first row, so follow_picks agrees with the highlight drawn at
        // frame 1.
        e->picked = 9;
        TitleScreen::HideWidgets();
    }
    if (n == 1) {
        highlight(0);
        Text::DrawOptions(e->menu ? e->menu->resume.get() : nullptr);
    }
}

void notice(TitleEngineRecord* e, u32 n) {
    MenuContext* menu = e->menu;
    // The user word is this state's own step: 0 waits for a key or touch, 1 waits for the window
    // to finish closing.
    u32& sub = e->top->user;
    if (n == 0) {
        scroll_widget_layer(6, 0, 0);
        MsgWindow::Show(menu && menu->notice == 2 ? 2 : 1);
        TitleFace::Animate(2, 0, 8);
        engine_hold(true);
    }
    if (sub == 0) {
        if (MsgWindow::IsShown() && (new_key() || new_touch_after_release())) {
            SoundBank::Play(12);
            // The save files are reset only on the way to the file select (code 9), while the
            // shared data is rewritten for any exit. Each flag takes the command's answer, so it
            // need not end up clear.
            if (menu && menu->files_damaged && e->exit_code == 9) menu->files_damaged = engine_system_command(kResetFiles);
            if (menu && menu->shared_damaged) menu->shared_damaged = engine_system_command(kRewriteShared);
            MsgWindow::Close();
            sub = 1;
        }
    } else if (sub == 1 && !MsgWindow::IsBusy()) {
        // Hands the kept exit code on only after the window is no longer busy.
        func_ov007_020aec94(e->exit_code);
    }
}

}  // namespace

namespace TitleScreen {

void HideWidgets() {
    TitleEngineRecord* e = engine();
    if (!e) return;
    for (u32 w : {1u, 6u}) {
        BgLayer* layer = e->widgets[w] ? e->widgets[w]->layer.get() : nullptr;
        if (!layer) continue;
        // The fine scroll is reset even for a layer without a source map; only the window shift
        // needs one.
        layer->fine_x = layer->fine_y = 0;
        if (layer->source) BgLayer::ShiftWindow(layer, 0, -192, 0);
    }
}

// The argument is the screen just left, or -1 on the first entry, when the save data is read and
// the menu's damage flags are filled.
void Enter(s32 from) {
    TitleEngineRecord* e = engine();
    if (!e) return;
    switch (from) {
    case kScreenToyBack: DrawingToy::Unload(); break;
    case kScreenFileSelect:
        SheetScene::Delete();
        engine_system_command(kTitleMusic);
        break;
    case kScreenRestart: TitleFace::Unload(&e->face); break;
    case -1:
        if (e->menu) {
            e->menu->shared_damaged = engine_system_command(kReadShared);
            e->menu->files_damaged = engine_system_command(kReadFiles);
            e->menu->notice = 0;
        }
        break;
    default: break;
    }
    TitleEngine::ResetRun();
    Display::LoadPage(1);
    // A return from another screen goes to state 5, a scene state of 1 goes straight to the
    // reveal, and anything else plays the opening.
    if (from >= kScreenToyBack && from <= kScreenRestart) {
        ask_top(5);
    } else if (scene_state() == 1) {
        ask_top(10);
        Transition::Request(3, 10, nullptr);
    } else {
        ask_top(11);
    }
    ask_page(0);
    // The stored bit is used and then flipped, so successive entries alternate between the two
    // faces.
    e->face.index = e->face.resume_bit;
    e->face.resume_bit ^= 1;
    Display::SwitchScreen(0);
    for (auto& b : e->face.billboards)
        if (b) b->flags = 0;
    HideWidgets();
}

// State and frame are read once, before the handler runs, so the test after the switch uses the
// state that was handled even if the handler asked for another.
void Step() {
    TitleEngineRecord* e = engine();
    if (!e) return;
    const s32 top = e->top->current;
    const u32 n = e->top->frames;
    switch (top) {
    case 11: opening(e, n); break;
    case 10: reveal(e, n); break;
    case 1: zoom_in(e, n); break;
    case 0: idle(e, n); break;
    case 3: zoom_out(e, n); break;
    case 4: leave_for_toy(e, n); break;
    case 5: back_from_sub_screen(e, n); break;
    case 6: leaving(e, n); break;
    case 7: e->exit_flag = 1; break;
    case 8: options(e, n); break;
    case 9: notice(e, n); break;
    default: break;
    }
    if (top == 0 || top == 8) follow_picks(e);
}

}  // namespace TitleScreen

namespace TitleFace {

// Starts the same animation number in the face's joints, SRT and pattern so they stay matched.
// With no blend it also makes the model visible and lets it run; with a blend it leaves those two
// words alone.
void Animate(s32 n, s32 frame, s32 blend) {
    TitleEngineRecord* e = engine();
    ModelInstance* m = e ? e->face.model.get() : nullptr;
    if (!m) return;
    if (blend <= 0) {
        ModelInstance::StartJointAnim(m, n, frame);
        m->visible = 1;
        m->animate = 1;
    } else {
        m->StartJointAnimBlended(n, frame, blend);
    }
    ModelInstance::StartSrtAnim(m, n, frame);
    ModelInstance::StartPatternAnim(m, n, frame);
    for (u32 i = 0; i < 2; ++i) {
        Figure* f = figure(i);
        if (!f || !f->instance) continue;
        // The two part figures play only alongside animation 0 and are paused for the others.
        if (n == 0) {
            f->Play(0, frame);
        } else {
            f->Pause();
        }
    }
}

// A missing face also gives 0, so the first frame and no face look the same to the caller.
s32 AnimFrame() {
    TitleEngineRecord* e = engine();
    const FrameCursor* c = e ? joint_cursor(e->face.model) : nullptr;
    return c ? c->frame : 0;
}
s32 AnimLength() {
    TitleEngineRecord* e = engine();
    const FrameCursor* c = e ? joint_cursor(e->face.model) : nullptr;
    return c ? c->count : 0;
}

}  // namespace TitleFace

}  // namespace title
