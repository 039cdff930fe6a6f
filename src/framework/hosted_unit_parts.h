// The registry rows of the hosted classes, in parts: the build writes one unit
// per part (hosted_units_part_<k>.cpp, cmake/HostedUnits.cmake), each the rows
// of a run of the classes' headers, so that their hosting code compiles in
// several units at once. Each part gives its rows in list order (`count` of
// them, then the row with an empty name), each with its record as `record_of`
// finds it.
#pragma once

#include <cstddef>

#include "hosting/actors/actor_registry.h"
#include "hosting/types.h"

struct SpawnInfo;

inline constexpr int kHostedUnitParts = 4;
const ActorClassRow* hosted_units_part_0(ProfileRecordOfId* record_of, ProfileRecordOfName* record_named,
                                          std::size_t* count);
const ActorClassRow* hosted_units_part_1(ProfileRecordOfId* record_of, ProfileRecordOfName* record_named,
                                          std::size_t* count);
const ActorClassRow* hosted_units_part_2(ProfileRecordOfId* record_of, ProfileRecordOfName* record_named,
                                          std::size_t* count);
const ActorClassRow* hosted_units_part_3(ProfileRecordOfId* record_of, ProfileRecordOfName* record_named,
                                          std::size_t* count);
