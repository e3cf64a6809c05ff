/*
 * Converts text between UTF-8 and a single-byte code page, in which bytes 0x80–0x9F come from a
 * table and every other byte is its own code point. It also upper-cases text in that page and
 * counts or cuts UTF-8 by characters. LeseUtf8 is the shared decoder: on a bad or truncated
 * sequence it returns U+FFFD and moves ahead by one byte, so each loop that uses it keeps making
 * progress.
 */
#include "core/Ansi.h"

#include <array>

namespace parzella {

namespace {

// Code points of the bytes 0x80..0x9F; the rest of the page equals Latin-1.
constexpr std::array<char32_t, 32> kC1 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

char32_t AnsiZeichen(std::uint8_t Byte) {
  if (Byte >= 0x80 && Byte <= 0x9F) return kC1[Byte - 0x80];
  return Byte;
}

// Reverse lookup that returns -1 when the character has no byte; for example U+00E4 gives 0xE4,
// and U+4E00 gives -1.
int AnsiCode(char32_t Zeichen) {
  if (Zeichen < 0x80 || (Zeichen >= 0xA0 && Zeichen <= 0xFF)) return static_cast<int>(Zeichen);
  for (std::size_t i = 0; i < kC1.size(); ++i)
    if (kC1[i] == Zeichen) return static_cast<int>(0x80 + i);
  return -1;
}

// Needs Pos < Text.size(). For example C3 A4 sets n = 1 and z = 3, then (3 << 6) | 0x24 gives
// U+00E4, and Pos advances by 2.
char32_t LeseUtf8(std::string_view Text, std::size_t& Pos) {
  const auto b0 = static_cast<std::uint8_t>(Text[Pos]);
  if (b0 < 0x80) {
    ++Pos;
    return b0;
  }
  int n = 0;
  char32_t z = 0;
  if ((b0 & 0xE0) == 0xC0) {
    n = 1;
    z = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 2;
    z = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 3;
    z = b0 & 0x07;
  } else {
    ++Pos;
    return 0xFFFD;
  }
  // A sequence whose continuation bytes would run past the end of the text is treated as invalid.
  if (Pos + n >= Text.size()) {
    ++Pos;
    return 0xFFFD;
  }
  for (int i = 1; i <= n; ++i) {
    const auto b = static_cast<std::uint8_t>(Text[Pos + i]);
    if ((b & 0xC0) != 0x80) {
      ++Pos;
      return 0xFFFD;
    }
    z = (z << 6) | (b & 0x3F);
  }
  Pos += n + 1;
  return z;
}

// Picks the length from the size of the value; for example U+00E4 is below 0x800 and is written as
// C3 A4.
void SchreibeUtf8(std::string& Ziel, char32_t z) {
  if (z < 0x80) {
    Ziel += static_cast<char>(z);
  } else if (z < 0x800) {
    Ziel += static_cast<char>(0xC0 | (z >> 6));
    Ziel += static_cast<char>(0x80 | (z & 0x3F));
  } else if (z < 0x10000) {
    Ziel += static_cast<char>(0xE0 | (z >> 12));
    Ziel += static_cast<char>(0x80 | ((z >> 6) & 0x3F));
    Ziel += static_cast<char>(0x80 | (z & 0x3F));
  } else {
    Ziel += static_cast<char>(0xF0 | (z >> 18));
    Ziel += static_cast<char>(0x80 | ((z >> 12) & 0x3F));
    Ziel += static_cast<char>(0x80 | ((z >> 6) & 0x3F));
    Ziel += static_cast<char>(0x80 | (z & 0x3F));
  }
}

std::string AnsiToUtf8(std::string_view Ansi) {
  std::string r;
  // Leaves extra room for high bytes, each of which grows to two or three bytes in UTF-8.
  r.reserve(Ansi.size() + Ansi.size() / 8);
  for (char c : Ansi) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b < 0x80)
      r += c;
    else
      SchreibeUtf8(r, AnsiZeichen(b));
  }
  return r;
}

