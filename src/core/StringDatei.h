// Field, number, string and file helpers shared by every text format of the system.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace parzella {

// Field Nr (from 0) of Text, fields separated by the one character Trenner. Empty fields
// count, nothing is trimmed, no quoting is recognised.
std::string GetFeld(std::string_view Text, char Trenner, int Nr);
// GetFeld, then a field in double quotes loses them and "" inside becomes ".
std::string GetFeldQuote(std::string_view Text, char Trenner, int Nr);
// Text padded on the left with the leading characters of Muster to Muster's length;
// never cut. FuelleLinks("12", "00000") == "00012".
std::string FuelleLinks(std::string_view Text, std::string_view Muster);
// Every non-overlapping occurrence of Alt, left to right, replaced by Neu.
std::string ErsetzeAlle(std::string_view Text, std::string_view Alt, std::string_view Neu);
std::string Trim(std::string_view Text);
// Text without the control characters and blanks at either end (every byte up to ' ').
std::string_view TrimView(std::string_view Text);

// Fixed-point text with Stellen decimals, the value rounded to at most 10 significant
// digits, Komma as decimal character, no thousands separators. The number writer of
// all text outputs.
std::string FloatToStrKomma(double Wert, int Stellen, char Komma);
// Text with Komma as decimal character, read in the locale's number format. Raises
// EKonvertierungsFehler on text that is not a number.
double StrToFloatKomma(std::string_view Text, char Komma);
std::int32_t StrToIntKomma(std::string_view Text, char Komma);
// The conversions of the locale's number format itself.
double StrToFloat(std::string_view Text);
std::int32_t StrToInt(std::string_view Text);
bool IstInteger(std::string_view Text);
bool IstZahl(std::string_view Text);
// Shortest text that reads back as the same value, in the locale's format.
std::string FloatToStr(double Wert);

std::string BytesToHex(const std::vector<std::uint8_t>& Bytes);
std::vector<std::uint8_t> RealToBytes(double Wert);
std::vector<std::uint8_t> IntToBytes(std::int32_t Wert);
std::vector<std::uint8_t> AddBytes(const std::vector<std::uint8_t>& A,
                                   const std::vector<std::uint8_t>& B);

// Files of a folder tree, breadth-first (the folder, then its subfolders in name order),
// whose name begins with Anfang, whose name up to the first "." ends with Ende and whose
// extension equals Erweiterung, all without regard to case; hidden entries are skipped.
void SucheDateien(const std::string& Ordner, const std::string& Anfang, const std::string& Ende,
                  std::vector<std::string>& Liste, const std::string& Erweiterung);
// Copies the plain files of Quellordner that match Maske ("*.*" or empty: all) into
// Zielordner, overwriting.
void KopiereDateien(const std::string& Quellordner, const std::string& Zielordner,
                    const std::string& Maske);
// Appends the bytes of Quelle to Ziel (created when missing).
void HaengeDateiAn(const std::string& Quelle, const std::string& Ziel);
// Appends the lines of Quelle to Ziel with CR LF, both UTF-8 (a new or empty target
// first gets the byte-order mark) or both Windows-1252.
void HaengeTextdateiAn(const std::string& Quelle, const std::string& Ziel, bool UTF8);

// The character conversion table applied to every text read from drawings and
// land-register files: entry c replaces the character of Windows-1252 code c. Tables
// are written for the code page (for example 132 -> 228 turns the DOS "ä" into the
// Windows one), so characters are looked up by their Windows-1252 code.
class TZeichentabelle {
 public:
  TZeichentabelle() { Zuruecksetzen(); }
  // Every entry maps to itself.
  void Zuruecksetzen();
  // Resets, then reads the file: "Rem"/"REM" lines are comments; "from" TAB "to" maps
  // code from to code to when both lie in 1..254. A missing file raises EFehler.
  void Lade(const std::string& Dateiname);
  // Resolves the first "%%nnn" drawing code, then maps every character.
  std::string KonvertiereText(std::string_view Text) const;
  std::uint8_t Eintrag(int Code) const { return tabelle_[static_cast<std::size_t>(Code) & 0xFF]; }

 private:
  std::uint8_t tabelle_[256];
};

// The process-wide table and its two operations.
TZeichentabelle& Zeichentabelle();
void LadeZeichentabelle(const std::string& Dateiname);
std::string KonvertiereText(std::string_view Text);

// Program version, as the window caption shows it.
std::string GetDateiVersion();

// The program folder, with a trailing "/": the executable's folder when it holds the
// tables (a build), else <prefix>/share/parzella/ beside the executable's bin/ (an
// install), else the executable's folder.
std::string ProgrammOrdner();
// Path with a trailing "/".
std::string MitTrenner(const std::string& Pfad);
// Name without folder / folder with trailing "/" / extension from the last "." (with it).
std::string DateiName(const std::string& Pfad);
std::string DateiOrdner(const std::string& Pfad);
std::string DateiErweiterung(const std::string& Pfad);
// Pfad with its extension replaced by Neu (appended when there is none).
std::string ErsetzeErweiterung(const std::string& Pfad, const std::string& Neu);
bool DateiExistiert(const std::string& Pfad);

}  // namespace parzella
