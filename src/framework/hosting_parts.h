// The game's side of the hosting units (hosting/units/hosting_unit.h): the
// root parts that end a row's base chain and the member kinds a row may list,
// each taught once.
//
// Root parts: ActorRoot (dActor_c: its constructor joins the actor list, its
// destructor leaves it), EnemyRoot (dEnemyBase_c, no members of its own), and
// BgActorRoot (dBgActor_c: the actor base, its model and moving mesh and the
// shared base table; its destructor restores dBgActor_c's table, destroys the
// mesh and then the model, then the actor base).
//
// Member kinds: a kind with a static Construct/Destroy is built and torn down
// by them (the models), any other by its constructor and destructor; the
// moving mesh is torn down by its C entry (back to the plain world's table);
// a texture sequence or transformer has nothing to tear down, a material
// changer goes down through its C entry; a common
// model is torn down as a ModelBase.
#pragma once

#include <new>

#include "hosting/entries/special_entries.h"
#include "hosting/seats/level_common_entries.h"
#include "hosting/seats/seat_services.h"
#include "hosting/units/hosting_unit.h"
#include "src/collision/bg_check.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/bg_actor.h"
#include "src/actors/common/cap_icon.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/models/animation.h"
#include "src/models/model.h"

struct ActorRoot {
    static void construct(void* block) { ::new (block) dActor_c(); }
    static void destroy(void* object) { static_cast<dActor_c*>(object)->~dActor_c(); }
};
struct EnemyRoot {
    static void construct(void* block) { ::new (block) dEnemyBase_c(); }
    static void destroy(void* object) { static_cast<dEnemyBase_c*>(object)->~dEnemyBase_c(); }
};
struct BgActorRoot {
    static void construct(void* block) { dBgActor_c::Construct(static_cast<dBgActor_c*>(block)); }
    static void destroy(void* object) { dBgActor_c_Destroy(static_cast<dBgActor_c*>(object)); }
};

template <class K> struct GameMemberOps {
    static void construct(K* p) {
        if constexpr (requires { p->K::Construct(); }) {
            p->K::Construct();
        } else if constexpr (requires { K::Construct(p); }) {
            K::Construct(p);
        } else if constexpr (requires { p->Construct(); }) {
            p->Construct();
        } else {
            ::new (static_cast<void*>(p)) K();
        }
    }
    static void destroy(K* p) {
        if constexpr (requires { p->K::Destroy(); }) {
            p->K::Destroy();
        } else if constexpr (requires { K::Destroy(p); }) {
            K::Destroy(p);
        } else if constexpr (requires { p->Destroy(); }) {
            p->Destroy();
        } else {
            p->~K();
        }
    }
};

template <> struct MemberOps<Model> : GameMemberOps<Model> {};
template <> struct MemberOps<ModelAnim> : GameMemberOps<ModelAnim> {};
template <> struct MemberOps<BlendModelAnim> : GameMemberOps<BlendModelAnim> {};
template <> struct MemberOps<ShadowModel> : GameMemberOps<ShadowModel> {};
template <> struct MemberOps<dCapIcon_c> : GameMemberOps<dCapIcon_c> {};
template <> struct MemberOps<dCcAc_c> : GameMemberOps<dCcAc_c> {};
template <> struct MemberOps<dCcAcPos_c> : GameMemberOps<dCcAcPos_c> {};
template <> struct MemberOps<dBgCh_Actr> : GameMemberOps<dBgCh_Actr> {};
template <> struct MemberOps<dBgW_KcMbg> {
    static void construct(dBgW_KcMbg* p) { ::new (static_cast<void*>(p)) dBgW_KcMbg(); }
    static void destroy(dBgW_KcMbg* p) { p->Destruct(); }
};
template <> struct MemberOps<TextureSequence> {
    static void construct(TextureSequence* p) { TextureSequence_Construct(p); }
    static void destroy(TextureSequence*) {}
};
// A common model owns no node buffer (its model data is shared by file): it
// goes down as a ModelBase, as its cartridge-layout destructor does.
template <> struct MemberOps<CommonModel> {
    static void construct(CommonModel* p) { p->Construct(); }
    static void destroy(CommonModel* p) { p->Destroy(); }
};
template <> struct MemberOps<MaterialChanger> {
    static void construct(MaterialChanger* p) { MaterialChanger_Construct(p); }
    static void destroy(MaterialChanger*) {}
};
template <> struct MemberOps<TextureTransformer> {
    static void construct(TextureTransformer* p) { TextureTransformer_Construct(p); }
    static void destroy(TextureTransformer*) {}
};
