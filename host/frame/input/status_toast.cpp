// The status toast: a short text shown over the picture for 120 frames.
#include <cstdio>

#include "host/frame/input/host_input.h"

namespace {
char g_text[64];
int g_frames = 0;
}  // namespace

void status_toast_set(const char* text) {
    std::snprintf(g_text, sizeof g_text, "%s", text ? text : "");
    g_frames = kToastFrames;
}
const char* status_toast_text() { return g_text; }
int& status_toast_frames() { return g_frames; }
