/*
 * Writes the community structure of an analysed delivery as a DXF drawing, with CRLF-terminated
 * group-code/value pairs. Kopf opens the HEADER section with the two extent variables and copies
 * the template behind them. Then come the sheet rectangles and names on layer RL, the community
 * labels on KG_NUMMER, and the rings through SchreibeRinge, which both exports share. Schluss
 * writes the trailer. The sheet export also fills "_Mbl.txt" and "_F.txt" through the same
 * reporting lambda that clears its result. The shape export passes a reporter that does nothing,
 * so its result comes from SchreibeRinge alone.
 */
#include "dxftools/KGExportDXF.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "core/Ansi.h"
#include "core/Fehler.h"
#include "core/FileStreamLine.h"
#include "core/SichereDatei.h"
#include "core/StringDatei.h"
#include "geometry/BogenTab.h"
#include "geometry/PolyArray.h"
#include "readers/BlattAnalyse.h"
#include "readers/ShapeAnalyse.h"

namespace parzella {

namespace {

constexpr char kVorlage[] = "DKM_HeaderKG.DXF";
// The extent of an analysis without any sheet.
constexpr double kLeereAusdehnung = 999999999999.0;
// Pieces carry community polygon * kTeilFaktor + sheet record.
constexpr std::int32_t kTeilFaktor = 100000;

// Always passes '.' as the decimal character, whatever Komma setting the run uses elsewhere.
std::string Z(double Wert, int Stellen) { return FloatToStrKomma(Wert, Stellen, '.'); }

// One drawing of the community structure as DXF pairs, and its fault list.
class TKGZeichnung {
 public:
  // stellen_ sets the decimals of ring vertices and markers only; rectangles and texts use a fixed
  // 1 or 0.
  TKGZeichnung(std::ostream& Aus, std::int32_t KommaExp) : o_(Aus), stellen_(KommaExp) {}

  void Paar(std::string_view Code, std::string_view Wert) {
    o_ << Code << "\r\n" << Wert << "\r\n";
  }

  // The template's lines continue the HEADER section opened here, and Leser is reset at the end.
  // This makes Kopf the first call and a one-time use of that reader.
  void Kopf(std::unique_ptr<TFileStreamLine>& Leser, double RMin, double HMin,
            double RMax, double HMax) {
    Paar("  0", "SECTION");
    Paar("  2", "HEADER");
    Paar("  9", "$EXTMIN");
    Paar(" 10", Z(RMin, 1));
    Paar(" 20", Z(HMin, 1));
    Paar(" 30", "0.0");
    Paar("  9", "$EXTMAX");
    Paar(" 10", Z(RMax, 1));
    Paar(" 20", Z(HMax, 1));
    Paar(" 30", "0.0");
    std::string zeile;
    while (Leser->ReadLnBytes(zeile)) {
      // Each template line longer than 255 bytes is cut to 255 before it is copied.
      if (zeile.size() > 255) zeile.resize(255);
      o_ << zeile << "\r\n";
    }
    Leser.reset();
  }

  // The corners run (min,min), (min,max), (max,max), (max,min) without repeating the first,
  // because the closed flag in PolylinienKopf closes the figure.
  void Rechteck(std::string_view L, double RMin, double HMin, double RMax, double HMax) {
    PolylinienKopf(L, true);
    Scheitel(L, Z(RMin, 1), Z(HMin, 1));
    Scheitel(L, Z(RMin, 1), Z(HMax, 1));
    Scheitel(L, Z(RMax, 1), Z(HMax, 1));
    Scheitel(L, Z(RMax, 1), Z(HMin, 1));
    Paar("  0", "SEQEND");
    Paar("  8", L);
  }

  // Text is Windows-1252 already.
  void Text(std::string_view L, const std::string& R, const std::string& H, std::string_view Text) {
    Paar("  0", "TEXT");
    Paar("  8", L);
    Paar(" 10", R);
    Paar(" 20", H);
    Paar(" 30", "0.0");
    Paar(" 40", Z(50, 1));
    Paar("  1", Text);
    Paar("  7", "NORM");
  }

