/*
 * Collects rows in growing containers and mounts the set again after each change, because growth
 * can move the arrays the set points at.
 */
#include "tests/support/game_data_fixture.h"

#include <cstring>

namespace {
template <class Row> Row* named(std::vector<Row>& rows, const char* Row::*field, const char* name) {
    for (Row& r : rows)
        if (std::strcmp(r.*field, name) == 0) return &r;
    return nullptr;
}
}  // namespace

TestGameData& TestGameData::object(const std::string& name, const void* home, std::size_t size) {
    const GameDataObject row = {nullptr, static_cast<u8*>(const_cast<void*>(home)), static_cast<u32>(size)};
    if (GameDataObject* o = named(objects_, &GameDataObject::name, name.c_str())) {
        *o = {o->name, row.home, row.size};
    } else {
        // A deque leaves earlier strings in place as it grows, so the name pointers held by older
        // rows stay valid.
        names_.push_back(name);
        objects_.push_back({names_.back().c_str(), row.home, row.size});
    }
    remount();
    return *this;
}

TestGameData& TestGameData::bind(DataKeyFor<void> key, const void* home, std::size_t size) {
    const char* key_name = data_key_name(key.index);
    const std::string object_name = std::string("test:") + key_name;
    object(object_name, home, size);
    // The row is looked up after object() has changed the vector; the binding then borrows the
    // stored name, which outlives the local string.
    const GameDataObject* o = named(objects_, &GameDataObject::name, object_name.c_str());
    if (DataBindingRow* b = named(bindings_, &DataBindingRow::key, key_name))
        *b = {key_name, o->name, o->home, o->size};
    else
        bindings_.push_back({key_name, o->name, o->home, o->size});
    remount();
    return *this;
}

void TestGameData::clear() {
    // The set is unmounted while the rows it points at still exist.
    if (mounted_) game_data_unmount(&set_);
    mounted_ = false;
    names_.clear();
    objects_.clear();
    bindings_.clear();
}

void TestGameData::remount() {
    set_ = {objects_.data(), static_cast<u32>(objects_.size()), bindings_.data(), static_cast<u32>(bindings_.size())};
    game_data_mount(&set_);
    mounted_ = true;
}
