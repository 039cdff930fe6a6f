// What a game class's header needs to write its hosting row: the row's words
// (hosting/units/hosting_unit.h) and the root parts that end a row's base
// chain, declared here and defined where the units are built
// (src/framework/hosting_parts.h, included by the registry and the tests).
#pragma once

#include "hosting/units/hosting_unit.h"

struct ActorRoot;
struct EnemyRoot;
struct BgActorRoot;
