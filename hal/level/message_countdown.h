// The message box's countdown: once a frame while the box's open flag is set,
// the box's step runs; a plain message gets the box's display update, a
// chained one counts the box's countdown down to its done flag (the save
// question saving on its first frame), and a chained save question that
// closes opens its answer.
//
// Start: nothing; the open flag and countdown are the message box's opener's
// (level_services.h). State: the done and chain flags, in a band of the
// console image (zero at start). Registers: engine A's display control and BG3 offset,
// through the box's display update. Game thread.
#pragma once

// Message numbers: the save question and the line that follows it.
inline constexpr unsigned kSaveQuestionMessage = 661, kSavedMessage = 662;
// The countdown value at which the save question saves.
inline constexpr unsigned kSaveCountdownStart = 60;

void message_countdown_step();
