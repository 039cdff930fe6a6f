// The frame foot's sleep: the game thread waits on the frame's thread queue,
// which the vertical-blank handler wakes once the frame's console frames have
// passed.

#include "hal/threads/boot2_thread.h"
#include "hal/threads/os_thread.h"
#include "src/framework/process_list.h"

void ProcessManager::WaitForNextFrame() { OS_SleepThread(&data_0209d500()); }
