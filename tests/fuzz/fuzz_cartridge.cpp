// The virtual cartridge and its name tables. The input gives the name table's
// and the allocation table's cartridge offsets (two words), the name table's
// length (a halfword), the name table, and the allocation table (the rest).
// They are written as the extraction writes them, served through the virtual
// cartridge image, and walked by the game's name commands: paths looked up,
// directories listed and the full paths of files asked for.
#include <cstdint>
#include <cstring>
#include <string>

#include "hal/cartridge/card.h"
#include "hal/cartridge/fs_catalogue.h"
#include "hal/cartridge/fs_names.h"
#include "hal/cartridge/fs_services.h"
#include "hal/cartridge/orvelfs.h"
#include "platform/env.h"
#include "platform/low_arena.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

u32 le32(const u8* p) { return p[0] | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }

s32 image_read(FsArchive*, void* destination, u32 offset, u32 length) {
    virtual_rom_read(offset, length, destination);
    return FS_RESULT_SUCCESS;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 10) return 0;
    const u32 fnt_offset = le32(data) & 0x0FFFFFFF, fat_offset = le32(data + 4) & 0x0FFFFFFF;
    std::size_t fnt_size = std::size_t(data[8]) | std::size_t(data[9]) << 8;
    if (fnt_size > size - 10) fnt_size = size - 10;
    const u8* fnt = data + 10;
    const u8* fat = fnt + fnt_size;
    const std::size_t fat_size = (size - 10 - fnt_size) / 8 * 8;
    if (fnt_size == 0 || fat_size == 0) return 0;

    fuzz_console_up();
    static const std::string root = fuzz_scratch() + "/root";
    static const bool once = [] {
        env_set("VORNAX_ASSET_ROOT", root.c_str());
        fuzz_write(root + "/build/assets/files.tsv", "id\tkind\tpath\n");
        fuzz_write(root + "/build/assets/handles.tsv", "handle\tid\n");
        return true;
    }();
    (void)once;
    fuzz_write(root + "/build/assets/orvelfs_fnt.bin", fnt, fnt_size);
    fuzz_write(root + "/build/assets/orvelfs_fat.bin", fat, fat_size);
    fuzz_write(root + "/build/assets/orvelfs.tsv",
               "key\tvalue\nfnt_offset\t" + std::to_string(fnt_offset) + "\nfnt_size\t" + std::to_string(fnt_size) +
                   "\nfat_offset\t" + std::to_string(fat_offset) + "\nfat_size\t" + std::to_string(fat_size) +
                   "\novt9_offset\t0\novt9_size\t0\n");
    fs_catalog_reset_for_tests();
    orvelfs_reset_for_tests();
    card_reset_for_tests();

    // Reads across both tables' ends and over the first files' spans.
    static u8 buffer[4096];
    virtual_rom_read(fnt_offset >= 4 ? fnt_offset - 4 : 0, u32(fnt_size < 4000 ? fnt_size + 8 : 4096), buffer);
    virtual_rom_read(fat_offset, u32(fat_size < 4096 ? fat_size : 4096), buffer);
    for (std::size_t i = 0; i < fat_size / 8 && i < 8; ++i) {
        const u32 start = le32(fat + 8 * i), end = le32(fat + 8 * i + 4);
        virtual_rom_read(start, end > start && end - start < 4096 ? end - start : 16, buffer);
    }

    FsArchive* archive = static_cast<FsArchive*>(low_alloc(sizeof(FsArchive)));
    FS_InitArchive(archive);
    if (!FS_RegisterArchiveName(archive, "fzz", 3)) fuzz_finding("the archive could not be registered");
    FS_LoadArchive(archive, 0, fat_offset, u32(fat_size), fnt_offset, u32(fnt_size), image_read, nullptr);
    fuzz_run_low([&] {
        FsFileRef ref{};
        for (const char* path : {"fzz:/a.bin", "fzz:/a/b/c.bin", "fzz:/../a/./b.bin", "fzz:/A/B"})
            Fs_OpenByPathChecked(&ref, path);
        static char text[512];
        for (u32 id = 0; id < 4; ++id) {
            FsFile file;
            FsFile::Init(&file);
            file.archive = archive;
            file.flags |= FS_FILE_IS_FILE;
            file.file.file_id = id;
            file.args[0] = p32_narrow(text);
            file.args[1] = sizeof text;
            rom_cmd_get_path(&file);
        }
        for (u32 directory = 0; directory < 4; ++directory) {
            FsFile file;
            FsFile::Init(&file);
            file.archive = archive;
            FsDirPos pos{archive, u16(directory), 0, 0};
            std::memcpy(file.args, &pos, sizeof pos);
            if (rom_cmd_seek_dir(&file) != FS_RESULT_SUCCESS) continue;
            static FsDirEntry entry;
            // Every entry takes at least two bytes of the table.
            for (std::size_t n = 0;; ++n) {
                if (n > fnt_size / 2) fuzz_finding("a listing runs past the name table");
                file.args[0] = p32_narrow(&entry);
                file.args[1] = 0;
                if (rom_cmd_read_dir(&file) != FS_RESULT_SUCCESS) break;
                if (entry.name_length > 127) fuzz_finding("a directory entry longer than a name");
            }
        }
    });
    FS_ReleaseArchiveName(archive);
    low_free(archive);
    return 0;
}
