// The title scene's factory and its verdict word (a unit of their own, so that
// a program with doubles of its own for them does not take these in).
#include "hosting/seats/seat.h"
#include "src/fader/fader.h"
#include "src/scenes/hosted_scene_seat.h"
#include "src/scenes/title_scene.h"
#include "src/title/engine_record.h"

fBase_c* dScQVNT_c_factory() {
    fBase_c* process = hosted_scene_new(sizeof(dScQVNT_c), kTitleScene);
    if (!process) return nullptr;
    auto* self = static_cast<dScQVNT_c*>(process);
    seat_bind(&self->graphCallback, title_graph_callback_seat());
    dFdDummy_Construct(&self->fader);
    return process;
}

s32* title_verdict_word(dScQVNT_c*) {
    title::TitleEngineRecord* record = title::title_engine();
    return record ? reinterpret_cast<s32*>(&record->exit_code) : nullptr;
}
