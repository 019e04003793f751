#include "document/file_name.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "errors/viewer_error.h"
#include "screen/cp437.h"

namespace pagorin {
namespace {

constexpr std::string_view kForbidden = "*?\"+,;<=>[]|";

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

bool has_drive(std::string_view name) {
  return name.size() >= 2 && is_letter(name[0]) && name[1] == ':';
}

std::string join(const std::string& dir, std::string_view component) {
  if (dir.empty()) return std::string(component);
  if (dir.back() == '/') return dir + std::string(component);
  return dir + "/" + std::string(component);
}

// The error for an lstat() of a path that failed on the way.
int16_t lookup_error_code(int err, bool last) {
  switch (err) {
    case ENAMETOOLONG:
      return error_code::kBadFileName;
    case EACCES:
    case EPERM:
      return error_code::kPathFileAccessError;
    case ENOENT:
      return last ? error_code::kFileNotFound : error_code::kPathNotFound;
    case ENOTDIR:
      return error_code::kPathNotFound;
    default:
      return error_code::kFileNotFound;
  }
}

}  // namespace

bool is_acceptable_name(std::string_view name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 32) return false;
    if (kForbidden.find(static_cast<char>(c)) != std::string_view::npos) return false;
    if (c == ':' && !(i == 1 && is_letter(name[0]))) return false;
  }
  return true;
}

ResolvedName resolve_file_name(std::string_view name, NameEncoding encoding) {
  if (!is_acceptable_name(name)) return {{}, error_code::kBadFileName};
  // One file system here: a drive letter names it, "C:\X" is "/X" and "C:X" is "X".
  if (has_drive(name)) name.remove_prefix(2);

  std::string path;
  if (!name.empty() && is_separator(name.front())) path = "/";

  std::vector<std::string> components;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && !is_separator(name[end])) ++end;
    if (end > start) {
      std::string_view part = name.substr(start, end - start);
      components.push_back(encoding == NameEncoding::kUtf8 ? cp437_to_utf8(part)
                                                           : std::string(part));
    }
    start = end + 1;
  }
  if (components.empty()) {
    // Only separators (or a bare drive): the directory itself, which open refuses.
    return {path.empty() ? "." : path, 0};
  }

  for (std::size_t i = 0; i < components.size(); ++i) {
    const std::string& component = components[i];
    const bool last = i + 1 == components.size();
    const std::string exact = join(path, component);
    struct stat st {};
    if (component == "." || component == ".." || ::lstat(exact.c_str(), &st) == 0) {
      path = exact;
      continue;
    }
    const int err = errno;
    if (err != ENOENT) return {{}, lookup_error_code(err, last)};

    DIR* dir = ::opendir(path.empty() ? "." : path.c_str());
    if (dir == nullptr) return {{}, lookup_error_code(errno, last)};
    std::string best;
    bool found = false;
    while (dirent* entry = ::readdir(dir)) {
      std::string_view candidate = entry->d_name;
      if (same_ignoring_case(candidate, component) && (!found || candidate < best)) {
        best = std::string(candidate);
        found = true;
      }
    }
    ::closedir(dir);
    if (!found) {
      return {{}, last ? error_code::kFileNotFound : error_code::kPathNotFound};
    }
    path = join(path, best);
  }
  return {path, 0};
}

int16_t open_error_code(int err) {
  switch (err) {
    case ENAMETOOLONG:
      return error_code::kBadFileName;
    case ENOTDIR:
      return error_code::kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return error_code::kPathFileAccessError;
    case EAGAIN:
    case EBUSY:
    case ETXTBSY:
      return error_code::kPermissionDenied;
    case ENOMEM:
      return error_code::kOutOfMemory;
    default:  // ENOENT, EMFILE, ENFILE, ELOOP and the rest
      return error_code::kFileNotFound;
  }
}

int16_t read_error_code(int err) {
  switch (err) {
    case EAGAIN:
    case EBUSY:
      return error_code::kPermissionDenied;
    default:
      return error_code::kPathFileAccessError;
  }
}

}  // namespace pagorin
