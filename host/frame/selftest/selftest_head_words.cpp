// The four game words PORT_WATCH_HEAD watches, as the self-test's per-pass
// "[head]" line reads them: the words of the record start-up armed the write
// watchpoint on. A unit of its own so that the self-test's tests can choose
// the words.
#include <cstring>

#include "host/frame/selftest/selftest_services.h"
#include "host/settings/env_switch.h"
#include "src/game_services.h"

bool head_watch_words(u32 out[4]) {
    static const bool watched = switch_present("PORT_WATCH_HEAD");
    if (!watched || !out) return false;
    const void* record = watch_record_head();
    if (!record) return false;
    std::memcpy(out, record, 4 * sizeof(u32));
    return true;
}
