// Stand-in for the card file system's archive rows until they are seeded.

#include "hosting/init/init_services.h"
#include "seams/weak.h"

WEAK void card_fs_archive_table_seed() {}
