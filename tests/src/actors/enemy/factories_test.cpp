// The factories of the common and course objects, through registry rows made
// of the hosting rows (the factory each row's registration writes into the
// id's record): every one takes a block of its class's size from the
// game heap, joins the actor list, gives the object its class's table (the
// same for every object of the class, not the base's) and builds the members
// behind the base in the class's layout order.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hosting/actors/actor_registry.h"
#include "hosting/seats/course_cast_seats.h"
#include "hosting/seats/level_common_seats.h"
#include "platform/fixed_memory.h"
#include "src/actors/common/flame.h"
#include "src/actors/common/item_tags.h"
#include "src/actors/common/power_star.h"
#include "src/actors/common/question_block.h"
#include "src/actors/courses/cloud.h"
#include "src/actors/courses/course1_unit_b.h"
#include "src/actors/courses/object_module_unit.h"
#include "src/actors/courses/orange_ball_billboard.h"
#include "src/actors/courses/water_city.h"
#include "src/actors/enemy/cap_enemy.h"
#include "src/framework/common_factories.h"
#include "src/framework/course_cast_rows.h"
#include "src/framework/heap.h"
#include "src/framework/hosting_parts.h"
#include "src/framework/process_list.h"
#include "tests/src/actors/enemy/course_scene.h"
#include "tests/src/actors/enemy/enemy_world.h"
#include "tests/support/actor_world.h"
#include "src/framework/level_common_rows.h"
#include "tests/support/registered_class.h"

