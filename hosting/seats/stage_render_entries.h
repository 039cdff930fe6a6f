// The Stage's two per-frame render entries (stage_render_entries.cpp).
#pragma once

// The Stage's two per-frame render methods, before and after the shadows.
void stage_render_first(void* stage);
void stage_render_second(void* stage);
