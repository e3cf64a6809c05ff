// Windows-1252, the single-byte code page of every "ANSI" file the survey authority,
// the land register and the user's database tools exchange with us. Inside the
// program texts are UTF-8; conversion happens where files are read and written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace parzella {

// Windows-1252 bytes to UTF-8. The five bytes the code page leaves undefined map to the
// C1 control characters of the same code, as Windows does.
std::string AnsiToUtf8(std::string_view Ansi);

// UTF-8 to Windows-1252. Characters without a code in the page become '?'; so do the
// bytes of malformed UTF-8.
std::string Utf8ToAnsi(std::string_view Utf8);
// The same, appended to Ziel.
void HaengeAnsiAn(std::string& Ziel, std::string_view Utf8);

// Unicode code point of a Windows-1252 byte, and the reverse (-1 when the page has none).
char32_t AnsiZeichen(std::uint8_t Byte);
int AnsiCode(char32_t Zeichen);

// Upper case of a Windows-1252 byte, the way a German user expects it (ä -> Ä, ÿ -> Ÿ;
// ß has no single-character upper case and stays).
std::uint8_t AnsiGross(std::uint8_t Byte);
std::string AnsiGross(std::string_view Ansi);

// Upper case of a UTF-8 text, through Windows-1252 for the characters it covers.
std::string Gross(std::string_view Utf8);

// Decodes one UTF-8 character at Pos and advances Pos; malformed input yields U+FFFD
// and advances by one byte.
char32_t LeseUtf8(std::string_view Text, std::size_t& Pos);
void SchreibeUtf8(std::string& Ziel, char32_t Zeichen);

// True when Text is well-formed UTF-8 and holds at least one character beyond ASCII:
// such a line was written as UTF-8, not in the code page.
bool IstUtf8MitUmlauten(std::string_view Text);

// Number of characters (not bytes) of a UTF-8 text.
std::size_t Zeichenanzahl(std::string_view Utf8);

// The first n characters of a UTF-8 text (all of it when it has no more), and their
// length in bytes.
std::string ErsteZeichen(const std::string& Utf8, std::size_t n);
std::size_t ErsteZeichenLaenge(std::string_view Utf8, std::size_t n);

}  // namespace parzella
