// The render C entries: each runs its class's render method on the object and
// answers what the method answers; the coin's draws the coin's model at the
// global camera position and answers 1.

#include "hosting/seats/render_entries.h"

s32 cshim_TuwitTheOwl_Render(TuwitTheOwl* self) { return TuwitTheOwl_Render(self); }
s32 cshim_Crawlix_Render(Crawlix* self) { return Crawlix_Render(self); }
s32 cshim_daGabuga_c_Render(daGabuga_c* self) { return daGabuga_c_Render(self); }
s32 cshim_BabyPenguin_Render(BabyPenguin* self) { return BabyPenguin_Render(self); }
s32 cshim_FizZotBuddy_Render(FizZotBuddy* self) { return FizZotBuddy_Render(self); }
s32 cshim_PowerFlower_Render(PowerFlower* self) { return PowerFlower_Render(self); }
s32 cshim_BasementWater_Render(BasementWater* self) { return BasementWater_Render(self); }
s32 cshim_TarrakTheQuick_Render(TarrakTheQuick* self) { return TarrakTheQuick_Render(self); }
s32 cshim_QuestionBlock_Render(QuestionBlock* self) { return QuestionBlock_Render(self); }
s32 cshim_UnchainedGnarl_Render(UnchainedGnarl* self) { return UnchainedGnarl_Render(self); }
s32 cshim_daObjHatenaSwitch_c_Render(daObjHatenaSwitch_c* self) { return daObjHatenaSwitch_c_Render(self); }
s32 cshim_daPropeller_Nomim_c_Render(daPropeller_Nomim_c* self) { return daPropeller_Nomim_c_Render(self); }
s32 cshim_daObjGabugaShutter_c_Render(daObjGabugaShutter_c* self) { return daObjGabugaShutter_c_Render(self); }
s32 cshim_Fish_Render(Fish* self) { return Fish_Render(self); }
s32 cshim_Smorv_Render(Smorv* self) { return Smorv_Render(self); }
s32 cshim_daBmb_c_Render(daBmb_c* self) { return daBmb_c_Render(self); }
s32 cshim_daZvq_c_Render(daZvq_c* self) { return daZvq_c_Render(self); }
s32 cshim_daOts_c_Render(daOts_c* self) { return daOts_c_Render(self); }
s32 cshim_daTrs_c_Render(daTrs_c* self) { return daTrs_c_Render(self); }
s32 cshim_DinnetEgg_Render(DinnetEgg* self) { return DinnetEgg_Render(self); }
s32 cshim_daGmch_c_Render(daGmch_c* self) { return daGmch_c_Render(self); }
s32 cshim_Butterfly_Render(Butterfly* self) { return Butterfly_Render(self); }
s32 cshim_PowerStar_Render(PowerStar* self) { return PowerStar_Render(self); }
s32 cshim_Twirlet_Render(Twirlet* self) { return Twirlet_Render(self); }
s32 cshim_ClkMovingCube_Render(ClkMovingCube* self) { return ClkMovingCube_Render(self); }
s32 cshim_Coin_Render(Coin* self) { return Coin_Render(self), 1; }
