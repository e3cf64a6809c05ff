#include "DxfAusgabe.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>

#include "core/Ansi.h"

namespace dkmgen {

namespace {

std::string Zahl(double v, int Stellen) {
  char puffer[64];
  std::snprintf(puffer, sizeof puffer, "%.*f", Stellen, v + 0.0);
  std::string s = puffer;
  if (s == "-0.000" || s == "-0.0" || s == "-0.000000") s.erase(0, 1);
  return s;
}

class TDxf {
 public:
  void Paar(int Code, const std::string& Wert) {
    char puffer[8];
    std::snprintf(puffer, sizeof puffer, "%3d", Code);
    text_ += puffer;
    text_ += "\r\n";
    text_ += parzella::Utf8ToAnsi(Wert);
    text_ += "\r\n";
  }
  void Ganz(int Code, int Wert) {
    char puffer[16];
    std::snprintf(puffer, sizeof puffer, "%6d", Wert);
    Paar(Code, puffer);
  }
  void Real(int Code, double Wert, int Stellen = 3) { Paar(Code, Zahl(Wert, Stellen)); }
  void Punkt(int Code, TPunkt p) {
    Real(Code, p.x);
    Real(Code + 10, p.y);
    Paar(Code + 20, "0.0");
  }
  void Schreibe(const std::string& Pfad) const {
    std::ofstream aus(Pfad, std::ios::binary);
    aus.write(text_.data(), static_cast<std::streamsize>(text_.size()));
    if (!aus) throw std::runtime_error("cannot write " + Pfad);
  }

