// What the actor classes' test worlds share: the fresh actor world every test
// starts from (a game heap over a region of their own, no scene, the fader
// globals built and no wipe, the model seats and dispatch tables seated over
// the texture memory, no scene files and empty texture VRAM, an empty actor
// list and no closest player), the scene their registry rows make, the low
// stacks their spawns and frames run on, the live actors of an id, and the
// take-down: every actor marked, every file reference dropped. What
// a world keeps of its own (the stage words, the collision world, the level
// words, its player, its registry rows) it sets after the reset.
#pragma once

#include <functional>
#include <vector>

#include "hosting/types.h"

struct Heap;
struct dActor_c;
struct fBase_c;
struct SharedFilePtr;

namespace actor_world {

// Installs the game heap over `bytes` at `region`, then resets the rest; null,
// with nothing else reset, when the heap cannot be made.
Heap* reset(u8* region, u32 bytes);
// A scene of the scene base from the current heap, its seat bound; null when
// the heap has no room.
fBase_c* make_scene();
// Runs the body on a low stack (spawns keep the addresses of locals); at once
// when it runs on one already. Every call takes a small stack of its own for
// good (the low arena keeps every stack it hands out).
void on_low_stack(const std::function<void()>& body);
// The live actors of an id: listed, neither marked for destruction nor dying.
std::vector<dActor_c*> all(u16 id);
// Marks every listed actor but `keep` (null: none kept) for destruction, on a
// low stack; the next frames take them down.
void mark_all_for_destruction(dActor_c* keep = nullptr);
// Drops every reference a shared file still holds (nothing for null or an
// empty file), so that no file remembers the test heap's blocks.
void release_all(SharedFilePtr* file);
// Forgets what a level world leaves behind once its actors are down: the actor
// list, the closest player, the listed colliders, the collision world, the
// current level and the level's file handle table.
void forget_level();

}  // namespace actor_world
