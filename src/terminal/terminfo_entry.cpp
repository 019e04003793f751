/*
 * Turns a terminal description into one byte string. The string table and its offsets are built
 * first, because the header carries the table's size and an oversized table must give an empty
 * result. The header, names, booleans, numbers, offsets and table then follow in that fixed order.
 */
#include "terminal/terminfo_entry.h"

#include <algorithm>
#include <cstdint>

namespace pagorin {
namespace {

constexpr int kLegacyMagic = 0432;
constexpr int kLargestNumber = 32767;

// Low byte first whatever the host's byte order; -1 becomes FF FF and -2 becomes FE FF.
void put_short(std::string& out, int value) {
  const auto v = static_cast<uint16_t>(static_cast<int16_t>(value));
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

}  // namespace

std::string compiled_terminfo(const TerminfoEntry& entry) {
  std::string table;
  std::vector<int> offsets;
  offsets.reserve(entry.strings.size());
  for (const auto& s : entry.strings) {
    if (!s) {
      offsets.push_back(TerminfoEntry::kAbsent);
      continue;
    }
    // Using >= keeps room for the NUL, so the table ends at 32767 bytes at most, which the
    // header's signed short can still hold.
    if (table.size() + s->size() >= static_cast<std::size_t>(kLargestNumber)) return {};
    offsets.push_back(static_cast<int>(table.size()));
    table += *s;
    table.push_back('\0');
  }

  std::string out;
  put_short(out, kLegacyMagic);
  put_short(out, static_cast<int>(entry.names.size() + 1));
  put_short(out, static_cast<int>(entry.booleans.size()));
  put_short(out, static_cast<int>(entry.numbers.size()));
  put_short(out, static_cast<int>(entry.strings.size()));
  put_short(out, static_cast<int>(table.size()));
  out += entry.names;
  out.push_back('\0');
  for (int b : entry.booleans) out.push_back(static_cast<char>(b));
  // Numbers start on an even byte.
  if ((entry.names.size() + 1 + entry.booleans.size()) % 2 != 0) out.push_back('\0');
  for (int n : entry.numbers) put_short(out, std::min(n, kLargestNumber));
  for (int o : offsets) put_short(out, o);
  out += table;
  return out;
}

}  // namespace pagorin
