/*
 * Seats the four abstract base rows in index order, 0 through 3.
 */
#include "hosting/units/unit_abstract_base.h"

void ov002_abstract_bases_seat() {
    HostingUnit<Ov002AbstractBase_row<0>>::seat();
    HostingUnit<Ov002AbstractBase_row<1>>::seat();
    HostingUnit<Ov002AbstractBase_row<2>>::seat();
    HostingUnit<Ov002AbstractBase_row<3>>::seat();
}
