// The C entries' animation load: SharedFilePtr::LoadBCA.
#include "hal/cartridge/load_file.h"
#include "hosting/entries/entries_services.h"

void* shared_file_load_bca(SharedFilePtr* file) { return SharedFilePtr::LoadBCA(file); }
