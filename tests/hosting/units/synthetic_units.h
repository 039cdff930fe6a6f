// A small synthetic hosting table for the units' tests, one row per shape: a
// class whose objects hold their compiler-built table (image home, named
// traps), a 32-slot collision class, an abstract 33-slot base with its
// subclass, a hub class, and a class with two ids. Members are traced kinds
// that log their construction and teardown; the bases end in the game's real
// dActor_c. A game heap in low memory stands under the factories.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosting/units/hosting_unit.h"
#include "platform/fixed_memory.h"
#include "src/framework/framework.h"
#include "src/framework/hosting_parts.h"
#include "tests/support/game_heap.h"

namespace synthetic_units {

// ---- Traced members ----

inline std::vector<std::string>& log() {
    static std::vector<std::string> v;
    return v;
}
inline std::vector<int>& calls() {
    static std::vector<int> v;
    return v;
}

// A member of 8 bytes whose teardown logs its name and its number (the order
// in which members of its name were built, from 1).
template <char Name> struct Traced {
    u32 number;
    u32 alive;
    static inline u32 built = 0;
};
inline const char* traced_name(char c) {
    switch (c) {
    case 'W': return "anim";
    case 'S': return "shadow";
    case 'M': return "model";
    case 'K': return "mesh";
    case 'P': return "path";
    case 'C': return "cylinder";
    default: return "?";
    }
}

}  // namespace synthetic_units

template <char Name> struct MemberOps<synthetic_units::Traced<Name>> {
    using T = synthetic_units::Traced<Name>;
    static void construct(T* p) {
        p->number = ++T::built;
        p->alive = 1;
        synthetic_units::log().push_back(std::string("+") + synthetic_units::traced_name(Name) +
                                         std::to_string(p->number));
    }
    static void destroy(T* p) {
        p->alive = 0;
        synthetic_units::log().push_back(std::string("-") + synthetic_units::traced_name(Name) +
                                         std::to_string(p->number));
    }
};

namespace synthetic_units {

using Anim = Traced<'W'>;
using Shadow = Traced<'S'>;
using ModelT = Traced<'M'>;
using Mesh = Traced<'K'>;
using Cylinder = Traced<'C'>;
using PathModel = Traced<'P'>;

constexpr u32 kActorEnd = (sizeof(dActor_c) + 15) & ~15u;
// The end of the enemy base's fields, where an enemy row's members begin.
constexpr u32 kEnemyEnd = (sizeof(dEnemyBase_c) + 15) & ~15u;

// ---- Bodies that say which slot ran ----

struct Obj;
// The main slots answer "done" (1).
template <int K> s32 body(Obj*) {
    calls().push_back(K);
    return 1;
}
template <int K> s32 own_hit(Obj*, Player*) {
    calls().push_back(K);
    return 100 + K;
}
template <int K> bool own_flag(Obj*) {
    calls().push_back(K);
    return true;
}
inline Model* the_model(Obj* o) { return reinterpret_cast<Model*>(reinterpret_cast<u8*>(o) + kActorEnd); }

// The image's tables of the image-home rows (zero until seated).
inline u32 g_weed_image[31];
inline u32 g_switch_image[32];

constexpr char kPathLiftBase[] = "PathLiftActor_c-base";

// Objects hold the compiler-built table; named traps; probed Render.
struct WeedRow : UnitRow {
    static constexpr char class_name[] = "TestWeed";
    static constexpr UnitId ids[] = {{401, "TEST_WEED", true}};
    static constexpr u32 size = kActorEnd + 16;
    using base = ActorRoot;
    using members = MembersAt<Member<Anim, kActorEnd>>;
    static constexpr TableHome home = TableHome::Image;
    static u32* image_table() { return g_weed_image; }
    static constexpr ObjectTable object_table = ObjectTable::Compiled;
    static constexpr TrapForm trap_form = TrapForm::Named;
    static constexpr char trap_word[] = "Weed";
    static constexpr char probe_name[] = "TEST_WEED";
    using own = OwnSlots<Own<slot::InitResources, &body<0>>, Own<slot::CleanupResources, &body<3>>,
                         Own<slot::Behavior, &body<6>>, ProbedRender<&body<9>, &the_model>>;
};

// 32 slots: two meshes and an animated model on the dBgActor_c base; own 21
// and 31; generic traps.
struct SwitchRow : UnitRow {
    static constexpr UnitId ids[] = {{402, "TEST_SWITCH", true}};
    static constexpr u32 size = sizeof(dBgActor_c) + 64;
    using base = BgActorRoot;
    using members = MembersAt<Member<Mesh, sizeof(dBgActor_c), 2>, Member<Anim, sizeof(dBgActor_c) + 16>>;
    static constexpr int words = 32;
    static constexpr TableHome home = TableHome::Image;
    static u32* image_table() { return g_switch_image; }
    using own = OwnSlots<Own<slot::InitResources, &body<0>>, Own<slot::CleanupResources, &body<3>>,
                         Own<slot::Behavior, &body<6>>, Own<slot::Render, &body<9>>,
                         Own<slot::OnGroundPounded, &own_hit<21>>, Own<slot::BgActorSlot31, &body<31>>>;
};

// A dBgActor_c part written as a row, so that its mesh and model are traced.
struct BgPartRow : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "TestBgPart";
    using base = ActorRoot;
    using members = MembersAt<Member<ModelT, kActorEnd>, Member<Mesh, kActorEnd + 8>>;
    static constexpr int words = 32;
};
constexpr u32 kBgPartEnd = kActorEnd + 16;

