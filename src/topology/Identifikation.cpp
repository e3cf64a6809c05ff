/*
 * Identifies the polygons of a map structure by writing into each polygon's UserFlag what it
 * stands for: a parcel polygon gets the index of its parcel number, a land-use area the index of
 * its land-use symbol, a community polygon its community number and a political-community polygon
 * its number. A UserFlag of -1 means unassigned and -2 means contested; polygons still without an
 * identity are faults inside the unit and are excluded outside it. PruefeGST then needs the parcel
 * links from ErmittleGSTID and the symbols' Verweis1 from ErmittleNFID, and it drops everything
 * that refers to a rejected parcel. Functions returning bool give true when they found a fault.
 */
#include "topology/Identifikation.h"

#include <cstdint>
#include <vector>

#include "core/StringDatei.h"
#include "geometry/BogenTab.h"
#include "topology/CodeTabellen.h"
#include "topology/Struktur.h"

namespace parzella {

namespace {

// Most passes below skip every polygon whose LochIndex is below 0.
bool IstNormal(const TPolyArrayPoly& p) { return p.LochIndex >= 0; }

// Number "45" with sub-number "2" gives "45/2"; without a sub-number only the main number is
// returned.
std::string VolleNummer(const TGSTNummer& n) {
  std::string s = n.Nummer.Text();
  if (n.Unternummer.Laenge > 0) s += "/" + n.Unternummer.Text();
  return s;
}

// The item is read into a local copy, changed and written back with SetItem.
void SetzeUserFlag(TPolyArray& a, std::int32_t i, std::int32_t Wert) {
  TPolyArrayPoly p = a.Item(i);
  p.UserFlag = Wert;
  a.SetItem(p, i);
}

// Drehe and ReduziereAlleBoegen act only on LochIndex above PolyFehlerKeinWeg, so they skip a
// polygon excluded here.
void Ausschliessen(TPolyArray& a, std::int32_t i) {
  TPolyArrayPoly p = a.Item(i);
  p.LochIndex = PolyFehlerKeinWeg;
  a.SetItem(p, i);
}

// The community at a polygon's label point: the community lookup of the delivery.
bool KGAmBeschriftungspunkt(TStruktur& S, TPolyArray& a, std::int32_t i, std::string& KG, double& R, double& H) {
  // On false the caller has neither a community nor a point, and KG, R and H may be left unset.
  if (!a.FindeZentrum(i, 0.05, R, H)) return false;
  KG = S.Lage().KGNummerAnPosition(R, H, false);
  return true;
}

// Whether a polygon whose label point lies in community KG belongs to the unit. The
// lookup answers "99999" where it cannot tell one community from another (community
// drawings, change data, data not split by community): everything read then is the
// unit's own. Only a polygon that the lookup places in another community, or in none,
// lies outside.
bool GehoertZurEinheit(const std::string& KG, const std::string& Einheit) {
  // With unit "12345", the KG values "12345" and "99999" belong to it, while "12346" and "" do
  // not.
  return Einheit == "SHAPE_EXP" || KG == Einheit || KG == "99999";
}

// Polygons without a valid identity: a fault when they belong to the unit, else they
// lie outside and are excluded.
bool OhneIdentitaet(TStruktur& S, TPolyArray& a, const std::string& Einheit) {
  bool fehler = false;
  for (std::int32_t i = 1; i <= a.ArrayGr(); ++i) {
    const TPolyArrayPoly p = a.Item(i);
    // Only UserFlag -1 (never assigned) or -2 (contested) lacks an identity; with "SHAPE_EXP" kg
    // stays empty, yet every such polygon still counts as the unit's own.
    if (!IstNormal(p) || p.UserFlag >= 0) continue;
    double r = 0, h = 0;
    std::string kg;
    // Without a label point the community is unknown, so this is a fault whatever the unit.
    if (!a.FindeZentrum(i, 0.05, r, h)) {
      fehler = true;
      continue;
    }
    if (Einheit != "SHAPE_EXP") kg = S.Lage().KGNummerAnPosition(r, h, false);
    if (GehoertZurEinheit(kg, Einheit))
      fehler = true;
    else
      Ausschliessen(a, i);
  }
  return fehler;
}

}  // namespace

bool ErmittleGSTID(TStruktur& S, const std::string& Einheit, bool /*AlleKG*/) {
  bool fehler = false;
  TPolyArray& gst = S.GSTPolygone;
  const TPolyArray::TBaender baender(gst);
  for (std::int32_t i = 1; i <= S.GSTNummern.NumItems(); ++i) {
    TGSTNummer& n = S.GSTNummern.Ref(i);
    // Verweis keeps the found polygon even when this number later loses the polygon to another
    // number.
    const std::int32_t poly = gst.Suche(n.Rechts, n.Hoch, false);
    n.Verweis = poly;
    if (poly < 0) {
      fehler = true;
      continue;
    }
    // u is -1 for a free polygon, -2 for a contested one, or else the index of the number holding
    // it.
    const std::int32_t u = gst.Item(poly).UserFlag;
    if (u == -1) {
      SetzeUserFlag(gst, poly, i);
    } else if (u == -2) {
      fehler = true;
    } else {
      const TGSTNummer& alt = S.GSTNummern.Item(u);
      const bool gleich = VolleNummer(alt) == VolleNummer(n) && alt.KG.Ansi() == n.KG.Ansi();
      // New non-RN over old RN: the new number takes the polygon; both non-RN: the polygon becomes
      // -2, which OhneIdentitaet reports; a new RN number leaves the old one in place.
      if (!gleich) {
        const bool neuRN = n.Layer.Ansi() == "RN";
        const bool altRN = alt.Layer.Ansi() == "RN";
        // A number of the sheet itself beats an edge number of a neighbouring sheet.
        if (!neuRN && altRN)
          SetzeUserFlag(gst, poly, i);
        else if (!neuRN && !altRN)
          SetzeUserFlag(gst, poly, -2);
      } else if (alt.Layer.Ansi() == "PN") {
        // A repeat of the same number and community replaces a holder on layer "PN".
        SetzeUserFlag(gst, poly, i);
      }
    }
  }
  // This also marks unidentified polygons outside the unit as excluded, so the symbol and text
  // lookups below still see them.
  if (OhneIdentitaet(S, gst, Einheit)) fehler = true;

  // Number arrows that point into a parcel with another number lose their number's
  // layer and are dropped.
  for (std::int32_t i = 1; i <= S.Symbole.NumItems();) {
    TSymbol& s = S.Symbole.Ref(i);
    s.Polygon = gst.Suche(s.Rechts, s.Hoch, false);
    // i advances only when the symbol stays, since DeleteItem shifts the later symbols down by
    // one.
    if (s.GSTNummer > 0 && s.Polygon > 0 && gst.Item(s.Polygon).UserFlag != s.GSTNummer &&
        s.GSTNummer <= S.GSTNummern.NumItems()) {
      S.GSTNummern.Ref(s.GSTNummer).Layer.SetzeAnsi("");
      S.Symbole.DeleteItem(i);
      continue;
    }
    ++i;
  }
  for (std::int32_t i = 1; i <= S.Texte.NumItems(); ++i) {
    TText& t = S.Texte.Ref(i);
    t.Polygon = gst.Suche(t.Rechts, t.Hoch, false);
  }
  return fehler;
}

bool ZuweisungSG(TStruktur& S) {
  // The SG lines are closed before their edges are walked, so the walk covers the closed lines.
  S.SchliesseSGLinie();
  bool fehler = false;
  TPolylineArray& sg = S.SGLinien;
  const auto& tab = sg.PunktTab();
  // Pieces split off are appended and walked in turn.
  for (std::int32_t i = 1; i <= sg.ArrayGr(); ++i) {
    TPolylineArrayLinie l = sg.Item(i);
    for (std::int32_t e = l.Anfang; e < l.Ende; ++e) {
      const TPunktArrayPunkt& a = S.SGPunkte.Item(tab.Item(e).Punkt);
      const TPunktArrayPunkt& b = S.SGPunkte.Item(tab.Item(e + 1).Punkt);
      const std::int32_t poly = S.GSTPolygone.Suche((a.Rechts + b.Rechts) / 2, (a.Hoch + b.Hoch) / 2, false);
      // For edges lying in parcels 4, 4 and 7, the line takes 4 and is cut at the start of the
      // third edge; the rest starts with -1 and later takes 7. An edge whose midpoint lies in no
      // parcel also cuts a line that already has one.
      if (l.UserFlag > 0 && poly != l.UserFlag) {
        TPolylineArrayLinie rest = l;
        rest.Anfang = e;
        rest.UserFlag = -1;
        // Both pieces share point e, and each gets its own bounding box.
        sg.BerechneMBR(rest.Anfang, rest.Ende, rest.RechtsMin, rest.HochMin, rest.RechtsMax, rest.HochMax);
        l.Ende = e;
        sg.BerechneMBR(l.Anfang, l.Ende, l.RechtsMin, l.HochMin, l.RechtsMax, l.HochMax);
        sg.SetItem(l, i);
        sg.InsertItem(rest);
        break;
      }
      if (poly > 0) l.UserFlag = poly;
    }
    sg.SetItem(l, i);
    // A line none of whose edge midpoints falls in a parcel keeps UserFlag -1 or less and counts
    // as a fault.
    if (l.UserFlag <= 0) fehler = true;
  }
  return fehler;
}

// Parcels are marked PolyAusgeschlossen, either when they have no number in range or when Pruefe
// returns 0 or less for them.
void PruefeGST(TStruktur& S, const std::function<std::int64_t(const std::string&)>& Pruefe) {
  TPolyArray& gst = S.GSTPolygone;
  auto ausschliessen = [](TPolyArray& a, std::int32_t i) {
    TPolyArrayPoly p = a.Item(i);
    p.LochIndex = PolyAusgeschlossen;
    a.SetItem(p, i);
  };
  for (std::int32_t i = 1; i <= gst.ArrayGr(); ++i) {
    const TPolyArrayPoly& p = gst.Item(i);
    if (!IstNormal(p)) continue;
    if (p.UserFlag <= 0 || p.UserFlag > S.GSTNummern.NumItems()) {
      ausschliessen(gst, i);
      continue;
    }
    const TGSTNummer& n = S.GSTNummern.Item(p.UserFlag);
    // Pruefe gets the KG filled from the left with "00000", followed by the full number.
    if (Pruefe(FuelleLinks(n.KG.Text(), "00000") + VolleNummer(n)) <= 0) ausschliessen(gst, i);
  }
  // Parcel of index i rejected or faulty.
  auto verworfen = [&](std::int32_t i) { return i <= 0 || i > gst.ArrayGr() || gst.Item(i).LochIndex < PolyLoch; };

  // Land-use areas: without symbol, or whose symbol has no accepted parcel.
  TPolyArray& nf = S.NFPolygone;
  // An area is excluded when its symbol index is out of range or its symbol's parcel Verweis1 is
  // rejected, out of range or -1.
  for (std::int32_t i = 1; i <= nf.ArrayGr(); ++i) {
    const TPolyArrayPoly& p = nf.Item(i);
    if (!IstNormal(p)) continue;
    if (p.UserFlag <= 0 || p.UserFlag > S.NutzungsSymbole.NumItems() ||
        verworfen(S.NutzungsSymbole.Item(p.UserFlag).Verweis1))
      ausschliessen(nf, i);
  }
  // Links into rejected parcels become -1, the same as none found.
  for (std::int32_t i = 1; i <= S.GSTNummern.NumItems(); ++i) {
    TGSTNummer& n = S.GSTNummern.Ref(i);
    if (n.Verweis > 0 && verworfen(n.Verweis)) n.Verweis = -1;
  }
  // Walked backwards so that deleting a text does not shift texts still unvisited; a text with no
  // polygon (-1) is deleted as well.
  for (std::int32_t i = S.Texte.NumItems(); i >= 1; --i)
    if (verworfen(S.Texte.Item(i).Polygon)) S.Texte.DeleteItem(i);
  for (std::int32_t i = 1; i <= S.NutzungsSymbole.NumItems(); ++i) {
    TNutzungsSymbol& n = S.NutzungsSymbole.Ref(i);
    if (n.Verweis1 > 0 && verworfen(n.Verweis1)) n.Verweis1 = -1;
  }
  // The same backwards deletion applies to symbols, including those that lie in no parcel.
  for (std::int32_t i = S.Symbole.NumItems(); i >= 1; --i)
    if (verworfen(S.Symbole.Item(i).Polygon)) S.Symbole.DeleteItem(i);
}

// SucheNichtAussen finds the parcel at the point, and the KG of the number holding that parcel is
// returned; "99999" when there is no parcel or no valid number.
std::string KGAnPunktAusGST(TStruktur& S, double R, double H) {
  const std::int32_t p = S.GSTPolygone.SucheNichtAussen(R, H);
  if (p > 0) {
    const std::int32_t u = S.GSTPolygone.Item(p).UserFlag;
    if (u > 0 && u <= S.GSTNummern.NumItems()) return S.GSTNummern.Item(u).KG.Text();
  }
  return "99999";
}

bool ErmittleKGID(TStruktur& S, TKGStruktur* Lauf, const std::string& Einheit) {
  // Without Lauf no political community is reported; with it, each one found goes into
  // Lauf->PGNummern.
  if (!Lauf) return ErmittleKGID(S, std::function<void(const std::string&, std::int32_t)>(), Einheit);
  return ErmittleKGID(
      S, [Lauf](const std::string& PG, std::int32_t Wert) { Lauf->PGNummern.Insert(PG, Wert); }, Einheit);
}

bool ErmittleKGID(TStruktur& S, const std::function<void(const std::string&, std::int32_t)>& PGGefunden,
                  const std::string& Einheit) {
  TPolyArray& kgs = S.KGPolygone;
  for (std::int32_t i = 1; i <= kgs.ArrayGr(); ++i) {
    if (!IstNormal(kgs.Item(i))) continue;
    double r = 0, h = 0;
    std::string kg;
    if (!KGAmBeschriftungspunkt(S, kgs, i, kg, r, h)) {
      Ausschliessen(kgs, i);
      continue;
    }
    // When the lookup cannot tell, the parcels already identified decide; this needs ErmittleGSTID
    // to have run.
    if (kg == "99999") kg = KGAnPunktAusGST(S, r, h);
    if (kg != Einheit && Einheit != "SHAPE_EXP") {
      Ausschliessen(kgs, i);
    } else {
      std::int32_t nr = 0;
      try {
        // A KG that is no number gives UserFlag -1.
        nr = StrToIntKomma(kg, '.');
      } catch (const EKonvertierungsFehler&) {
        nr = -1;
      }
      SetzeUserFlag(kgs, i, nr);
    }
    // PGGefunden is called for every polygon with a label point, excluded ones included; an empty
    // political community becomes "00000" and a non-numeric one gives 0.
    if (PGGefunden) {
      std::string pg, name;
      KGDaten(kg, pg, name);
      if (pg.empty()) pg = "00000";
      std::int32_t wert = 0;
      try {
        wert = StrToIntKomma(pg, '.');
      } catch (const EKonvertierungsFehler&) {
      }
      PGGefunden(pg, wert);
    }
  }
  // Exclusions are not counted as faults, so the result is always false.
  return false;
}

bool ErmittleNFID(TStruktur& S, const std::string& Einheit, bool /*AlleKG*/) {
  bool fehler = false;
  TPolyArray& nf = S.NFPolygone;
  const TPolyArray::TBaender baenderGST(S.GSTPolygone), baenderNF(nf);
  for (std::int32_t i = 1; i <= S.NutzungsSymbole.NumItems(); ++i) {
    TNutzungsSymbol& s = S.NutzungsSymbole.Ref(i);
    // Both links are stored even when the symbol is skipped below.
    s.Verweis1 = S.GSTPolygone.Suche(s.Rechts, s.Hoch, false);
    s.Verweis2 = nf.Suche(s.Rechts, s.Hoch, false);
    if (s.Verweis1 < 0 || s.Verweis2 < 0) {
      fehler = true;
      if (s.Verweis2 < 0) continue;
    }
    // "FIG039" stands in an area without naming it.
    if (s.Name.Ansi() == "FIG039") continue;
    const std::int32_t u = nf.Item(s.Verweis2).UserFlag;
    if (u == -1) {
      SetzeUserFlag(nf, s.Verweis2, i);
    } else if (u == -2) {
      fehler = true;
    } else {
      const TNutzungsSymbol& alt = S.NutzungsSymbole.Item(u);
      // Unlike parcels, a same-name holder is never replaced, and a new contest is counted as a
      // fault right here.
      if (alt.Name.Ansi() != s.Name.Ansi()) {
        const bool neuRS = s.Layer.Ansi() == "RS";
        const bool altRS = alt.Layer.Ansi() == "RS";
        if (!neuRS && altRS) {
          SetzeUserFlag(nf, s.Verweis2, i);
        } else if (!neuRS && !altRS) {
          SetzeUserFlag(nf, s.Verweis2, -2);
          fehler = true;
        }
      }
    }
  }
  // Legal marks (vineyard, forest and their negations) lying in a named area.
  for (std::int32_t i = 1; i <= S.Symbole.NumItems(); ++i) {
    const TSymbol& s = S.Symbole.Item(i);
    const auto name = s.Name.Ansi();
    if (name != "FIG073" && name != "FIG074" && name != "FIG077" && name != "FIG078") continue;
    const std::int32_t p = nf.Suche(s.Rechts, s.Hoch, false);
    if (p < 0) continue;
    const std::int32_t u = nf.Item(p).UserFlag;
    // When several marks lie in one area, the last one read wins.
    if (u > 0) S.NutzungsSymbole.Ref(u).Verweis3 = i;
  }
  if (OhneIdentitaet(S, nf, Einheit)) fehler = true;
  return fehler;
}

bool ErmittlePGID(TKGStruktur& K, TStruktur* Letzte, TKGLage& Lage, bool BlattEingabe, bool KGEingabe) {
  bool fehler = false;
  TPolyArray& pg = K.PGPolygone;
  for (std::int32_t i = 1; i <= pg.ArrayGr(); ++i) {
    if (!IstNormal(pg.Item(i))) continue;
    double r = 0, h = 0;
    if (!pg.FindeZentrum(i, 0.05, r, h)) {
      fehler = true;
      continue;
    }
    // With sheet input the lookup decides; with community input alone, the previous structure's
    // parcels decide, and without one the result is "99999".
    std::string kg;
    if (BlattEingabe)
      kg = Lage.KGNummerAnPosition(r, h, KGEingabe);
    else if (KGEingabe)
      kg = Letzte ? KGAnPunktAusGST(*Letzte, r, h) : std::string("99999");
    else
      kg = Lage.KGNummerAnPosition(r, h, true);
    // "99999" is the lookup's answer for a point in no community it knows: the
    // political community is unknown, not number 0.
    if (kg.empty() || kg == "99999") {
      fehler = true;
      continue;
    }
    std::string pgNr, name;
    KGDaten(kg, pgNr, name);
    try {
      // An empty political-community number becomes "00000", that is 0.
      SetzeUserFlag(pg, i, StrToIntKomma(pgNr.empty() ? "00000" : pgNr, '.'));
    } catch (const EKonvertierungsFehler&) {
      fehler = true;
    }
  }
  // A polygon that fails on the way keeps its earlier UserFlag for this sort.
  pg.SortiereNachUserFlag();
  pg.BereinigeCollection();
  return fehler;
}

// The values are tried from 10 down to 0.001, stopping at the first for which FindeZentrum
// succeeds; the lookups above use only 0.05.
bool FindeBeschriftungspunkt(const TPolyArray& a, std::int32_t i, double& R, double& H) {
  for (double abstand : {10.0, 5.0, 1.0, 0.5, 0.1, 0.05, 0.01, 0.001})
    if (a.FindeZentrum(i, abstand, R, H)) return true;
  return false;
}

namespace {

// Polygons at or below PolyFehlerKeinWeg, excluded ones among them, keep their direction.
void Drehe(TPolyArray& a) {
  for (std::int32_t i = 1; i <= a.ArrayGr(); ++i) {
    const TPolyArrayPoly p = a.Item(i);
    if (p.LochIndex > PolyFehlerKeinWeg) a.AendereDrehrichtung(p.Anfang, p.Ende, p.HatArc);
  }
}

}  // namespace

// The political-community polygons sit in TKGStruktur and are reversed by DrehePGPolygone.
void DrehePolygone(TStruktur& S) {
  for (TPolyArray* a : {&S.KGPolygone, &S.GSTPolygone, &S.NFPolygone, &S.WeiterePolygone}) Drehe(*a);
}

void DrehePGPolygone(TKGStruktur& K) { Drehe(K.PGPolygone); }

// Only polygons with arcs that are not at or below PolyFehlerKeinWeg are reduced.
void ReduziereAlleBoegen(TStruktur& S) {
  for (TPolyArray* a : {&S.KGPolygone, &S.GSTPolygone, &S.NFPolygone, &S.WeiterePolygone})
    for (std::int32_t i = 1; i <= a->ArrayGr(); ++i) {
      const TPolyArrayPoly& p = a->Item(i);
      if (p.HatArc && p.LochIndex > PolyFehlerKeinWeg) a->ReduziereBoegen(i);
    }
}

}  // namespace parzella
