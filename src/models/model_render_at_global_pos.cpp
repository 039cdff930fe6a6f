// A model drawn where its own matrix puts it under the game's camera matrix,
// at its file's scale: the draw the coin and other one-model objects use. A
// unit of its own, so a program that provides its own form does not also pull
// this one.
#include "hosting/seats/render_entries.h"
#include "src/models/model.h"

void Model_RenderAtGlobalPos(Model* model) { Model::Render(model, nullptr); }
