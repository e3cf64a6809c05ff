// Text forms the load-file targets share: data files in UTF-16 for the tools that load
// them, and values quoted for the POSIX shell of "load.sh".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace parzella {

// UTF-8 to UTF-16 little-endian, without a byte-order mark.
std::string Utf16LE(std::string_view Text);
void Utf16LEAn(std::string& Ziel, std::string_view Text);

// A value inside single quotes of a POSIX shell: a quote in it closes, escapes and
// reopens.
std::string Sh(const std::string& Wert);

// One line of a load file: the fields joined by Trenner ("|" for SQL*Loader, TAB for
// bcp), Anhang (a geometry text, when not empty) behind a further separator, CR LF, in
// UTF-16 LE or Windows-1252. Neither loader knows an escape, so a field holding the
// separator or a line break, or (Windows-1252) a character outside the code page, is
// refused with EDateiFehler naming the file.
std::string LadeZeile(const std::vector<std::string>& Felder, char Trenner, bool Utf16, const std::string& Datei,
                      std::string_view Anhang = {});
// The same appended to Ziel; Puffer is working space kept from line to line.
void LadeZeileAn(std::string& Ziel, std::string& Puffer, const std::vector<std::string>& Felder, char Trenner,
                 bool Utf16, const std::string& Datei, std::string_view Anhang = {});

// "dd.mm.yyyy" (any of . / - between the parts) as "yyyy-mm-dd"; raises EFehler
// "Die Einstellung <Name> "<Datum>" ist kein Datum!".
std::string IsoDatum(const std::string& Datum, const char* Einstellung);

}  // namespace parzella
