// The game-data manifest and recipe: the input's bytes up to the first NUL
// are read as a manifest, the rest as a recipe, and the two are matched.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "hosting/romdata/romdata_format.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view all(reinterpret_cast<const char*>(data), size);
    std::size_t cut = all.find('\0');
    std::string_view manifest_text = all.substr(0, cut);
    std::string_view recipe_text = cut == std::string_view::npos ? std::string_view() : all.substr(cut + 1);
    RomdataManifest manifest;
    RomdataRecipe recipe;
    std::string error;
    const bool have_manifest = romdata_read_manifest(manifest_text, manifest, error);
    const bool have_recipe = romdata_read_recipe(recipe_text, recipe, error);
    if (have_manifest && have_recipe) romdata_recipe_matches(manifest, recipe, error);
    romdata_is_digest(manifest_text);
    romdata_is_identifier(recipe_text);
    romdata_part_name(manifest_text.substr(0, 64));
    return 0;
}