  // Arcs of the ring come out as their chord points.
  void Ring(std::string_view L, const TPolyArray& P, std::int32_t i) {
    const TPolyArrayPoly& p = P.Item(i);
    const auto& tab = P.PunktTab();
    std::int32_t ende = p.Ende;
    // A ring counts as closed when its first and last entries name the same point. For entries
    // 5..9 where 9 repeats 5, vertices 5..8 are written, and flag 70 closes the ring.
    const bool geschlossen = tab.Item(p.Anfang).Punkt == tab.Item(p.Ende).Punkt;
    if (geschlossen) --ende;
    PolylinienKopf(L, geschlossen);
    for (std::int32_t e = p.Anfang; e <= ende; ++e) {
      const TPunktArrayPunkt& pkt = P.PunktArray()->Item(tab.Item(e).Punkt);
      Scheitel(L, Z(pkt.Rechts, stellen_), Z(pkt.Hoch, stellen_));
    }
    Paar("  0", "SEQEND");
    Paar("  8", L);
  }

  void Marke(std::string_view L, double R, double H) {
    Paar("  0", "INSERT");
    Paar("  8", L);
    // Colour 2, block FIG150, scaled 4 on every axis.
    Paar(" 62", "     2");
    Paar("  2", "FIG150");
    Paar(" 10", Z(R, stellen_));
    Paar(" 20", Z(H, stellen_));
    Paar(" 30", "0.0");
    Paar(" 41", Z(4, 1));
    Paar(" 42", Z(4, 1));
    Paar(" 43", Z(4, 1));
  }

  void Schluss() {
    Paar("  0", "ENDSEC");
    Paar("  0", "EOF");
  }

  std::int32_t Stellen() const { return stellen_; }

 private:
  // Group 66 = 1 announces that VERTEX entities follow. Group 70 appears only for closed rings, so
  // open fault rings stay open.
  void PolylinienKopf(std::string_view L, bool Geschlossen) {
    Paar("  0", "POLYLINE");
    Paar("  8", L);
    Paar(" 66", "     1");
    Paar(" 10", "0.0");
    Paar(" 20", "0.0");
    Paar(" 30", "0.0");
    if (Geschlossen) Paar(" 70", "     1");
  }
  void Scheitel(std::string_view L, const std::string& R, const std::string& H) {
    Paar("  0", "VERTEX");
    Paar("  8", L);
    Paar(" 10", R);
    Paar(" 20", H);
    Paar(" 30", "0.0");
  }

