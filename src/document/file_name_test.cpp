#include "document/file_name.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace pagorin {
namespace {

TEST(FileName, TheNameCheckComesFirst) {
  for (const char* bad : {"A*", "A?", "A\"", "A+", "A,", "A;", "A<", "A=", "A>", "A[", "A]",
                          "A|", "AB:", ":A", "C:D:E", "A\x1f"}) {
    EXPECT_FALSE(is_acceptable_name(bad)) << bad;
  }
  for (const char* good : {"A.TXT", "C:\\A.TXT", "C:A.TXT", "DOCS\\A B.TXT", "A-B", "\x82"}) {
    EXPECT_TRUE(is_acceptable_name(good)) << good;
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
  testing::InDirectory here(dir.path());
  const ResolveCase cases[] = {
      {"DOCS\\README.TXT", "docs/Readme.TXT", 0},  // the first match in byte order
      {"docs/readme.txt", "docs/readme.txt", 0},   // an exact match wins
      {"DOCS2\\SUB\\FILE.TXT", "Docs2/Sub/File.Txt", 0},
      {"upper\\notes.txt", "upper/NOTES.TXT", 0},
      {"C:DOCS\\README.TXT", "docs/Readme.TXT", 0},  // a drive letter names this file system
      {"DOCS\\\\README.TXT", "docs/Readme.TXT", 0},
      {"CAF\x82.TXT", "caf\xC3\xA9.txt", 0},
      {"DOCS\\NONE.TXT", nullptr, 53},
      {"NONE\\README.TXT", nullptr, 76},
      {"A*B", nullptr, 64},
  };
  for (const ResolveCase& c : cases) {
    const ResolvedName r = resolve_file_name(c.name, NameEncoding::kUtf8);
    EXPECT_EQ(r.error, c.error) << c.name;
    if (c.want != nullptr) {
      EXPECT_EQ(r.path, c.want) << c.name;
    }
  }
}

TEST(FileName, ADriveWithARootSeparatorStartsAtTheRoot) {
  const ResolvedName r = resolve_file_name("C:\\ETC\\HOSTNAME", NameEncoding::kUtf8);
  EXPECT_EQ(r.error, 0);
  EXPECT_EQ(r.path, "/etc/hostname");
}

}  // namespace
}  // namespace pagorin
