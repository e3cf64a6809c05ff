#include "writers/Ladetext.h"

#include "core/Ansi.h"

namespace parzella {

std::string Utf16LE(std::string_view Text) {
  std::string r;
  std::size_t p = 0;
  auto einheit = [&](char32_t u) {
    r += static_cast<char>(u & 0xFF);
    r += static_cast<char>((u >> 8) & 0xFF);
  };
  while (p < Text.size()) {
    char32_t c = LeseUtf8(Text, p);
    if (c >= 0x10000) {
      c -= 0x10000;
      einheit(0xD800 + (c >> 10));
      einheit(0xDC00 + (c & 0x3FF));
    } else {
      einheit(c);
    }
  }
  return r;
}

std::string Sh(const std::string& Wert) {
  std::string r = "'";
  for (char c : Wert) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return r + "'";
}

}  // namespace parzella
