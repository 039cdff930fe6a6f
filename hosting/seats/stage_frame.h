// The Stage's per-frame helpers: the area texture animations (rebound when the
// level changes, then advanced) and the skybox drawn at the camera.
//
// Start and stop: main calls them every frame; they do nothing without a
// Stage. Hooks no register. State: the level the animations were last bound
// for (a host static on the game thread; -2 until the first bind and after
// stage_texture_animation_forget).
#pragma once

void stage_texture_animation_step();
void stage_texture_animation_rebind();
void stage_texture_animation_forget();
void stage_skybox_draw();
