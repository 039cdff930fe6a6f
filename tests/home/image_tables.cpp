// Every test program's image holds the game's class tables (zeroed words under
// their keys, tests/support/image_tables.h) from its start, as the game's
// image does: the host's static initialisers seat classes in them while the
// program starts (host/entry/exit_teardown_attach.cpp, from priority 1000
// on), and a test builds objects of those classes without a set of the game's
// tables of its own. Mounted ahead of all of them.

#include "tests/support/image_tables.h"

namespace {

struct ImageTablesAttach {
    ImageTablesAttach() { mount_image_tables(); }
};
__attribute__((init_priority(999))) ImageTablesAttach g_image_tables;

}  // namespace
