// The raft's C entries: each runs its method.
#include "src/actors/courses/floating_raft.h"

