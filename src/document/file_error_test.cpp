/*
 * Checks the errno mapping against a table of expected codes, one row an errno and one column a
 * step. A single loop puts each row through all four steps, so a new errno needs only a new row.
 */
#include "document/file_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace pagorin {
namespace {

// Rows are filled by position, so the order of these fields must match the table's columns.
struct ErrnoCase {
  int err;
  // Differs from lookup_file only for ENOENT: 76 here, 53 there.
  int lookup_directory;
  int lookup_file;
  int open;
  // Reading has its own mapping: ETXTBSY gives 70 on open but 75 here, EDEADLK 53 there but 70
  // here.
  int read;
};

// EAGAIN and EWOULDBLOCK may be the same number; a repeated row is harmless here, while a repeated
// case label would not compile.
TEST(FileError, EachErrnoHasItsCodeInEachStep) {
  // clang-format off
  const ErrnoCase cases[] = {
      // errno          dir   file  open  read
      {ENOENT,          76,   53,   53,   75},
      {ENOTDIR,         76,   76,   76,   75},
      {ENAMETOOLONG,    64,   64,   64,   75},
      {EILSEQ,          64,   64,   64,   75},
      {EACCES,          75,   75,   75,   75},
      {EPERM,           75,   75,   75,   75},
      {EISDIR,          75,   75,   75,   75},
      {EROFS,           75,   75,   75,   75},
      {ENXIO,           75,   75,   75,   75},  // open of a socket
      {ENODEV,          75,   75,   75,   75},
      {EOVERFLOW,       75,   75,   75,   75},
      {EAGAIN,          70,   70,   70,   70},  // a mandatory lock
      {EWOULDBLOCK,     70,   70,   70,   70},
      {EBUSY,           70,   70,   70,   70},
      {ETXTBSY,         70,   70,   70,   75},
      {EDEADLK,         53,   53,   53,   70},
      {ENOMEM,          7,    7,    7,    75},
      {EIO,             53,   53,   53,   75},
      {EINVAL,          53,   53,   53,   75},
      {EBADF,           53,   53,   53,   75},
      {ELOOP,           53,   53,   53,   75},
      {EMFILE,          53,   53,   53,   75},
      {ENFILE,          53,   53,   53,   75},
      {0,               53,   53,   53,   75},
  };
  // clang-format on
  for (const ErrnoCase& c : cases) {
    // Copied, since a later strerror call may overwrite its buffer.
    const std::string name = std::strerror(c.err);
    EXPECT_EQ(file_error_code(FileStep::kLookupDirectory, c.err), c.lookup_directory) << name;
    EXPECT_EQ(file_error_code(FileStep::kLookupFile, c.err), c.lookup_file) << name;
    EXPECT_EQ(file_error_code(FileStep::kOpen, c.err), c.open) << name;
    EXPECT_EQ(file_error_code(FileStep::kRead, c.err), c.read) << name;
  }
}

}  // namespace
}  // namespace pagorin
