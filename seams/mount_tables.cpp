// The mount rows of a program built without build tables: no state mount rows
// and no contested cross words, so nothing is mounted or bound (and the mounts
// and the binding say so). A table set's generated mount_tables.cpp gives the
// real ones.

#include "hosting/overlays/cross_word_rows.h"
#include "hosting/states/state_mount_rows.h"
#include "seams/weak.h"

WEAK StateMountBuildSet state_mount_build_rows() { return {}; }
WEAK CrossWordBuildSet cross_word_build_rows() { return {}; }
