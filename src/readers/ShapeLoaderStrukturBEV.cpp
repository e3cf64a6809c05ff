#include "readers/ShapeLoaderStrukturBEV.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "core/Ansi.h"
#include "core/Fehler.h"
#include "core/StringDatei.h"
#include "geometry/Geometrie.h"
#include "platform/DbfTabelle.h"
#include "topology/Struktur.h"

namespace fs = std::filesystem;

namespace parzella {

namespace {

std::string Code(std::int32_t Wert) { return FuelleLinks(std::to_string(Wert), "000"); }

std::int32_t AlsZahl(const std::string& Text) {
  std::int32_t w = 0;
  const auto r = std::from_chars(Text.data(), Text.data() + Text.size(), w);
  return r.ec == std::errc() ? w : 0;
}

}  // namespace

// ---------------------------------------------------------------------------------
// Common part: the attribute table

TDbfTabelle& TShapeLoaderStrukturBEV::T() const {
  if (Table == nullptr) throw EFehler("Dem Shape-Lader ist keine dBASE-Tabelle zugeordnet.");
  return *Table;
}

std::string TShapeLoaderStrukturBEV::Text(const std::string& Feld) const { return T().Text(Satz, Feld); }
std::int32_t TShapeLoaderStrukturBEV::Ganz(const std::string& Feld) const { return T().Ganz(Satz, Feld); }
double TShapeLoaderStrukturBEV::Zahl(const std::string& Feld) const { return T().Zahl(Satz, Feld); }

void TShapeLoaderStrukturBEV::LadeSatz(std::int32_t RecNum, std::int32_t UserFlag) {
  Satz = RecNum;
  LoadRecord(RecNum, UserFlag);
}

// ---------------------------------------------------------------------------------
// Point layers

TShapeLoaderStrukturBEVPkt::TShapeLoaderStrukturBEVPkt() { ErwarteterTyp = kShapePunkt; }

std::int32_t TShapeLoaderStrukturBEVPkt::NeuerPunkt(double& R, double& H, double, double) {
  if (FfldTyp < 0) {
    FfldTyp = T().Feld(TypName);
    if (FfldTyp < 0) throw EEingabeFehler(FeldFehltText(TypName) + "\n" + T().Pfad());
  }
  const std::int32_t wert = Ganz(TypName);
  TStruktur* s = Struktur;

  if (wert == 400) {
    // A sheet of the delivery; its meridian is the meridian of the data.
    const std::string meridian = Text("KZNATUR");
    if (Meridian == 0) Meridian = AlsZahl(meridian);
    if (BlattTab != nullptr) {
      TShapeBlatt b;
      b.Nummer.SetzeAnsi(Text("NR"));
      b.Datum = Stichtag;
      b.Massstab.SetzeAnsi(Text("TEXTGR"));
      b.Praefix.SetzeAnsi(Text("IND"));
      b.Meridian.SetzeAnsi(meridian);
      b.RechtsMin = R - 0.1;
      b.HochMin = H - 0.1;
      b.RechtsMax = b.RechtsMin + 625.0;
      b.HochMax = b.HochMin + 500.0;
      BlattTab->Insert(b);
    }
    return 0;
  }
  if (wert == 500) {
    if (LabelTab != nullptr) {
      TShapeLabel l;
      l.KG.SetzeAnsi(FuelleLinks(std::to_string(FUserFlag), "00000"));
      l.Rechts = R;
      l.Hoch = H;
      LabelTab->Insert(l);
    }
    return 0;
  }
  // Everything else goes into the community's structure set; the delivery analysis
  // reads only sheets and labels.
  if (s == nullptr || wert == 300) return 0;

  auto kg = [&] { return FuelleLinks(Text("KG"), "00000"); };
  switch (wert) {
    case 1:
    case 2:
    case 3: {
      TGSTNummer n;
      n.Rechts = R;
      n.Hoch = H;
      n.TextRechts = wert == 3 ? Zahl("RW_PFNR") : R;
      n.TextHoch = wert == 3 ? Zahl("HW_PFNR") : H;
      n.Drehung = Zahl("ROT_GNR");
      n.Art.SetzeAnsi(Text("RSTATUS") == "G" ? "G" : "");
      n.Layer.SetzeAnsi(wert == 3 ? "PN" : "GN");
      const std::string gnr = Text("GNR");
      if (wert == 2) {
        n.Nummer.SetzeAnsi(GetFeld(gnr, '/', 0));
        n.Unternummer.SetzeAnsi(GetFeld(gnr, '/', 1));
      } else {
        n.Nummer.SetzeAnsi(gnr);
      }
      n.KG.SetzeAnsi(kg());
      n.Datum = Stichtag;
      s->NeueGSTNummer(n);
      if (wert == 3) {
        // The field holds the direction from the text to the tip; the arrow points back.
        double drehung = Zahl("ROT_PF") + 180.0;
        drehung = std::fmod(drehung, 360.0);
        if (drehung < 0) drehung += 360.0;
        TSymbol pfeil;
        pfeil.Name.SetzeAnsi("GNP");
        pfeil.Layer.SetzeAnsi("PN");
        pfeil.Rechts = R;
        pfeil.Hoch = H;
        pfeil.Drehung = drehung;
        pfeil.Massstab = 1;
        pfeil.Verweis = -1;
        pfeil.GSTNummer = s->GSTNummern.NumItems();
        s->NeuesSymbol(pfeil);
      }
      return 0;
    }
    case 20:
    case 24:
    case 25:
    case 124:
    case 220:
    case 224:
    case 225: {
      TGrenzpunkt g;
      g.Name.SetzeAnsi("FIG" + Code(wert));
      g.Nummer.SetzeAnsi(Text("PNR"));
      g.Tag.SetzeAnsi(kg() + "*" + Text("IND") + "*" + Text(FallzahlFeld) + "*" + Text("KZNATUR"));
      g.Text.SetzeAnsi(Text("SGP_NR"));
      g.DRechts = Zahl("RW_PNR") - R;
      g.DHoch = Zahl("HW_PNR") - H;
      s->NeuerGrenzpunkt(g, R, H);
      return 0;
    }
    case 130: {
      TGrenzpunkt g;
      g.Name.SetzeAnsi("FIG124");
      s->NeuerGrenzpunkt(g, R, H);
      return 0;
    }
    case 200: {
      TText t;
      t.Text.SetzeAnsi(Text("TEXT"));
      t.Rechts = R;
      t.Hoch = H;
      t.Drehung = Zahl("ROT_NR");
      t.Hoehe = Zahl("TEXTGR");
      t.Ausrichtung = u'9';
      TStruktur::TextPlatzieren(t);
      s->NeuerText(t);
      return 0;
    }
    default: break;
  }

  TSymbol symbol;
  symbol.Layer.SetzeAnsi("SS");
  symbol.Rechts = R;
  symbol.Hoch = H;
  symbol.Verweis = -1;
  symbol.GSTNummer = -1;
  if (TypName != "TYP") {
    // The land-use symbol layer: a legal mark (NS_RECHT) or the symbol of the use.
    const std::int32_t recht = Ganz("NS_RECHT");
    const bool verkleinert = Ganz("MST_NS") == 1;
    const double drehung = Zahl("ROT_NS");
    if (recht < 1) {
      TNutzungsSymbol n;
      n.Name.SetzeAnsi("FIG" + Code(wert));
      n.KG.SetzeAnsi(kg());
      n.Layer.SetzeAnsi(verkleinert ? "VS" : "NS");
      n.Massstab = verkleinert ? 1.75 : 1.0;
      n.Drehung = drehung;
      n.Rechts = R;
      n.Hoch = H;
      s->NeuesNutzungsSymbol(n);
      return 0;
    }
    symbol.Name.SetzeAnsi("FIG" + Code(recht));
    symbol.Drehung = drehung;
    symbol.Massstab = verkleinert ? 1.75 : 1.0;
  } else {
    symbol.Name.SetzeAnsi("FIG" + Code(wert));
    symbol.Drehung = Zahl("ROT_NR");
    symbol.Massstab = 1.0;
  }
  s->NeuesSymbol(symbol);
  return 0;
}

std::int32_t TShapeLoaderStrukturBEVFP::NeuerPunkt(double& R, double& H, double, double) {
  if (FfldTyp < 0) {
    FfldTyp = T().Feld(TypName);
    if (FfldTyp < 0) throw EEingabeFehler(FeldFehltText(TypName) + "\n" + T().Pfad());
  }
  if (Struktur == nullptr) return 0;
  const std::string typ = Text(TypName);
  const std::string kg = FuelleLinks(Text("KG"), "00000");
  TFestpunkt f;
  f.Rechts = R;
  f.Hoch = H;
  if (typ == "TP") {
    f.Name.SetzeAnsi("FIG011");
    f.Nummer.SetzeAnsi(Text("PNR") + "-" + Text("OEK"));
    f.Tag.SetzeAnsi(Text("KZ_IND") + "*" + Text("HOEHE"));
  } else if (typ == "EP") {
    f.Name.SetzeAnsi("FIG014");
    f.Nummer.SetzeAnsi(Text("PNR"));
    f.Tag.SetzeAnsi(kg + "*" + Text("KZ_IND") + "*" + Text("HOEHE"));
  } else if (typ == "HP") {
    f.Name.SetzeAnsi("FIG018");
    f.Nummer.SetzeAnsi(Text("PNR"));
    f.Tag.SetzeAnsi(Text("HOEHE"));
  } else if (typ == "PP") {
    f.Name.SetzeAnsi("FIG017");
    f.Nummer.SetzeAnsi(Text("PNR"));
    f.Tag.SetzeAnsi(kg + "*" + Text("KZ_IND") + "*" + Text(FallzahlFeld) + "*" + Text("HOEHE"));
  }
  Struktur->NeuerFestpunkt(f);
  return 0;
}

// ---------------------------------------------------------------------------------
// Line layers

TShapeLoaderStrukturBEVLine::TShapeLoaderStrukturBEVLine() { ErwarteterTyp = kShapePolylinie; }

std::int32_t TShapeLoaderStrukturBEVLine::NeuerPunkt(double& R, double& H, double Z, double M) {
  const std::int32_t klasse = FUserFlag;
  FUserFlag = -1;
  const std::int32_t r = TShapeLoaderStrukturBEV::NeuerPunkt(R, H, Z, M);
  FUserFlag = klasse;
  return r;
}

void TShapeLoaderStrukturBEVLine::PolylineFertig() {
  const std::int32_t klasse = FUserFlag;
  FUserFlag = -1;
  TShapeLoaderStrukturBEV::PolylineFertig();
  FUserFlag = klasse;
}

void TShapeLoaderStrukturBEVLine::LiesPolylineTeil(std::int32_t Anzahl) {
  if (FfldBOGEN_ID < 0) {
    FfldBOGEN_ID = T().Feld("BOGEN_ID");
    if (FfldBOGEN_ID < 0) throw EEingabeFehler(FeldFehltText("BOGEN_ID") + "\n" + T().Pfad());
  }
  if (!IgnoreArc && Anzahl > 2 && Ganz("BOGEN_ID") != 0) {
    // The authority stores an arc as points on it; its first, middle and last point
    // define it, and it is densified again with this loader's tolerance.
    const TShapeSatz& s = AktuellerSatz();
    const auto a = static_cast<std::size_t>(PunktPosition());
    const std::size_t m = a + static_cast<std::size_t>((Anzahl - 1) / 2);
    const std::size_t e = a + static_cast<std::size_t>(Anzahl - 1);
    const double r1 = s.Rechts[a], h1 = s.Hoch[a], rm = s.Rechts[m], hm = s.Hoch[m], r2 = s.Rechts[e], h2 = s.Hoch[e];
    UeberspringePunkte(Anzahl);
    double mr = 0, mh = 0, radius = 0;
    if (KreisDurchDreiPunkte(mr, mh, radius, r1, h1, rm, hm, r2, h2)) {
      // Counterclockwise when the middle point lies right of the chord P1 -> P2; more
      // than a half circle when the centre lies on the middle point's side.
      const bool gegenUhr = IstRechtsOderAuf(r1, h1, r2, h2, rm, hm);
      const bool groesser = IstRechtsOderAuf(r1, h1, r2, h2, mr, mh) == IstRechtsOderAuf(r1, h1, r2, h2, rm, hm);
      NeuerKreisbogen(r1, h1, r2, h2, mr, mh, radius, gegenUhr, groesser);
    } else {
      ZweiPunktSegment(r1, h1, r2, h2);
    }
    return;
  }
  TShapeLoaderStrukturBEV::LiesPolylineTeil(Anzahl);
}

// ---------------------------------------------------------------------------------
// The layer files of one community

std::string TShapeSchichten::Datei(const std::string& Schicht) const {
  return DateiOhneGrossKlein(Ordner + Anfang + Schicht + (Version2 ? "_V2" : "") + ".shp");
}

bool ZerlegeShapeName(const std::string& VGGDatei, TShapeSchichten& Schichten) {
  const fs::path pfad(VGGDatei);
  const std::string name = pfad.filename().string();
  const std::string gross = Gross(name);
  auto endetMit = [&](const std::string& e) { return gross.size() >= e.size() && gross.compare(gross.size() - e.size(), e.size(), e) == 0; };
  if (endetMit("VGG_V2.SHP")) {
    Schichten.Version2 = true;
    Schichten.Anfang = name.substr(0, name.size() - 10);
  } else if (endetMit("VGG.SHP")) {
    Schichten.Version2 = false;
    Schichten.Anfang = name.substr(0, name.size() - 7);
  } else {
    return false;
  }
  Schichten.Ordner = pfad.has_parent_path() ? (pfad.parent_path() / "").string() : std::string();
  return true;
}

TShapeSchichten ShapeSchichten(const std::string& VGGDatei) {
  TShapeSchichten s;
  if (!ZerlegeShapeName(VGGDatei, s))
    throw EEingabeFehler("Die Datei \"" + VGGDatei +
                  "\" ist keine Grenzschicht einer Shape-Lieferung (Name auf \"VGG.shp\" oder \"VGG_V2.shp\").");
  return s;
}

TShapeSchicht::TShapeSchicht(const TShapeSchichten& Schichten, const std::string& Name, TShapeLoaderStrukturBEV& Lader)
    : Shp(Schichten.Datei(Name)) {
  Tabelle = std::make_unique<TDbfTabelle>(ShapeBegleitdatei(Shp, ".dbf"));
  Lader.Table = Tabelle.get();
  Lader.SetFileName(Shp);
}

TShapeSchicht::~TShapeSchicht() = default;

void TShapeSchicht::BrauchtFeld(const std::string& Feld, const std::string& Meldungsname) const {
  if (!Tabelle->HatFeld(Feld)) throw EEingabeFehler(FeldFehltText(Meldungsname) + "\n" + Tabelle->Pfad());
}

std::int32_t TShapeSchicht::Anzahl(TShapeLoaderStruktur& Lader) const {
  const std::int32_t dbf = Tabelle->AnzahlSaetze();
  const std::int32_t geometrie = Lader.AnzahlSaetze();
  if (dbf != geometrie)
    throw EEingabeFehler("Die dBASE-Tabelle hat " + std::to_string(dbf) + " Datensätze, die Shapedatei " +
                  std::to_string(geometrie) + ".\n" + Tabelle->Pfad() + "\n" + Shp);
  return dbf;
}

namespace {

std::int32_t VerwaltungsgrenzKlasse(std::int32_t VGG) {
  switch (VGG) {
    case 1: return 2;
    case 3: return 4;
    case 4: return 8;
    case 5: return 16;
    case 6: return 32;
    case 8: return 64;
    case 9: return 128;
    default: return -1;
  }
}

std::string Satzangabe(const TShapeSchicht& s, std::int32_t Satz, const std::string& Feld, std::int32_t Wert) {
  return "\nDatensatz " + std::to_string(Satz) + ": " + Feld + " = " + std::to_string(Wert) + "\n" + s.Tabelle->Pfad();
}

}  // namespace

TShapeLadeErgebnis LeseShapeSchichten(const std::string& VGGDatei, TStruktur& S, TDateTime Stichtag, bool IgnoreArc) {
  const TShapeSchichten sch = ShapeSchichten(VGGDatei);
  TShapeLadeErgebnis ergebnis;
  ergebnis.Version2 = sch.Version2;
  const std::string fallzahl = sch.Version2 ? "GFN" : "VHW";
  auto bereite = [&](TShapeLoaderStrukturBEV& l) {
    l.Struktur = &S;
    l.Stichtag = Stichtag;
    l.IgnoreArc = IgnoreArc;
    l.FallzahlFeld = fallzahl;
    l.VektorEinfuegeArt = 0;
  };

  {  // administrative and parcel boundaries
    TShapeLoaderStrukturBEVLine l;
    bereite(l);
    l.SetPunktArray(&S.Punkte);
    l.SetVektorArray(&S.Vektoren);
    l.SetBogenTab(&S.Boegen());
    TShapeSchicht s(sch, "VGG", l);
    s.BrauchtFeld("VGG", "VGG");
    const std::int32_t n = s.Anzahl(l);
    for (std::int32_t i = 1; i <= n; ++i) {
      if (s.Tabelle->Geloescht(i)) continue;
      const std::int32_t vgg = s.Tabelle->Ganz(i, "VGG");
      const std::int32_t klasse = VerwaltungsgrenzKlasse(vgg);
      if (klasse < 0) throw EEingabeFehler("ungültiger Verwaltungsgrenztyp!" + Satzangabe(s, i, "VGG", vgg));
      l.LadeSatz(i, klasse);
    }
  }
  {  // land-use boundaries and special boundaries
    TShapeLoaderStrukturBEVLine l;
    bereite(l);
    l.SetBogenTab(&S.Boegen());
    TShapeSchicht s(sch, "NSL", l);
    s.BrauchtFeld("NSL", "NSL");
    const std::int32_t n = s.Anzahl(l);
    for (std::int32_t i = 1; i <= n; ++i) {
      if (s.Tabelle->Geloescht(i)) continue;
      const std::int32_t nsl = s.Tabelle->Ganz(i, "NSL");
      if (nsl >= 1 && nsl <= 3) {
        l.SetPunktArray(&S.Punkte);
        l.SetVektorArray(&S.Vektoren);
        l.SetPolylineArray(nullptr);
      } else if (nsl == 4) {
        l.SetPunktArray(&S.SGPunkte);
        l.SetVektorArray(nullptr);
        l.SetPolylineArray(&S.SGLinien);
      } else {
        throw EEingabeFehler("ungültiger Nutzungsgrenztyp!" + Satzangabe(s, i, "NSL", nsl));
      }
      l.LadeSatz(i, 1);
    }
  }
  // Point layers: the class code is the community number.
  using TFelder = std::vector<std::pair<std::string, std::string>>;  // field, name in the message
  auto punkte = [&](const std::string& Name, TShapeLoaderStrukturBEVPkt& l, const TFelder& Felder,
                    auto&& Ueberspringen) {
    bereite(l);
    TShapeSchicht s(sch, Name, l);
    for (const auto& [feld, meldung] : Felder) s.BrauchtFeld(feld, meldung);
    const std::int32_t n = s.Anzahl(l);
    for (std::int32_t i = 1; i <= n; ++i) {
      if (s.Tabelle->Geloescht(i) || Ueberspringen(*s.Tabelle, i)) continue;
      l.LadeSatz(i, s.Tabelle->Ganz(i, "KG"));
    }
  };
  const TFelder kg{{"KG", "KG"}};
  const auto keine = [](const TDbfTabelle&, std::int32_t) { return false; };
  {
    TShapeLoaderStrukturBEVPkt l;
    punkte("GNR", l, kg, keine);
  }
  {
    TShapeLoaderStrukturBEVPkt l;
    l.TypName = "NS";
    punkte("NSY", l, kg, keine);
  }
  {
    TShapeLoaderStrukturBEVPkt l;
    punkte("SGG", l, kg, [](const TDbfTabelle& t, std::int32_t i) { return t.Text(i, "KG").empty(); });
  }
  {
    TShapeLoaderStrukturBEVPkt l;
    punkte("SSB", l, {{"KG", "KG"}, {"TYP", "Typ"}}, [&](const TDbfTabelle& t, std::int32_t i) {
      const std::int32_t typ = t.Ganz(i, "TYP");
      // Sheets and labels belong to the delivery analysis; the first sheet names the
      // meridian of the data.
      if (typ == 400 && ergebnis.Meridian == 0 && t.HatFeld("KZNATUR")) ergebnis.Meridian = AlsZahl(t.Text(i, "KZNATUR"));
      return typ >= 400;
    });
  }
  {
    TShapeLoaderStrukturBEVFP l;
    punkte("FPT", l, kg, keine);
  }
  return ergebnis;
}

}  // namespace parzella