// The abstract 33-slot base: three path models; its main slots trap.
struct PathBaseRow : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "TestPathLiftActor";
    using base = BgPartRow;
    using members = MembersAt<Member<PathModel, kBgPartEnd, 3>>;
    static constexpr int words = 33;
    static constexpr TrapForm trap_form = TrapForm::Parameterised;
    static constexpr char trap_word[] = "path-lift";
    using own = OwnSlots<Trapped<slot::InitResources, kPathLiftBase>, Trapped<slot::CleanupResources, kPathLiftBase>,
                         Trapped<slot::Behavior, kPathLiftBase>, Trapped<slot::Render, kPathLiftBase>>;
};
constexpr u32 kPathBaseEnd = kBgPartEnd + 24;

struct PathLiftRow : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{403, "TEST_PATH_LIFT", true}};
    static constexpr u32 size = kPathBaseEnd + 32;
    using base = PathBaseRow;
    using members = MembersAt<Member<Shadow, kPathBaseEnd>>;
    static constexpr int words = 33;
    static constexpr TrapForm trap_form = TrapForm::Parameterised;
    static constexpr char trap_word[] = "path-lift";
    static constexpr char probe_name[] = "TEST_PATH_LIFT";
    using own = OwnSlots<Own<slot::InitResources, &body<0>>, Own<slot::CleanupResources, &body<3>>,
                         Own<slot::Behavior, &body<6>>, ProbedRender<&body<9>, &the_model>>;
};

// A hub table (the host's own data): own 12, 21, 22, 27; generic traps.
struct HubRow : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{404, "TEST_HUB", true}};
    static constexpr u32 size = sizeof(dBgActor_c) + 32;
    using base = BgActorRoot;
    using members = MembersAt<Member<Cylinder, sizeof(dBgActor_c)>, Member<Shadow, sizeof(dBgActor_c) + 8>>;
    static constexpr int words = 32;
    using own = OwnSlots<Own<slot::InitResources, &body<0>>, Own<slot::CleanupResources, &body<3>>,
                         Own<slot::Behavior, &body<6>>, Own<slot::Render, &body<9>>,
                         Own<slot::OnPendingDestroy, &own_flag<12>>, Own<slot::OnGroundPounded, &own_hit<21>>,
                         Own<slot::OnAttacked1, &own_hit<22>>, Own<slot::OnHitByMegaChar, &own_hit<27>>>;
};

// Two ids, one factory and seat; no Render (slot 9 returns 1).
struct TagRow : UnitRow {
    static constexpr UnitId ids[] = {{405, "TEST_TAG_CREATE", true}, {406, "TEST_TAG", true}};
    static constexpr u32 size = kEnemyEnd + 8;
    using base = EnemyRoot;
    using members = MembersAt<Member<Cylinder, kEnemyEnd>>;
    static constexpr TableHome home = TableHome::Image;
    static u32* image_table() { return nullptr; }  // the image lacks it: the unit's own stands in
    static constexpr ObjectTable object_table = ObjectTable::Compiled;
    static constexpr TrapForm trap_form = TrapForm::Named;
    static constexpr char trap_word[] = "TagT";
    using own = OwnSlots<Own<slot::InitResources, &body<0>>, Own<slot::CleanupResources, &body<3>>,
                         Own<slot::Behavior, &body<6>>>;
};

// A class whose destructor is not hosted.
struct NoDtorRow : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{407, "TEST_NO_DTOR", true}};
    static constexpr u32 size = kActorEnd;
    using base = ActorRoot;
    static constexpr bool destructor_hosted = false;
};

using Table = UnitList<WeedRow, SwitchRow, PathBaseRow, PathLiftRow, HubRow, TagRow, NoDtorRow>;

// Every row's record says its own id.
inline SpawnInfo* record_of(u16 id) {
    static SpawnInfo records[16];
    SpawnInfo* r = &records[id - 400];
    r->behaviorPriority = id;
    return r;
}

// The game heap in low memory, the process lists and an empty actor list.
struct UnitsTest : ::testing::Test {
    static constexpr u32 kHeapBytes = 1 << 18;
    static u8* region() { return game_heap::region<kHeapBytes>(); }
    Heap* heap = nullptr;

    void SetUp() override {
        heap = game_heap::install(region(), kHeapBytes);
        ASSERT_NE(heap, nullptr);
        actor_list_head() = actor_list_tail() = nullptr;
        log().clear();
        calls().clear();
        Anim::built = Shadow::built = ModelT::built = Mesh::built = Cylinder::built = PathModel::built = 0;
    }
    void TearDown() override {
        actor_list_head() = actor_list_tail() = nullptr;
        game_heap::uninstall();
    }
    u32 free_bytes() const { return heap_total_free(heap); }
};

inline u32 first_word(const void* object) { return *static_cast<const u32*>(object); }

}  // namespace synthetic_units
