#include "readers/ShapeLoaderStruktur.h"

#include <filesystem>

#include "core/Ansi.h"
#include "core/Fehler.h"

namespace fs = std::filesystem;

namespace parzella {

namespace {

const char* Geometrie(std::int32_t Grundtyp) {
  switch (Grundtyp) {
    case kShapePunkt: return "Punkt";
    case kShapePolylinie: return "Linie";
    case kShapePolygon: return "Fläche";
    default: return "unbekannt";
  }
}

}  // namespace

std::string DateiOhneGrossKlein(const std::string& Pfad) {
  const fs::path pfad(Pfad);
  std::error_code ec;
  if (fs::exists(pfad, ec)) return Pfad;
  const std::string gesucht = Gross(pfad.filename().string());
  const fs::path ordner = pfad.parent_path().empty() ? fs::path(".") : pfad.parent_path();
  for (fs::directory_iterator it(ordner, ec), ende; !ec && it != ende; it.increment(ec))
    if (Gross(it->path().filename().string()) == gesucht) return (pfad.parent_path() / it->path().filename()).string();
  return Pfad;
}

std::string ShapeBegleitdatei(const std::string& ShpPfad, const std::string& Endung) {
  const fs::path pfad(ShpPfad);
  const std::string name = pfad.filename().string();
  return DateiOhneGrossKlein((pfad.parent_path() / (name.substr(0, name.find('.')) + Endung)).string());
}

TShapeLoaderStruktur::TShapeLoaderStruktur() = default;
TShapeLoaderStruktur::~TShapeLoaderStruktur() = default;

void TShapeLoaderStruktur::SetFileName(const std::string& Wert) {
  FDatei.reset();
  FFileName = Wert;
}

const TShapeDatei& TShapeLoaderStruktur::Datei() {
  if (!FDatei) {
    if (FFileName.empty()) throw EFehler("Dem Shape-Lader ist keine Datei genannt.");
    FDatei = std::make_unique<TShapeDatei>(TShapeDatei::Lies(FFileName, ShapeBegleitdatei(FFileName, ".shx")));
  }
  return *FDatei;
}

std::int32_t TShapeLoaderStruktur::AnzahlSaetze() { return Datei().AnzahlSaetze(); }

void TShapeLoaderStruktur::Load() {
  const std::int32_t n = Datei().AnzahlSaetze();
  FHasHoles = false;
  for (std::int32_t i = 1; i <= n; ++i) LiesSatz(i, i);
  if (FHasHoles && PolyArray() != nullptr) PolyArray()->BereinigeHoles();
}

void TShapeLoaderStruktur::LoadRecord(std::int32_t RecNum, std::int32_t UserFlag) {
  FHasHoles = false;
  LiesSatz(RecNum, UserFlag);
  if (FHasHoles && PolyArray() != nullptr) PolyArray()->BereinigeHoles();
}

void TShapeLoaderStruktur::LiesSatz(std::int32_t RecNum, std::int32_t UserFlag) {
  FUserFlag = UserFlag < 0 ? RecNum : UserFlag;
  const TShapeDatei& datei = Datei();
  datei.LiesSatz(RecNum, FSatz);
  const std::int32_t grund = FSatz.Grundtyp();
  if (ErwarteterTyp != 0 && grund != ErwarteterTyp)
    throw EEingabeFehler("Datensatz " + std::to_string(RecNum) + " hat den Shapetyp " + std::to_string(FSatz.Typ) + " (" +
                  Geometrie(grund) + "), diese Schicht enthält aber " + Geometrie(ErwarteterTyp) + "-Objekte.\n" +
                  datei.Name());
  FHasZ = FSatz.HatZ;
  FHasM = FSatz.HatM;
  FPunktPos = 0;
  FCheckHole = false;
  switch (grund) {
    case kShapePunkt: {
      double r = FSatz.Rechts[0], h = FSatz.Hoch[0];
      NeuerPunkt(r, h, FHasZ ? FSatz.Z[0] : 0.0, FHasM ? FSatz.M[0] : 0.0);
      break;
    }
    case kShapePolylinie: LiesPolyline(); break;
    case kShapePolygon: LiesPolygon(); break;
    default: break;
  }
}

void TShapeLoaderStruktur::LiesPolyline() {
  const std::size_t teile = FSatz.Teile.size();
  if (teile > 1) FHasHoles = true;
  for (std::size_t k = 0; k < teile; ++k) LiesPolylineTeil(FSatz.TeilLaenge(k));
}

void TShapeLoaderStruktur::LiesPolygon() {
  FCheckHole = true;
  const std::size_t teile = FSatz.Teile.size();
  if (teile > 1) FHasHoles = true;
  for (std::size_t k = 0; k < teile; ++k) {
    BeginnePolygon();
    LiesNaechstePunkte(FSatz.TeilLaenge(k));
    BeendePolygon();
  }
}

void TShapeLoaderStruktur::LiesPolylineTeil(std::int32_t Anzahl) {
  BeginnePolyline();
  LiesNaechstePunkte(Anzahl);
  BeendePolyline();
}

void TShapeLoaderStruktur::LiesNaechstePunkte(std::int32_t Anzahl) {
  // The record's parts lie within its points (checked when it was parsed).
  const auto anfang = static_cast<std::size_t>(FPunktPos);
  const double* z = FHasZ && FSatz.Z.size() == FSatz.Rechts.size() ? FSatz.Z.data() + anfang : nullptr;
  LiesPunkte(FSatz.Rechts.data() + anfang, FSatz.Hoch.data() + anfang, z, Anzahl);
  FPunktPos += Anzahl;
}

}  // namespace parzella
