/*
 * Checks and seats the state tables kind by kind. A kind indexes the g_kinds row that gives its
 * form, module and message formats, the build's table gives the rows, and mount() hands both to
 * the routine of that form. Two one-shot sequences drive this: one for overlay 9, and one that
 * walks actor_overlay_order and relinks each module before mounting its tables. The single-kind
 * wrappers share their flags with that walk, so a kind mounted early through its wrapper is passed
 * over later.
 */
#include "hosting/states/state_tables.h"

#include <cstdio>

#include "host/settings/env_switch.h"
#include "hosting/modules/module_data.h"
#include "hosting/states/line_format.h"
#include "hosting/states/state_entries.h"
#include "hosting/states/state_mount_rows.h"
#include "hosting/states/state_services.h"

namespace {

using K = StateMountKind;
using F = StateMountForm;

// In the order of the enumeration, each kind with its own lines.
constexpr StateMountKindInfo g_kinds[state_mount_kind_count] = {
    {K::Bird, F::initialised, 9,
     {"FATAL: Bird state %d: the sinit left %08x, the ROM's own table says %08x -- WRONG BYTES\n",
      "FATAL: Bird state %d is not a plain pointer-to-member (delta %d)\n"}},
    {K::MushroomType, F::initialised, -1,
     {"FATAL: mushroom type %d: the sinit left %08x, the ROM's own table says %08x -- WRONG BYTES\n"}},
    {K::SignPost, F::initialised, -1,
     {"FATAL: SignPost state %d %s: the sinit left %08x, the ROM's own table says %08x -- WRONG BYTES\n", nullptr, true}},
    {K::CirropBro, F::labelled, 85, {nullptr}},  // the labelled form's own lines
    {K::Rabbit, F::plain, 85,
     {"FATAL: Rabbit state %u: the mount holds %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n"}},
    {K::RabbitKey, F::plain, 85,
     {"FATAL: RabbitKey state %u: the mount holds %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n"}},
    {K::Sporr, F::plain, 85,
     {"FATAL: Sporr state %u: the mount holds %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n"}},
    {K::PrincessAmarel, F::plain, 85,
     {"FATAL: PrincessAmarel state %u: the mount holds %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n"}},
    {K::Cannon, F::plain, 98,
     {"FATAL: Cannon state %u: the mount holds %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n"}},
    {K::KeyModel, F::data_words, 89, {nullptr}},  // the data-word form's own line
    {K::Butterfly, F::plain, 100,
     {"FATAL: Butterfly state %u: the mount holds %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n"}},
    {K::Fish, F::plain, 100,
     {"FATAL: Fish state %u: the mount holds %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n"}},
    {K::UnchainedGnarl, F::plain, 100,
     {"FATAL: UnchainedGnarl state %u: the mount holds %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n"}},
    {K::DoorCallback, F::plain, 100,
     {"FATAL: Door callback %u: the mount holds %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n"}},
    {K::StarDoorCallback, F::plain, 100,
     {"FATAL: StarDoor callback %u: the mount holds %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n"}},
    {K::RollingIronBall, F::plain, 100,
     {"FATAL: RollingIronBall state %u: the mount holds %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n"}},
    {K::Painting, F::plain, 80,
     {"FATAL: Painting state %u: the mount holds %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n"}},
    {K::QuestionBlock, F::plain, 102,
     {"FATAL: QuestionBlock state %u: the mount holds %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n"}},
    {K::QuestionBlockContent, F::plain, 102,
     {"FATAL: QuestionBlock content static %u: the mount holds %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n"}},
    {K::TarrakTheQuick, F::plain, 62,
     {"FATAL: TarrakTheQuick state %u: the mount holds %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n"}},
    {K::KingFizZot, F::plain, 78,
     {"FATAL: KingFizZot state half %u: the mount holds %08x/%d, the ROM's own table says %08x/0 -- WRONG BYTES\n"}},
};
// Lookups index g_kinds by the enumeration's value, so row order must match it. A row left out at
// the end is zero-filled, reads as Bird (0) and fails here too.
static_assert([] {
    for (int i = 0; i < state_mount_kind_count; ++i)
        if (static_cast<int>(g_kinds[i].kind) != i) return false;
    return true;
}());
// Each line takes what its form's printer passes (state_mount.h).
static_assert([] {
    // The formats travel as plain pointers, so their conversions are matched here at build time
    // against the arguments the form's printer passes.
    for (const StateMountKindInfo& k : g_kinds) {
        // Rabbit's line has %u, %08x, %d, %08x, hence "uxdx"; SignPost sets by_half, and the %s
        // after its %d makes "dsxx" where Bird has "dxx".
        const char* const wants = k.form == F::plain           ? "uxdx"
                                  : k.form == F::initialised ? (k.lines.by_half ? "dsxx" : "dxx")
                                                             : nullptr;
        // A null `wants` (labelled, data_words) skips the test, since those kinds carry no line;
        // in the other two forms a missing line stops the build.
        if (wants && (!k.lines.wrong_bytes || !format_conversions_are(k.lines.wrong_bytes, wants))) return false;
        if (k.lines.not_plain && !format_conversions_are(k.lines.not_plain, "dd")) return false;
    }
    return true;
}());

// One flag per mount routine that runs once.
bool g_mounted[state_mount_kind_count];
// Guards the relink and the static initialisers as well as the mount, which a flag in g_mounted
// would not cover.
bool g_bird_done;
bool g_overlays_done;

// Has no once flag, so each call runs the form's routine again. `adjustment` reaches only the
// initialised form.
void mount(K kind, StateInitAdjustment adjustment) {
    const StateMountTable* t = state_mount_table(kind);
    // A missing table is reported, not fatal: the kind's cells stay as they are and start-up goes
    // on.
    if (!t) {
        // Tables that give rows for other kinds but not this one: said for
        // this kind, once; tables that give none at all: said once for all.
        if (state_mount_build_rows().count != 0)
            std::fprintf(stderr, "[mount] %s: this build's tables give no mount rows; not checked, not seated\n",
                         kStateMountKindNames[static_cast<int>(kind)]);
        else
            mount_rows_missing_note();
        return;
    }
    const StateMountKindInfo& info = state_mount_kind_info(kind);
    // The form picks which row pointer of the table is read; the others are null, so a kind's form
    // here must agree with the one its build rows use.
    switch (info.form) {
    case F::initialised:
        state_mount_initialised(info.lines, t->pairs, t->initialised, t->count, adjustment);
        break;
    case F::labelled:
        state_mount_labelled(t->labelled, t->count);
        break;
    case F::plain:
        state_mount_plain(info.lines, t->plain, t->count);
        break;
    case F::data_words:
        state_mount_data_words(t->data_words, t->count);
        break;
    }
}

void mount_once(K kind) {
    bool& done = g_mounted[static_cast<int>(kind)];
    if (done) return;
    // Set before the mount, so a kind that found no table counts as done and is not tried again.
    done = true;
    state_kind_mount(kind);
}

}  // namespace

