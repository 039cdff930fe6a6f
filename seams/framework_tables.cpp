// Stand-ins for the framework class tables of the image until the game's own
// data is hosted: host tables of the same shape.

#include "hosting/framework/framework_services.h"
#include "hosting/seats/seat_services.h"
#include "seams/weak.h"


WEAK CollisionMeshSeat& image_collision_mesh_table() {
    static CollisionMeshSeat table;
    return table;
}
WEAK CollisionMeshSeat& image_moving_mesh_table() {
    static CollisionMeshSeat table;
    return table;
}
WEAK SmallSeat<2>& image_shape_table(ShapeTable table) {
    static SmallSeat<2> tables[shape_table_count];
    return tables[static_cast<int>(table)];
}
WEAK ExpandingHeapSeat& image_expanding_heap_table() {
    static ExpandingHeapSeat table;
    return table;
}
WEAK ProcessSeat& image_fbase_table() {
    static ProcessSeat table;
    return table;
}
WEAK ProcessSeat& image_dbase_table() {
    static ProcessSeat table;
    return table;
}
WEAK ProcessSeat& dbase_host_table() {
    static ProcessSeat table;
    return table;
}
WEAK SmallSeat<4>& image_hit_cylinder_table(bool pos) {
    static SmallSeat<4> tables[2];
    return tables[pos ? 1 : 0];
}
WEAK SmallSeat<4>& image_pos_hit_cylinder_table() {
    static SmallSeat<4> table;
    return table;
}
