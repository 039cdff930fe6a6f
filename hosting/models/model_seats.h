// hosting/models: the model classes' tables in the cartridge's layout, the host
// bodies seated in them with their optional traces, and the C entries through
// which the game's C code reaches model, file and register methods. Calls the
// rest of hosting, the platform layer and host/settings; the model classes, the
// frame's triangle list and the 3D engine's palette upload are reached through
// hosting/models/model_services.h.
//
// The model seats. The game's model classes keep their tables in the
// cartridge's layout inside .qvstate and the game's code calls through those
// words: slot k lies 4k bytes past the address point an object's table word
// holds; slots 0 and 1 are the complete and the deleting destructor.
//
// Start: main runs the three seats during its static-initialiser stage (Model,
// ShadowModel, then the animated models); the cutscene object's hosting runs
// the Model and animated-model seats again. Every seat writes the same words
// each time and reads nothing. Stop: none. Hooks no register. State: the
// tables are the image's; the trace switches and the box report's table of 32
// model files are process-wide (game thread).
#pragma once

#include "hosting/seats/seat.h"
#include "hosting/types.h"

struct Model;

// The model interface: the words of the model tables that host bodies fill.
struct ModelInterface {};
namespace model_slot {
using Destroy = Slot<ModelInterface, 0, void*()>;
using DestroyAndFree = Slot<ModelInterface, 1, void*()>;
// Slot k lies at offset 4k, as the slot names give it: "+0x08 Model::DoSetFile",
// "+0x0c Model::UpdateVerts", "+0x10 Model::Virtual10", "+0x14 Model::Render".
using DoSetFile = Slot<ModelInterface, 2, void(void* file, s32 a, s32 b)>;
using UpdateVerts = Slot<ModelInterface, 3, void()>;
using Virtual10 = Slot<ModelInterface, 4, void(const fx32* root)>;
using Render = Slot<ModelInterface, 5, void(const fx32* scale)>;
using Virtual18 = Slot<ModelInterface, 6, void(const fx32* root, const fx32* scale)>;
// The destructor pair of the embedded animation part's table: ModelAnim's in
// words 10 and 11, ModelAnim2's in 12 and 13.
using AnimPartDestroy = Slot<ModelInterface, 10, void*()>;
using AnimPartDestroyAndFree = Slot<ModelInterface, 11, void*()>;
using Anim2PartDestroy = Slot<ModelInterface, 12, void*()>;
using Anim2PartDestroyAndFree = Slot<ModelInterface, 13, void*()>;
}  // namespace model_slot
using ModelSeat = Seat<ModelInterface, 14>;

// The slots 0 to 6 of an animated model's table: no destructor body of its
// own in 0 and 1 (the embedded part's pair is the class's), then its file
// set-up, vertex update, root pass, render and root-and-scale pass.
template <auto SetFile, auto UpdateVerts, auto Virtual10, auto Render, auto Virtual18>
void put_animated_model_slots(ModelSeat& t) {
    using namespace model_slot;
    t.put<model_slot::Destroy>(empty<model_slot::Destroy>);
    t.put<DestroyAndFree>(empty<DestroyAndFree>);
    t.put<DoSetFile>(entry<DoSetFile, SetFile>);
    t.put<model_slot::UpdateVerts>(entry<model_slot::UpdateVerts, UpdateVerts>);
    t.put<model_slot::Virtual10>(entry<model_slot::Virtual10, Virtual10>);
    t.put<model_slot::Render>(entry<model_slot::Render, Render>);
    t.put<model_slot::Virtual18>(entry<model_slot::Virtual18, Virtual18>);
}

// Model slots 2 to 5.
void model_table_seat();
// ModelAnim2 slots 0 to 6, 12, 13; ModelAnim slots 0 to 6, 10, 11.
void animated_model_tables_seat();
// ShadowModel slot 0.
void shadow_model_table_seat();

// The host bodies (receiver first), as tests and the later seats name them.
void model_do_set_file_entry(Model* model, void* file, s32 a, s32 b);
void model_render_entry(Model* model, const fx32* scale);

// The box report's table of model files already reported (at most 32).
inline constexpr int model_box_files = 32;
