// The small realm the command-line tests play: "Winter" at 127.0.0.1, started with "-direct -txt", one file
// (Patch_D2.mpq), published into FOLDER/site from FOLDER/realm.
#pragma once

#include <gtest/gtest.h>

#include "realm/publish.h"
#include "support/temp_folder.h"

namespace larkspire::testing {

inline constexpr std::string_view WINTER_PATCH = "the realm's patch";

inline void publish_winter(const TempFolder& folder) {
    folder.write("realm/Patch_D2.mpq", WINTER_PATCH);
    realm::ManifestOptions options;
    options.realm = "Winter";
    options.address = "127.0.0.1";
    options.args = "-direct -txt";
    ASSERT_TRUE(realm::publish_folder(folder / "realm", folder / "site", options));
}

}  // namespace larkspire::testing