// No range check: `kind` must be below Count.
const StateMountKindInfo& state_mount_kind_info(StateMountKind kind) { return g_kinds[static_cast<int>(kind)]; }

void mount_rows_missing_note() {
    static bool said = false;
    if (said) return;
    said = true;
    std::fprintf(stderr,
                 "[mount] this build's tables carry no state-table mount rows: no state table was checked against the "
                 "cartridge, and none was seated\n");
}

// Kinds mounted through here get store_zero; bird_state_mount calls mount() directly to pass
// keep_checked.
void state_kind_mount(StateMountKind kind) { mount(kind, StateInitAdjustment::store_zero); }

void bird_state_mount() {
    if (g_bird_done) return;
    g_bird_done = true;
    // The 9 must agree with the module in Bird's g_kinds row. The initialisers have to run before
    // the mount, because the mount checks the pairs they fill.
    module_check_and_relink(9);
    bird_overlay_static_init();
    mount(K::Bird, StateInitAdjustment::keep_checked);
}

void mushroom_type_mount() { state_kind_mount(K::MushroomType); }
void signpost_state_mount() { state_kind_mount(K::SignPost); }

// If fish_state_mount() runs before the overlay walk, the walk's Fish case returns at once, while
// Butterfly of the same module is still mounted.
void cirrop_bro_state_mount() { mount_once(K::CirropBro); }
void cannon_state_mount() { mount_once(K::Cannon); }
void fish_state_mount() { mount_once(K::Fish); }
void unchained_gnarl_state_mount() { mount_once(K::UnchainedGnarl); }
void door_callback_mount() { mount_once(K::DoorCallback); }
void question_block_state_mount() { mount_once(K::QuestionBlock); }
void question_block_content_mount() { mount_once(K::QuestionBlockContent); }

void actor_overlays_mount() {
    if (g_overlays_done) return;
    g_overlays_done = true;
    actor_egg_record_check();
    // A module that no kind names, such as 10, gets only its relink and its own set-up. A kind
    // whose module is not in this order is not reached by the walk.
    for (int module : actor_overlay_order) {
        module_check_and_relink(module);
        // This overlay's state mounts, in the order of the kinds.
        for (int k = static_cast<int>(K::CirropBro); k < state_mount_kind_count; ++k) {
            // The scan starts at CirropBro because Bird, MushroomType and SignPost have mounts of
            // their own; a kind added before it would not be seen here.
            const StateMountKindInfo& info = g_kinds[k];
            // Module 85, for example, matches CirropBro, Rabbit, RabbitKey, Sporr and
            // PrincessAmarel, in that order.
            if (info.module != module) continue;
            switch (info.kind) {
            case K::CirropBro: cirrop_bro_state_mount(); break;
            case K::Cannon: cannon_state_mount(); break;
            case K::Fish: fish_state_mount(); break;
            case K::UnchainedGnarl: unchained_gnarl_state_mount(); break;
            case K::DoorCallback: door_callback_mount(); break;
            case K::QuestionBlock: question_block_state_mount(); break;
            case K::QuestionBlockContent: question_block_content_mount(); break;
            // Kinds without a public wrapper land here; the named cases end in the same
            // mount_once.
            default: mount_once(info.kind); break;
            }
        }
        actor_overlay_setup(module);
    }
    actor_overlays_final_seats();
}

// The switch is read at the first call and the answer kept, so changing it later has no effect.
bool paint_state5_probe_on() {
    static const bool on = switch_nonzero_on("VORNAX_PAINT_STATE5");
    return on;
}
