#include "document/file_name.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "test_support.h"

namespace pagorin {
namespace {

TEST(FileName, TheNameCheckComesFirst) {
  for (const char* bad : {"A*", "A?", "A\"", "A+", "A,", "A;", "A<", "A=", "A>", "A[", "A]", "A|",
                          "AB:", ":A", "C:D:E", "A\x1f"}) {
    EXPECT_FALSE(is_acceptable_name(bad)) << bad;
  }
  for (const char* good : {"A.TXT", "C:\\A.TXT", "C:A.TXT", "DOCS\\A B.TXT", "A-B", "\x82",
                           "\xE2\x98\xBA.TXT", "CAF\xE9.TXT"}) {
    EXPECT_TRUE(is_acceptable_name(good)) << good;
  }
}

TEST(FileName, CaseIsIgnoredForAToZOnlyAndInEveryCharacter) {
  const struct {
    const char* a;
    const char* b;
    bool same;
    // clang-format off
  } cases[] = {
      {"README.TXT", "readme.txt", true},
      {"README.TXT", "ReadMe.Txt", true},
      {"ABC", "abd", false},         // only the last character differs
      {"ABC", "xbc", false},         // only the first
      {"A.TXT", "a.txu", false},
      {"AB", "abc", false},
      {"\xC3\x89", "\xC3\xA9", false},  // letters above 127 keep their case
      {"[", "{", false},                // folding is for letters, not for the bytes near them
      {"", "", true},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(same_ignoring_case(c.a, c.b), c.same) << c.a << " / " << c.b;
  }
}

struct ResolveCase {
  const char* name;
  const char* want;  // relative to the test folder, or an error code
  int error;
};

TEST(FileName, MatchesEachComponentWithoutRegardToCase) {
  testing::TempDir dir;
  dir.write("docs/readme.txt", "a");
  dir.write("docs/Readme.TXT", "b");
  dir.write("Docs2/Sub/File.Txt", "c");
  dir.write("upper/NOTES.TXT", "d");
  dir.write("caf\xC3\xA9.txt", "e");
  dir.write("caf\xE9.txt", "f");
  dir.write("\xE2\x82\xAC.txt", "g");
  dir.write("\xE6\x97\xA5\xE6\x9C\xAC.txt", "h");
  dir.write("a\xF0\x9F\x98\x80.txt", "i");
  dir.write("\xE2\x98\xBA.txt", "j");
  dir.write("abc.txt", "k");
  ASSERT_EQ(::symlink("nowhere", (dir.path() / "dangle").c_str()), 0);
  testing::InDirectory here(dir.path());
  const ResolveCase cases[] = {
      {"DOCS\\README.TXT", "docs/Readme.TXT", 0},  // the first match in byte order
      {"docs/readme.txt", "docs/readme.txt", 0},   // an exact match wins
      {"DOCS2\\SUB\\FILE.TXT", "Docs2/Sub/File.Txt", 0},
      {"upper\\notes.txt", "upper/NOTES.TXT", 0},
      {"C:DOCS\\README.TXT", "docs/Readme.TXT", 0},  // a drive letter names this file system
      {"DOCS\\\\README.TXT", "docs/Readme.TXT", 0},
      // The bytes the user typed, whatever they are.
      {"CAF\xC3\xA9.TXT", "caf\xC3\xA9.txt", 0},
      {"CAF\xE9.TXT", "caf\xE9.txt", 0},
      {"\xE2\x82\xAC.TXT", "\xE2\x82\xAC.txt", 0},
      {"\xE6\x97\xA5\xE6\x9C\xAC.TXT", "\xE6\x97\xA5\xE6\x9C\xAC.txt", 0},
      {"A\xF0\x9F\x98\x80.TXT", "a\xF0\x9F\x98\x80.txt", 0},
      {"\xE2\x98\xBA.TXT", "\xE2\x98\xBA.txt", 0},
      {"CAF\xC3\x89.TXT", nullptr, 53},  // E with acute in capitals is another name
      {"ABD.TXT", nullptr, 53},          // differs from abc.txt only in its last letter
      {"DOCS\\NONE.TXT", nullptr, 53},
      {"NONE\\README.TXT", nullptr, 76},
      {"DANGLE\\X", nullptr, 76},  // a link to nothing is no directory of the path
      {"A*B", nullptr, 64},
  };
  for (const ResolveCase& c : cases) {
    const ResolvedName r = NameResolver().resolve(c.name);
    EXPECT_EQ(r.error, c.error) << c.name;
    if (c.want != nullptr) {
      EXPECT_EQ(r.path, c.want) << c.name;
    }
  }
}

TEST(FileName, ADriveWithARootSeparatorStartsAtTheRoot) {
  testing::TempDir dir;
  dir.write("Notes.txt", "x");
  // The folder's absolute path as a user would type it after a drive letter.
  std::string name = "C:" + dir.path().string() + "\\NOTES.TXT";
  std::replace(name.begin(), name.end(), '/', '\\');
  std::transform(name.begin(), name.end(), name.begin(),
                 [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; });
  const ResolvedName r = NameResolver().resolve(name);
  EXPECT_EQ(r.error, 0) << name;
  EXPECT_EQ(r.path, (dir.path() / "Notes.txt").string());
}

// One resolver across changes of the folder between two lookups, as the viewer keeps
// one for the whole run and looks its file up again on every vertical key.
TEST(FileName, ARememberedSpellingStaysRightWhenTheFolderChanges) {
  namespace fs = std::filesystem;
  const struct {
    const char* name;
    std::vector<const char*> before;  // files there at the first lookup
    void (*change)(const fs::path& dir);
    const char* want;  // the second lookup, or null for 53
  } cases[] = {
      {"nothing changed", {"readme.txt"}, [](const fs::path&) {}, "readme.txt"},
      {"renamed to another spelling",
       {"readme.txt"},
       [](const fs::path& d) { fs::rename(d / "readme.txt", d / "ReadMe.txt"); },
       "ReadMe.txt"},
      {"renamed away",
       {"readme.txt"},
       [](const fs::path& d) { fs::rename(d / "readme.txt", d / "other.txt"); },
       nullptr},
      {"removed", {"readme.txt"}, [](const fs::path& d) { fs::remove(d / "readme.txt"); }, nullptr},
      {"removed, another spelling left",
       {"readme.txt", "readme.TXT"},
       [](const fs::path& d) { fs::remove(d / "readme.TXT"); },
       "readme.txt"},
      {"the exact spelling created takes over",
       {"readme.txt"},
       [](const fs::path& d) { testing::write_file(d / "README.TXT", "new"); },
       "README.TXT"},
      {"another spelling created does not displace the one found",
       {"readme.txt"},
       [](const fs::path& d) { testing::write_file(d / "Readme.txt", "new"); },
       "readme.txt"},
      {"the one found replaced by a directory",
       {"readme.txt"},
       [](const fs::path& d) {
         fs::remove(d / "readme.txt");
         fs::create_directory(d / "readme.txt");
       },
       "readme.txt"},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    for (const char* file : c.before) dir.write(file, "x");
    testing::InDirectory here(dir.path());
    NameResolver names;
    const ResolvedName first = names.resolve("README.TXT");
    ASSERT_EQ(first.error, 0) << c.name;
    c.change(dir.path());
    const ResolvedName again = names.resolve("README.TXT");
    if (c.want == nullptr) {
      EXPECT_EQ(again.error, 53) << c.name << ": " << again.path;
    } else {
      EXPECT_EQ(again.error, 0) << c.name;
      EXPECT_EQ(again.path, c.want) << c.name;
    }
  }
}

TEST(FileName, ARememberedDirectoryOnThePathIsFoundAgainToo) {
  namespace fs = std::filesystem;
  testing::TempDir dir;
  dir.write("Docs/readme.txt", "x");
  testing::InDirectory here(dir.path());
  NameResolver names;
  EXPECT_EQ(names.resolve("DOCS\\README.TXT").path, "Docs/readme.txt");
  fs::rename(dir.path() / "Docs", dir.path() / "docs");
  EXPECT_EQ(names.resolve("DOCS\\README.TXT").path, "docs/readme.txt");
  fs::remove_all(dir.path() / "docs");
  EXPECT_EQ(names.resolve("DOCS\\README.TXT").error, 76);
}

}  // namespace
}  // namespace pagorin
