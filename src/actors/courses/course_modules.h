// src/actors/courses: the objects of the later courses' modules: the cloud of
// the wing-cap tower (ov039, cloud.h) and the orange-ball billboard of the
// dark-world arena (ov044, orange_ball_billboard.h), which place their one
// model alike (placed_model.h), each with its hosting row in its header.
// Calls the framework, the models, the files and the
// hosting toolkit below it.
//
// This header: the two modules' one-time set-up, which their seat builders
// run on their first call, and the modules' file references it builds.
//
// Start: each module's set-up runs once, behind its once flag. Stop: the file
// references are released through the game's destructor chain at exit. State:
// the once flags and the references live in a band of the console memory
// image. Game thread only.
#pragma once

#include "hosting/types.h"

struct SharedFilePtr;

// The file numbers of the modules' references: the cloud's model and the
// billboard's model.
inline constexpr u16 kCloudModelFile = 1141;
inline constexpr u16 kOrangeBallBillboardModelFile = 1570;

// ov039's once block: the module's layout check and its relink, then its
// static initialiser (the model reference, released at exit).
void ov039_module_setup();
// ov044's once block: the module's two initialisers that do nothing, then
// the billboard's static initialiser (the model reference, released at exit).
void ov044_module_setup();

// The references; null until their module's set-up has run.
SharedFilePtr* cloud_model_file();
SharedFilePtr* orange_ball_billboard_file();
