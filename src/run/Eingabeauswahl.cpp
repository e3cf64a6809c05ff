// The input selection of the main window: the file list and the community list.
#include <algorithm>
#include <unordered_set>

#include "core/Ansi.h"
#include "core/Fehler.h"
#include "core/StringDatei.h"
#include "run/HauptModell.h"
#include "topology/CodeTabellen.h"

namespace parzella {

namespace {

bool IstDXF(TFormat f) { return f == TFormat::DXFStiMBL || f == TFormat::DXFStiKG || f == TFormat::DXFVA; }

bool GleicherName(const std::string& a, const std::string& b) { return Gross(a) == Gross(b); }

// The list box sorts without regard to case.
bool VorEintrag(const std::string& a, const std::string& b) {
  const std::string x = Gross(a), y = Gross(b);
  return x != y ? x < y : a < b;
}

}  // namespace

// ---------------------------------------------------------------------------------
// File list

void THauptModell::Loeschen() {
  DateiListe.clear();
  DateiEintraege.clear();
  KGListe.clear();
  analyse_->Zuruecksetzen();
  // Unticking "Grundstücksdaten" releases the loaded land-register data.
  Grundstuecksdaten = false;
  Eigentuemerdaten = false;
  EigentuemerdatenAktiv = false;
  stufen_->FreigebenGDB();
}

void THauptModell::DateienHinzufuegen(const std::vector<std::string>& Pfade) {
  // A folder of a whole province holds tens of thousands of sheets: the names already
  // listed are looked up in a set, not compared one by one.
  std::unordered_set<std::string> vorhanden;
  if (E.DoppelteMBLIgnorieren)
    for (const auto& e : DateiEintraege) vorhanden.insert(Gross(e));
  for (const auto& pfad : Pfade) {
    std::string eintrag = DateiName(pfad);
    if (E.DoppelteMBLIgnorieren && !vorhanden.insert(Gross(eintrag)).second) continue;
    DateiEintraege.push_back(std::move(eintrag));
    DateiListe.push_back(pfad);
  }
}

void THauptModell::DoDateiDazu(const std::string& FileName) {
  DateienHinzufuegen({FileName});
  KGListe.clear();
  analyse_->Zuruecksetzen();
}

void THauptModell::DoOrdnerDazu(const std::string& Pfad) {
  std::vector<std::string> dateien;
  if (IstDXF(Format)) {
    SucheDateien(Pfad, "", "", dateien, ".DXF");
  } else if (Format == TFormat::ShapeSti) {
    // Deliveries of the current layout carry "..VGG_V2"; only without any of them are
    // the older "<KG>VGG" files taken.
    SucheDateien(Pfad, "", "VGG_V2", dateien, ".SHP");
    AktuellesShapeLayout = !dateien.empty();
    if (dateien.empty()) SucheDateien(Pfad, "", "VGG", dateien, ".SHP");
  } else {
    Dialoge.Warnung("Das gewählte Eingabeformat unterstützt keine Ordner!");
    return;
  }
  DateienHinzufuegen(dateien);
  KGListe.clear();
  analyse_->Zuruecksetzen();
}

void THauptModell::DateiEntfernen(std::size_t Index) {
  if (Index >= DateiListe.size()) return;
  DateiListe.erase(DateiListe.begin() + static_cast<std::ptrdiff_t>(Index));
  DateiEintraege.erase(DateiEintraege.begin() + static_cast<std::ptrdiff_t>(Index));
  KGListe.clear();
  analyse_->Zuruecksetzen();
}

std::string THauptModell::DateinameAusBlattNummer(const std::string& Blatt) const {
  const std::string name = "G" + Blatt + ".DXF";
  for (std::size_t i = 0; i < DateiEintraege.size(); ++i)
    if (GleicherName(DateiEintraege[i], name)) return DateiListe[i];
  return {};
}

void THauptModell::DoKGAnalyse(bool BereinigeKG) {
  if (Format != TFormat::DXFStiMBL && Format != TFormat::DXFStiKG && Format != TFormat::ShapeSti)
    throw EFehler("Ungültiges Format für KG-Analyse");
  try {
    if (Format == TFormat::DXFStiMBL)
      analyse_->AnalysiereBlaetter(*this, BereinigeKG);
    else if (Format == TFormat::DXFStiKG)
      analyse_->AnalysiereKGDateien(*this);
    else
      analyse_->AnalysiereShape(*this);
  } catch (const std::exception& e) {
    Protokolliere("Programmfehler aufgetreten:");
    Protokolliere(e.what());
    Loeschen();
    bFehlerAllgemein = true;
    throw;
  }
}

// ---------------------------------------------------------------------------------
// Community list

std::string THauptModell::KGEintrag(const std::string& KG) const {
  std::string pg, name;
  KGDaten(KG, pg, name);
  if (pg.empty()) pg = "00000";
  return KGItemOffset == 1 ? pg + " " + KG + " " + name : KG + " " + pg + " " + name;
}

bool THauptModell::KGDazu(const std::string& KG) {
  const std::string eintrag = KGEintrag(KG);
  const auto pos = std::lower_bound(KGListe.begin(), KGListe.end(), eintrag, VorEintrag);
  if (pos != KGListe.end() && *pos == eintrag) return false;
  KGListe.insert(pos, eintrag);
  return true;
}

void THauptModell::ZeigeKGListe(bool Protokollieren) {
  for (const auto& kg : analyse_->KGNummern(Format)) {
    if (KGDazu(kg) && Protokollieren) Protokolliere(KGEintrag(kg));
  }
}

void THauptModell::KGEntfernen(const std::vector<std::string>& Auswahl) {
  // In list order, as the list box hands over its selection.
  std::vector<std::string> eintraege;
  for (const auto& e : KGListe)
    if (std::find(Auswahl.begin(), Auswahl.end(), e) != Auswahl.end()) eintraege.push_back(e);
  for (const auto& eintrag : eintraege) {
    const std::string kg = GetFeld(eintrag, ' ', KGItemOffset);
    auto entferneDatei = [&](auto passt) {
      for (std::size_t i = DateiEintraege.size(); i-- > 0;)
        if (passt(DateiEintraege[i])) {
          DateiEintraege.erase(DateiEintraege.begin() + static_cast<std::ptrdiff_t>(i));
          DateiListe.erase(DateiListe.begin() + static_cast<std::ptrdiff_t>(i));
        }
    };
    if (Format == TFormat::DXFStiMBL) {
      analyse_->EntferneKG(kg);
      entferneDatei([&](const std::string& d) { return !analyse_->DateiBenoetigt(d); });
    } else if (Format == TFormat::DXFStiKG) {
      entferneDatei([&](const std::string& d) { return GleicherName(d, kg + ".dxf"); });
    } else {
      // The boundary layer of the community, in the older or the current layout.
      entferneDatei([&](const std::string& d) {
        return GleicherName(d, kg + "VGG.shp") || GleicherName(d, kg + "VGG_V2.shp");
      });
    }
    KGListe.erase(std::remove(KGListe.begin(), KGListe.end(), eintrag), KGListe.end());
  }
}

void THauptModell::SortiereKGEintraege() { std::sort(KGListe.begin(), KGListe.end(), VorEintrag); }

void THauptModell::SortiereKGListe() {
  KGItemOffset = KGItemOffset == 1 ? 0 : 1;
  for (auto& e : KGListe) {
    const std::size_t erster = e.find(' ');
    if (erster == std::string::npos) continue;
    const std::size_t zweiter = e.find(' ', erster + 1);
    const std::string a = e.substr(0, erster);
    const std::string b = e.substr(erster + 1, zweiter == std::string::npos ? std::string::npos : zweiter - erster - 1);
    const std::string rest = zweiter == std::string::npos ? std::string() : e.substr(zweiter);
    e = b + " " + a + rest;
  }
  SortiereKGEintraege();
}

std::string THauptModell::SortierKnopfText() const {
  return KGItemOffset == 0 ? "Sortiere nach PG-Nummer" : "Sortiere nach KG-Nummer";
}

// ---------------------------------------------------------------------------------
// Land-register check boxes

bool THauptModell::WaehleGrundstuecksdaten(bool An) {
  if (Batch) return Grundstuecksdaten;
  auto aus = [&] {
    Grundstuecksdaten = false;
    Eigentuemerdaten = false;
    EigentuemerdatenAktiv = false;
    stufen_->FreigebenGDB();
    return false;
  };
  if (!An) return aus();
  if (E.Stichtagsdaten) {
    // The files are read per community during the run.
    const auto ordner = Dialoge.WaehleOrdner("GDB-Grundstücksdateien wählen");
    if (!ordner) return aus();
    GDBGrundstueckOrdner = MitTrenner(*ordner);
  } else {
    const auto datei = Dialoge.DateiOeffnen("GDB-Datei mit Grundstücksdaten:",
                                            "Textdateien (*.txt; *.asc)|*.txt; *.asc|Alle Dateien (*.*)|*.*");
    if (!datei || !DateiExistiert(*datei)) return aus();
    try {
      Dialoge.Sanduhr(true);
      stufen_->LadeGDBDatei(*datei, false, false);
      Dialoge.Sanduhr(false);
    } catch (const std::exception& e) {
      Dialoge.Sanduhr(false);
      Dialoge.Fehler(e.what());
      return aus();
    }
  }
  Grundstuecksdaten = true;
  EigentuemerdatenAktiv = true;
  return true;
}

bool THauptModell::WaehleEigentuemerdaten(bool An) {
  if (Batch) return Eigentuemerdaten;
  auto aus = [&] {
    Eigentuemerdaten = false;
    stufen_->FreigebenGDBEigentuemer();
    return false;
  };
  if (!An || !EigentuemerdatenAktiv) return aus();
  if (E.Stichtagsdaten) {
    const auto ordner = Dialoge.WaehleOrdner("GDB-Eigentümerdateien wählen");
    if (!ordner) return aus();
    GDBEigentuemerOrdner = MitTrenner(*ordner);
  } else {
    const auto datei = Dialoge.DateiOeffnen("GDB-Datei mit Eigentümerdaten:",
                                            "Textdateien (*.txt; *.asc)|*.txt; *.asc|Alle Dateien (*.*)|*.*");
    if (!datei || !DateiExistiert(*datei)) return aus();
    try {
      Dialoge.Sanduhr(true);
      LadeZeichentabelle(E.TextTab);
      stufen_->LadeGDBDatei(*datei, true, E.GDBEigFilterAustria);
      Dialoge.Sanduhr(false);
    } catch (const std::exception& e) {
      Dialoge.Sanduhr(false);
      Dialoge.Fehler(e.what());
      return aus();
    }
  }
  Eigentuemerdaten = true;
  return true;
}

}  // namespace parzella
