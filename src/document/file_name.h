// Finding a file the way a PC names it, on a file system that tells case apart.
//
// A name from the command line is in capitals, may start with a drive letter and a
// colon, and may separate directories with "\" as well as "/". resolve_file_name turns
// it into a path that exists on disk, matching each component without regard to the
// case of a to z, or says why it cannot.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pagorin {

// How the bytes of a name are turned into the bytes the file system holds.
enum class NameEncoding {
  kUtf8,  // the name is code page 437; names on disk are UTF-8
  kRaw,   // the bytes are used as they are
};

struct ResolvedName {
  std::string path;    // the path to open, when error is 0
  int16_t error = 0;   // a ViewerError code: 64, 76, 75 or 53
};

// The name check that comes before the file system is asked: true when the name holds
// no wildcard, no control byte, none of " + , ; < = > [ ] | and no colon other than one
// directly after a leading drive letter.
bool is_acceptable_name(std::string_view name);

// Resolves name component by component from the current directory (or from the root
// when it starts with a separator). An exact match of a component wins; otherwise the
// first match in byte order that differs only in the case of a to z. A missing
// directory on the way is 76, a missing last component 53.
ResolvedName resolve_file_name(std::string_view name, NameEncoding encoding);

// The error code for a failure of the system's open() of a file.
int16_t open_error_code(int err);
// The error code for a failure of the system's read().
int16_t read_error_code(int err);

}  // namespace pagorin
