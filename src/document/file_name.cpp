#include "document/file_name.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>

#include "document/file_error.h"
#include "model/viewer_error.h"

namespace pagorin {
namespace {

constexpr std::string_view kForbidden = "*?\"+,;<=>[]|";
// The resolver keeps the spellings of one file's path; a run never names more, so this
// only bounds a caller that resolves many different names with one resolver.
constexpr std::size_t kRememberedLimit = 64;

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool has_drive(std::string_view name) {
  return name.size() >= 2 && is_letter(name[0]) && name[1] == ':';
}

std::string join(const std::string& dir, std::string_view component) {
  if (dir.empty()) return std::string(component);
  if (dir.back() == '/') return dir + std::string(component);
  return dir + "/" + std::string(component);
}

bool exists(const std::string& path, int& err) {
  struct stat st = {};
  if (::lstat(path.c_str(), &st) == 0) return true;
  err = errno;
  return false;
}

FileStep lookup_step(bool last) {
  return last ? FileStep::kLookupFile : FileStep::kLookupDirectory;
}

// The first entry of the directory in byte order that matches component without regard
// to case; empty with `error` set when there is none or the folder cannot be read.
std::string search_folder(const std::string& dir_path, const std::string& component, bool last,
                          int16_t& error) {
  DIR* dir = ::opendir(dir_path.empty() ? "." : dir_path.c_str());
  if (dir == nullptr) {
    // The folder searched is a directory of the path, whichever component is sought.
    error = file_error_code(FileStep::kLookupDirectory, errno);
    return {};
  }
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
  if (!found) error = last ? error_code::kFileNotFound : error_code::kPathNotFound;
  return best;
}

// The name's components, and the path they start from ("/" or the current directory).
std::vector<std::string> components_of(std::string_view name, std::string& start_path) {
  // One file system here: a drive letter names it, "C:\X" is "/X" and "C:X" is "X".
  if (has_drive(name)) name.remove_prefix(2);
  start_path = (!name.empty() && is_separator(name.front())) ? "/" : "";
  std::vector<std::string> components;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && !is_separator(name[end])) ++end;
    if (end > start) components.emplace_back(name.substr(start, end - start));
    start = end + 1;
  }
  return components;
}

}  // namespace

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

bool is_acceptable_name(std::string_view name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 32) return false;
    if (kForbidden.find(static_cast<char>(c)) != std::string_view::npos) return false;
    if (c == ':' && !(i == 1 && is_letter(name[0]))) return false;
  }
  return true;
}

const std::string* NameResolver::remembered(const std::string& directory,
                                            const std::string& component) const {
  for (const Found& f : found_) {
    if (f.directory == directory && f.component == component) return &f.on_disk;
  }
  return nullptr;
}

void NameResolver::remember(const std::string& directory, const std::string& component,
                            const std::string& on_disk) {
  for (Found& f : found_) {
    if (f.directory == directory && f.component == component) {
      f.on_disk = on_disk;
      return;
    }
  }
  if (found_.size() >= kRememberedLimit) found_.clear();
  found_.push_back({directory, component, on_disk});
}

ResolvedName NameResolver::resolve(std::string_view name) {
  if (!is_acceptable_name(name)) return {{}, error_code::kBadFileName};
  std::string path;
  const std::vector<std::string> components = components_of(name, path);
  if (components.empty()) {
    // Only separators (or a bare drive): the directory itself, which open refuses.
    return {path.empty() ? "." : path, 0};
  }

  for (std::size_t i = 0; i < components.size(); ++i) {
    const std::string& component = components[i];
    const bool last = i + 1 == components.size();
    int err = 0;
    const std::string exact = join(path, component);
    if (component == "." || component == ".." || exists(exact, err)) {
      path = exact;
      continue;
    }
    if (err != ENOENT) return {{}, file_error_code(lookup_step(last), err)};

    if (const std::string* before = remembered(path, component)) {
      const std::string again = join(path, *before);
      if (exists(again, err)) {
        path = again;
        continue;
      }
    }
    int16_t error = 0;
    const std::string on_disk = search_folder(path, component, last, error);
    if (error != 0) return {{}, error};
    remember(path, component, on_disk);
    path = join(path, on_disk);
  }
  return {path, 0};
}

}  // namespace pagorin