namespace {

enum class Kind { Model, ModelAnim, ShadowModel, CommonModel, Cylinder, PosCylinder, Checker, Sequence, Changer, Transformer };
enum class Base { Actor, Enemy, Bg, CapEnemy };

u32 kind_size(Kind k) {
    switch (k) {
        case Kind::Model: return sizeof(Model);
        case Kind::ModelAnim: return sizeof(ModelAnim);
        case Kind::ShadowModel: return sizeof(ShadowModel);
        case Kind::CommonModel: return sizeof(CommonModel);
        case Kind::Cylinder: return sizeof(dCcAc_c);
        case Kind::PosCylinder: return sizeof(dCcAcPos_c);
        case Kind::Checker: return sizeof(dBgCh_Actr);
        case Kind::Sequence: return sizeof(TextureSequence);
        case Kind::Changer: return sizeof(MaterialChanger);
        case Kind::Transformer: return sizeof(TextureTransformer);
    }
    return 0;
}
u32 base_size(Base b) {
    switch (b) {
        case Base::Actor: return sizeof(dActor_c);
        case Base::Enemy: return sizeof(dEnemyBase_c);
        case Base::Bg: return sizeof(dBgActor_c);
        case Base::CapEnemy: return sizeof(dCapEnemy_c);
    }
    return 0;
}
// The first word a freshly built member of a kind holds (its table).
template <class K> u32 first_word_of() {
    void* block = low_map(sizeof(K));
    std::memset(block, 0, sizeof(K));
    MemberOps<K>::construct(static_cast<K*>(block));
    u32 w;
    std::memcpy(&w, block, 4);
    MemberOps<K>::destroy(static_cast<K*>(block));
    return w;
}
u32 reference_word(Kind k) {
    switch (k) {
        case Kind::Model: return first_word_of<Model>();
        case Kind::ModelAnim: return first_word_of<ModelAnim>();
        case Kind::ShadowModel: return first_word_of<ShadowModel>();
        case Kind::CommonModel: return first_word_of<CommonModel>();
        case Kind::Cylinder: return first_word_of<dCcAc_c>();
        case Kind::PosCylinder: return first_word_of<dCcAcPos_c>();
        case Kind::Checker: return first_word_of<dBgCh_Actr>();
        case Kind::Sequence: return first_word_of<TextureSequence>();
        case Kind::Changer: return first_word_of<MaterialChanger>();
        case Kind::Transformer: return first_word_of<TextureTransformer>();
    }
    return 0;
}

struct Case {
    const char* what;
    std::vector<u16> ids;
    u32 size;
    Base base;
    std::vector<Kind> members;
};

using K = Kind;
const std::vector<Case>& cases() {
    static const std::vector<Case> c = {
        {"static mesh objects", {49, 59, 61, 298, 340, 341}, 800, Base::Bg, {}},
        {"question block", {20, 21, 22, 23, 24, 25}, 1016, Base::Bg, {K::ModelAnim, K::ShadowModel}},
        {"sliding platforms", {55, 124, 138, 146, 147, 154, 155}, 816, Base::Bg, {}},
        {"rotating up-down platform", {29, 30}, 936, Base::Bg, {K::ShadowModel}},
        {"walking enemy with cap", {200, 201, 202}, 1144, Base::CapEnemy,
         {K::Cylinder, K::Checker, K::ModelAnim, K::ShadowModel, K::Changer}},
        {"shelled walker", {203, 204}, 976, Base::Enemy, {K::Cylinder, K::Checker, K::ModelAnim, K::ShadowModel}},
        {"seesaws", {28, 39, 128, 133, 143, 149, 150}, 808, Base::Bg, {}},
        {"stars", {178, 179}, 1220, Base::Enemy, {K::PosCylinder, K::Checker, K::ModelAnim, K::ModelAnim, K::ShadowModel}},
        {"block tags", {321, 322, 323, 324}, 220, Base::Actor, {}},
        {"flames", {316, 317}, 280, Base::Actor, {K::Cylinder}},
        {"shockwaves", {281}, 536, Base::Actor,
         {K::ModelAnim, K::Sequence, K::Changer, K::Transformer, K::ModelAnim, K::Sequence, K::Changer, K::Transformer}},
        {"slide billboards", {302, 303, 304, 305}, 296, Base::Actor, {K::Model}},
        {"ship wing", {125}, 284, Base::Actor, {K::CommonModel}},
        {"ball billboard", {301}, 292, Base::Actor, {K::Model}},
        {"cloud", {314}, 292, Base::Actor, {K::Model}},
        {"water diamond", {97}, 352, Base::Actor, {K::Model, K::Cylinder}},
        {"dragonfly enemy", {228}, 1080, Base::Enemy,
         {K::PosCylinder, K::PosCylinder, K::Checker, K::ModelAnim, K::ShadowModel}},
    };
    return c;
}

SpawnInfo g_records[512];
SpawnInfo* record_of(u16 id) {
    SpawnInfo* r = &g_records[id & 511];
    r->factory = nullptr;
    r->behaviorPriority = id;  // the record says its own id
    return r;
}
SpawnInfo g_scene_record{nullptr, 1, 0, 0, 0, 0, 0, 0};

// The registry of the test: the scene, the hosting rows of the factories
// here and the classes hosted elsewhere, as the program's rows give them.
std::vector<ActorClassRow>& registry() {
    static std::vector<ActorClassRow> rows;
    rows.clear();
    rows.push_back({1, "FACTORY_SCENE", &g_scene_record, &actor_world::make_scene, nullptr});
    using Factories = UnitList<SlidingPlatform_row, RotatingUpDownPlatformUtm_row, Tarrak_row,
                               daObjHsBillboard_c_row, daObjRc_Hane_c_row, daTonbotta_c_row>;
    for (auto accessor : {&Factories::rows, &UnitList<CapWalker_row>::rows, &UnitList<Seesaw_row>::rows,
                          &UnitList<GorrakShockwaves_row>::rows})
        for (const ActorClassRow* r = accessor(&record_of, nullptr); r->name[0]; ++r) rows.push_back(*r);
    struct Hand {
        u16 id;
        ActorFactory* factory;
        void (*seat)();
    };
    const Hand hand[] = {
        {49, unit_factory<WarpPipe_row>(), &unit_seat<WarpPipe_row>}, {59, unit_factory<WarpPipe_row>(), nullptr},   {61, unit_factory<WarpPipe_row>(), nullptr},
        {298, unit_factory<WarpPipe_row>(), nullptr},       {340, unit_factory<WarpPipe_row>(), nullptr},  {341, unit_factory<WarpPipe_row>(), nullptr},
        {20, unit_factory<QuestionBlock_row>(), &unit_seat<QuestionBlock_row>}, {21, unit_factory<QuestionBlock_row>(), nullptr},
        {22, unit_factory<QuestionBlock_row>(), nullptr},   {23, unit_factory<QuestionBlock_row>(), nullptr}, {24, unit_factory<QuestionBlock_row>(), nullptr},
        {25, unit_factory<QuestionBlock_row>(), nullptr},   {178, unit_factory<PowerStar_row>(), &unit_seat<PowerStar_row>},
        {179, unit_factory<PowerStar_row>(), nullptr},      {321, unit_factory<BrickBlock_row>(), &unit_seat<BrickBlock_row>},
        {322, unit_factory<BrickBlock_row>(), nullptr},     {323, unit_factory<BrickBlock_row>(), nullptr}, {324, unit_factory<BrickBlock_row>(), nullptr},
        {316, unit_factory<daObjFire_c_row>(), &unit_seat<daObjFire_c_row>}, {317, unit_factory<daObjFire_c_row>(), nullptr},
        {301, unit_factory<daObjKb1Billboard_c_row>(), &unit_seat<daObjKb1Billboard_c_row>}, {314, unit_factory<daObjKumo_c_row>(), &unit_seat<daObjKumo_c_row>},
        {97, unit_factory<daObjWc_Obj03_c_row>(), &unit_seat<daObjWc_Obj03_c_row>},
    };
    for (const Hand& h : hand) rows.push_back({h.id, actor_class_name_of_id(h.id), record_of(h.id), h.factory, h.seat});
    rows.push_back({0, "", nullptr, nullptr, nullptr});
    return rows;
}

struct Factories : enemy_world::World {
    void SetUp() override {
        course_scene::clear_colliders();
        World::SetUp();
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        actor_registry_install_rows(registry().data());
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        scene = static_cast<dScene_c*>(CreateProcessById(1, nullptr, 0, 1));
        ASSERT_NE(scene, nullptr);
    }
};

u32 word_at(const void* object, u32 offset) {
    u32 w;
    std::memcpy(&w, static_cast<const u8*>(object) + offset, 4);
    return w;
}

TEST_F(Factories, EachTakesItsSizeFromTheGameHeapInstallsItsTableAndBuildsItsMembersInOrder) {
    for (const Case& c : cases()) {
        for (const u16 id : c.ids) {
            SCOPED_TRACE(std::string(c.what) + " id " + std::to_string(id));
            enemy_world::on_low_stack([&] {
                // The factory the registration wrote into the id's record,
                // called as the process creation calls it.
                const SpawnInfo* info = profile_record(id);
                ASSERT_NE(info, nullptr);
                ASSERT_TRUE(info->factory);
                auto create = [&] {
                    SetCreateGlobals(id, &scene->treeNode, 0, 2);
                    return static_cast<dActor_c*>(p32_widen<ProcessFactory>(info->factory.raw)());
                };
                dActor_c* a = create();
                ASSERT_NE(a, nullptr);
                dActor_c* b = create();
                ASSERT_NE(b, nullptr);
                // The block: the class's size from the game heap.
                const u32 block = ExpandingArena::GetBlockSize(a);
                EXPECT_GE(block, c.size);
                EXPECT_LT(block, c.size + 16);
                EXPECT_EQ(a->profileId, id);
                EXPECT_EQ(a->actorNode.owner.get(), a);
                // The class's own table, one for the class, not the base's.
                EXPECT_NE(a->seat, 0u);
                EXPECT_EQ(a->seat, b->seat);
                EXPECT_NE(a->seat, p32_narrow(&dactor_seat()));
                // The members behind the base in the class's layout order, each after
                // the one before it (a class may keep fields of its own
                // between them), the last one inside the record.
                u32 at_offset = base_size(c.base);
                for (const Kind k : c.members) {
                    const u32 want = reference_word(k);
                    u32 found = at_offset;
                    while (found + kind_size(k) <= c.size && word_at(a, found) != want) found += 4;
                    ASSERT_LE(found + kind_size(k), c.size) << "no member of kind " << int(k) << " after " << at_offset;
                    at_offset = found + kind_size(k);
                }
                // Neither is stepped (their own set-up, and the files it would
                // load, are not what is tested here); the test's heap goes with
                // the test.
            });
        }
    }
}

}  // namespace
