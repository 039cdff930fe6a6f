// An OpenGL 3.3 core context without a display or a window (EGL on Mesa's
// surfaceless platform): the graphics device of a run that has no window, drawn
// into framebuffer objects only.
#pragma once

// Creates the process's headless context (once; later calls answer the first
// result). `software_only` asks for Mesa's software renderer. False when no
// context would start; *error then says why.
bool headless_gl_create(bool software_only, const char** error);
// Makes the headless context current on this thread; false without one.
bool headless_gl_make_current();
// Releases the context and the display.
void headless_gl_destroy();
