// The editor channel's shared record and what it tells of itself.
#include "mods/editor/editor_channel_state.h"

EditorChannelState& editor_channel_state() {
    static EditorChannelState* const state = new EditorChannelState;
    return *state;
}

EditorChannelCounts editor_channel_counts() {
    EditorChannelState& c = editor_channel_state();
    std::lock_guard<std::mutex> lock(c.mutex);
    return c.counts;
}

bool editor_channel_on() { return editor_channel_state().on; }
