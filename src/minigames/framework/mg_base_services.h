// What the minigame scene base calls of the framework's other pieces: the
// pause panel and its settings sub-panel, the flow holder, the messages, the
// effect records, the screens and the scores. Their owners provide the
// bodies; the pieces not built yet are rows marked unbuilt, whose idle members
// answer (mg_unbuilt_rows.h).
#pragma once

#include "hosting/types.h"

struct dScMgBase_c;
struct dMgState_c;
struct dMgPsOpt_c;

// ---- The pause panel ----
// The settings sub-panel's construction (its eight icons on their table).
void dMgPsOpt_c_Construct(dMgPsOpt_c* panel);
// One settings icon destroyed (index 0..7).
void dMgPsOpt_c_DestroyIcon(dMgPsOpt_c* panel, int icon);
// The panel's frame while it is open, and its drawing.
void MgPanelRun(dScMgBase_c* scene);
void MgPanelDraw(dScMgBase_c* scene);
// The ducked music volumes back (nothing when none are saved).
void MgRestoreDuckedMusic();

// ---- The flow holder ----
// One frame of the running flow state, and its draw step.
void MgFlowTick(dMgState_c* flow);
void MgFlowDraw(dMgState_c* flow);

// ---- The messages ----
// The placement table back to its defaults.
void MgResetMessagePlacement();
// The 29 message graphics of the current language loaded, and freed.
void MgLoadMessageGraphics();
void MgFreeMessageGraphics();
// Every message slot hidden.
void MgHideAllMessages();
// One frame of every message slot in use; their drawing, those of graphics
// slot 0 first.
void MgTickMessages();
void MgDrawMessages();

// ---- Effects, prompt and scores ----
void MgTickEffects();
void MgDrawEffects();
// The touch prompt of the lower screen.
void MgDrawTouchPrompt(dScMgBase_c* scene);
// The finished round ranked into the minigame's record list.
void MgShowRank();