  std::ostream& o_;
  std::int32_t stellen_;
};

const TPunktArrayPunkt& RingPunkt(const TPolyArray& P, std::int32_t Eintrag) {
  return P.PunktArray()->Item(P.PunktTab().Item(Eintrag).Punkt);
}

// Steps shared by both exports: the community rings, then the political-community
// rings, each on the layer of its state. Melde receives every fault; the result is
// false when a ring is open, unnamed or ambiguous.
template <class TMelde>
bool SchreibeRinge(TKGZeichnung& Z, const TPolyArray& KG, const TPolyArray& PG, TMelde&& Melde) {
  bool fehlerfrei = true;
  // A hole ring keeps the layer of the record before it.
  std::string_view layer = "KG_NUMMER";
  auto ringe = [&](const TPolyArray& P, bool IstKG) {
    for (std::int32_t i = 1; i <= P.ArrayGr(); ++i) {
      const TPolyArrayPoly& p = P.Item(i);
      std::int32_t l = p.LochIndex;
      if (l >= 0) {
        if (!IstKG) {
          layer = "PG";
        } else if (p.UserFlag == -2 || p.UserFlag == -1) {
          layer = p.UserFlag == -2 ? "KG_MF_ID" : "KG_O_ID";
          double r = 0, h = 0;
          // Where no inner point is found the ring's first point stands for it.
          if (!P.FindeZentrum(i, 1.0, r, h, {}, 0.0)) {
            const TPunktArrayPunkt& a = RingPunkt(P, p.Anfang);
            r = a.Rechts;
            h = a.Hoch;
          }
          Melde(p.UserFlag == -2 ? -430 : -420, r, h);
          fehlerfrei = false;
        } else {
          layer = "KG";
        }
      } else if (l <= PolyFehlerKeinWeg) {
        layer = IstKG ? "KG_FEHLER" : "PG_FEHLER";
        const TPunktArrayPunkt& letzter = RingPunkt(P, p.Ende);
        double r = letzter.Rechts, h = letzter.Hoch;
        // When no inner intersection is found, the point falls back to the ring's last point and
        // the fault is downgraded to PolyFehlerKeinWeg.
        if (l == PolyFehlerBeidseitig && !P.InnererSchnittpunkt(i, r, h)) {
          r = letzter.Rechts;
          h = letzter.Hoch;
          l = PolyFehlerKeinWeg;
        }
        Z.Marke(layer, r, h);
        // A political-community fault is listed at the ring's end, where the sheet
        // lookup finds the sheet that stops it.
        if (IstKG)
          Melde(-410 + (l - PolyFehlerKeinWeg), r, h);
        else
          Melde(-510 + (l - PolyFehlerKeinWeg), letzter.Rechts, letzter.Hoch);
        fehlerfrei = false;
      }
      // The exterior ring of the whole network is no community.
      if (l > PolyLoch || (l == PolyLoch && p.MutterIndex > 0) || l <= PolyFehlerKeinWeg) Z.Ring(layer, P, i);
    }
  };
  // The community rings go first, so the political-community pass starts with the layer the last
  // community record left.
  ringe(KG, true);
  ringe(PG, false);
  return fehlerfrei;
}

std::unique_ptr<TFileStreamLine> OeffneVorlage(const std::string& Programmordner) {
  const std::string pfad = MitTrenner(Programmordner) + kVorlage;
  if (!DateiExistiert(pfad))
    throw EDateiFehler("Die Vorlage \"" + pfad + "\" für den KG-Export fehlt im Programmordner.");
  return std::make_unique<TFileStreamLineAll>(pfad);
}

}  // namespace

// For example, "Ost.dxf" with "_F.txt" becomes "Ost_F.txt", and a name without an extension gets
// the suffix appended.
std::string KGExportNebendatei(const std::string& Dateiname, const std::string& Suffix) {
  const std::string erw = DateiErweiterung(Dateiname);
  if (erw.empty()) return Dateiname + Suffix;
  return ErsetzeAlle(Dateiname, erw, Suffix);
}

bool ExportiereKGStruktur(TBlattAnalyse& A, const std::string& Programmordner, const std::string& Dateiname,
                          bool Vereinfacht, std::int32_t KommaExp) {
  const auto* blaetter = A.Blaetter();
  const auto* labels = A.Labels();
  const TPolyArray* kg = A.KGPolygone();
  const TPolyArray* pg = A.PGPolygone();
  if (!A.HatAnalyse() || !blaetter || !labels || !kg || !pg)
    throw EFehler("Für den KG-Export fehlt die KG-Analyse der Lieferung (KG ermitteln).");
  auto vorlage = OeffneVorlage(Programmordner);

  double rmin = kLeereAusdehnung, hmin = kLeereAusdehnung, rmax = -kLeereAusdehnung, hmax = -kLeereAusdehnung;
  double r1, h1, r2, h2;
  // When Ausdehnung fails, the header keeps the sentinel extent.
  if (A.Ausdehnung(r1, h1, r2, h2)) {
    rmin = r1;
    hmin = h1;
    rmax = r2;
    hmax = h2;
  }
  // A UserFlag of zero, a negative one or one out of range yields an empty view, which never
  // equals a non-empty label.
  auto labelKG = [&](std::int32_t u) -> std::string_view {
    return u >= 1 && u <= labels->NumItems() ? labels->Item(u).KG.Ansi() : std::string_view();
  };

  // The file is created even when pieces or their community list are missing, and then it stays
  // empty.
  TSichereDatei mbl(KGExportNebendatei(Dateiname, "_Mbl.txt"));
  if (const TPolyArray* teile = A.Teile(); teile && A.TeileProKG()) {
    const auto& liste = *A.TeileProKG();
    for (std::int32_t k = 1; k <= liste.NumItems(); ++k) {
      const TIndexInt& e = liste.Item(k);
      // Key is the community polygon and Index the piece. Entries outside either array are skipped
      // silently, as are sheet records out of range.
      if (e.Key <= 0 || e.Key > kg->ArrayGr() || e.Index < 1 || e.Index > teile->ArrayGr()) continue;
      // A piece outside the current selection carries its value negated.
      const std::int32_t s = std::abs(teile->Item(e.Index).UserFlag) % kTeilFaktor;
      if (s < 1 || s > blaetter->NumItems()) continue;
      const TBlattSatz& b = blaetter->Item(s);
      mbl.Strom() << labelKG(kg->Item(e.Key).UserFlag) << '\t' << b.Blatt.Ansi() << '\t' << b.Datei.Ansi()
                  << "\r\n";
    }
  }

  TSichereDatei fehler(KGExportNebendatei(Dateiname, "_F.txt"));
  bool fehlerfrei = true;
  // Each fault line holds the number, both coordinates with KommaExp decimals, and the sheet found
  // at that position converted to ANSI.
  auto melde = [&](std::int32_t Nummer, double R, double H) {
    fehler.Strom() << Nummer << '\t' << Z(R, KommaExp) << '\t' << Z(H, KommaExp) << '\t'
                   << Utf8ToAnsi(A.BlattAnPosition(R, H)) << "\r\n";
    fehlerfrei = false;
  };

  TSichereDatei dxf(Dateiname);
  TKGZeichnung z(dxf.Strom(), KommaExp);
  z.Kopf(vorlage, rmin, hmin, rmax, hmax);
  for (std::int32_t i = 1; i <= blaetter->NumItems(); ++i) {
    const TBlattSatz& b = blaetter->Item(i);
    // Sheets without a name get neither a rectangle nor a text.
    if (b.Blatt.Laenge == 0) continue;
    z.Rechteck("RL", b.RechtsMin, b.HochMin, b.RechtsMax, b.HochMax);
    z.Text("RL", Z(b.RechtsMin, 1), Z(b.HochMin, 1), b.Datei.Ansi());
  }
  for (std::int32_t j = 1; j <= labels->NumItems(); ++j) {
    const TKGLabel& lab = labels->Item(j);
    z.Text("KG_NUMMER", Z(lab.Rechts, 0), Z(lab.Hoch, 0), lab.KG.Ansi());
    if (lab.Polygon <= 0 || lab.Polygon > kg->ArrayGr()) continue;
    const std::int32_t u = kg->Item(lab.Polygon).UserFlag;
    // Fault -440 means the label differs from the name of its polygon's community, and it is
    // suppressed in Vereinfacht mode. Fault -450 is raised whatever that mode.
    if (u > 0 && labelKG(u) != lab.KG.Ansi() && !Vereinfacht) melde(-440, lab.Rechts, lab.Hoch);
    if (u == -2) melde(-450, lab.Rechts, lab.Hoch);
  }
  // The returned flag is ignored: every false it would carry comes with a call to melde, which
  // already clears fehlerfrei.
  SchreibeRinge(z, *kg, *pg, melde);
  z.Schluss();

  // Schliesse runs only after the trailer is written, so an exception thrown earlier never reaches
  // it for any of the three files.
  mbl.Schliesse();
  fehler.Schliesse();
  dxf.Schliesse();
  return fehlerfrei;
}

bool ExportiereKGStrukturShape(const TShapeAnalyse& A, const std::string& Programmordner,
                               const std::string& Dateiname, std::int32_t KommaExp) {
  auto vorlage = OeffneVorlage(Programmordner);
  const TPolyArray& kg = A.KGPolygone();
  double rmin = kLeereAusdehnung, hmin = kLeereAusdehnung, rmax = -kLeereAusdehnung, hmax = -kLeereAusdehnung;
  // The extent is the union of all community polygons' bounding boxes.
  for (std::int32_t i = 1; i <= kg.ArrayGr(); ++i) {
    const TPolyArrayPoly& p = kg.Item(i);
    rmin = std::min(rmin, p.RechtsMin);
    hmin = std::min(hmin, p.HochMin);
    rmax = std::max(rmax, p.RechtsMax);
    hmax = std::max(hmax, p.HochMax);
  }
  TSichereDatei dxf(Dateiname);
  TKGZeichnung z(dxf.Strom(), KommaExp);
  z.Kopf(vorlage, rmin, hmin, rmax, hmax);
  const auto& blaetter = A.Blaetter();
  for (std::int32_t i = 1; i <= blaetter.NumItems(); ++i) {
    const TShapeBlatt& b = blaetter.Item(i);
    if (b.Nummer.Laenge == 0) continue;
    z.Rechteck("RL", b.RechtsMin, b.HochMin, b.RechtsMax, b.HochMax);
    // Shapefile deliveries have no sheet files: the sheet is named by its number.
    z.Text("RL", Z(b.RechtsMin, 1), Z(b.HochMin, 1), b.Nummer.Ansi());
  }
  const auto& labels = A.Labels();
  for (std::int32_t j = 1; j <= labels.NumItems(); ++j) {
    const TShapeLabel& lab = labels.Item(j);
    z.Text("KG_NUMMER", Z(lab.Rechts, 0), Z(lab.Hoch, 0), lab.KG.Ansi());
  }
  const bool fehlerfrei = SchreibeRinge(z, kg, A.PGPolygone(), [](std::int32_t, double, double) {});
  z.Schluss();
  dxf.Schliesse();
  return fehlerfrei;
}

}  // namespace parzella
