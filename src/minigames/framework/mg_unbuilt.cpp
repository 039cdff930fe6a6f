// The idle members of the minigame framework's pieces not built yet
// (mg_unbuilt_rows.h): a seated entry or a call of the scene base notes itself
// and runs nothing.
#include "hosting/states/state_services.h"
#include "src/minigames/framework/mg_base_services.h"
#include "src/minigames/framework/mg_unbuilt_rows.h"
#include "src/minigames/menu/mg_menu_services.h"

// ---- The pause panel ----
void dMgPsOpt_c_Construct(dMgPsOpt_c*) { unbuilt_member<MgPausePanel_row, "ConstructSettings">(); }
// The string is the name within the panel's row, so this notes itself as
// MgPausePanel::DestroySettingsIcon although the function carries the dMgPsOpt_c name.
void dMgPsOpt_c_DestroyIcon(dMgPsOpt_c*, int) { unbuilt_member<MgPausePanel_row, "DestroySettingsIcon">(); }
// The scene argument is left unnamed and untouched, so a call changes no pause state.
void MgPanelRun(dScMgBase_c*) { unbuilt_member<MgPausePanel_row, "Run">(); }
void MgPanelDraw(dScMgBase_c*) { unbuilt_member<MgPausePanel_row, "Draw">(); }
void MgRestoreDuckedMusic() { unbuilt_member<MgPausePanel_row, "RestoreDuckedMusic">(); }
// From here on these are true members of dScMgBase_c, noted under the panel's row because the
// panel's code is what they wait for.
void dScMgBase_c::OnHitByMegaChar() { unbuilt_member<MgPausePanel_row, "OnHitByMegaChar">(); }
void dScMgBase_c::CloseResults() { unbuilt_member<MgPausePanel_row, "CloseResults">(); }
// With no results panel to show, CloseResults and HideResultsPanel have nothing to undo.
void dScMgBase_c::ShowResultsPanel() { unbuilt_member<MgPausePanel_row, "ShowResultsPanel">(); }
void dScMgBase_c::HideResultsPanel() { unbuilt_member<MgPausePanel_row, "HideResultsPanel">(); }

// ---- The flow holder ----
void MgFlowTick(dMgState_c*) { unbuilt_member<dMgState_c_row, "Tick">(); }
void MgFlowDraw(dMgState_c*) { unbuilt_member<dMgState_c_row, "Draw">(); }
// The argument to unbuilt_member is the answer handed back, so the caller gets 0. The entries that
// return s32 all do this.
s32 mg_flow_enter(void*, u32) { return unbuilt_member<dMgState_c_row, "Enter">(0); }
s32 mg_flow_body(void*, u32) { return unbuilt_member<dMgState_c_row, "Body">(0); }

// ---- The messages ----
void MgResetMessagePlacement() { unbuilt_member<MgMessages_row, "ResetPlacement">(); }
void MgLoadMessageGraphics() { unbuilt_member<MgMessages_row, "LoadGraphics">(); }
void MgFreeMessageGraphics() { unbuilt_member<MgMessages_row, "FreeGraphics">(); }
// SetupScreens calls this near its end. As no message is ever shown, returning without work leaves
// the screens as that caller expects.
void MgHideAllMessages() { unbuilt_member<MgMessages_row, "HideAll">(); }
void MgTickMessages() { unbuilt_member<MgMessages_row, "Tick">(); }
void MgDrawMessages() { unbuilt_member<MgMessages_row, "Draw">(); }
// The three style entries and the helper share one signature and ignore both arguments, so they
// leave the object passed in as it was.
s32 mg_message_style_init(void*, u32) { return unbuilt_member<MgMessages_row, "StyleInit">(0); }
s32 mg_message_style_update(void*, u32) { return unbuilt_member<MgMessages_row, "StyleUpdate">(0); }
s32 mg_message_style_draw(void*, u32) { return unbuilt_member<MgMessages_row, "StyleDraw">(0); }
s32 mg_message_helper(void*, u32) { return unbuilt_member<MgMessages_row, "Helper">(0); }

// ---- The effects ----
void MgTickEffects() { unbuilt_member<MgEffects_row, "Tick">(); }
void MgDrawEffects() { unbuilt_member<MgEffects_row, "Draw">(); }
// Update and DrawOne are the entries that take an object, while MgTickEffects and MgDrawEffects
// above take none.
s32 mg_effect_update(void*, u32) { return unbuilt_member<MgEffects_row, "Update">(0); }
s32 mg_effect_draw(void*, u32) { return unbuilt_member<MgEffects_row, "DrawOne">(0); }

// ---- The 3D bases ----
void mg_single3d_base_table_check() { unbuilt_member<dScMgSingle3DBase_c_row, "TableCheck">(); }
void mg_dual3d_base_table_check() { unbuilt_member<dScMgD3DBase_c_row, "TableCheck">(); }
// Safe to call at any time in this state: there is no latch, so the call only leaves its note.
void MgDual3DClearLatch() { unbuilt_member<dScMgD3DBase_c_row, "ClearLatch">(); }