 private:
  std::string text_;
};

const char* kLayer[][2] = {{"0", "7"},  {"GG", "7"}, {"NG", "3"}, {"KG", "1"}, {"PG", "1"}, {"BG", "1"},
                           {"HG", "8"}, {"HL", "8"}, {"SG", "5"}, {"GN", "7"}, {"PN", "7"}, {"RN", "7"},
                           {"NS", "3"}, {"VS", "3"}, {"RS", "3"}, {"SS", "6"}, {"SB", "7"}, {"GP", "7"},
                           {"FP", "4"}, {"MB", "2"}, {"KN", "2"}};

const char* kPunktBloecke[] = {"FIG020", "FIG024", "FIG025", "FIG124", "FIG130", "FIG220", "FIG224", "FIG225",
                               "FIG011", "FIG014", "FIG017", "FIG018"};
const char* kSymbolBloecke[] = {"FIG040", "FIG041", "FIG042", "FIG048", "FIG052", "FIG053", "FIG055", "FIG056",
                                "FIG057", "FIG058", "FIG059", "FIG060", "FIG072", "FIG074", "FIG077", "FIG083",
                                "FIG095", "FIG096"};
const char* kNummerBloecke[] = {"GN1", "GN1G", "GN2", "GN2G", "GNP", "GNPG", "RN1", "RN1G", "RN2", "RN2G"};

void Kopf(TDxf& d, TPunkt Min, TPunkt Max) {
  d.Paar(0, "SECTION");
  d.Paar(2, "HEADER");
  d.Paar(9, "$ACADVER");
  d.Paar(1, "AC1009");
  d.Paar(9, "$DWGCODEPAGE");
  d.Paar(3, "ANSI_1252");
  d.Paar(9, "$INSBASE");
  d.Punkt(10, {0, 0});
  d.Paar(9, "$EXTMIN");
  d.Punkt(10, Min);
  d.Paar(9, "$EXTMAX");
  d.Punkt(10, Max);
  d.Paar(9, "$LIMMIN");
  d.Real(10, Min.x);
  d.Real(20, Min.y);
  d.Paar(9, "$LIMMAX");
  d.Real(10, Max.x);
  d.Real(20, Max.y);
  d.Paar(9, "$TEXTSTYLE");
  d.Paar(7, "NORM");
  d.Paar(0, "ENDSEC");

  d.Paar(0, "SECTION");
  d.Paar(2, "TABLES");
  d.Paar(0, "TABLE");
  d.Paar(2, "LTYPE");
  d.Ganz(70, 1);
  d.Paar(0, "LTYPE");
  d.Paar(2, "CONTINUOUS");
  d.Ganz(70, 0);
  d.Paar(3, "Solid line");
  d.Ganz(72, 65);
  d.Ganz(73, 0);
  d.Real(40, 0.0, 1);
  d.Paar(0, "ENDTAB");
  d.Paar(0, "TABLE");
  d.Paar(2, "LAYER");
  d.Ganz(70, static_cast<int>(std::size(kLayer)));
  for (auto& l : kLayer) {
    d.Paar(0, "LAYER");
    d.Paar(2, l[0]);
    d.Ganz(70, 0);
    d.Ganz(62, std::stoi(l[1]));
    d.Paar(6, "CONTINUOUS");
  }
  d.Paar(0, "ENDTAB");
  d.Paar(0, "TABLE");
  d.Paar(2, "STYLE");
  d.Ganz(70, 2);
  for (const char* s : {"STANDARD", "NORM"}) {
    d.Paar(0, "STYLE");
    d.Paar(2, s);
    d.Ganz(70, 0);
    d.Real(40, 0.0, 1);
    d.Real(41, 1.0, 1);
    d.Real(50, 0.0, 1);
    d.Ganz(71, 0);
    d.Real(42, 2.5, 1);
    d.Paar(3, "txt");
    d.Paar(4, "");
  }
  d.Paar(0, "ENDTAB");
  d.Paar(0, "ENDSEC");

  // Block definitions: simple drawings at 1:1000 in metres; the attributes live on the
  // INSERTs only, as in the authority's drawings.
  d.Paar(0, "SECTION");
  d.Paar(2, "BLOCKS");
  auto block = [&](const std::string& Name, auto Inhalt) {
    d.Paar(0, "BLOCK");
    d.Paar(8, "0");
    d.Paar(2, Name);
    d.Ganz(70, 0);
    d.Punkt(10, {0, 0});
    d.Paar(3, Name);
    Inhalt();
    d.Paar(0, "ENDBLK");
    d.Paar(8, "0");
  };
  auto kreis = [&](double r) {
    d.Paar(0, "CIRCLE");
    d.Paar(8, "0");
    d.Punkt(10, {0, 0});
    d.Real(40, r);
  };
  auto linie = [&](TPunkt a, TPunkt b) {
    d.Paar(0, "LINE");
    d.Paar(8, "0");
    d.Punkt(10, a);
    d.Punkt(11, b);
  };
  // Attribute definitions of the text blocks (the INSERTs carry their own tags).
  auto attdef = [&](const char* Tag, TPunkt Pos) {
    d.Paar(0, "ATTDEF");
    d.Paar(8, "0");
    d.Punkt(10, Pos);
    d.Real(40, 2.0);
    d.Paar(1, "");
    d.Paar(3, Tag);
    d.Paar(2, Tag);
    d.Ganz(70, 0);
  };
  block("MBNR", [&] { attdef("MBNR", {5, 5}); });
  block("KGN", [&] { attdef("KGNR", {0, 0}); });
  for (const char* n : kNummerBloecke) {
    std::string name = n;
    block(name, [&] {
      attdef("GNR", {0, 0});
      if (name.find('2') != std::string::npos) attdef("UNR", {0, -2.2});
      if (name.rfind("GNP", 0) == 0) {
        // The number arrow: its tip is the insertion point, inside the parcel.
        linie({0, 0}, {6.0, 0});
        linie({0, 0}, {1.0, 0.35});
        linie({0, 0}, {1.0, -0.35});
      }
    });
  }
  for (const char* n : kPunktBloecke) block(n, [&] { kreis(std::string(n) < "FIG020" ? 0.6 : 0.25); });
  for (const char* n : kSymbolBloecke) block(n, [&] { linie({-0.8, 0}, {0.8, 0}); linie({0, -0.8}, {0, 0.8}); });
  d.Paar(0, "ENDSEC");
  d.Paar(0, "SECTION");
  d.Paar(2, "ENTITIES");
}

void Ende(TDxf& d) {
  d.Paar(0, "ENDSEC");
  d.Paar(0, "EOF");
}

void Polylinie(TDxf& d, const TLinie& l) {
  d.Paar(0, "POLYLINE");
  d.Paar(8, l.Layer);
  d.Ganz(66, 1);
  d.Punkt(10, {0, 0});
  if (l.Geschlossen) d.Ganz(70, 1);
  for (std::size_t i = 0; i < l.P.size(); ++i) {
    d.Paar(0, "VERTEX");
    d.Paar(8, l.Layer);
    d.Punkt(10, l.P[i]);
    if (i < l.Bulge.size() && l.Bulge[i] != 0.0) d.Real(42, l.Bulge[i], 6);
  }
  d.Paar(0, "SEQEND");
  d.Paar(8, l.Layer);
}

struct TAttribut {
  std::string Tag, Wert;
  TPunkt Pos;
  double Hoehe = 2.0, Drehung = 0;
  bool Mittig = true;
};

void Einfuegung(TDxf& d, const std::string& Block, const std::string& Layer, TPunkt Pos, double Drehung, double Massstab,
                const std::vector<TAttribut>& Attribute) {
  d.Paar(0, "INSERT");
  d.Paar(8, Layer);
  if (!Attribute.empty()) d.Ganz(66, 1);
  d.Paar(2, Block);
  d.Punkt(10, Pos);
  if (Massstab != 1.0) {
    d.Real(41, Massstab);
    d.Real(42, Massstab);
    d.Real(43, Massstab);
  }
  if (Drehung != 0.0) d.Real(50, Drehung);
  if (Attribute.empty()) return;
  for (const auto& a : Attribute) {
    d.Paar(0, "ATTRIB");
    d.Paar(8, Layer);
    // Left baseline start estimated from the text width; the alignment point is exact.
    double breite = 0.8 * a.Hoehe * static_cast<double>(a.Wert.size());
    TPunkt start = a.Mittig ? TPunkt{a.Pos.x - breite / 2, a.Pos.y - a.Hoehe / 2} : a.Pos;
    d.Punkt(10, start);
    d.Real(40, a.Hoehe);
    d.Paar(1, a.Wert);
    d.Paar(2, a.Tag);
    d.Ganz(70, 0);
    if (a.Drehung != 0.0) d.Real(50, a.Drehung);
    if (a.Mittig) {
      d.Ganz(72, 4);
      d.Punkt(11, a.Pos);
    }
  }
  d.Paar(0, "SEQEND");
  d.Paar(8, Layer);
}

// Parcel number: the attribute tags carry the community number, as in the authority's
// drawings; our reader corrects them to "G", "S" and "U".
void Nummer(TDxf& d, const TLieferung& L, const TNummer& n, bool Rand) {
  const std::string& kg = L.Gemeinden[static_cast<std::size_t>(n.Gemeinde)].Nummer;
  std::vector<TAttribut> attr;
  double h = 2.0;
  if (n.Pfeil && !Rand) {
    attr.push_back({kg, n.Haupt + (n.Unter.empty() ? "" : "/" + n.Unter), n.TextPos, h, 0});
    if (n.G) attr.push_back({kg, "", n.TextPos + TPunkt{0, -1.2}, h, 0});
    Einfuegung(d, n.Block(), "PN", n.Pos, n.PfeilDrehung, 1.0, attr);
    return;
  }
  std::string block = n.Unter.empty() ? "1" : "2";
  block = (Rand ? "RN" : "GN") + block + (n.G ? "G" : "");
  double w = n.Drehung * 3.14159265358979323846 / 180.0;
  TPunkt oben{-std::sin(w) * 1.1, std::cos(w) * 1.1};
  if (n.Unter.empty()) {
    attr.push_back({kg, n.Haupt, n.Pos, h, n.Drehung});
  } else {
    attr.push_back({kg, n.Haupt, n.Pos + oben, h, n.Drehung});
    attr.push_back({kg, n.Unter, n.Pos - oben, h, n.Drehung});
  }
  Einfuegung(d, block, Rand ? "RN" : "GN", n.Pos, n.Drehung, 1.0, attr);
}

// Community label: a few metres below a parcel number of the community, inside its
// parcel, so that it names the community polygon around it.
void KGNummer(TDxf& d, const TLieferung& L, const TNummer& n, const std::string& Wert) {
  TPunkt pos = n.Pos + TPunkt{0, -3.0};
  if (n.Grundstueck < 0 || !PunktInRing(pos, L.GrundstueckRing(n.Grundstueck))) pos = n.Pos;
  Einfuegung(d, "KGN", "KN", pos, 0, 1.0, {{"KGNR", Wert, pos, 5.0, 0, false}});
}

void Symbol(TDxf& d, const TNutzSymbol& s, const std::string& Layer) {
  std::vector<TAttribut> attr;
  if (!s.Adresse.empty()) attr.push_back({"OBJNR", s.Adresse, s.Pos + TPunkt{0, -2.5}, 1.5, 0});
  Einfuegung(d, s.Name, Layer, s.Pos, s.Drehung, s.Massstab, attr);
}

void Grenzpunkt(TDxf& d, const TGrenzpunkt& p) {
  std::vector<TAttribut> attr;
  if (!p.Nummer.empty()) {
    attr.push_back({p.Tag(), p.Nummer, p.Pos + p.Versatz, 1.0, 0, false});
    if (!p.SgpNr.empty()) attr.push_back({"SGNR", p.SgpNr, p.Pos + p.Versatz + TPunkt{0, -1.2}, 1.0, 0, false});
  }
  Einfuegung(d, p.Name, "GP", p.Pos, 0, 1.0, attr);
}

void Festpunkt(TDxf& d, const TFestpunkt& p) {
  Einfuegung(d, p.Block(), "FP", p.Pos, 0, 1.0, {{p.Tag(), p.Nummer(), p.Pos + TPunkt{1.2, 1.2}, 1.5, 0, false}});
}

void Text(TDxf& d, const TText& t) {
  d.Paar(0, "TEXT");
  d.Paar(8, "SB");
  d.Punkt(10, t.Pos);
  d.Real(40, t.Hoehe);
  d.Paar(1, t.Text);
  if (t.Drehung != 0.0) d.Real(50, t.Drehung);
  d.Paar(7, "NORM");
  d.Ganz(72, 1);
  d.Punkt(11, t.Pos);
  d.Ganz(73, 2);
}

void Sonstiges(TDxf& d, const TSonstSymbol& s) { Einfuegung(d, s.Name, "SS", s.Pos, s.Drehung, 1.0, {}); }

bool EnthaeltGemeinde(const std::array<int, 2>& g, int c) { return g[0] == c || g[1] == c; }

void Ausdehnung(const std::vector<TLinie>& Linien, TPunkt& Min, TPunkt& Max) {
  Min = {1e300, 1e300};
  Max = {-1e300, -1e300};
  for (const auto& l : Linien)
    for (auto p : l.P) {
      Min = {std::min(Min.x, p.x), std::min(Min.y, p.y)};
      Max = {std::max(Max.x, p.x), std::max(Max.y, p.y)};
    }
  if (Min.x > Max.x) Min = Max = {0, 0};
}

}  // namespace

void SchreibeBlaetter(const TLieferung& L, const std::string& Ordner) {
  std::map<std::pair<long, long>, std::vector<TLinie>> linien;
  for (const auto& l : L.Linien)
    for (auto& [zelle, teil] : TLieferung::AmRasterGeteilt(l)) linien[zelle].push_back(teil);
  auto zelleVon = [](TPunkt p) { return std::pair<long, long>{TLieferung::ZelleX(p.x), TLieferung::ZelleY(p.y)}; };

  // Edge numbers: a parcel reaching into a sheet that does not hold its number gets an
  // "RN" number there, inside the part of the parcel on that sheet.
  std::map<std::pair<long, long>, std::vector<TNummer>> randNummern;
  for (const auto& n : L.Nummern) {
    if (n.Grundstueck < 0) continue;
    auto ring = L.GrundstueckRing(n.Grundstueck);
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (auto p : ring) { x0 = std::min(x0, p.x); y0 = std::min(y0, p.y); x1 = std::max(x1, p.x); y1 = std::max(y1, p.y); }
    auto eigene = zelleVon(n.Pos);
    for (long sx = TLieferung::ZelleX(x0); sx <= TLieferung::ZelleX(x1); ++sx)
      for (long sy = TLieferung::ZelleY(y0); sy <= TLieferung::ZelleY(y1); ++sy) {
        if (std::pair<long, long>{sx, sy} == eigene) continue;
        auto teil = KlippeRing(ring, sx * 625.0, sy * 500.0, (sx + 1) * 625.0, (sy + 1) * 500.0);
        if (teil.size() < 3 || std::fabs(Flaeche(teil)) < 60.0) continue;
        TNummer r = n;
        double frei = 0;
        if (!Beschriftungspunkt(teil, {}, r.Pos, &frei) || frei < 1.5) continue;
        r.TextPos = r.Pos;
        r.Pfeil = false;
        randNummern[{sx, sy}].push_back(r);
      }
  }

  // Every object goes to the sheet of its insertion point.
  using TZelle = std::pair<long, long>;
  std::map<TZelle, std::vector<std::size_t>> nummern, symbole, grenzpunkte, festpunkte, sonstige, texte;
  for (std::size_t i = 0; i < L.Nummern.size(); ++i) nummern[zelleVon(L.Nummern[i].Pos)].push_back(i);
  for (std::size_t i = 0; i < L.Symbole.size(); ++i) symbole[zelleVon(L.Symbole[i].Pos)].push_back(i);
  for (std::size_t i = 0; i < L.Grenzpunkte.size(); ++i) grenzpunkte[zelleVon(L.Grenzpunkte[i].Pos)].push_back(i);
  for (std::size_t i = 0; i < L.Festpunkte.size(); ++i) festpunkte[zelleVon(L.Festpunkte[i].Pos)].push_back(i);
  for (std::size_t i = 0; i < L.SonstSymbole.size(); ++i) sonstige[zelleVon(L.SonstSymbole[i].Pos)].push_back(i);
  for (std::size_t i = 0; i < L.Texte.size(); ++i) texte[zelleVon(L.Texte[i].Pos)].push_back(i);
  auto von = [](const std::map<TZelle, std::vector<std::size_t>>& m, TZelle z) -> const std::vector<std::size_t>& {
    static const std::vector<std::size_t> leer;
    auto it = m.find(z);
    return it == m.end() ? leer : it->second;
  };

  // Edge symbols likewise: a land-use area reaching into a sheet that does not hold its
  // symbol gets the symbol there on layer "RS".
  std::map<std::pair<long, long>, std::vector<TNutzSymbol>> randSymbole;
  for (const auto& s : L.Symbole) {
    if (s.Flaeche < 0 || s.Gebaeude >= 0) continue;
    auto ring = L.Netz.RingVerdichtet(L.Netz.Flaechen[static_cast<std::size_t>(s.Flaeche)].Ring);
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (auto p : ring) { x0 = std::min(x0, p.x); y0 = std::min(y0, p.y); x1 = std::max(x1, p.x); y1 = std::max(y1, p.y); }
    auto eigene = zelleVon(s.Pos);
    for (long sx = TLieferung::ZelleX(x0); sx <= TLieferung::ZelleX(x1); ++sx)
      for (long sy = TLieferung::ZelleY(y0); sy <= TLieferung::ZelleY(y1); ++sy) {
        if (std::pair<long, long>{sx, sy} == eigene) continue;
        auto teil = KlippeRing(ring, sx * 625.0, sy * 500.0, (sx + 1) * 625.0, (sy + 1) * 500.0);
        if (teil.size() < 3 || std::fabs(Flaeche(teil)) < 60.0) continue;
        TNutzSymbol r = s;
        double frei = 0;
        if (!Beschriftungspunkt(teil, L.GebaeudeIn(s.Flaeche), r.Pos, &frei) || frei < 1.5) continue;
        r.Layer = "RS";
        r.Massstab = 1.0;
        r.Adresse.clear();
        randSymbole[{sx, sy}].push_back(r);
      }
  }

  for (const auto& b : L.Blaetter) {
    if (L.FehlendeBlaetter.count(b.Datei())) continue;
    std::pair<long, long> zelle{b.Spalte, b.Zeile};
    TDxf d;
    Kopf(d, {b.X0(), b.Y0()}, {b.X0() + 625.0, b.Y0() + 500.0});
    // Which communities the sheet shows, by the numbers on it; the first two digits of
    // the most frequent one are the sheet's community prefix.
    std::map<int, int> haeufigkeit;
    for (std::size_t i : von(nummern, zelle)) ++haeufigkeit[L.Nummern[i].Gemeinde];
    int haupt = 0, best = -1;
    for (auto [g, c] : haeufigkeit)
      if (c > best) { best = c; haupt = g; }
    std::string praefix = L.Gemeinden[static_cast<std::size_t>(haupt)].Nummer.substr(0, 2);
    bool kurz = (b.Spalte + b.Zeile) % 2 == 0;
    for (auto [g, c] : haeufigkeit)
      if (L.Gemeinden[static_cast<std::size_t>(g)].Nummer.substr(0, 2) != praefix) kurz = false;
    // Sheet header: value "number*date*completion", tag "scale*meridian*prefix*kind*checks".
    Einfuegung(d, "MBNR", "MB", {b.X0() + 0.1, b.Y0() + 0.1}, 0, 1.0,
               {{"1*" + std::to_string(L.Opt.Meridian) + "*" + praefix + "*0*11", b.Nummer + "*" + b.Datum + "*V",
                 {b.X0() + 5.0, b.Y0() + 5.0}, 2.5, 0, false}});
    auto it = linien.find(zelle);
    if (it != linien.end())
      for (const auto& l : it->second) Polylinie(d, l);
    std::set<int> beschriftet;
    for (std::size_t i : von(nummern, zelle)) {
      const auto& n = L.Nummern[i];
      Nummer(d, L, n, false);
      if (n.Pfeil || !beschriftet.insert(n.Gemeinde).second) continue;
      const std::string& kg = L.Gemeinden[static_cast<std::size_t>(n.Gemeinde)].Nummer;
      KGNummer(d, L, n, kurz ? kg.substr(2) : kg);
    }
    auto rn = randNummern.find(zelle);
    if (rn != randNummern.end())
      for (const auto& n : rn->second) Nummer(d, L, n, true);
    for (std::size_t i : von(symbole, zelle)) Symbol(d, L.Symbole[i], L.Symbole[i].Layer);
    auto rs = randSymbole.find(zelle);
    if (rs != randSymbole.end())
      for (const auto& s : rs->second) Symbol(d, s, "RS");
    for (std::size_t i : von(grenzpunkte, zelle)) Grenzpunkt(d, L.Grenzpunkte[i]);
    for (std::size_t i : von(festpunkte, zelle)) Festpunkt(d, L.Festpunkte[i]);
    for (std::size_t i : von(sonstige, zelle)) Sonstiges(d, L.SonstSymbole[i]);
    for (std::size_t i : von(texte, zelle)) Text(d, L.Texte[i]);
    Ende(d);
    d.Schreibe(Ordner + "/" + b.Datei());
  }
}

void SchreibeGemeindeDateien(const TLieferung& L, const std::string& Ordner) {
  for (std::size_t gi = 0; gi < L.Gemeinden.size(); ++gi) {
    int g = static_cast<int>(gi);
    std::vector<TLinie> linien;
    for (const auto& l : L.Linien)
      if (EnthaeltGemeinde(l.Gemeinden, g)) linien.push_back(l);
    TPunkt min, max;
    Ausdehnung(linien, min, max);
    TDxf d;
    Kopf(d, min, max);
    for (const auto& l : linien) Polylinie(d, l);
    // One community label with the full number: a community drawing has no sheet
    // header whose prefix could complete a short one.
    bool beschriftet = false;
    for (const auto& n : L.Nummern) {
      if (n.Gemeinde != g) continue;
      Nummer(d, L, n, false);
      if (n.Pfeil || beschriftet) continue;
      KGNummer(d, L, n, L.Gemeinden[gi].Nummer);
      beschriftet = true;
    }
    for (const auto& s : L.Symbole)
      if (s.Gemeinde == g) Symbol(d, s, s.Layer);
    for (const auto& p : L.Grenzpunkte)
      if (std::find(p.Gemeinden.begin(), p.Gemeinden.end(), g) != p.Gemeinden.end()) Grenzpunkt(d, p);
    for (const auto& p : L.Festpunkte)
      if (p.Gemeinde == g) Festpunkt(d, p);
    for (const auto& s : L.SonstSymbole)
      if (s.Gemeinde == g) Sonstiges(d, s);
    for (const auto& t : L.Texte)
      if (t.Gemeinde == g) Text(d, t);
    Ende(d);
    d.Schreibe(Ordner + "/" + L.Gemeinden[gi].Nummer + ".dxf");
  }
}

void SchreibeVeraenderung(const TLieferung& L, const std::string& Ordner) {
  std::set<int> gst(L.Veraenderung.begin(), L.Veraenderung.end());
  auto drin = [&](int g) { return g >= 0 && gst.count(g) > 0; };
  std::vector<TLinie> linien;
  std::set<std::pair<double, double>> knoten;
  for (const auto& l : L.Linien)
    if (drin(l.Grundstuecke[0]) || drin(l.Grundstuecke[1])) {
      linien.push_back(l);
      for (auto p : l.P) knoten.insert({p.x, p.y});
    }
  TPunkt min, max;
  Ausdehnung(linien, min, max);
  TDxf d;
  Kopf(d, min, max);
  for (const auto& l : linien) Polylinie(d, l);
  for (const auto& n : L.Nummern)
    if (drin(n.Grundstueck)) Nummer(d, L, n, false);
  for (const auto& s : L.Symbole)
    if (s.Flaeche >= 0 && drin(L.Netz.Flaechen[static_cast<std::size_t>(s.Flaeche)].Grundstueck)) Symbol(d, s, s.Layer);
  for (const auto& p : L.Grenzpunkte)
    if (knoten.count({p.Pos.x, p.Pos.y})) Grenzpunkt(d, p);
  Ende(d);
  std::string kg = L.Gemeinden.empty() ? "00000" : L.Gemeinden[0].Nummer;
  d.Schreibe(Ordner + "/" + kg + "_VA_" + L.Opt.Datum + ".dxf");
}

}  // namespace dkmgen
