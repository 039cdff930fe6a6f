// The session hand-off from the front end.
#pragma once

// Restores the shared save of an online session before the world boots; false
// when it is invalid (the start-up error report is then already written).
bool shared_save_restore();
