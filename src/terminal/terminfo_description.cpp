/*
 * Opens a terminfo entry through curses and answers lookups from it. setupterm leaves the entry in
 * the global cur_term, which the object then owns; lookups read that global rather than terminal_,
 * so it must stay current while the object is in use.
 */
#include "terminal/terminfo_description.h"

#include <term.h>

namespace pagorin {
namespace {

class TerminfoDescription final : public TerminalDescription {
 public:
  explicit TerminfoDescription(TERMINAL* terminal) : terminal_(terminal) {}
  ~TerminfoDescription() override { del_curterm(terminal_); }
  TerminfoDescription(const TerminfoDescription&) = delete;
  TerminfoDescription& operator=(const TerminfoDescription&) = delete;

  std::string string(const char* name) const override {
    char* value = tigetstr(const_cast<char*>(name));
    // tigetstr has two failure values: null for absent or cancelled, and (char*)-1 for a name that
    // is no string capability.
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
    return value;
  }
  bool flag(const char* name) const override { return tigetflag(const_cast<char*>(name)) > 0; }
  int number(const char* name) const override { return tigetnum(const_cast<char*>(name)); }
  std::string expand(const std::string& format, long p1, long p2) const override {
    const char* s = tiparm(format.c_str(), p1, p2);
    return s == nullptr ? std::string() : std::string(s);
  }

 private:
  TERMINAL* terminal_;
};

}  // namespace

std::unique_ptr<TerminalDescription> open_terminfo_description(const char* term, int fd,
                                                               int& result) {
  // Passing &result makes setupterm return on failure instead of printing a message and exiting.
  if (setupterm(term, fd, &result) != 0) return nullptr;
  return std::make_unique<TerminfoDescription>(cur_term);
}

}  // namespace pagorin
