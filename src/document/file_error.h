// The system's file errors as the viewer's error codes, in one place.
//
// Every failure of a system call on a file (finding a name, opening it, reading it)
// goes through file_error_code with the step it failed in and its errno: no other part
// of the program turns an errno into an error code. Others look at errno only for their
// own ends: to retry a call that a signal interrupted (EINTR), and the terminal device
// to name why it cannot start.
#pragma once

#include <cstdint>

namespace pagorin {

// The step of a file operation that failed.
enum class FileStep {
  kLookupDirectory,  // a directory on the way to the file (lstat, opendir)
  kLookupFile,       // the last component of the name (lstat)
  kOpen,             // open() of the resolved path
  kRead,             // read() of the open file
};

// The ViewerError code for errno `err` in `step`.
//   lookup and open: 64 a name the file system refuses; 76 a directory on the path
//   missing; 70 a lock or sharing conflict; 75 access refused otherwise (also a
//   directory, a device or a socket); 7 no storage; 53 a missing file and every
//   other failure.
//   read: 70 a lock conflict, else 75.
int16_t file_error_code(FileStep step, int err);

}  // namespace pagorin
