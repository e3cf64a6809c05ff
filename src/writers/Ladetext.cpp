/*
 * Turns UTF-8 into UTF-16 LE, quotes values for a POSIX shell, assembles load-file lines and
 * checks each field against the separator, line breaks and the code page, and turns a
 * day-month-year setting into ISO form. The forms ending in An append to a caller's string so a
 * writer can reuse its storage from line to line; the string-returning forms wrap them with fresh
 * buffers.
 */
#include "writers/Ladetext.h"

#include <algorithm>
#include <cstdio>

#include "core/Ansi.h"
#include "core/Fehler.h"

namespace parzella {

std::string Utf16LE(std::string_view Text) {
  std::string r;
  Utf16LEAn(r, Text);
  return r;
}

void Utf16LEAn(std::string& r, std::string_view Text) {
  // Every character takes at most twice its UTF-8 bytes.
  const std::size_t alt = r.size();
  r.resize(alt + 2 * Text.size());
  char* o = r.data() + alt;
  auto einheit = [&](char32_t u) {
    *o++ = static_cast<char>(u & 0xFF);
    *o++ = static_cast<char>((u >> 8) & 0xFF);
  };
  std::size_t p = 0;
  while (p < Text.size()) {
    // ASCII bytes skip decoding: the byte itself, then a zero high byte ('A' becomes 41 00).
    if (static_cast<unsigned char>(Text[p]) < 0x80) {
      *o++ = Text[p++];
      *o++ = '\0';
      continue;
    }
    // The loop relies on LeseUtf8 moving p past the sequence it reads.
    char32_t c = LeseUtf8(Text, p);
    // Code points beyond U+FFFF become a surrogate pair: U+1F600 gives 0xF600 after the
    // subtraction, then 0xD800 + 0x3D = D83D and 0xDC00 + 0x200 = DE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      einheit(0xD800 + (c >> 10));
      einheit(0xDC00 + (c & 0x3FF));
    } else {
      einheit(c);
    }
  }
  // Trims the reserve to what was written: "é" (2 bytes) reserved 4 bytes and wrote 2.
  r.resize(static_cast<std::size_t>(o - r.data()));
}

std::string Sh(const std::string& Wert) {
  std::string r = "'";
  // Each quote closes the quoted text, adds an escaped quote and reopens it: it's becomes
  // 'it'\''s'.
  for (char c : Wert) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return r + "'";
}

std::string LadeZeile(const std::vector<std::string>& Felder, char Trenner, bool Utf16, const std::string& Datei,
                      std::string_view Anhang) {
  std::string r, puffer;
  LadeZeileAn(r, puffer, Felder, Trenner, Utf16, Datei, Anhang);
  return r;
}

void LadeZeileAn(std::string& Ziel, std::string& zeile, const std::vector<std::string>& Felder, char Trenner,
                 bool Utf16, const std::string& Datei, std::string_view Anhang) {
  // Only the working line is cleared; Ziel keeps what earlier calls appended.
  zeile.clear();
  for (std::size_t i = 0; i < Felder.size(); ++i) {
    const std::string& f = Felder[i];
    bool verboten = false;
    for (const char c : f) verboten |= c == Trenner || c == '\r' || c == '\n';
    if (verboten)
      throw EDateiFehler("Die Datei \"" + Datei + "\" kann den Wert \"" + f + "\" nicht aufnehmen: er enthält " +
                         (Trenner == '\t' ? std::string("einen Tabulator oder Zeilenumbruch!")
                                          : "\"" + std::string(1, Trenner) + "\" oder einen Zeilenumbruch!"));
    // The separator goes before every field but the first; with no fields and a non-empty Anhang,
    // the line begins with the separator.
    if (i) zeile += Trenner;
    zeile += f;
  }
  if (!Anhang.empty()) {
    zeile += Trenner;
    zeile += Anhang;
  }
  zeile += "\r\n";
  if (Utf16) {
    Utf16LEAn(Ziel, zeile);
    return;
  }
  // A pure ASCII line is the same in Windows-1252 and is appended unconverted.
  bool ascii = true;
  for (unsigned char c : zeile) ascii = ascii && c < 0x80;
  if (ascii) {
    Ziel += zeile;
    return;
  }
  const std::string ansi = Utf8ToAnsi(zeile);
  // A round trip that does not give back the line means some character has no Windows-1252 form;
  // the fields are then tried one by one so the error can name the value.
  if (AnsiToUtf8(ansi) != zeile) {
    for (const std::string& f : Felder)
      if (AnsiToUtf8(Utf8ToAnsi(f)) != f)
        throw EDateiFehler("Die Datei \"" + Datei + "\" kann den Wert \"" + f +
                           "\" nicht aufnehmen: er ist in der Codepage Windows-1252 nicht darstellbar!");
  }
  Ziel += ansi;
}

std::string IsoDatum(const std::string& Datum, const char* Einstellung) {
  int t = 0, m = 0, j = 0;
  char a = 0, b = 0;
  // %c takes any single character between the parts, and the day is checked against 1..31 whatever
  // the month; "3.7.2021" gives "2021-07-03".
  if (std::sscanf(Datum.c_str(), "%d%c%d%c%d", &t, &a, &m, &b, &j) != 5 || t < 1 || t > 31 || m < 1 || m > 12 ||
      j < 1 || j > 9999)
    throw EFehler(std::string("Die Einstellung ") + Einstellung + " \"" + Datum + "\" ist kein Datum!");
  char puffer[16];
  std::snprintf(puffer, sizeof puffer, "%04d-%02d-%02d", j, m, t);
  return puffer;
}

}  // namespace parzella
