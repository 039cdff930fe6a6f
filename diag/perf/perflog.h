// The performance log, kept beside the play log.
#pragma once

// Called by start-up right after the play log was opened (with its path) or was
// not opened (with nullptr).
void playlog_open(const char* play_log_path);
