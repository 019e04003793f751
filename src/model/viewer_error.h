// The one failure type of the viewer.
//
// Every operation that cannot go on raises a ViewerError carrying a numeric code;
// nothing returns error values and nothing logs. The only place that catches one is
// the error trap at the top of run_viewer, which shows the error screen.
#pragma once

#include <cstdint>
#include <exception>

namespace pagorin {

// The codes the viewer raises, named by what they mean to the error screen.
namespace error_code {
constexpr int16_t kSyntaxError = 2;
constexpr int16_t kIllegalFunctionCall = 5;  // colour or cursor position the console refuses
constexpr int16_t kOverflow = 6;             // an option number out of 16-bit range
constexpr int16_t kOutOfMemory = 7;          // no storage for the reader's block buffer
constexpr int16_t kTypeMismatch = 13;        // a "%" or "&" mark the number does not fit
constexpr int16_t kOutOfStringSpace = 14;    // text storage exhausted
constexpr int16_t kInternalError = 51;
constexpr int16_t kFileNotFound = 53;
constexpr int16_t kBadFileMode = 54;
constexpr int16_t kInputPastEnd = 62;  // the file got shorter after it was counted
constexpr int16_t kBadFileName = 64;
constexpr int16_t kPermissionDenied = 70;     // sharing or lock conflict
constexpr int16_t kPathFileAccessError = 75;  // access refused otherwise
constexpr int16_t kPathNotFound = 76;
}  // namespace error_code

class ViewerError : public std::exception {
 public:
  explicit ViewerError(int16_t code) : code_(code) {}
  int16_t code() const { return code_; }
  const char* what() const noexcept override { return "pagorin viewer error"; }

 private:
  int16_t code_;
};

}  // namespace pagorin
