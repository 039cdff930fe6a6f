// Linked into the program itself: the static objects and exit reports whose
// teardown order is fixed, registered during static initialisation ahead of the
// default-priority static initialisers (so torn down after them), in the order
// host/frame/exit_teardown.h gives. Priorities rise with the order of making;
// the exit functions then run from the last made to the first. The host's
// ordered static initialisers (hosting/init) run in their place among them:
// the console threads with their exit report where that report is registered,
// the rest after the last of these objects.
#include "host/frame/exit_teardown.h"
#include "hosting/init/static_inits.h"
#include "hosting/static_init.h"

namespace {

// The host's tables, with the widen probe report.
struct TablesAttach {
    TablesAttach() { exit_teardown_register_tables(); }
};

// One of the game's static file handles: made from its file id, and at exit
// writes that id into the game's last-file word.
struct StaticFileHandle {
    explicit StaticFileHandle(u16 file_id) : id(file_id) { shared_file_static_make(id); }
    ~StaticFileHandle() { shared_file_static_exit(id); }
    u16 id;
};

// The console threads, their exit report and the thread manager's proof.
struct ThreadReportAttach {
    ThreadReportAttach() {
        static_initialisers_run_to_threads();
        exit_teardown_register_thread_report();
    }
};

// The seven host fader-wipe objects, made in order and destroyed as an array
// is, the last made first.
struct FaderWipes {
    FaderWipes() {
        for (int i = 0; i < kHostFaderWipes; ++i) hal_fader_wipe_make(i);
    }
    ~FaderWipes() {
        for (int i = kHostFaderWipes - 1; i >= 0; --i) hal_fader_wipe_destroy(i);
    }
};

__attribute__((init_priority(1000))) TablesAttach g_tables;
__attribute__((init_priority(1001))) StaticFileHandle g_file_4a1(kStaticFileHandlesFirst[0]);
__attribute__((init_priority(1002))) StaticFileHandle g_file_616(kStaticFileHandlesFirst[1]);
__attribute__((init_priority(1003))) StaticFileHandle g_file_617(kStaticFileHandlesFirst[2]);
__attribute__((init_priority(1004))) ThreadReportAttach g_thread_report;
__attribute__((init_priority(1005))) FaderWipes g_fader_wipes;
__attribute__((init_priority(1006))) StaticFileHandle g_file_622(kStaticFileHandleLast);

// The rest of the host's static initialisers, from the wipe record to the end.
struct StaticInitsAttach {
    StaticInitsAttach() { static_initialisers_run_after_wipes(); }
};
__attribute__((init_priority(1007))) StaticInitsAttach g_static_inits;

}  // namespace
