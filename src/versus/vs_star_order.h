// The versus star order the level boot sets for a match: the list of star
// numbers (`count` of them, read only within that count) and its index, put
// back to the first entry by each set (the readers: src/actors/common/
// star_services.h). State: an image band. Game thread.
#pragma once

#include "hosting/types.h"

void star_order_set(const u8* order, u32 count);
