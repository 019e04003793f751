// Finding a file the way a PC names it, on a file system that tells case apart.
//
// A name from the command line holds the bytes the user typed, with a to z in capitals;
// it may start with a drive letter and a colon, and may separate directories with "\"
// as well as "/". NameResolver turns it into a path that exists on disk, matching each
// component without regard to the case of a to z, or says why it cannot.
//
// The viewer opens its file again on every vertical key, so the resolver remembers the
// spelling on disk of each component it had to search for: once a name has been found,
// finding it again costs a few system calls, whatever the size of its folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pagorin {

struct ResolvedName {
  std::string path;   // the path to open, when error is 0
  int16_t error = 0;  // a ViewerError code: 64, 76, 75, 70, 7 or 53
};

// The name check that comes before the file system is asked: true when the name holds
// no wildcard, no control byte, none of " + , ; < = > [ ] | and no colon other than one
// directly after a leading drive letter.
bool is_acceptable_name(std::string_view name);

// True when a and b are the same bytes but for the case of a to z.
bool same_ignoring_case(std::string_view a, std::string_view b);

// Resolves names component by component from the current directory (or from the root
// when the name starts with a separator). For each component:
//   1. the component exactly as given, when it exists, wins;
//   2. else the spelling found for it before in the same directory, while it exists;
//   3. else the folder is searched: the first entry in byte order that differs only in
//      the case of a to z, which is then remembered.
// So a file renamed or removed is searched for again (and is 53 when nothing matches
// any more), and a file created with the exact spelling takes over at the next lookup;
// another spelling that differs in case does not displace the one already found.
// A missing directory on the way is 76, a missing last component 53.
class NameResolver {
 public:
  ResolvedName resolve(std::string_view name);

 private:
  struct Found {
    std::string directory;  // the resolved directory the component was searched in
    std::string component;  // as it was asked for
    std::string on_disk;    // the spelling found for it
  };
  const std::string* remembered(const std::string& directory, const std::string& component) const;
  void remember(const std::string& directory, const std::string& component,
                const std::string& on_disk);

  std::vector<Found> found_;
};

}  // namespace pagorin
