// A drawing read as pairs of lines: group code, value. Shared by the sheet analysis
// and the drawing reader.
//
// The group code is converted with the import decimal character; a code line that does
// not convert, or a code line without its value line, means the file is damaged (cut
// off, or not a text drawing) and raises EEingabeFehler naming the file and the line.
// The value is trimmed and cut to 255 characters; the code line is kept exactly as
// read (its leading blanks included), since it is what the drawing writer copies.
//
// Numbers of the drawing go through Zahl and Koordinate, which refuse what is not a
// finite number, and coordinates beyond any Austrian survey: such values would be
// carried into boxes and grids sized by them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/FileStreamLine.h"
#include "readers/Koordinatenbereich.h"

namespace parzella {

class TDXFPaarLeser {
 public:
  // Opens the drawing (line reader by nurMSDOS); raises EDateiFehler.
  TDXFPaarLeser(const std::string& Datei, bool NurMSDOS, char Komma);

  // The next pair; false at the end of the file (the group code is then -1).
  bool LesePaar();
  // The next group code line alone (the value is not read).
  void LeseCode();

  // The current value as a number, as a coordinate (|value| at most
  // kMaxKoordinate metres) and as a whole number; anything else raises EEingabeFehler.
  double Zahl() const;
  double Koordinate() const;
  std::int32_t Ganzzahl() const;
  // Raises EEingabeFehler: "<file>, Zeile <n>: <Was>".
  [[noreturn]] void Fehler(const std::string& Was) const;

  const std::string& Datei() const { return datei_; }
  // Number of the line read last (1-based): the value line after LesePaar.
  std::int64_t ZeilenNr() const { return zeile_; }
  // Forgets the current pair: the next dispatch reads a fresh one.
  void Verwerfen() { Code = -1; }
  bool Eof() { return leser_->Eof(); }

  std::int32_t Code = -1;
  std::string CodeZeile;
  std::string Wert;
  // Off: CodeZeile is not kept (a reader that copies no lines saves the copy).
  bool MitCodeZeile = true;

 private:
  bool LeseZeile(std::string& Ziel);
  bool LeseRoh(std::string_view& Zeile, bool& Ascii);

  std::string datei_;
  std::unique_ptr<TFileStreamLine> leser_;
  char komma_;
  std::int64_t zeile_ = 0;
};


// Group codes the way the drawing reader converts them: leading blanks, a sign and
// decimal digits; anything else is no group code.
bool LeseGruppencode(std::string_view Zeile, char Komma, std::int32_t& Code);

}  // namespace parzella
