// The console's fixed address ranges and its I/O register layer.
#pragma once

#include <string>

// Brings the I/O layer up from main: true when every required range is held.
bool io_init();
// The state of the reservation, for the start-up line and report.
unsigned io_attempt_count();
unsigned io_lost_mask();
int io_ready_stage();
// The diagnostic report (empty when nothing is lost) and the text for the
// start-up error file and box (empty when no required range is lost).
std::string io_failure_report();
std::string io_failure_user_text();
