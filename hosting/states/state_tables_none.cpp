// A program built without build tables has no state-table rows: this weak
// definition is replaced by the generated one of a table set.
#include "hosting/states/state_tables.h"

__attribute__((weak)) const StateMountTable* state_mount_table(StateMountKind) { return nullptr; }
