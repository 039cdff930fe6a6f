// The file references of the course modules' classes as their rows declare
// them (hosting/units/unit_module.h): one shared file reference per file with
// its node on the game's destructor chain, so that the reference is given
// back at exit, and the two ways a module's static initialiser builds them
// (from the file numbers the module gives, or from the file ids the build's
// tables bind for a module whose cartridge data names them).
//
// State: none here; the references live in the rows' module data, in the
// console memory image. Game thread only.
#pragma once

#include "hal/cartridge/load_file.h"
#include "hosting/types.h"
#include "hosting/units/unit_module.h"
#include "src/files/shared_file.h"

struct ModuleFileRef {
    SharedFilePtr ref;
    GlobalDestructorNode exit;
};

// Builds refs[0..count) from the u16 file ids under the key `ids` (a key
// index). A build whose tables give fewer than `count` ids builds none and
// says so in one line naming `unit`. Returns whether it built them.
bool module_files_from_ids(const char* unit, u32 ids, ModuleFileRef* refs, u32 count);

template <class Data> struct ModuleFileOps {
    using ref = ModuleFileRef;
    using file = SharedFilePtr;
    static void build(ModuleFileRef& r, u16 number) { static_file_ref_build(&r.ref, number, &r.exit); }
    static void build_again(ModuleFileRef& r, u16 number) { SharedFilePtr::Construct(&r.ref, number); }
    static bool build_from_ids(const char* unit, u32 ids, ModuleFileRef* refs, u32 count) {
        return module_files_from_ids(unit, ids, refs, count);
    }
    static SharedFilePtr* pointer(ModuleFileRef& r) { return &r.ref; }
};
