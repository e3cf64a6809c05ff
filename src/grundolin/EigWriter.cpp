/*
 * Gives every owner read from a file a place in one text pool and an output row, and writes that
 * row to a dBASE table with a key table or to a pair of loader files. A command calls BeforeWrite
 * with the output folder, then Write for each owner built by NimmAuf, and finishes with AfterWrite
 * or drops everything with Verwerfen. Each owner keeps one start position per text in FEigPuffer,
 * and each text ends where the next one starts. Each Write first checks that its table or file is
 * open, so a call outside that bracket writes nothing.
 */
#include "grundolin/EigWriter.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "core/Ansi.h"
#include "core/Fehler.h"
#include "core/SichereDatei.h"
#include "core/StringDatei.h"
#include "writers/Eigentuemerdateien.h"
#include "writers/Ladetext.h"
#include "writers/shape/ShapeDateien.h"

namespace fs = std::filesystem;

namespace parzella {

namespace {

// True only for an ID of at least 14 characters whose line-number part (characters 10 to 13,
// counted from 0) is "0000"; a shorter ID counts as having a line number and is written.
bool OhneZeilennummer(const TEig& E) {
  const std::string_view id = E.ID.Ansi();
  return id.size() >= 14 && id.substr(10, 4) == "0000";
}

}  // namespace

// ---------------------------------------------------------------------------------
// TEigWriter

TEigWriter::~TEigWriter() = default;

void TEigWriter::BeforeWrite(const std::string&) {}
void TEigWriter::Write(TEig) {}
void TEigWriter::AfterWrite() {}
void TEigWriter::Verwerfen() {}

// Von and Bis are 1-based, and Bis is where the next text starts. Example: pool "DrHuber" with Von
// 3 and Bis 8 gives substr(2, 5) = "Huber". Von below 1, Bis not above Von (an empty text) or Bis
// past the end of the pool give an empty view.
std::string_view TEigWriter::Text(std::int32_t Von, std::int32_t Bis) const {
  if (Von < 1 || Bis - Von < 1 || static_cast<std::size_t>(Bis - 1) > FEigPuffer.size()) return {};
  return std::string_view(FEigPuffer).substr(static_cast<std::size_t>(Von - 1), static_cast<std::size_t>(Bis - Von));
}

// The size check runs before anything is appended, so a rejected owner leaves the pool as it was.
// Example: on an empty pool the texts "Dr" and "Huber" get TitelVor 1 and Name 3, and the next
// text starts at 8; NextEig marks the end of the last text.
TEig TEigWriter::NimmAuf(const TEIGSatz& S) {
  std::size_t neu = FEigPuffer.size();
  for (const std::string& t : S.Texte) neu += t.size();
  // The positions are 32-bit.
  if (neu + 1 > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    throw EFehler("Eigentümerdaten: der Textspeicher fasst nicht mehr als 2 GB");
  TEig e;
  e.ID.SetzeAnsi(S.Schluessel.substr(0, 20));
  e.Zaehler = S.ZAEHLER;
  e.Nenner = S.NENNER;
  e.Geb_Datum.Setze(S.GEBURTSDATUM);
  e.JUR.Setze(S.IST_JURISTISCH);
  e.RA.Setze(S.REGISTERART);
  std::int32_t* pos[] = {&e.TitelVor,   &e.Name, &e.VorName,  &e.TitelNach, &e.Vertretung,
                         &e.RC,         &e.Adresse1, &e.Adresse2};
  for (int k = 0; k < kAnzahlEigentuemerTexte; ++k) {
    *pos[k] = static_cast<std::int32_t>(FEigPuffer.size() + 1);
    FEigPuffer += S.Texte[k];
  }
  e.NextEig = static_cast<std::int32_t>(FEigPuffer.size() + 1);
  return e;
}

// The pool texts go in unchanged. Only the four short fields are checked byte by byte, and a field
// with any byte of 0x80 or above is converted into its own buffer (p1 to p4); these buffers live
// until SetzeEigentuemerZeile has taken the row.
const TEigentuemerZeile& TEigWriter::Zeile(const TEig& E) {
  const std::array<std::string_view, 8> texte = {Get_TitelVor(E),   Get_Name(E), Get_VorName(E),  Get_TitelNach(E),
                                                 Get_Vertretung(E), Get_RC(E),   Get_Adresse1(E), Get_Adresse2(E)};
  // The short fields are Windows-1252; plain ASCII is UTF-8 as it stands.
  auto text = [&](std::string_view Ansi, std::string& Puffer) -> std::string_view {
    for (unsigned char c : Ansi)
      if (c >= 0x80) return Puffer = AnsiToUtf8(Ansi);
    return Ansi;
  };
  std::string p1, p2, p3, p4;
  SetzeEigentuemerZeile(zeile_, text(E.ID.Ansi(), p1), E.Zaehler, E.Nenner, texte, text(E.Geb_Datum.Ansi(), p2),
                        text(E.JUR.Ansi(), p3), text(E.RA.Ansi(), p4));
  return zeile_;
}

// ---------------------------------------------------------------------------------
// TEigWriterShape

TEigWriterShape::TEigWriterShape() = default;
TEigWriterShape::~TEigWriterShape() = default;

// Each command starts with an empty key set and a zero row count, so duplicates are found only
// within one command.
void TEigWriterShape::BeforeWrite(const std::string& Path) {
  pfad_ = MitTrenner(Path);
  schluessel_.clear();
  zeilen_ = 0;
  FTable = std::make_unique<TShapeEbene>(pfad_ + "ez_eigentuemer", 0, EigentuemerDbfFelder(), FdBaseUTF8, true);
  FTableINDX = std::make_unique<TShapeEbene>(pfad_ + "ez_eigentuemer_indx", 0,
                                             std::vector<TDbfFeld>{{"ID", 'C', 20, 0}}, false, true);
}

// The duplicate test uses the raw ID bytes: the first owner with a key is written, and later ones
// are dropped without being counted. The key table row is written before the owner row.
void TEigWriterShape::Write(TEig Eig) {
  if (!FTable) return;
  std::string id(Eig.ID.Ansi());
  if (!schluessel_.insert(id).second) return;
  FTableINDX->Schreibe({Eig.ID.Text()});
  EigentuemerDbfWerte(Zeile(Eig), felder_);
  FTable->Schreibe(felder_);
  ++zeilen_;
}

// The tables are finished before the code-page file is written; resetting them makes a second
// AfterWrite, or any later Write, do nothing.
void TEigWriterShape::AfterWrite() {
  if (!FTable) return;
  FTable->Abschliessen();
  FTableINDX->Abschliessen();
  SchreibeDateiSicher(pfad_ + "ez_eigentuemer.cpg", FdBaseUTF8 ? "UTF-8" : "ANSI 1252");
  FTable.reset();
  FTableINDX.reset();
}

void TEigWriterShape::Verwerfen() {
  FTable.reset();
  FTableINDX.reset();
}

// ---------------------------------------------------------------------------------
// Loader files

TEigWriterLade::TEigWriterLade(std::string Programmordner, char Trenner, std::string EigDatei, std::string EzDatei,
                               bool MitBOM)
    : programmordner_(MitTrenner(Programmordner)),
      trenner_(Trenner),
      eigName_(std::move(EigDatei)),
      ezName_(std::move(EzDatei)),
      mitBOM_(MitBOM) {}

TEigWriterLade::~TEigWriterLade() = default;

void TEigWriterLade::Kopiere(const std::string& Quelle, const std::string& Ziel) {
  if (!DateiExistiert(Quelle)) return;
  SchreibeDateiSicher(Ziel, LeseGanzeDatei(Quelle));
}

// Uses pfad_, which each BeforeWrite sets before calling this; the Path argument is not read. The
// counter, the six texts and the row count start again, so IDs begin at 1 in each command.
void TEigWriterLade::OeffneDateien(const std::string& Path) {
  FZaehler = 0;
  attribut_.clear();
  zeilen_ = 0;
  auto oeffne = [&](const std::string& Name, bool Utf16) {
    const std::string ziel = pfad_ + Name;
    std::error_code ec;
    // Emptiness is judged before the file is opened for appending, so the byte-order mark goes
    // only at the start of a new or empty UTF-16 file and never into the middle of a continued
    // one. When the size cannot be read, file_size reports a non-zero error value and no mark is
    // written.
    const bool leer = !fs::exists(ziel, ec) || fs::file_size(ziel, ec) == 0;
    auto d = std::make_unique<TSichereDatei>(ziel, TSichereDatei::TModus::Anhaengen);
    if (Utf16 && leer && mitBOM_) d->Schreibe("\xFF\xFE");
    return d;
  };
  (void)Path;
  eig_ = oeffne(eigName_, true);
  ez_ = oeffne(ezName_, false);
}

void TEigWriterLade::Write(TEig Eig) {
  // Folio lines (line number "0000") and calls outside BeforeWrite/AfterWrite write nothing and do
  // not advance the ID.
  if (!eig_ || OhneZeilennummer(Eig)) return;
  const TEigentuemerZeile& z = Zeile(Eig);
  // Pre-increment, so the first owner gets "1"; the same ID goes into both files and links their
  // rows.
  const std::string id = std::to_string(++FZaehler);
  if (attribut_.empty()) attribut_ = {FKennung, FVonDatum, FBisDatum, FVonAZ, FBisAZ, FProjekt};
  EigFelder(z, id, felder_);
  zeilenText_.clear();
  LadeZeileAn(zeilenText_, puffer_, felder_, trenner_, true, eig_->Ziel());
  eig_->Schreibe(zeilenText_);
  EigentuemerEZFelder(z, id, FProjekt, felder_);
  zeilenText_.clear();
  LadeZeileAn(zeilenText_, puffer_, felder_, trenner_, false, ez_->Ziel());
  ez_->Schreibe(zeilenText_);
  ++zeilen_;
}

void TEigWriterLade::AfterWrite() {
  if (!eig_) return;
  eig_->Schliesse();
  ez_->Schliesse();
  eig_.reset();
  ez_.reset();
}

void TEigWriterLade::Verwerfen() {
  eig_.reset();
  ez_.reset();
}

TEigWriterOracle::TEigWriterOracle(std::string Programmordner)
    : TEigWriterLade(std::move(Programmordner), '|', "EZ_EIG.TXT", "EZ_EIG_EZ.TXT", true) {}

void TEigWriterOracle::BeforeWrite(const std::string& Path) {
  pfad_ = MitTrenner(Path);
  // The data files first: a folder that takes no file fails before anything is written.
  OeffneDateien(pfad_);
  const std::string vorlagen = programmordner_ + "Spatial/ControlFiles/";
  for (const char* d : {"LEZ.con", "LEZ_EIG.con", "LEZ_EIG_EZ.con"}) Kopiere(vorlagen + d, pfad_ + d);
  // The connect text is for the user to fill in; no password is ever written here.
  SchreibeDateiSicher(pfad_ + "LOAD.BAT",
                      "SQLLDR UserID=User/Password@Host Control=LEZ_EIG.con log=LEZ_EIG.log bad=LEZ_EIG.bad "
                      "Errors=2000000000\r\n"
                      "SQLLDR UserID=User/Password@Host Control=LEZ_EIG_EZ.con log=LEZ_EIG_EZ.log bad=LEZ_EIG_EZ.bad "
                      "Errors=2000000000\r\n");
}

void TEigWriterOracle::EigFelder(const TEigentuemerZeile& Z, const std::string& ID, std::vector<std::string>& F) const {
  OracleEigentuemerFelder(Z, ID, attribut_, F);
}

TEigWriterSQL::TEigWriterSQL(std::string Programmordner)
    : TEigWriterLade(std::move(Programmordner), '\t', "EL_EIG_IMP.TXT", "EL_EIG_EL.TXT", false) {}

// Follows the same order as the Oracle writer: data files first, then the format files, then
// Load.bat copied from its template. Because Kopiere skips a missing template, no Load.bat is
// written then.
void TEigWriterSQL::BeforeWrite(const std::string& Path) {
  pfad_ = MitTrenner(Path);
  OeffneDateien(pfad_);
  const std::string vorlagen = programmordner_ + "SQLServer/ControlFiles/";
  for (const char* d : {"EL_EIG_IMP.fmt", "EL_EIG_EL.fmt"}) Kopiere(vorlagen + d, pfad_ + d);
  Kopiere(vorlagen + "Dummy_Load.txt", pfad_ + "Load.bat");
}

void TEigWriterSQL::EigFelder(const TEigentuemerZeile& Z, const std::string& ID, std::vector<std::string>& F) const {
  SQLServerEigentuemerFelder(Z, ID, attribut_, F);
}

}  // namespace parzella
