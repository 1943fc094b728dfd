#include "core/record_texts.h"

#include <gtest/gtest.h>

namespace larkspire {
namespace {

ManifestFile file(const char* path, char hash, bool owned = false) {
    return ManifestFile{path, path, std::string(64, hash), 1, FileGroup::Realm, owned};
}

TEST(FileSetText, ListsOnlyTheRealmsFilesInOrder) {
    EXPECT_EQ(file_set_text({file("d2gl.ini", 'a', true)}), "file set 1\n");
    EXPECT_EQ(file_set_text({file("Game.exe", 'a'), file("d2gl.ini", 'b', true), file("Data/x.mpq", 'c')}),
              "file set 1\nGame.exe\t" + std::string(64, 'a') + "\nData/x.mpq\t" + std::string(64, 'c') + "\n");
    EXPECT_NE(file_set_text({file("a", 'a'), file("b", 'b')}), file_set_text({file("b", 'b'), file("a", 'a')}));
}

TEST(WrittenSet, IsSortedCrlfSeparatedAndReadLeniently) {
    EXPECT_EQ(written_set_text({"game.exe", "data/x.mpq", "d2gl.ini"}), "d2gl.ini\r\ndata/x.mpq\r\ngame.exe");
    EXPECT_EQ(written_set_text({}), "");
    EXPECT_EQ(parse_written_set("  game.exe \r\n\r\ndata/x.mpq\n"), (WrittenSet{"data/x.mpq", "game.exe"}));
}

}  // namespace
}  // namespace larkspire
