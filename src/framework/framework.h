// src/framework: the game code's own runtime spine. The heaps every game object
// lives in, the process base (fBase_c, dBase_c) with its step protocol, the four
// process lists and the scene tree walked once per tick, creation by profile id
// and destruction through marking and the cleanup list, the actor base and the
// scene base with the scene and level changes, and the fixed-point maths and
// random numbers every game subsystem shares. It calls hosting (the
// 32-bit toolkit and the dispatch toolkit of hosting/seats), the system layer
// (hal/memory's host arena, hal/boot's Crash, src/system), the register layer
// (qvo/io) and host/settings; nothing above it.
//
// One class, one shape: each header holds its records with their layout
// asserts, its source file the methods, and the seat builder sits beside them.
#pragma once

#include "src/framework/actor.h"
#include "src/framework/fbase.h"
#include "src/framework/fx_math.h"
#include "src/framework/heap.h"
#include "src/framework/process_create.h"
#include "src/framework/process_list.h"
#include "src/framework/scene.h"
