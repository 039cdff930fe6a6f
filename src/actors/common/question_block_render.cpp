// The item block's drawing body, which the seat's probed Render entry calls
// (a unit of its own: the seat tests stand in for it).
#include "hosting/seats/render_entries.h"
#include "src/actors/common/question_block.h"

s32 QuestionBlock_Render(QuestionBlock* self) { return QuestionBlock::Render(self); }
