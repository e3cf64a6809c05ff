/*
 * Derives the value rows of each output layer from a TAusgabeQuelle: every layer function walks
 * one list of the structure set or of the land-register tables from index 1, skips what it does
 * not export and fills one row type. The polygon-layer functions skip records with a negative
 * LochIndex, and every link to a parcel polygon goes through GSTReferenz, so all layers offset it
 * by the same GF_ID. PGZeilen needs Q.Lauf, and NAZeilen and EigentuemerZeilen need Q.GDB; each of
 * these three returns no rows when its pointer is null. The other layer functions dereference Q.S
 * without a check.
 */
#include "writers/Ausgabeebenen.h"

#include <array>
#include <cstdlib>

#include "core/Ansi.h"
#include "core/FormatSettings.h"
#include "core/StringDatei.h"
#include "geometry/BogenTab.h"
#include "geometry/Geometrie.h"
#include "topology/CodeTabellen.h"
#include "topology/GDBDaten.h"
#include "topology/Struktur.h"

namespace parzella {

namespace {

bool IstNormal(const TPolyArrayPoly& p) { return p.LochIndex >= 0; }

std::optional<std::string> WennNichtLeer(std::string s) {
  if (s.empty()) return std::nullopt;
  return s;
}

std::int32_t Ganzzahl(const std::string& s) { return static_cast<std::int32_t>(std::strtol(s.c_str(), nullptr, 10)); }

}  // namespace

std::optional<std::int32_t> GSTReferenz(std::int32_t Verweis, std::int32_t GF_ID) {
  // Example: link 12 with GF_ID 1000 gives 1012; a link of 0 or -3 gives none.
  if (Verweis <= 0) return std::nullopt;
  return Verweis + GF_ID;
}

std::string FlaecheText(double Flaeche) { return FloatToStrKomma(Flaeche, 0, '.'); }

std::string VolleGSTNummer(const TGSTNummer& n) {
  std::string s = n.Nummer.Text();
  if (n.Unternummer.Laenge > 0) s += "/" + n.Unternummer.Text();
  return s;
}

// Texts on other layers always pass. A "PN" text passes only when its polygon link is in range and
// that polygon's UserFlag names this text back, so at most one PN text per parcel passes.
bool TextTestBestanden(const TStruktur& S, std::int32_t i) {
  const TGSTNummer& n = S.GSTNummern.Item(i);
  if (n.Layer.Ansi() != "PN") return true;
  if (n.Verweis <= 0 || n.Verweis > S.GSTPolygone.ArrayGr()) return false;
  return S.GSTPolygone.Item(n.Verweis).UserFlag == i;
}

// Starts with Index and follows each LochIndex link with its sign dropped, so a link of -8 goes on
// at record 8. The walk ends on a link of 0, on a link at or below PolyFehlerKeinWeg + 1, on an
// index outside 1..ArrayGr, or once the list holds more entries than the array has records.
std::vector<std::int32_t> Ringe(const TPolyArray& A, std::int32_t Index) {
  std::vector<std::int32_t> r{Index};
  std::int32_t loch = A.Item(Index).LochIndex;
  // A damaged chain must not loop for ever: every record is visited at most once.
  while (loch != 0 && loch > PolyFehlerKeinWeg + 1 && static_cast<std::int32_t>(r.size()) <= A.ArrayGr()) {
    const std::int32_t n = std::abs(loch);
    if (n < 1 || n > A.ArrayGr()) break;
    r.push_back(n);
    loch = A.Item(n).LochIndex;
  }
  return r;
}

std::vector<TPGZeile> PGZeilen(const TAusgabeQuelle& Q, bool AuchOhneNummerGruppieren) {
  std::vector<TPGZeile> zeilen;
  if (!Q.Lauf) return zeilen;
  const TPolyArray& a = Q.Lauf->PGPolygone;
  for (std::int32_t i = 1; i <= a.ArrayGr(); ++i) {
    const TPolyArrayPoly& p = a.Item(i);
    if (!IstNormal(p)) continue;
    TPGZeile z;
    z.Polygone.push_back(i);
    z.Flaeche = p.Flaeche;
    // A record with a number (UserFlag above 0) always gathers the records after it. One without a
    // number does so only with AuchOhneNummerGruppieren; otherwise it is a row on its own. The
    // row's area is the first record's only.
    const bool gruppe = p.UserFlag > 0 || AuchOhneNummerGruppieren;
    std::int32_t k = i + 1;
    // Records with a negative LochIndex are stepped over, and the first record with another
    // UserFlag ends the group. Example: flags 7, 7, hole, 7, 3 at records 1 to 5 give the group
    // {1, 2, 4}, and i = k - 1 makes the loop resume at record 5.
    for (; gruppe && k <= a.ArrayGr(); ++k) {
      const TPolyArrayPoly& q = a.Item(k);
      if (!IstNormal(q)) continue;
      if (q.UserFlag != p.UserFlag) break;
      z.Polygone.push_back(k);
    }
    if (gruppe) i = k - 1;
    if (p.UserFlag > 0) {
      z.PG = p.UserFlag;
      // PG and Name exist only for a numbered group, and an empty name from PGName stays absent.
      z.Name = WennNichtLeer(PGName(std::to_string(p.UserFlag)));
    }
    zeilen.push_back(std::move(z));
  }
  return zeilen;
}

std::vector<TKGZeile> KGZeilen(const TAusgabeQuelle& Q) {
  std::vector<TKGZeile> zeilen;
  const TPolyArray& a = Q.S->KGPolygone;
  for (std::int32_t i = 1; i <= a.ArrayGr(); ++i) {
    const TPolyArrayPoly& p = a.Item(i);
    if (!IstNormal(p)) continue;
    TKGZeile z;
    z.Polygon = i;
    z.Flaeche = p.Flaeche;
    if (p.UserFlag > 0) {
      z.KG = p.UserFlag;
      z.MitNummer = true;
      std::string pg, name;
      // When KGDaten reports failure, Name and PG stay absent. A PG text that does not start with
      // digits becomes 0.
      if (KGDaten(FuelleLinks(std::to_string(p.UserFlag), "00000"), pg, name)) {
        z.Name = WennNichtLeer(name);
        if (!pg.empty()) z.PG = Ganzzahl(pg);
      }
    } else {
      // Unnumbered communities are numbered by their record, so record 3 gives 100003. MitNummer
      // stays false to mark such a number.
      z.KG = 100001 + (i - 1);
    }
    zeilen.push_back(std::move(z));
  }
  return zeilen;
}

std::vector<TGSTZeile> GSTZeilen(const TAusgabeQuelle& Q) {
  std::vector<TGSTZeile> zeilen;
  const TStruktur& S = *Q.S;
  const TPolyArray& a = S.GSTPolygone;
  // Land-register data count only when the flag is set and the tables are present. Without them,
  // the number text's date fills GFN instead.
  const bool gdb = Q.GDBGrundstuecke && Q.GDB;
  for (std::int32_t i = 1; i <= a.ArrayGr(); ++i) {
    const TPolyArrayPoly& p = a.Item(i);
    if (!IstNormal(p)) continue;
    TGSTZeile z;
    z.Polygon = i;
    z.ID = i + Q.GF_ID;
    z.Flaeche = p.Flaeche;
    if (p.UserFlag > 0 && p.UserFlag <= S.GSTNummern.NumItems()) {
      const TGSTNummer& n = S.GSTNummern.Item(p.UserFlag);
      z.NummernText = p.UserFlag;
      z.KG = n.KG.Text();
      z.Nummer = VolleGSTNummer(n);
      // Example: KG "01234" and number "123/4" give GSTNR "01234123/4".
      z.GSTNR = *z.KG + z.Nummer;
      z.G = WennNichtLeer(n.Art.Text());
      z.GDBFlaeche = n.GDBFlaeche;
      // GDBAnfang must name a section. If it does not while land-register data apply, the row gets
      // neither section values nor a GFN. A section's boundary-cadastre text overrides the marker
      // taken from the number text.
      if (gdb && n.GDBAnfang >= 1 && n.GDBAnfang <= Q.GDB->Abschnitte().NumItems()) {
        const TGDBAbschnitt& r = Q.GDB->Abschnitte().Item(n.GDBAnfang);
        z.GDBDaten = true;
        if (r.Grenzkataster.Laenge > 0) z.G = r.Grenzkataster.Text();
        if (r.GB > 0) z.GB = r.GB;
        if (r.EZ > 0) z.EZ = r.EZ;
        if (r.GB > 0 && r.EZ > 0) z.EZNR = FuelleLinks(std::to_string(r.GB), "00000") + std::to_string(r.EZ);
      } else if (!gdb) {
        z.GFN = "STAND " + DatumZuText(n.Datum);
      }
    } else {
      // A parcel without its number text belongs to the community at its centre.
      double r = 0, h = 0;
      // The community at the centre is asked for only when a position lookup is set, and an empty
      // answer leaves KG absent.
      if (a.FindeZentrum(i, 0.01, r, h)) {
        z.ZentrumGefunden = true;
        if (Q.Lage) z.KG = WennNichtLeer(Q.Lage->KGNummerAnPosition(r, h, false));
      }
    }
    zeilen.push_back(std::move(z));
  }
  return zeilen;
}

std::vector<TGSTTextZeile> GSTTextZeilen(const TAusgabeQuelle& Q) {
  std::vector<TGSTTextZeile> zeilen;
  const TStruktur& S = *Q.S;
  for (std::int32_t i = 1; i <= S.GSTNummern.NumItems(); ++i) {
    const TGSTNummer& n = S.GSTNummern.Item(i);
    if (n.Verweis <= 0 || !TextTestBestanden(S, i)) continue;
    TGSTTextZeile z;
    z.Rechts = n.Rechts;
    z.Hoch = n.Hoch;
    z.Drehung = n.Drehung;
    z.GST = GSTReferenz(n.Verweis, Q.GF_ID);
    z.Quelle = i;
    const bool geteilt = n.Unternummer.Laenge > 0;
    // A split number gives an "S" row and a "U" row at the same place. z is reused, so the second
    // row differs only in Typ and Text.
    if (geteilt) {
      z.Typ = "S";
      z.Text = n.Nummer.Text();
      zeilen.push_back(z);
      z.Typ = "U";
      z.Text = n.Unternummer.Text();
      zeilen.push_back(z);
    } else {
      z.Typ = "G";
      z.Text = n.Nummer.Text();
      zeilen.push_back(z);
    }
    // Only type "G" texts get a marker row. It is built from the last row, so it keeps GST, Quelle
    // and the turn; K1 or K2 tells an unsplit number from a split one.
    if (n.Art.Ansi() != "G") continue;
    if (Q.GKKennungUnterstrich) {
      z.Typ = geteilt ? "K2" : "K1";
      z.Text = "_ _ _";
    } else {
      // Across the text direction, below an unrotated text.
      double dr = 0, dh = 0;
      // The offset, -3.0 for a split number and -1.8 otherwise, is turned by the text's rotation
      // and then added to the text point.
      DreheVektor(dr, dh, 0.0, geteilt ? -3.0 : -1.8, n.Drehung);
      z.Typ = "GK";
      z.Text = "---";
      z.Rechts = n.Rechts + dr;
      z.Hoch = n.Hoch + dh;
    }
    zeilen.push_back(z);
  }
  // Other texts pass no test. Their Quelle counts within their own list, so only Typ "B" tells it
  // apart from a number-text index.
  for (std::int32_t i = 1; i <= S.Texte.NumItems(); ++i) {
    const TText& t = S.Texte.Item(i);
    TGSTTextZeile z;
    z.Typ = "B";
    z.Text = t.Text.Text();
    z.Rechts = t.Rechts;
    z.Hoch = t.Hoch;
    z.Drehung = t.Drehung;
    z.GST = GSTReferenz(t.Polygon, Q.GF_ID);
    z.Quelle = i;
    zeilen.push_back(std::move(z));
  }
  return zeilen;
}

std::vector<TGSTSymbolZeile> GSTSymbolZeilen(const TAusgabeQuelle& Q) {
  std::vector<TGSTSymbolZeile> zeilen;
  const TStruktur& S = *Q.S;
  // Land-use symbols come first and link their parcel through Verweis1. Quelle restarts at 1 for
  // the other symbols, and Nutzung tells the two lists apart.
  for (std::int32_t i = 1; i <= S.NutzungsSymbole.NumItems(); ++i) {
    const TNutzungsSymbol& s = S.NutzungsSymbole.Item(i);
    zeilen.push_back({true, i, GSTReferenz(s.Verweis1, Q.GF_ID), s.Layer.Text(), s.Name.Text(), s.Rechts, s.Hoch,
                      s.Drehung});
  }
  for (std::int32_t i = 1; i <= S.Symbole.NumItems(); ++i) {
    const TSymbol& s = S.Symbole.Item(i);
    zeilen.push_back({false, i, GSTReferenz(s.Polygon, Q.GF_ID), s.Layer.Text(), s.Name.Text(), s.Rechts, s.Hoch,
                      s.Drehung});
  }
  return zeilen;
}

std::vector<TNFZeile> NFZeilen(const TAusgabeQuelle& Q) {
  std::vector<TNFZeile> zeilen;
  const TStruktur& S = *Q.S;
  const TPolyArray& a = S.NFPolygone;
  for (std::int32_t i = 1; i <= a.ArrayGr(); ++i) {
    const TPolyArrayPoly& p = a.Item(i);
    if (!IstNormal(p)) continue;
    TNFZeile z;
    z.Polygon = i;
    z.Flaeche = p.Flaeche;
    if (p.UserFlag > 0 && p.UserFlag <= S.NutzungsSymbole.NumItems()) {
      const TNutzungsSymbol& s = S.NutzungsSymbole.Item(p.UserFlag);
      z.Symbol = p.UserFlag;
      z.SymbolName = s.Name.Text();
      // The two texts are joined without a separator; if both are empty, NutzungsArt stays absent.
      std::string art = NutzungsSymbolText(s.Name.Text());
      // A legal mark in the area (vineyard, forest) adds its name.
      if (s.Verweis3 > 0 && s.Verweis3 <= S.Symbole.NumItems())
        art += NutzungsSymbolText(S.Symbole.Item(s.Verweis3).Name.Text());
      z.NutzungsArt = WennNichtLeer(art);
      z.GST = GSTReferenz(s.Verweis1, Q.GF_ID);
      // NutzAb is offset by NA_ID like the ID in NAZeilen, so it equals the ID of the section row
      // at position Verweis4.
      if (s.Verweis4 > 0) z.NutzAb = s.Verweis4 + Q.NA_ID;
      if (s.Nummer > 0) z.Statistik = s.Nummer;
    }
    zeilen.push_back(std::move(z));
  }
  return zeilen;
}

std::vector<TNAZeile> NAZeilen(const TAusgabeQuelle& Q, const std::string& Einheit) {
  std::vector<TNAZeile> zeilen;
  if (!Q.GDB) return zeilen;
  const auto& abschnitte = Q.GDB->Abschnitte();
  // Any Einheit other than "SHAPE_EXP" is converted to ANSI and must equal the first five
  // characters of the section key.
  const bool alle = Einheit == "SHAPE_EXP";
  const std::string kg = Utf8ToAnsi(Einheit);
  for (std::int32_t k = 1; k <= abschnitte.NumItems(); ++k) {
    const TGDBAbschnitt& a = abschnitte.Item(k);
    if (!alle && a.Schluessel.Ansi().substr(0, 5) != kg) continue;
    TNAZeile z;
    z.Position = k;
    z.ID = k + Q.NA_ID;
    z.GST = GSTReferenz(a.Polygon, Q.GF_ID);
    z.Benuetzungsart = WennNichtLeer(BenuetzungsartText(a.Benuetzungsart.Text()));
    z.Nutzung = WennNichtLeer(NutzungText(a.Nutzung.Text()));
    z.Flaechenindikator = WennNichtLeer(a.Flaechenindikator.Text());
    z.EMZRoh = a.EMZ;
    if (a.EMZ > 0) z.EMZ = a.EMZ;
    // BKZ is EMZ over a hundredth of the area: EMZ 4500 and Flaeche 5000 give 4500 / 50 = 90. BKZ
    // stays absent without a positive EMZ and a positive area, while EMZRoh keeps the raw value in
    // every case.
    if (a.EMZ > 0 && a.Flaeche > 0) z.BKZ = a.EMZ / (a.Flaeche / 100.0);
    z.Flaeche = a.Flaeche;
    zeilen.push_back(std::move(z));
  }
  return zeilen;
}

void SetzeEigentuemerZeile(TEigentuemerZeile& z, std::string_view Schluessel, std::int64_t Zaehler,
                           std::int64_t Nenner, const std::array<std::string_view, 8>& Texte,
                           std::string_view GEBURTSDATUM, std::string_view IST_JURISTISCH,
                           std::string_view REGISTERART) {
  // A part that starts beyond the key is empty, and substr shortens a part that runs over, so a
  // 12-character key gives a two-character LNR.
  auto teil = [&](std::size_t von, std::size_t n) {
    return von < Schluessel.size() ? Schluessel.substr(von, n) : std::string_view();
  };
  z.GB.assign(teil(0, 5));
  z.EZ.assign(teil(5, 5));
  z.LNR.assign(teil(10, 4));
  z.GBZahl = Ganzzahl(z.GB);
  z.EZZahl = Ganzzahl(z.EZ);
  z.LNRZahl = Ganzzahl(z.LNR);
  // A numeric folio field drops its leading zeros; the key text is read back from it.
  z.EZNR.assign(z.GB);
  // Example: key "01234000560001" gives GB "01234", EZ "00056", LNR "0001", EZZahl 56 and EZNR
  // "0123456".
  z.EZNR += std::to_string(z.EZZahl);
  z.Zaehler = Zaehler;
  z.Nenner = Nenner;
  z.TITEL_VOR.assign(Texte[static_cast<int>(TEigentuemerText::TITEL_VOR)]);
  z.NAME.assign(Texte[static_cast<int>(TEigentuemerText::NAME)]);
  z.VORNAME.assign(Texte[static_cast<int>(TEigentuemerText::VORNAME)]);
  z.TITEL_NACH.assign(Texte[static_cast<int>(TEigentuemerText::TITEL_NACH)]);
  z.VERTRETUNG.assign(Texte[static_cast<int>(TEigentuemerText::VERTRETUNG)]);
  z.REGISTERCODE.assign(Texte[static_cast<int>(TEigentuemerText::REGISTERCODE)]);
  z.ADRESSE1.assign(Texte[static_cast<int>(TEigentuemerText::ADRESSE1)]);
  z.ADRESSE2.assign(Texte[static_cast<int>(TEigentuemerText::ADRESSE2)]);
  z.GEBURTSDATUM.assign(GEBURTSDATUM);
  z.IST_JURISTISCH.assign(IST_JURISTISCH);
  z.REGISTERART.assign(REGISTERART);
}

TEigentuemerZeile EigentuemerZeile(std::string_view Schluessel, std::int64_t Zaehler, std::int64_t Nenner,
                                   const std::array<std::string_view, 8>& Texte, std::string_view GEBURTSDATUM,
                                   std::string_view IST_JURISTISCH, std::string_view REGISTERART) {
  TEigentuemerZeile z;
  SetzeEigentuemerZeile(z, Schluessel, Zaehler, Nenner, Texte, GEBURTSDATUM, IST_JURISTISCH, REGISTERART);
  return z;
}

std::vector<TEigentuemerZeile> EigentuemerZeilen(const TAusgabeQuelle& Q) {
  std::vector<TEigentuemerZeile> zeilen;
  if (!Q.GDB) return zeilen;
  const TGDBDaten& g = *Q.GDB;
  // Passing this array as std::array<std::string_view, 8> requires kAnzahlEigentuemerTexte to be
  // 8. Each row copies the views before the next owner refills the array.
  std::array<std::string_view, kAnzahlEigentuemerTexte> texte;
  for (std::int32_t k = 1; k <= g.Eigentuemer().NumItems(); ++k) {
    const TGDBEigentuemer& e = g.Eigentuemer().Item(k);
    const std::string s = e.Schluessel.Text();
    // Owners without a line number stand for the folio itself.
    if (s.size() >= 14 && s.compare(10, 4, "0000") == 0) continue;
    for (int t = 0; t < kAnzahlEigentuemerTexte; ++t) texte[t] = g.Text(e, static_cast<TEigentuemerText>(t));
    zeilen.push_back(EigentuemerZeile(s, e.ZAEHLER, e.NENNER, texte, e.GEBURTSDATUM.Text(), e.IST_JURISTISCH.Text(),
                                      e.REGISTERART.Text()));
  }
  return zeilen;
}

std::vector<TSGZeile> SGZeilen(const TAusgabeQuelle& Q) {
  std::vector<TSGZeile> zeilen;
  const TPolylineArray& l = Q.S->SGLinien;
  // Every line gives a row, with no test on its kind, and its UserFlag is the parcel link.
  for (std::int32_t i = 1; i <= l.ArrayGr(); ++i) zeilen.push_back({i, GSTReferenz(l.Item(i).UserFlag, Q.GF_ID)});
  return zeilen;
}

std::vector<TGPZeile> GPZeilen(const TAusgabeQuelle& Q) {
  std::vector<TGPZeile> zeilen;
  const TStruktur& S = *Q.S;
  const char dez = FormatSettings().DecimalSeparator;
  for (std::int32_t i = 1; i <= S.Punkte.ArrayGr(); ++i) {
    const TPunktArrayPunkt& p = S.Punkte.Item(i);
    if (p.UserFlag <= 0 || p.UserFlag > S.Grenzpunkte.NumItems()) continue;
    const TGrenzpunkt& g = S.Grenzpunkte.Item(p.UserFlag);
    TGPZeile z;
    z.Punkt = i;
    z.Rechts = p.Rechts;
    z.Hoch = p.Hoch;
    if (g.Name.Laenge > 0) z.Subtyp = PunktSymbolText(g.Name.Text());
    z.Nummer = g.Nummer.Text();
    z.GFN = g.Tag.Text();
    if (g.Text.Laenge > 0) z.GFN += "*" + g.Text.Text();
    z.OffRechts = g.DRechts;
    z.OffHoch = g.DHoch;
    // The key is Hoch then Rechts, each with two decimals and the current decimal separator, so
    // the same point written for two communities gives the same TPunktindex key.
    z.Schluessel = FloatToStrKomma(p.Hoch, 2, dez) + FloatToStrKomma(p.Rechts, 2, dez);
    zeilen.push_back(std::move(z));
  }
  return zeilen;
}

std::vector<TFPZeile> FPZeilen(const TAusgabeQuelle& Q) {
  std::vector<TFPZeile> zeilen;
  const TStruktur& S = *Q.S;
  for (std::int32_t i = 1; i <= S.Festpunkte.NumItems(); ++i) {
    const TFestpunkt& f = S.Festpunkte.Item(i);
    TFPZeile z;
    z.Festpunkt = i;
    z.Rechts = f.Rechts;
    z.Hoch = f.Hoch;
    const std::string typ = f.Name.Text();
    const std::string text = f.Tag.Text();
    z.Subtyp = PunktSymbolText(typ);
    z.Nummer = f.Nummer.Text();
    std::string hoehe;
    // Height, KZ and community come from fields of the tag split at "*", at positions set by the
    // type. FIG017 keeps the whole tag as KZ. Types not listed read no fields and keep the default
    // height.
    if (typ == "FIG011" || typ == "FIG012" || typ == "FIG013") {
      z.KZ = GetFeld(text, '*', 0);
      hoehe = GetFeld(text, '*', 1);
    } else if (typ == "FIG014") {
      z.KG = Ganzzahl(GetFeld(text, '*', 0));
      z.KZ = GetFeld(text, '*', 1);
      hoehe = GetFeld(text, '*', 2);
    } else if (typ == "FIG017") {
      z.KG = Ganzzahl(GetFeld(text, '*', 0));
      z.KZ = text;
      hoehe = GetFeld(text, '*', 3);
    } else if (typ == "FIG018") {
      hoehe = GetFeld(text, '*', 0);
    }
    if (!hoehe.empty()) z.Hoehe = hoehe;
    z.Schluessel = z.Nummer + text;
    zeilen.push_back(std::move(z));
  }
  return zeilen;
}

}  // namespace parzella