std::string Utf8ToAnsi(std::string_view Utf8) {
  std::string r;
  r.reserve(Utf8.size());
  HaengeAnsiAn(r, Utf8);
  return r;
}

void HaengeAnsiAn(std::string& Ziel, std::string_view Utf8) {
  std::size_t i = 0;
  while (i < Utf8.size()) {
    // Runs of ASCII, by far the most of every text, go over in one piece.
    std::size_t ende = i;
    while (ende < Utf8.size() && static_cast<std::uint8_t>(Utf8[ende]) < 0x80) ++ende;
    Ziel.append(Utf8.data() + i, ende - i);
    i = ende;
    if (i >= Utf8.size()) break;
    const int code = AnsiCode(LeseUtf8(Utf8, i));
    // A character with no byte in the page is written as '?'.
    Ziel += code < 0 ? '?' : static_cast<char>(code);
  }
}

std::uint8_t AnsiGross(std::uint8_t b) {
  if (b >= 'a' && b <= 'z') return b - 32;
  // Shifts 0xE0–0xFE down by 32, so 0xE4 becomes 0xC4; 0xF7, and 0xDF below the range, stay as
  // they are.
  if (b >= 0xE0 && b <= 0xFE && b != 0xF7) return b - 32;
  switch (b) {
    case 0x9A: return 0x8A;  // š
    case 0x9C: return 0x8C;  // œ
    case 0x9E: return 0x8E;  // ž
    case 0xFF: return 0x9F;  // ÿ
    default: return b;
  }
}

std::string AnsiGross(std::string_view Ansi) {
  std::string r(Ansi);
  for (char& c : r) c = static_cast<char>(AnsiGross(static_cast<std::uint8_t>(c)));
  return r;
}

std::string Gross(std::string_view Utf8) {
  std::string r;
  r.reserve(Utf8.size());
  std::size_t i = 0;
  while (i < Utf8.size()) {
    const auto b = static_cast<std::uint8_t>(Utf8[i]);
    if (b < 0x80) {
      r += static_cast<char>(AnsiGross(b));
      ++i;
      continue;
    }
    const char32_t z = LeseUtf8(Utf8, i);
    const int code = AnsiCode(z);
    // Characters outside the page are copied unchanged; an invalid sequence becomes U+FFFD,
    // because AnsiCode gives -1 for it.
    SchreibeUtf8(r, code < 0 ? z : AnsiZeichen(AnsiGross(static_cast<std::uint8_t>(code))));
  }
  return r;
}

bool IstUtf8MitUmlauten(std::string_view Text) {
  bool mehrbyte = false;
  std::size_t i = 0;
  while (i < Text.size()) {
    if (static_cast<std::uint8_t>(Text[i]) < 0x80) {
      ++i;
      continue;
    }
    if (LeseUtf8(Text, i) == 0xFFFD) return false;
    mehrbyte = true;
  }
  // False for empty or pure ASCII text, and false as soon as any invalid sequence appears.
  return mehrbyte;
}

std::size_t Zeichenanzahl(std::string_view Utf8) {
  std::size_t n = 0;
  for (char c : Utf8)
    if ((static_cast<std::uint8_t>(c) & 0xC0) != 0x80) ++n;
  return n;
}

std::size_t ErsteZeichenLaenge(std::string_view Utf8, std::size_t n) {
  // n bytes hold at most n characters.
  if (Utf8.size() <= n) return Utf8.size();
  std::size_t pos = 0;
  // For example "äbc" with n = 2 stops after ä and b, at byte 3.
  for (std::size_t i = 0; i < n && pos < Utf8.size(); ++i) LeseUtf8(Utf8, pos);
  return pos;
}

std::string ErsteZeichen(const std::string& Utf8, std::size_t n) { return Utf8.substr(0, ErsteZeichenLaenge(Utf8, n)); }

}  // namespace parzella
