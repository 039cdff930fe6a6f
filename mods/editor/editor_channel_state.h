// The editor channel's record shared by its thread and the game thread
// (mods/editor): everything in it is guarded by `mutex` but the token and the
// on flag, which are written once at start, before the thread exists.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

#include "mods/editor/editor_channel.h"

struct EditorChannelState {
    std::mutex mutex;
    std::condition_variable idle;  // signalled when a send ends
    std::deque<EditorCommand> queue;
    std::string output;
    int client = -1;
    bool drop = false;
    bool sending = false;  // the game thread is sending on `client`
    EditorChannelCounts counts{};
    std::string token;
    bool on = false;
};
// Never destroyed: the detached channel thread may still use it while the
// process's static objects are torn down at exit.
EditorChannelState& editor_channel_state();
