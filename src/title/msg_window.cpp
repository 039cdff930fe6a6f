// The message window's geometry, frame map and state machine.
#include "src/title/msg_window.h"

#include <cstdio>
#include <initializer_list>

#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"
#include "src/title/camera.h"
#include "src/title/files2d.h"
#include "src/title/engine.h"
#include "src/title/sound_bank.h"
#include "src/title/text.h"
#include "src/title/title_screen_services.h"

namespace title {

namespace {

// The window's tables by message number (13 numbers) from the game's data: the
// message id, the auto-close time in frames and the first text row by number
// and language (six per number). Null fields are missing.
struct MessageWindowTables {
    const u16* ids;
    const u16* close_times;
    const u8* rows;
};
// Looked up afresh by each user. A table the game's data lacks comes back null, so callers test
// each pointer before indexing it.
MessageWindowTables window_tables() {
    return {data_binding<const u16>("title.window.ids"), data_binding<const u16>("title.window.close_times"),
            data_binding<const u8>("title.window.rows")};
}

VX_IMAGE_BAND_OBJECT(MsgWindowState, vornax_band_title_msg_window, 704);
MsgWindowState& window() { return vornax_band_title_msg_window; }

struct Geometry {
    s32 x, y;
    u32 width, height;
};

// Sizes must be multiples of 8 and give at most 25 by 13 cells, because fill_frame writes columns
// times rows entries into map[25 * 13]. The 200 by 104 box of the questions fills that array
// exactly.
Geometry geometry(u32 n) {
    switch (n) {
    case 3: case 4: case 5: case 10: case 11: return {128, 90, 192, 64};
    case 9: case 12: return {128, 110, 200, 104};
    default: return {128, 98, 192, 88};
    }
}

// These messages pass through kHolding before kShown, so IsShown stays false for 60 steps more
// after the box is fully open.
bool holds_first(u32 n) { return n == 1 || n == 2 || n == 6 || n == 7 || n == 8; }
bool is_question(u32 n) { return n == 9 || n == 12; }

// Zero means the message has no auto-close and stays until Close is called. A missing table or a
// number past it gives the same.
u32 close_time(u32 n) {
    const MessageWindowTables tables = window_tables();
    const MessageWindowTables* t = &tables;
    return t && t->close_times && n < MsgWindow::kMessages ? t->close_times[n] : 0;
}

// Rows are packed at the window's own column count, not at 25. For 192 by 64 that is 24 columns
// and 8 rows, so the bottom row starts at entry 168 and the last corner is entry 191. Inner cells
// keep 0xFFFF.
void fill_frame(MsgWindowState& w, u32 width, u32 height) {
    const u32 cols = width / 8, rows = height / 8;
    w.columns = static_cast<u16>(cols);
    w.rows = static_cast<u16>(rows);
    for (u16& e : w.map) e = 0xFFFF;
    for (u32 c = 0; c < cols; ++c) {
        w.map[c] = 1;
        w.map[(rows - 1) * cols + c] = 9;
    }
    for (u32 r = 0; r < rows; ++r) {
        w.map[r * cols] = 4;
        w.map[r * cols + cols - 1] = 6;
    }
    // Corners come last because the edge loops above have already written edge tiles over these
    // four cells.
    w.map[0] = 0;
    w.map[cols - 1] = 2;
    w.map[(rows - 1) * cols] = 8;
    w.map[rows * cols - 1] = 10;
}

// Positions are pixels in 20.12 fixed point. Without a camera the billboard keeps its position and
// size but is neither sized nor projected for a view.
void place(Billboard* b, const Geometry& g, u32 width, u32 height, const TitleCamera* camera) {
    if (!b) return;
    b->x = g.x * 4096;
    b->y = g.y * 4096;
    b->width = static_cast<u16>(width);
    b->height = static_cast<u16>(height);
    if (camera) {
        b->Size(camera);
        b->Project(camera);
    }
}

void scale(MsgWindowState& w) {
    const s32 open = w.open;
    // Eases out: growth is fast at first and slows towards full size. Half open, 2048 * 6144 /
    // 4096 gives 3072, three quarters of the full scale; 4096 gives exactly 4096.
    const fx32 s = open > 0 ? static_cast<fx32>(static_cast<s64>(open) * (8192 - open) / 4096) : 0;
    for (Billboard* b : {w.frame.get(), w.text.get()}) {
        if (!b) continue;
        b->scale_x = b->scale_y = s;
    }
}

// Relies on Show having set message and text_row, the row already chosen for the language.
void print_message(MsgWindowState& w) {
    const MessageWindowTables tables = window_tables();
    const MessageWindowTables* t = &tables;
    if (!t || !t->ids) return;
    Text::Pen& pen = Text::State();
    pen.x = 128;
    pen.row = static_cast<s32>(w.text_row);
    pen.colour = 15;
    Text::PrintMessage(MsgWindow::kTextLayer, t->ids[w.message], 0);
}

}  // namespace

namespace MsgWindow {

MsgWindowState& State() { return window(); }

// May be called again: existing billboards are kept with the panel they were made with, while the
// camera and language are replaced and the state returns to idle. A billboard that could not be
// made stays null, and the other methods skip it.
void Init(const TitleCamera* camera, Texture* panel, u32 language) {
    MsgWindowState& w = window();
    w.camera = camera;
    w.language = language;
    if (!w.frame && (w.frame = Billboard::New(1))) {
        Billboard* b = w.frame;
        b->polygon_id = 29;
        b->alpha = 24 << 12;
        b->depth = -5116;
        b->flags |= 1;
        b->word1 = 2048;
    }
    if (!w.text && (w.text = Billboard::New(1))) {
        Billboard* b = w.text;
        b->polygon_id = 30;
        b->depth = -5116;
        b->word1 = 1;
        b->flags |= 8;
        // The frame map is the text billboard's texture; the panel its first value.
        b->word0 = p32_narrow(w.map);
        b->values[0] = p32_narrow(panel);
    }
    w.state = MsgWindowState::kIdle;
    w.message = 0;
    w.text_drawn = 0;
}

// Opening restarts from zero even when another message is up. Flag 0 is raised here and lowered by
// Step, when a question is fully shown or when the window has closed.
u32 Show(u32 n) {
    const MessageWindowTables tables = window_tables();
    const MessageWindowTables* t = &tables;
    if (n >= kMessages) {
        std::fprintf(stderr, "[title] message window: message number %u is past the %u numbers; not shown\n", n,
                     kMessages);
        return 0;
    }
    const u32 id = t && t->ids ? t->ids[n] : 0;
    // Number 0 only looks up its id; the window is left as it is.
    if (n == 0) return id;
    MsgWindowState& w = window();
    const Geometry g = geometry(n);
    const u32 language = w.language < kLanguages ? w.language : 0;
    // Six languages per number: message 3 in language 2 reads entry 20. A language past the last
    // falls back to 0.
    w.text_row = t && t->rows ? t->rows[n * kLanguages + language] : 0;
    w.state = MsgWindowState::kOpening;
    w.message = n;
    w.frames = 0;
    w.open = 0;
    w.text_drawn = 0;
    Text::ClearLayer(kTextLayer);
    Engine::SetFlag(0);
    fill_frame(w, g.width, g.height);
    place(w.frame, g, g.width - 2, g.height - 2, w.camera);
    place(w.text, g, g.width, g.height, w.camera);
    return id;
}

// Only stores the word: it does not close the window, and Show leaves the old answer in place.
void SetAnswer(u32 answer) { window().answer = answer; }

// The shrink starts from full size whatever the current opening, so a close during kOpening jumps
// to 4096 first.
void Close() {
    MsgWindowState& w = window();
    w.state = MsgWindowState::kClosing;
    w.open = 4096;
    w.frames = close_time(w.message);
}

bool IsShown() { return window().state == MsgWindowState::kShown; }
bool IsBusy() { return window().state != MsgWindowState::kIdle; }
u32 Message() { return window().message; }

// Advances the window by one frame. The opening and closing ramps move 256 a step and take 17
// steps each, since the state changes only once open has passed its limit and been clamped.
void Step() {
    MsgWindowState& w = window();
    switch (w.state) {
    case MsgWindowState::kOpening:
        if (!w.text_drawn) {
            if (w.open == 0) Text::ClearLayer(kTextLayer);
            // Open reaches 2816, the first multiple of 256 past kTextAt, at the twelfth step.
            // text_drawn then keeps the text and its sound from repeating.
            if (w.open >= kTextAt) {
                print_message(w);
                w.text_drawn = 1;
                if (w.message == 5) SoundBank::Play(16);
                if (w.message == 11) SoundBank::Play(17);
            }
        }
        w.open += 256;
        if (w.open > 4096) {
            w.open = 4096;
            w.state = holds_first(w.message) ? MsgWindowState::kHolding : MsgWindowState::kShown;
            w.frames = 0;
        }
        break;
    case MsgWindowState::kHolding:
        if (++w.frames >= 60) {
            w.state = MsgWindowState::kShown;
            w.frames = 0;
        }
        break;
    case MsgWindowState::kShown: {
        // Both ways into kShown set frames to 0, so this runs once per question. Other messages
        // keep flag 0 raised until they have closed.
        if (w.frames == 0 && is_question(w.message)) Engine::ClearFlag(0);
        ++w.frames;
        const u32 limit = close_time(w.message);
        if (limit > 0 && w.frames >= limit) Close();
        break;
    }
    case MsgWindowState::kClosing:
        // Raises again the flag that kShown lowered, so it is set while the question shrinks.
        if (is_question(w.message)) Engine::SetFlag(0);
        // The text goes before the box gets small: from 4096, open is down to 2560 on the seventh
        // step.
        if (w.open <= kTextAt && w.text_drawn) {
            Text::ClearLayer(kTextLayer);
            w.text_drawn = 0;
        }
        w.open -= 256;
        if (w.open < 0) {
            w.open = 0;
            w.state = MsgWindowState::kIdle;
            w.message = 0;
            Engine::ClearFlag(0);
        }
        break;
    default: break;
    }
    // Runs in every state, after open has been clamped, so the billboards' scale matches the state
    // just reached.
    scale(w);
}

void Draw() {
    MsgWindowState& w = window();
    if (w.frame) Billboard::Draw(w.frame);
    if (w.text) Billboard::Draw(w.text);
}

void Delete() {
    MsgWindowState& w = window();
    Billboard::Delete(w.frame);
    Billboard::Delete(w.text);
    // Nulling both pointers is what lets a later Init make new billboards.
    w.frame = nullptr;
    w.text = nullptr;
    Messages::Close();
    w.state = MsgWindowState::kIdle;
    w.message = 0;
}

}  // namespace MsgWindow

}  // namespace title
