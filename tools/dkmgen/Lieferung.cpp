#include "Lieferung.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <unordered_set>

namespace dkmgen {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Mean parcel area of the zone mix below, roads included; sizes the generated area.
constexpr double kMittlereFlaeche = 3000.0;

std::string Zahl(long v) { return std::to_string(v); }

std::string Fest(double v, int Stellen) {
  char puffer[64];
  std::snprintf(puffer, sizeof puffer, "%.*f", Stellen, v);
  return puffer;
}

TPunkt Senkrecht(TPunkt d) { return {-d.y, d.x}; }

const char* kStrassen[] = {"Hauptstraße", "Kirchengasse", "Mühlbachweg", "Schulgasse", "Am Anger",
                           "Lindenweg", "Bründlgasse", "Hohlweg", "Kellergasse", "Waldstraße",
                           "Feldgasse", "Bergstraße", "Am Bach", "Wiesengrund", "Föhrenweg"};
const char* kRiede[] = {"Obere Breiten", "Untere Breiten", "Langäcker", "Hofäcker", "Kreuzfeld",
                        "Im Grund", "Steinriegel", "Buchleiten", "Ödenfeld", "Weißes Kreuz",
                        "Sauruck", "Hochfeld", "Kohlgrube", "Schwarzau", "Point", "Fuchsgraben",
                        "Bründlwiese", "Großfeld", "Haidäcker", "Gstettn"};

}  // namespace

std::string Blattnummer(int Meridian, bool MitTrennern, double Rechts, double Hoch) {
  // Whole metres, halves to even (the default rounding mode of nearbyint).
  auto R = static_cast<long>(std::nearbyint(Rechts));
  auto H = static_cast<long>(std::nearbyint(Hoch));
  long versatz = Meridian == 28 ? 4 : Meridian == 31 ? 34 : Meridian == 34 ? 64 : 0;
  long spalte = Meridian == 28 || Meridian == 31 || Meridian == 34 ? (R + 120000) / 10000 + versatz : 0;
  long zeile = H / 10000 + 1;
  long r = R % 10000;
  if (r < 0) r += 10000;
  long h = H % 10000;
  long blatt = (10000 - h) / 1000 * 8 + r / 1250 + 1;
  long viertel = 1 + (r % 1250 > 625 ? 1 : 0) + (h % 1000 <= 500 ? 2 : 0);
  char puffer[64];
  if (MitTrennern)
    std::snprintf(puffer, sizeof puffer, "%02ld%02ld-%02ld/%ld", spalte, zeile, blatt, viertel);
  else
    std::snprintf(puffer, sizeof puffer, "%02ld%02ld%02ld%ld", spalte, zeile, blatt, viertel);
  return puffer;
}

std::string TNummer::Block() const {
  std::string b = Pfeil ? "GNP" : (Unter.empty() ? "GN1" : "GN2");
  return G ? b + "G" : b;
}

std::string TGrenzpunkt::Tag() const { return Kg + "*" + Ind + "*" + Gfn + "*" + KzNatur; }

std::string TFestpunkt::Block() const {
  if (Typ == "TP") return "FIG011";
  if (Typ == "EP") return "FIG014";
  if (Typ == "PP") return "FIG017";
  return "FIG018";
}

std::string TFestpunkt::Nummer() const {
  std::string n = Typ == "TP" ? Pnr + "-" + Oek : Pnr;
  return Unterstrichen ? "%%u" + n : n;
}

std::string TFestpunkt::Tag() const { return KzInd + "*" + Hoehe; }

void TLieferung::Nutzung(const std::string& Symbol, std::string& BA, std::string& NU) {
  static const std::map<std::string, std::pair<const char*, const char*>> tabelle = {
      {"FIG041", {"1", "01"}}, {"FIG083", {"1", "02"}}, {"FIG048", {"2", "01"}}, {"FIG040", {"2", "02"}},
      {"FIG057", {"2", "03"}}, {"FIG052", {"3", "01"}}, {"FIG053", {"4", "01"}}, {"FIG056", {"6", "01"}},
      {"FIG055", {"6", "02"}}, {"FIG058", {"6", "03"}}, {"FIG059", {"7", "01"}}, {"FIG060", {"7", "02"}},
      {"FIG095", {"8", "01"}}, {"FIG042", {"8", "04"}}, {"FIG072", {"8", "08"}}, {"FIG096", {"8", "07"}}};
  auto it = tabelle.find(Symbol);
  BA = it == tabelle.end() ? "" : it->second.first;
  NU = it == tabelle.end() ? "" : it->second.second;
}

TLieferung::TLieferung(const TOptionen& Optionen) : Opt(Optionen), zufall_(Optionen.Seed) {}

void TLieferung::Erzeuge() {
  Gebiet();
  Boegen();
  Nutzungen();
  Nummeriere();
  Zeichne();
  BildeBlaetter();
  WaehleVeraenderung();
  InjiziereFehler();
  InjiziereGdbFehler();
}

TZone TLieferung::ZoneAn(int Gemeinde, TPunkt p, std::uint32_t Wurf) const {
  const auto& g = Gemeinden[static_cast<std::size_t>(Gemeinde)];
  double d = Abstand(p, g.Ortsmitte) / g.Radius;
  if (d < 0.3) return TZone::Ort;
  if (d < 0.7) return TZone::Feld;
  return (Wurf % 100) < 55 ? TZone::Wald : TZone::Feld;
}

// The generated area: an irregular outline around the origin, cut into the communities
// by kinked boundaries, each community then cut by roads into blocks and the blocks
// into parcels.
void TLieferung::Gebiet() {
  int k = static_cast<int>(Opt.Gemeinden.size());
  double gesamt = static_cast<double>(Opt.Grundstuecke) * kMittlereFlaeche * k;
  double r0 = std::sqrt(gesamt / kPi);
  TFlaeche aussen;
  const int n = 28;
  double streckung = k > 1 ? 1.35 : 1.1;
  double phase = zufall_.Real(0, 2 * kPi);
  double welle = 0;
  for (int i = 0; i < n; ++i) {
    welle = 0.6 * welle + zufall_.Real(-0.09, 0.09);
    double w = 2 * kPi * i / n + zufall_.Real(-0.05, 0.05);
    double r = r0 * (1.0 + welle);
    TPunkt p{r * std::cos(w) * streckung, r * std::sin(w) / streckung};
    TPunkt q{p.x * std::cos(phase * 0.2) - p.y * std::sin(phase * 0.2), p.x * std::sin(phase * 0.2) + p.y * std::cos(phase * 0.2)};
    aussen.Ring.push_back(Netz.NeuerKnoten(Opt.Ursprung + q));
  }
  aussen.Gemeinde = 0;
  int start = Netz.NeueFlaeche(aussen);
  Gemeinden.resize(static_cast<std::size_t>(k));
  for (int i = 0; i < k; ++i) {
    Gemeinden[static_cast<std::size_t>(i)].Nummer = Opt.Gemeinden[static_cast<std::size_t>(i)].first;
    Gemeinden[static_cast<std::size_t>(i)].Name = Opt.Gemeinden[static_cast<std::size_t>(i)].second;
  }
  Gemeindegrenzen(start);
  for (int g = 0; g < k; ++g) Wege(g);
}

void TLieferung::Gemeindegrenzen(int Start) {
  struct TAuftrag { int Flaeche; int Erste, Anzahl; };
  std::vector<TAuftrag> stapel{{Start, 0, static_cast<int>(Gemeinden.size())}};
  while (!stapel.empty()) {
    TAuftrag a = stapel.back();
    stapel.pop_back();
    if (a.Anzahl == 1) {
      Netz.Flaechen[static_cast<std::size_t>(a.Flaeche)].Gemeinde = a.Erste;
      continue;
    }
    int links = a.Anzahl / 2;
    TPunkt achse; double p0, p1;
    Netz.Hauptachse(a.Flaeche, achse, p0, p1);
    bool ok = false;
    for (int versuch = 0; versuch < 20 && !ok; ++versuch) {
      double anteil = static_cast<double>(links) / a.Anzahl + zufall_.Real(-0.04, 0.04);
      double s = p0 + anteil * (p1 - p0);
      TPunkt c = Netz.Schwerpunkt(a.Flaeche);
      TPunkt p = c + achse * (s - Skalar(c, achse));
      double dreh = zufall_.Real(-0.25, 0.25);
      TPunkt d = Senkrecht(achse);
      d = {d.x * std::cos(dreh) - d.y * std::sin(dreh), d.x * std::sin(dreh) + d.y * std::cos(dreh)};
      int neu = -1;
      if (!Netz.Schneide(a.Flaeche, p, d, 5.0, neu)) continue;
      ok = true;
      // Kink the new boundary: community boundaries follow old field and forest edges.
      int w = static_cast<int>(Netz.Knoten.size()) - 1, u = w - 1;
      TPunkt pu = Netz.Knoten[static_cast<std::size_t>(u)], pw = Netz.Knoten[static_cast<std::size_t>(w)];
      double l = Abstand(pu, pw);
      int m = std::max(3, static_cast<int>(l / 90.0));
      TPunkt quer = Senkrecht((pw - pu) * (1.0 / l));
      std::vector<int> neueKnoten;
      std::vector<double> versatz;
      double v = 0;
      int vorher = u;
      for (int i = 1; i <= m; ++i) {
        v = 0.5 * v + zufall_.Real(-1, 1);
        versatz.push_back(v);
        int knoten = Netz.NeuerKnoten(pu + (pw - pu) * (static_cast<double>(i) / (m + 1)));
        Netz.KnotenInKante(vorher, w, knoten);
        neueKnoten.push_back(knoten);
        vorher = knoten;
      }
      for (double staerke : {0.05, 0.025, 0.01, 0.0}) {
        for (std::size_t i = 0; i < neueKnoten.size(); ++i) {
          TPunkt basis = pu + (pw - pu) * (static_cast<double>(i + 1) / (m + 1));
          Netz.Knoten[static_cast<std::size_t>(neueKnoten[i])] = AufMM(basis + quer * (versatz[i] * staerke * l));
        }
        if (Netz.RingEinfach(Netz.Flaechen[static_cast<std::size_t>(a.Flaeche)].Ring) &&
            Netz.RingEinfach(Netz.Flaechen[static_cast<std::size_t>(neu)].Ring))
          break;
      }
      double fa = Netz.FlaechenInhalt(a.Flaeche), fn = Netz.FlaechenInhalt(neu);
      int kleiner = fa <= fn ? a.Flaeche : neu, groesser = fa <= fn ? neu : a.Flaeche;
      int nKlein = std::min(links, a.Anzahl - links);
      stapel.push_back({kleiner, a.Erste, nKlein});
      stapel.push_back({groesser, a.Erste + nKlein, a.Anzahl - nKlein});
    }
    if (!ok) {
      // No cut found (never seen in practice): the remaining communities share the face.
      Netz.Flaechen[static_cast<std::size_t>(a.Flaeche)].Gemeinde = a.Erste;
    }
  }
  for (std::size_t f = 0; f < Netz.Flaechen.size(); ++f) {
    auto& g = Gemeinden[static_cast<std::size_t>(Netz.Flaechen[f].Gemeinde)];
    g.Flaeche = Netz.FlaechenInhalt(static_cast<int>(f));
    g.Radius = std::sqrt(g.Flaeche / kPi);
    TPunkt c = Netz.Schwerpunkt(static_cast<int>(f));
    TPunkt versetzt = c + TPunkt{zufall_.Real(-0.2, 0.2), zufall_.Real(-0.2, 0.2)} * g.Radius;
    g.Ortsmitte = PunktInRing(versetzt, Netz.RingPunkte(static_cast<int>(f))) ? versetzt : c;
  }
}

// Roads and paths as strips between two parallel cuts, then the blocks between them cut
// into parcels.
void TLieferung::Wege(int g) {
  int erste = -1;
  for (std::size_t f = 0; f < Netz.Flaechen.size(); ++f)
    if (Netz.Flaechen[f].Gemeinde == g) { erste = static_cast<int>(f); break; }
  if (erste < 0) return;
  std::vector<int> stapel{erste};
  std::vector<std::pair<int, TZone>> bloecke;
  int baender = 0;
  while (!stapel.empty()) {
    int f = stapel.back();
    stapel.pop_back();
    TPunkt c = Netz.Schwerpunkt(f);
    TZone zone = ZoneAn(g, c, zufall_.Naechste());
    double flaeche = Netz.FlaechenInhalt(f);
    double maxBlock = zone == TZone::Ort ? 18000 : zone == TZone::Feld ? 70000 : 120000;
    if (flaeche <= maxBlock) {
      bloecke.push_back({f, zone});
      continue;
    }
    TArt art = TArt::Strasse;
    double breite = 6.0;
    if (baender == 0) breite = 9.0;
    else if (zone != TZone::Ort) { art = TArt::Weg; breite = 4.0; }
    if (g == 0 && baender == 1) { art = TArt::Bach; breite = 5.0; }
    bool ok = false;
    for (int versuch = 0; versuch < 8 && !ok; ++versuch) {
      TPunkt achse; double p0, p1;
      Netz.Hauptachse(f, achse, p0, p1);
      double s = p0 + zufall_.Real(0.35, 0.65) * (p1 - p0);
      TPunkt p = c + achse * (s - Skalar(c, achse));
      double dreh = zufall_.Real(-0.3, 0.3);
      TPunkt d = Senkrecht(achse);
      d = {d.x * std::cos(dreh) - d.y * std::sin(dreh), d.x * std::sin(dreh) + d.y * std::cos(dreh)};
      int rechts = -1;
      if (!Netz.Schneide(f, p, d, 2.0, rechts)) continue;
      ok = true;
      int jenseits = -1;
      TPunkt rechtsNormal{d.y, -d.x};
      if (Netz.Schneide(rechts, p + rechtsNormal * breite, d, 2.0, jenseits)) {
        Netz.Flaechen[static_cast<std::size_t>(rechts)].Art = art;
        Netz.Flaechen[static_cast<std::size_t>(rechts)].Zone = zone;
        ++baender;
        stapel.push_back(jenseits);
      } else {
        stapel.push_back(rechts);
      }
      stapel.push_back(f);
    }
    if (!ok) bloecke.push_back({f, zone});
  }
  for (auto [f, zone] : bloecke) Teile(f, zone);
}

void TLieferung::Teile(int Flaeche, TZone Zone) {
  double ziel = Zone == TZone::Ort ? zufall_.Real(550, 1300) : Zone == TZone::Feld ? zufall_.Real(1800, 6500) : zufall_.Real(5000, 22000);
  double minBreite = Zone == TZone::Ort ? 12 : Zone == TZone::Feld ? 9 : 20;
  TPunkt streifen; double q0, q1;
  Netz.Hauptachse(Flaeche, streifen, q0, q1);
  std::vector<int> stapel{Flaeche};
  std::vector<int> fertig;
  while (!stapel.empty()) {
    int f = stapel.back();
    stapel.pop_back();
    Netz.Flaechen[static_cast<std::size_t>(f)].Zone = Zone;
    if (Netz.FlaechenInhalt(f) <= ziel * 1.4) { fertig.push_back(f); continue; }
    bool ok = false;
    for (int versuch = 0; versuch < 6 && !ok; ++versuch) {
      TPunkt achse; double p0, p1;
      Netz.Hauptachse(f, achse, p0, p1);
      if (Zone == TZone::Feld) {
        // Strip fields: every cut runs across the block's original long axis.
        achse = streifen;
        p0 = 1e300; p1 = -1e300;
        for (auto p : Netz.RingPunkte(f)) { p0 = std::min(p0, Skalar(p, achse)); p1 = std::max(p1, Skalar(p, achse)); }
      }
      if (p1 - p0 < 2 * minBreite) break;
      double s = p0 + zufall_.Real(0.3, 0.7) * (p1 - p0);
      TPunkt c = Netz.Schwerpunkt(f);
      TPunkt p = c + achse * (s - Skalar(c, achse));
      double dreh = zufall_.Real(-0.12, 0.12);
      TPunkt d = Senkrecht(achse);
      d = {d.x * std::cos(dreh) - d.y * std::sin(dreh), d.x * std::sin(dreh) + d.y * std::cos(dreh)};
      int neu = -1;
      if (Netz.Schneide(f, p, d, 1.5, neu)) {
        ok = true;
        stapel.push_back(neu);
        stapel.push_back(f);
      }
    }
    if (!ok) fertig.push_back(f);
  }
}

// Some boundaries become circular arcs (curved field edges, road bends). An arc is kept
// only when it stays clear of every other edge and vertex of the two faces it separates.
void TLieferung::Boegen() {
  std::unordered_set<std::uint64_t> gesehen;
  std::size_t anzahl = Netz.Flaechen.size();
  for (std::size_t f = 0; f < anzahl; ++f) {
    auto ring = Netz.Flaechen[f].Ring;
    for (std::size_t i = 0; i < ring.size(); ++i) {
      int a = ring[i], b = ring[(i + 1) % ring.size()];
      if (!gesehen.insert(TNetz::Schluessel(a, b)).second) continue;
      TPunkt pa = Netz.Knoten[static_cast<std::size_t>(a)], pb = Netz.Knoten[static_cast<std::size_t>(b)];
      double l = Abstand(pa, pb);
      if (l < 25 || !zufall_.Chance(0.07)) continue;
      double stich = l * zufall_.Real(0.02, 0.06) * (zufall_.Chance(0.5) ? 1 : -1);
      double bulge = AufBulge(2 * stich / l);
      std::vector<TPunkt> bogen{pa};
      VerdichteBogen(pa, pb, bulge, 0.02, bogen);
      bool frei = true;
      for (int seite : Netz.FlaechenAnKante(a, b)) {
        if (seite < 0 || !frei) continue;
        const auto& r = Netz.Flaechen[static_cast<std::size_t>(seite)].Ring;
        for (std::size_t j = 0; j < r.size() && frei; ++j) {
          int c = r[j], d = r[(j + 1) % r.size()];
          TPunkt pc = Netz.Knoten[static_cast<std::size_t>(c)];
          if (c != a && c != b && PunktInRing(pc, bogen)) frei = false;
          if (TNetz::Schluessel(c, d) == TNetz::Schluessel(a, b)) continue;
          std::vector<TPunkt> kante{pc};
          if (Netz.Bulge(c, d) != 0.0)
            VerdichteBogen(pc, Netz.Knoten[static_cast<std::size_t>(d)], Netz.Bulge(c, d), 0.02, kante);
          else
            kante.push_back(Netz.Knoten[static_cast<std::size_t>(d)]);
          for (std::size_t x = 0; x + 1 < bogen.size() && frei; ++x)
            for (std::size_t y = 0; y + 1 < kante.size() && frei; ++y)
              if (StreckenSchneiden(bogen[x], bogen[x + 1], kante[y], kante[y + 1])) frei = false;
          // The chords of the test polygon lie inside the arc: keep a clear margin to
          // every edge that does not meet the arc, or a road strip as wide as the arc is
          // deep gets crossed by a few centimetres.
          if (c != a && c != b && d != a && d != b)
            for (std::size_t x = 0; x < bogen.size() && frei; ++x)
              for (std::size_t y = 0; y + 1 < kante.size() && frei; ++y)
                if (AbstandPunktStrecke(bogen[x], kante[y], kante[y + 1]) < 0.5) frei = false;
          // An edge sharing an end point with the arc must leave it at an angle.
          for (std::size_t y = 0; y + 1 < kante.size() && frei; ++y)
            for (TPunkt e : {pa, pb})
              if ((Abstand(kante[y], e) < 1e-9 || Abstand(kante[y + 1], e) < 1e-9)) {
                TPunkt anderer = Abstand(kante[y], e) < 1e-9 ? kante[y + 1] : kante[y];
                for (std::size_t x = 1; x + 1 < bogen.size(); ++x)
                  if (AbstandPunktStrecke(bogen[x], e, anderer) < 0.05) frei = false;
              }
        }
      }
      if (frei) Netz.SetzeBulge(a, b, bulge);
    }
  }
  // Second pass over the whole network: an arc may pass near edges of faces it does not
  // border (around a shared vertex). Such arcs are straightened again.
  struct TKante { int a, b; };
  std::vector<TKante> kanten;
  gesehen.clear();
  for (const auto& f : Netz.Flaechen)
    for (std::size_t i = 0; i < f.Ring.size(); ++i) {
      int a = f.Ring[i], b = f.Ring[(i + 1) % f.Ring.size()];
      if (gesehen.insert(TNetz::Schluessel(a, b)).second) kanten.push_back({a, b});
    }
  const double zelle = 50.0;
  std::unordered_map<std::uint64_t, std::vector<int>> raster;
  auto rasterSchluessel = [](long x, long y) { return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) | static_cast<std::uint32_t>(y); };
  auto punkte = [&](const TKante& k) {
    std::vector<TPunkt> p{Netz.Knoten[static_cast<std::size_t>(k.a)]};
    double bu = Netz.Bulge(k.a, k.b);
    if (bu != 0.0) VerdichteBogen(p[0], Netz.Knoten[static_cast<std::size_t>(k.b)], bu, 0.02, p);
    else p.push_back(Netz.Knoten[static_cast<std::size_t>(k.b)]);
    return p;
  };
  auto box = [&](const std::vector<TPunkt>& p, long& x0, long& y0, long& x1, long& y1) {
    double ax = 1e300, ay = 1e300, bx = -1e300, by = -1e300;
    for (auto q : p) { ax = std::min(ax, q.x); ay = std::min(ay, q.y); bx = std::max(bx, q.x); by = std::max(by, q.y); }
    x0 = static_cast<long>(std::floor((ax - 1) / zelle)); y0 = static_cast<long>(std::floor((ay - 1) / zelle));
    x1 = static_cast<long>(std::floor((bx + 1) / zelle)); y1 = static_cast<long>(std::floor((by + 1) / zelle));
  };
  for (std::size_t k = 0; k < kanten.size(); ++k) {
    long x0, y0, x1, y1;
    box(punkte(kanten[k]), x0, y0, x1, y1);
    for (long x = x0; x <= x1; ++x)
      for (long y = y0; y <= y1; ++y) raster[rasterSchluessel(x, y)].push_back(static_cast<int>(k));
  }
  for (std::size_t k = 0; k < kanten.size(); ++k) {
    int a = kanten[k].a, b = kanten[k].b;
    if (Netz.Bulge(a, b) == 0.0) continue;
    auto bogen = punkte(kanten[k]);
    long x0, y0, x1, y1;
    box(bogen, x0, y0, x1, y1);
    std::set<int> nachbarn;
    for (long x = x0; x <= x1; ++x)
      for (long y = y0; y <= y1; ++y) {
        auto it = raster.find(rasterSchluessel(x, y));
        if (it != raster.end()) nachbarn.insert(it->second.begin(), it->second.end());
      }
    bool frei = true;
    for (int n : nachbarn) {
      if (n == static_cast<int>(k) || !frei) continue;
      const auto& o = kanten[static_cast<std::size_t>(n)];
      auto andere = punkte(o);
      bool gemeinsam = o.a == a || o.a == b || o.b == a || o.b == b;
      for (std::size_t x = 0; x + 1 < bogen.size() && frei; ++x)
        for (std::size_t y = 0; y + 1 < andere.size() && frei; ++y) {
          if (StreckenSchneiden(bogen[x], bogen[x + 1], andere[y], andere[y + 1])) frei = false;
          // Interior arc points keep clear of every other edge: 0.5 m from edges that do
          // not meet the arc, 0.05 m from those leaving its end points.
          if (x > 0 && AbstandPunktStrecke(bogen[x], andere[y], andere[y + 1]) < (gemeinsam ? 0.05 : 0.5)) frei = false;
        }
    }
    // Edges leaving the arc's end points must leave at an angle, or the arc crosses them
    // right beside the vertex.
    auto abgang = [&](int v, int w) {
      TPunkt d = Netz.Knoten[static_cast<std::size_t>(w)] - Netz.Knoten[static_cast<std::size_t>(v)];
      return std::atan2(d.y, d.x) - 2.0 * std::atan(Netz.Bulge(v, w));
    };
    for (int n : nachbarn) {
      if (n == static_cast<int>(k) || !frei) continue;
      const auto& o = kanten[static_cast<std::size_t>(n)];
      for (int v : {a, b}) {
        int w = v == a ? b : a;
        int andererEnde = o.a == v ? o.b : o.b == v ? o.a : -1;
        if (andererEnde < 0) continue;
        double diff = std::fabs(std::remainder(abgang(v, w) - abgang(v, andererEnde), 2.0 * kPi));
        if (diff < 5.0 * kPi / 180.0) frei = false;
      }
    }
    if (!frei) Netz.SetzeBulge(a, b, 0.0);
  }
}

std::vector<std::vector<TPunkt>> TLieferung::GebaeudeIn(int Flaeche) const {
  std::vector<std::vector<TPunkt>> aus;
  if (static_cast<std::size_t>(Flaeche) >= Netz.GebaeudeJeFlaeche.size()) return aus;
  for (int b : Netz.GebaeudeJeFlaeche[static_cast<std::size_t>(Flaeche)]) aus.push_back(Netz.Gebaeude[static_cast<std::size_t>(b)].Ring);
  return aus;
}

// Land use inside the parcels: one or two areas separated by a land-use boundary,
// buildings standing free inside them.
void TLieferung::Nutzungen() {
  std::size_t anzahl = Netz.Flaechen.size();
  for (std::size_t f = 0; f < anzahl; ++f) {
    TGrundstueck g;
    g.Gemeinde = Netz.Flaechen[f].Gemeinde;
    g.Art = Netz.Flaechen[f].Art;
    g.Zone = Netz.Flaechen[f].Zone;
    g.Flaechen.push_back(static_cast<int>(f));
    Netz.Flaechen[f].Grundstueck = static_cast<int>(Grundstuecke.size());
    Grundstuecke.push_back(g);
  }
  std::vector<bool> friedhof(Gemeinden.size(), false), parkplatz(Gemeinden.size(), false);
  for (std::size_t gi = 0; gi < Grundstuecke.size(); ++gi) {
    auto& g = Grundstuecke[gi];
    int f = g.Flaechen[0];
    auto& fl = Netz.Flaechen[static_cast<std::size_t>(f)];
    double flaeche = Netz.FlaechenInhalt(f);
    std::string zweit;
    double teilen = 0;
    bool bauen = false;
    if (g.Art == TArt::Strasse) fl.Symbol = "FIG095";
    else if (g.Art == TArt::Weg) fl.Symbol = g.Zone == TZone::Wald ? "FIG058" : "FIG095";
    else if (g.Art == TArt::Bach) fl.Symbol = "FIG059";
    else if (g.Zone == TZone::Ort) {
      auto gm = static_cast<std::size_t>(g.Gemeinde);
      if (!friedhof[gm] && flaeche > 1200) { friedhof[gm] = true; fl.Symbol = "FIG072"; }
      else if (!parkplatz[gm] && flaeche > 600 && flaeche < 1500) { parkplatz[gm] = true; fl.Symbol = "FIG042"; }
      else {
        fl.Symbol = zufall_.Chance(0.8) ? "FIG083" : "FIG052";
        zweit = fl.Symbol == "FIG083" ? "FIG052" : "FIG083";
        teilen = flaeche > 700 ? 0.45 : 0.0;
        bauen = true;
      }
    } else if (g.Zone == TZone::Feld) {
      double w = zufall_.Real();
      fl.Symbol = w < 0.72 ? "FIG048" : w < 0.8 ? "FIG040" : w < 0.88 ? "FIG053" : w < 0.94 ? "FIG057" : "FIG052";
      zweit = fl.Symbol == "FIG048" ? (zufall_.Chance(0.5) ? "FIG040" : "FIG057") : "FIG048";
      teilen = flaeche > 2500 ? 0.25 : 0.0;
      bauen = zufall_.Chance(0.03);
    } else {
      double w = zufall_.Real();
      fl.Symbol = w < 0.86 ? "FIG056" : w < 0.92 ? "FIG055" : "FIG057";
      zweit = fl.Symbol == "FIG056" ? (zufall_.Chance(0.6) ? "FIG048" : "FIG057") : "FIG056";
      teilen = flaeche > 6000 ? 0.2 : 0.0;
    }
    if (teilen > 0 && zufall_.Chance(teilen)) {
      TPunkt achse; double p0, p1;
      Netz.Hauptachse(f, achse, p0, p1);
      for (int versuch = 0; versuch < 4; ++versuch) {
        double s = p0 + zufall_.Real(0.35, 0.65) * (p1 - p0);
        TPunkt c = Netz.Schwerpunkt(f);
        int neu = -1;
        if (Netz.Schneide(f, c + achse * (s - Skalar(c, achse)), Senkrecht(achse), 1.0, neu)) {
          Netz.Flaechen[static_cast<std::size_t>(neu)].Symbol = zweit;
          Netz.Flaechen[static_cast<std::size_t>(neu)].Grundstueck = static_cast<int>(gi);
          g.Flaechen.push_back(neu);
          break;
        }
      }
    }
    if (!bauen) continue;
    int host = g.Flaechen[0];
    if (g.Flaechen.size() > 1 && Netz.FlaechenInhalt(g.Flaechen[1]) > Netz.FlaechenInhalt(host)) host = g.Flaechen[1];
    int anzahlGebaeude = g.Zone == TZone::Ort && zufall_.Chance(0.3) ? 2 : 1;
    for (int b = 0; b < anzahlGebaeude; ++b) {
      auto ring = Netz.RingVerdichtet(Netz.Flaechen[static_cast<std::size_t>(host)].Ring);
      TPunkt mitte; double frei = 0;
      if (!Beschriftungspunkt(ring, GebaeudeIn(host), mitte, &frei)) break;
      double hx = b == 0 ? zufall_.Real(4.5, 8.0) : zufall_.Real(2.0, 3.0);
      double hy = b == 0 ? zufall_.Real(4.0, 6.0) : zufall_.Real(1.5, 2.5);
      double diag = std::hypot(hx, hy);
      if (frei < diag + 1.5) {
        hx = hx * (frei - 1.5) / diag;
        hy = hy * (frei - 1.5) / diag;
        if (hx < 2.0 || hy < 2.0) break;
      }
      TPunkt achse; double p0, p1;
      Netz.Hauptachse(host, achse, p0, p1);
      TPunkt quer = Senkrecht(achse);
      TGebaeude geb;
      geb.Flaeche = host;
      geb.Luftbild = zufall_.Chance(0.08);
      geb.Mitte = AufMM(mitte);
      for (auto [sx, sy] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}})
        geb.Ring.push_back(AufMM(mitte + achse * (sx * hx) + quer * (sy * hy)));
      if (Flaeche(geb.Ring) < 0) std::reverse(geb.Ring.begin(), geb.Ring.end());
      Netz.NeuesGebaeude(geb);
    }
  }
  // Outer ring of each parcel: its faces' edges that border another parcel or the outside.
  std::unordered_map<int, std::pair<int, int>> naechster;  // vertex -> (next vertex, parcel)
  for (std::size_t gi = 0; gi < Grundstuecke.size(); ++gi) {
    auto& g = Grundstuecke[gi];
    naechster.clear();
    int startKnoten = -1;
    std::size_t kanten = 0;
    for (int f : g.Flaechen) {
      const auto& r = Netz.Flaechen[static_cast<std::size_t>(f)].Ring;
      for (std::size_t i = 0; i < r.size(); ++i) {
        int a = r[i], b = r[(i + 1) % r.size()];
        auto seiten = Netz.FlaechenAnKante(a, b);
        int anderes = seiten[0] == f ? seiten[1] : seiten[0];
        if (anderes >= 0 && Netz.Flaechen[static_cast<std::size_t>(anderes)].Grundstueck == static_cast<int>(gi)) continue;
        naechster[a] = {b, 0};
        if (startKnoten < 0) startKnoten = a;
        ++kanten;
      }
    }
    int v = startKnoten;
    for (std::size_t i = 0; i < kanten; ++i) {
      g.Ring.push_back(v);
      v = naechster[v].first;
      if (v == startKnoten) break;
    }
    g.Flaeche = 0;
    for (int f : g.Flaechen) g.Flaeche += Netz.FlaechenInhalt(f);
  }
}

// Parcel numbers as a survey office gives them: running from north to south in bands,
// divided parcels sharing a main number with sub-numbers, old building plots with
// "." numbers, the roads numbered after the land.
void TLieferung::Nummeriere() {
  for (std::size_t gm = 0; gm < Gemeinden.size(); ++gm) {
    std::vector<std::pair<std::pair<long, double>, int>> ordnung;
    double yMax = -1e300;
    std::vector<TPunkt> mitte(Grundstuecke.size());
    for (std::size_t gi = 0; gi < Grundstuecke.size(); ++gi) {
      if (Grundstuecke[gi].Gemeinde != static_cast<int>(gm)) continue;
      auto r = GrundstueckRing(static_cast<int>(gi));
      TPunkt s{};
      for (auto p : r) s = s + p;
      mitte[gi] = s * (1.0 / static_cast<double>(r.size()));
      yMax = std::max(yMax, mitte[gi].y);
    }
    for (std::size_t gi = 0; gi < Grundstuecke.size(); ++gi) {
      if (Grundstuecke[gi].Gemeinde != static_cast<int>(gm)) continue;
      long band = static_cast<long>((yMax - mitte[gi].y) / 220.0);
      double x = band % 2 == 0 ? mitte[gi].x : -mitte[gi].x;
      bool strasse = Grundstuecke[gi].Art != TArt::Normal;
      ordnung.push_back({{band + (strasse ? 100000 : 0), x}, static_cast<int>(gi)});
    }
    std::stable_sort(ordnung.begin(), ordnung.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    int haupt = 0, bau = 0, gruppeRest = 0, unter = 0, ez = 0, ezRest = 0;
    bool strassenBegonnen = false;
    bool gruppeBau = false;
    for (auto& [schluessel, gi] : ordnung) {
      auto& g = Grundstuecke[static_cast<std::size_t>(gi)];
      bool hatGebaeude = false;
      for (int f : g.Flaechen)
        if (!GebaeudeIn(f).empty()) hatGebaeude = true;
      if (g.Art != TArt::Normal && !strassenBegonnen) {
        strassenBegonnen = true;
        haupt = (haupt / 100 + 2) * 100;
        gruppeRest = 0;
      }
      bool bauflaeche = g.Zone == TZone::Ort && hatGebaeude && g.Art == TArt::Normal && zufall_.Chance(0.75);
      if (gruppeRest > 0 && gruppeBau == bauflaeche) {
        --gruppeRest;
        ++unter;
      } else {
        gruppeBau = bauflaeche;
        if (bauflaeche) ++bau; else ++haupt;
        gruppeRest = 0;
        unter = 0;
        if (zufall_.Chance(bauflaeche ? 0.1 : 0.3)) {
          gruppeRest = zufall_.Ganz(1, 3);
          unter = zufall_.Chance(0.6) ? 1 : 2;
        }
      }
      g.Haupt = bauflaeche ? "." + Zahl(bau) : Zahl(haupt);
      g.Unter = unter > 0 ? Zahl(unter) : "";
      double pG = g.Art != TArt::Normal ? 0.0 : g.Zone == TZone::Ort ? 0.4 : g.Zone == TZone::Feld ? 0.12 : 0.05;
      g.G = zufall_.Chance(pG);
      if (g.Art == TArt::Bach) g.EZ = 900;
      else if (g.Art != TArt::Normal) g.EZ = 800;
      else {
        if (ezRest == 0) { ++ez; ezRest = zufall_.Ganz(1, 4); }
        --ezRest;
        g.EZ = ez;
      }
    }
  }
}

void TLieferung::Zeichne() {
  Linienzug();
  Beschrifte();
  Punkte();
}

// Boundary lines from node to node: a chain continues through a vertex where exactly
// two edges meet that separate the same areas on the same layer.
void TLieferung::Linienzug() {
  struct TKante { int a, b; std::string Layer; std::array<int, 2> Gem, Gst; };
  std::vector<TKante> kanten;
  std::unordered_map<std::uint64_t, int> index;
  std::vector<std::vector<int>> anKnoten(Netz.Knoten.size());
  for (std::size_t f = 0; f < Netz.Flaechen.size(); ++f) {
    const auto& r = Netz.Flaechen[f].Ring;
    for (std::size_t i = 0; i < r.size(); ++i) {
      int a = r[i], b = r[(i + 1) % r.size()];
      auto k = TNetz::Schluessel(a, b);
      if (index.count(k)) continue;
      auto seiten = Netz.FlaechenAnKante(a, b);
      TKante e{a, b, "", {-1, -1}, {-1, -1}};
      for (int s = 0; s < 2; ++s)
        if (seiten[static_cast<std::size_t>(s)] >= 0) {
          const auto& fl = Netz.Flaechen[static_cast<std::size_t>(seiten[static_cast<std::size_t>(s)])];
          e.Gem[static_cast<std::size_t>(s)] = fl.Gemeinde;
          e.Gst[static_cast<std::size_t>(s)] = fl.Grundstueck;
        }
      // The outline of the generated area is the political community's boundary; its
      // northern part is also a district boundary.
      if (seiten[1] < 0)
        e.Layer = (Netz.Knoten[static_cast<std::size_t>(a)].y + Netz.Knoten[static_cast<std::size_t>(b)].y) / 2 > Opt.Ursprung.y ? "BG" : "PG";
      else if (e.Gem[0] != e.Gem[1]) e.Layer = "KG";
      else if (e.Gst[0] != e.Gst[1]) e.Layer = "GG";
      else e.Layer = "NG";
      std::sort(e.Gem.begin(), e.Gem.end());
      std::sort(e.Gst.begin(), e.Gst.end());
      index[k] = static_cast<int>(kanten.size());
      anKnoten[static_cast<std::size_t>(a)].push_back(static_cast<int>(kanten.size()));
      anKnoten[static_cast<std::size_t>(b)].push_back(static_cast<int>(kanten.size()));
      kanten.push_back(e);
    }
  }
  std::vector<bool> benutzt(kanten.size(), false);
  auto weiter = [&](int e, int v) -> int {
    const auto& liste = anKnoten[static_cast<std::size_t>(v)];
    if (liste.size() != 2) return -1;
    int n = liste[0] == e ? liste[1] : liste[0];
    const auto& x = kanten[static_cast<std::size_t>(e)];
    const auto& y = kanten[static_cast<std::size_t>(n)];
    if (benutzt[static_cast<std::size_t>(n)] || x.Layer != y.Layer || x.Gem != y.Gem || x.Gst != y.Gst) return -1;
    return n;
  };
  for (std::size_t e0 = 0; e0 < kanten.size(); ++e0) {
    if (benutzt[e0]) continue;
    benutzt[e0] = true;
    std::vector<int> knoten{kanten[e0].a, kanten[e0].b};
    int e = static_cast<int>(e0);
    for (int n; (n = weiter(e, knoten.back())) >= 0; e = n) {
      benutzt[static_cast<std::size_t>(n)] = true;
      const auto& k = kanten[static_cast<std::size_t>(n)];
      knoten.push_back(k.a == knoten.back() ? k.b : k.a);
      if (knoten.back() == knoten.front()) break;
    }
    e = static_cast<int>(e0);
    if (knoten.back() != knoten.front())
      for (int n; (n = weiter(e, knoten.front())) >= 0; e = n) {
        benutzt[static_cast<std::size_t>(n)] = true;
        const auto& k = kanten[static_cast<std::size_t>(n)];
        knoten.insert(knoten.begin(), k.a == knoten.front() ? k.b : k.a);
      }
    TLinie l;
    l.Layer = kanten[e0].Layer;
    l.Gemeinden = kanten[e0].Gem;
    l.Grundstuecke = kanten[e0].Gst;
    if (knoten.size() > 2 && knoten.back() == knoten.front()) {
      l.Geschlossen = true;
      knoten.pop_back();
    }
    for (std::size_t i = 0; i < knoten.size(); ++i) {
      l.P.push_back(Netz.Knoten[static_cast<std::size_t>(knoten[i])]);
      if (i + 1 < knoten.size()) l.Bulge.push_back(Netz.Bulge(knoten[i], knoten[i + 1]));
    }
    if (l.Geschlossen) l.Bulge.push_back(Netz.Bulge(knoten.back(), knoten.front()));
    Linien.push_back(l);
  }
  for (const auto& b : Netz.Gebaeude) {
    TLinie l;
    l.Layer = b.Luftbild ? "HL" : "HG";
    l.P = b.Ring;
    l.Bulge.assign(b.Ring.size(), 0.0);
    l.Geschlossen = true;
    const auto& fl = Netz.Flaechen[static_cast<std::size_t>(b.Flaeche)];
    l.Gemeinden = {fl.Gemeinde, fl.Gemeinde};
    l.Grundstuecke = {fl.Grundstueck, fl.Grundstueck};
    Linien.push_back(l);
  }
}

// Parcel numbers, land-use symbols, texts, legal marks and special boundaries.
void TLieferung::Beschrifte() {
  int adresse = 3400000 + static_cast<int>(Opt.Seed % 1000) * 100;
  std::vector<int> ried(Gemeinden.size(), 0), strasse(Gemeinden.size(), 0);
  for (std::size_t gi = 0; gi < Grundstuecke.size(); ++gi) {
    const auto& g = Grundstuecke[gi];
    auto ring = GrundstueckRing(static_cast<int>(gi));
    std::vector<std::vector<TPunkt>> loecher;
    for (int f : g.Flaechen)
      for (auto& b : GebaeudeIn(f)) loecher.push_back(b);
    TNummer n;
    n.Gemeinde = g.Gemeinde;
    n.Grundstueck = static_cast<int>(gi);
    n.Haupt = g.Haupt;
    n.Unter = g.Unter;
    n.G = g.G;
    double frei = 0;
    if (!Beschriftungspunkt(ring, loecher, n.Pos, &frei)) Beschriftungspunkt(ring, {}, n.Pos, &frei);
    n.TextPos = n.Pos;
    TPunkt achse; double p0, p1;
    Netz.Hauptachse(g.Flaechen[0], achse, p0, p1);
    if (frei < 2.2 || g.Flaeche < 120) {
      n.Pfeil = true;
      double w = zufall_.Real(0, 2 * kPi);
      n.TextPos = AufMM(n.Pos + TPunkt{std::cos(w), std::sin(w)} * 7.0);
      n.PfeilDrehung = std::fmod(w * 180 / kPi + 360.0, 360.0);
    } else if (g.Art != TArt::Normal) {
      double grad = std::atan2(achse.y, achse.x) * 180 / kPi;
      if (grad > 90) grad -= 180;
      if (grad <= -90) grad += 180;
      n.Drehung = std::round(grad * 1000) / 1000;
    }
    Nummern.push_back(n);
    Grundstuecke[gi].NummerPos = n.Pos;

    for (int f : g.Flaechen) {
      const auto& fl = Netz.Flaechen[static_cast<std::size_t>(f)];
      auto fring = Netz.RingVerdichtet(fl.Ring);
      auto fl_loecher = GebaeudeIn(f);
      // Keep the symbol clear of the parcel number.
      auto frei_um = fl_loecher;
      frei_um.push_back({n.Pos + TPunkt{-3, -2}, n.Pos + TPunkt{3, -2}, n.Pos + TPunkt{3, 2}, n.Pos + TPunkt{-3, 2}});
      TNutzSymbol s;
      s.Name = fl.Symbol;
      s.Gemeinde = fl.Gemeinde;
      s.Flaeche = f;
      double sfrei = 0;
      if (!Beschriftungspunkt(fring, frei_um, s.Pos, &sfrei) && !Beschriftungspunkt(fring, fl_loecher, s.Pos, &sfrei)) continue;
      if (sfrei < 1.5) { s.Layer = "VS"; s.Massstab = 1.75; }
      Symbole.push_back(s);
      if (fl.Symbol == "FIG056" && zufall_.Chance(0.1)) {
        TPunkt q = AufMM(s.Pos + TPunkt{4, 0});
        if (PunktInRing(q, fring)) SonstSymbole.push_back({"FIG074", q, 0, fl.Gemeinde});
      }
      if (fl.Symbol == "FIG053" && zufall_.Chance(0.5)) {
        TPunkt q = AufMM(s.Pos + TPunkt{0, 4});
        if (PunktInRing(q, fring)) SonstSymbole.push_back({"FIG077", q, 0, fl.Gemeinde});
      }
    }
    // Street names along the roads, field names (Riede) in the open land.
    auto gm = static_cast<std::size_t>(g.Gemeinde);
    if (g.Art == TArt::Strasse && (strasse[gm] == 0 || p1 - p0 > 80) && strasse[gm] < 15 && !n.Pfeil) {
      TText t;
      double grad = std::atan2(achse.y, achse.x) * 180 / kPi;
      if (grad > 90) grad -= 180;
      if (grad <= -90) grad += 180;
      t.Drehung = std::round(grad * 1000) / 1000;
      t.Hoehe = 2.5;
      t.Gemeinde = g.Gemeinde;
      for (double abstand : {15.0, 8.0, 4.0}) {
        t.Pos = AufMM(n.Pos + achse * abstand);
        if (PunktInRing(t.Pos, ring)) {
          t.Text = kStrassen[strasse[gm]++];
          Texte.push_back(t);
          break;
        }
      }
    } else if (g.Art == TArt::Normal && g.Zone != TZone::Ort && zufall_.Chance(0.06) && ried[gm] < 20) {
      TText t;
      t.Text = kRiede[(ried[gm]++ + gm * 7) % 20];
      t.Pos = AufMM(n.Pos + TPunkt{0, 7});
      t.Hoehe = 3.5;
      t.Gemeinde = g.Gemeinde;
      if (PunktInRing(t.Pos, ring)) Texte.push_back(t);
    }
    // Special boundaries: a few lines inside larger parcels of the open land.
    if (g.Art == TArt::Normal && g.Zone != TZone::Ort && g.Flaeche > 4000 && zufall_.Chance(0.04)) {
      TLinie sg;
      sg.Layer = "SG";
      sg.Gemeinden = {g.Gemeinde, g.Gemeinde};
      sg.Grundstuecke = {static_cast<int>(gi), static_cast<int>(gi)};
      TPunkt quer = Senkrecht(achse);
      for (double t : {-12.0, 0.0, 12.0}) sg.P.push_back(AufMM(n.Pos + quer * 5.0 + achse * t + quer * (t == 0 ? 2.0 : 0.0)));
      sg.Bulge.assign(2, 0.0);
      bool drin = true;
      for (auto p : sg.P) drin = drin && PunktInRing(p, ring);
      if (drin) Linien.push_back(sg);
    }
  }
  for (std::size_t b = 0; b < Netz.Gebaeude.size(); ++b) {
    const auto& geb = Netz.Gebaeude[b];
    const auto& fl = Netz.Flaechen[static_cast<std::size_t>(geb.Flaeche)];
    TNutzSymbol s;
    s.Name = "FIG041";
    s.Pos = geb.Mitte;
    s.Gemeinde = fl.Gemeinde;
    s.Flaeche = geb.Flaeche;
    s.Gebaeude = static_cast<int>(b);
    if (zufall_.Chance(0.7)) s.Adresse = Zahl(++adresse);
    Symbole.push_back(s);
  }
}

// Boundary points at the corners of the parcel boundaries, fixed points in the open.
void TLieferung::Punkte() {
  std::vector<std::vector<int>> gemeindenAn(Netz.Knoten.size());
  std::vector<bool> grenzkataster(Netz.Knoten.size(), false), parzellengrenze(Netz.Knoten.size(), false);
  for (const auto& f : Netz.Flaechen) {
    const auto& r = f.Ring;
    for (std::size_t i = 0; i < r.size(); ++i) {
      int a = r[i], b = r[(i + 1) % r.size()];
      auto seiten = Netz.FlaechenAnKante(a, b);
      int anderes = seiten[0] >= 0 && &Netz.Flaechen[static_cast<std::size_t>(seiten[0])] == &f ? seiten[1] : seiten[0];
      bool grenze = anderes < 0 || Netz.Flaechen[static_cast<std::size_t>(anderes)].Grundstueck != f.Grundstueck;
      if (!grenze) continue;
      for (int v : {a, b}) {
        parzellengrenze[static_cast<std::size_t>(v)] = true;
        auto& gl = gemeindenAn[static_cast<std::size_t>(v)];
        if (std::find(gl.begin(), gl.end(), f.Gemeinde) == gl.end()) gl.push_back(f.Gemeinde);
        if (Grundstuecke[static_cast<std::size_t>(f.Grundstueck)].G) grenzkataster[static_cast<std::size_t>(v)] = true;
      }
    }
  }
  std::vector<int> naechsteNummer(Gemeinden.size(), 1);
  for (std::size_t gm = 0; gm < Gemeinden.size(); ++gm) naechsteNummer[gm] = 1 + zufall_.Ganz(0, 3) * 1000;
  for (std::size_t v = 0; v < Netz.Knoten.size(); ++v) {
    if (!parzellengrenze[v] || !zufall_.Chance(0.7)) continue;
    TGrenzpunkt p;
    p.Pos = Netz.Knoten[v];
    p.Gemeinden = gemeindenAn[v];
    std::sort(p.Gemeinden.begin(), p.Gemeinden.end());
    double w = zufall_.Real();
    if (grenzkataster[v]) p.Name = w < 0.7 ? "FIG220" : w < 0.85 ? "FIG224" : "FIG225";
    else p.Name = w < 0.75 ? "FIG020" : w < 0.85 ? "FIG024" : w < 0.92 ? "FIG025" : w < 0.97 ? "FIG124" : "FIG130";
    if (p.Name != "FIG124" && p.Name != "FIG130") {
      int& nr = naechsteNummer[static_cast<std::size_t>(p.Gemeinden.front())];
      p.Nummer = Zahl(nr++);
      p.Kg = Gemeinden[static_cast<std::size_t>(p.Gemeinden.front())].Nummer;
      p.Ind = zufall_.Chance(0.8) ? "1" : "2";
      p.Gfn = Zahl(zufall_.Ganz(100, 4999)) + "/" + Zahl(zufall_.Ganz(1960, 2023));
      p.KzNatur = Zahl(zufall_.Ganz(1, 6));
      if (zufall_.Chance(0.03)) p.SgpNr = "S" + Zahl(zufall_.Ganz(1, 99));
      p.Versatz = {0.8, 0.8};
    }
    Grenzpunkte.push_back(p);
  }
  for (std::size_t gm = 0; gm < Gemeinden.size(); ++gm) {
    std::vector<int> kandidaten;
    for (std::size_t gi = 0; gi < Grundstuecke.size(); ++gi)
      if (Grundstuecke[gi].Gemeinde == static_cast<int>(gm) && Grundstuecke[gi].Art == TArt::Normal && Grundstuecke[gi].Flaeche > 1500)
        kandidaten.push_back(static_cast<int>(gi));
    if (kandidaten.empty()) continue;
    int anzahl = std::max(3, static_cast<int>(Gemeinden[gm].Flaeche / 200000.0));
    for (int i = 0; i < anzahl; ++i) {
      int gi = kandidaten[static_cast<std::size_t>(zufall_.Ganz(0, static_cast<int>(kandidaten.size()) - 1))];
      const auto& n = Nummern[static_cast<std::size_t>(gi)];
      TFestpunkt p;
      p.Typ = i == 0 ? "TP" : i % 5 == 4 ? "HP" : i % 3 == 0 ? "EP" : "PP";
      p.Pos = AufMM(n.Pos + TPunkt{5.0, -4.0});
      if (!PunktInRing(p.Pos, GrundstueckRing(gi))) continue;
      p.Pnr = Zahl(p.Typ == "TP" ? zufall_.Ganz(1, 400) : zufall_.Ganz(1000, 8999));
      p.Oek = "37";
      p.KzInd = p.Typ == "TP" ? "1" : Gemeinden[gm].Nummer;
      p.Hoehe = Fest(zufall_.Real(250, 600), 2);
      p.Gfn = Zahl(zufall_.Ganz(100, 999)) + "/" + Zahl(zufall_.Ganz(1970, 2020));
      p.Unterstrichen = p.Typ == "TP" && zufall_.Chance(0.5);
      p.Gemeinde = static_cast<int>(gm);
      Festpunkte.push_back(p);
    }
  }
}

// Splits a line where it crosses the sheet grid; every piece lies in one sheet cell.
// Crossing points are computed once, so both neighbouring sheets carry the same numbers.
std::vector<std::pair<std::pair<long, long>, TLinie>> TLieferung::AmRasterGeteilt(const TLinie& l) {
  std::vector<TPunkt> p = l.P;
  std::vector<double> bu = l.Bulge;
  if (l.Geschlossen) p.push_back(l.P.front());
  bu.resize(p.size() - 1, 0.0);
  std::vector<TPunkt> q{p[0]};
  std::vector<double> qb;
  for (std::size_t i = 0; i + 1 < p.size(); ++i) {
    TPunkt a = p[i], b = p[i + 1];
    struct TSchnitt { double t; TPunkt Pkt; };
    std::vector<TSchnitt> schnitte;
    if (bu[i] == 0.0) {
      for (long k = ZelleX(std::min(a.x, b.x)) + 1; k * 625.0 < std::max(a.x, b.x); ++k) {
        double x = k * 625.0, t = (x - a.x) / (b.x - a.x);
        if (t > 0 && t < 1) schnitte.push_back({t, {x, AufMM(a.y + (b.y - a.y) * t)}});
      }
      for (long k = ZelleY(std::min(a.y, b.y)) + 1; k * 500.0 < std::max(a.y, b.y); ++k) {
        double y = k * 500.0, t = (y - a.y) / (b.y - a.y);
        if (t > 0 && t < 1) schnitte.push_back({t, {AufMM(a.x + (b.x - a.x) * t), y}});
      }
    } else {
      TBogen bg = BogenAusBulge(a, b, bu[i]);
      auto param = [&](TPunkt x) {
        double w = std::atan2(x.y - bg.Mitte.y, x.x - bg.Mitte.x);
        double d = bg.Winkel > 0 ? w - bg.StartWinkel : bg.StartWinkel - w;
        while (d < 0) d += 2 * 3.14159265358979323846;
        while (d >= 2 * 3.14159265358979323846) d -= 2 * 3.14159265358979323846;
        return d / std::fabs(bg.Winkel);
      };
      double r = bg.Radius;
      for (long k = ZelleX(bg.Mitte.x - r) + 1; k * 625.0 < bg.Mitte.x + r; ++k) {
        double x = k * 625.0, dy = std::sqrt(std::max(0.0, r * r - (x - bg.Mitte.x) * (x - bg.Mitte.x)));
        for (double s : {-1.0, 1.0}) {
          TPunkt pkt{x, bg.Mitte.y + s * dy};
          double t = param(pkt);
          if (t > 1e-9 && t < 1 - 1e-9) schnitte.push_back({t, {x, AufMM(pkt.y)}});
        }
      }
      for (long k = ZelleY(bg.Mitte.y - r) + 1; k * 500.0 < bg.Mitte.y + r; ++k) {
        double y = k * 500.0, dx = std::sqrt(std::max(0.0, r * r - (y - bg.Mitte.y) * (y - bg.Mitte.y)));
        for (double s : {-1.0, 1.0}) {
          TPunkt pkt{bg.Mitte.x + s * dx, y};
          double t = param(pkt);
          if (t > 1e-9 && t < 1 - 1e-9) schnitte.push_back({t, {AufMM(pkt.x), y}});
        }
      }
    }
    std::sort(schnitte.begin(), schnitte.end(), [](const TSchnitt& x, const TSchnitt& y) { return x.t < y.t; });
    double t0 = 0;
    for (const auto& s : schnitte) {
      if (s.t - t0 < 1e-9) continue;
      qb.push_back(bu[i] == 0.0 ? 0.0 : AufBulge(TeilBulge(bu[i], t0, s.t)));
      q.push_back(s.Pkt);
      t0 = s.t;
    }
    qb.push_back(bu[i] == 0.0 ? 0.0 : AufBulge(TeilBulge(bu[i], t0, 1.0)));
    q.push_back(b);
  }
  // Group consecutive pieces by the cell of their middle.
  std::vector<std::pair<std::pair<long, long>, TLinie>> aus;
  for (std::size_t i = 0; i + 1 < q.size(); ++i) {
    TPunkt m = qb[i] == 0.0 ? (q[i] + q[i + 1]) * 0.5 : BogenPunkt(BogenAusBulge(q[i], q[i + 1], qb[i]), 0.5);
    std::pair<long, long> zelle{ZelleX(m.x), ZelleY(m.y)};
    if (aus.empty() || aus.back().first != zelle) {
      TLinie teil;
      teil.Layer = l.Layer;
      teil.Gemeinden = l.Gemeinden;
      teil.Grundstuecke = l.Grundstuecke;
      teil.P.push_back(q[i]);
      aus.push_back({zelle, teil});
    }
    aus.back().second.P.push_back(q[i + 1]);
    aus.back().second.Bulge.push_back(qb[i]);
  }
  if (l.Geschlossen && aus.size() == 1) {
    auto& t = aus.front().second;
    t.P.pop_back();
    t.Geschlossen = true;
  } else if (l.Geschlossen && aus.size() > 1 && aus.front().first == aus.back().first) {
    // The ring starts inside a cell it also ends in: join the last piece to the first.
    auto letzte = aus.back().second;
    aus.pop_back();
    auto& erste = aus.front().second;
    letzte.P.pop_back();
    erste.P.insert(erste.P.begin(), letzte.P.begin(), letzte.P.end());
    erste.Bulge.insert(erste.Bulge.begin(), letzte.Bulge.begin(), letzte.Bulge.end());
  }
  return aus;
}

const TBlatt* TLieferung::BlattAn(TPunkt p) const {
  long sx = ZelleX(p.x), sy = ZelleY(p.y);
  for (const auto& b : Blaetter)
    if (b.Spalte == sx && b.Zeile == sy) return &b;
  return nullptr;
}

void TLieferung::BildeBlaetter() {
  // A sheet for every cell that a piece of a line or a point object falls in (arcs can
  // bulge into a cell that their chord misses).
  std::set<std::pair<long, long>> zellen;
  for (const auto& l : Linien)
    for (const auto& [zelle, teil] : AmRasterGeteilt(l)) zellen.insert(zelle);
  auto dazu = [&](TPunkt p) { zellen.insert({ZelleX(p.x), ZelleY(p.y)}); };
  for (const auto& n : Nummern) dazu(n.Pos);
  for (const auto& s : Symbole) dazu(s.Pos);
  for (const auto& p : Grenzpunkte) dazu(p.Pos);
  for (const auto& p : Festpunkte) dazu(p.Pos);
  for (const auto& t : Texte) dazu(t.Pos);
  TZufall datum = zufall_.Zweig(17);
  int jahr = std::stoi(Opt.Datum.substr(0, 4));
  for (auto [sx, sy] : zellen) {
    TBlatt b;
    b.Spalte = sx;
    b.Zeile = sy;
    b.Nummer = Blattnummer(Opt.Meridian, false, b.X0() + 312.5, b.Y0() + 250.0);
    int j = jahr - datum.Ganz(0, 4);
    char puffer[16];
    std::snprintf(puffer, sizeof puffer, "%04d%02d%02d", j, datum.Ganz(1, 12), datum.Ganz(1, 28));
    b.Datum = std::string(puffer) > Opt.Datum ? Opt.Datum : std::string(puffer);
    Blaetter.push_back(b);
  }
}

// Controlled faults, each one at a place recorded in the manifest.
void TLieferung::InjiziereFehler() {
  TZufall z = zufall_.Zweig(99);
  auto gg = [&](std::size_t i) { return Linien[i].Layer == "GG" && !Linien[i].Geschlossen; };
  if (Opt.Fehler.count("gap")) {
    for (std::size_t i = 0; i < Linien.size(); ++i) {
      auto& l = Linien[i];
      if (!gg(i) || l.Bulge[0] != 0.0 || Abstand(l.P[0], l.P[1]) < 8) continue;
      TPunkt alt = l.P[0];
      TPunkt d = (l.P[1] - l.P[0]) * (1.0 / Abstand(l.P[0], l.P[1]));
      l.P[0] = AufMM(l.P[0] + d * 0.3);
      Fehler.push_back({"gap", "Grundstücksgrenze endet 0,3 m vor ihrem Knoten", alt});
      break;
    }
  }
  if (Opt.Fehler.count("missing-number")) {
    for (std::size_t i = Nummern.size() / 3; i < Nummern.size(); ++i) {
      if (Nummern[i].Pfeil || Grundstuecke[static_cast<std::size_t>(Nummern[i].Grundstueck)].Art != TArt::Normal) continue;
      Fehler.push_back({"missing-number", "Grundstück " + Gemeinden[static_cast<std::size_t>(Nummern[i].Gemeinde)].Nummer + " " +
                                              Grundstuecke[static_cast<std::size_t>(Nummern[i].Grundstueck)].Nummer() + " ohne Nummer",
                        Nummern[i].Pos});
      Nummern.erase(Nummern.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
  if (Opt.Fehler.count("two-numbers")) {
    for (std::size_t i = Nummern.size() / 2; i < Nummern.size(); ++i) {
      const auto& n = Nummern[i];
      if (n.Pfeil) continue;
      TNummer zweite = n;
      zweite.Pos = AufMM(n.Pos + TPunkt{2.0, -1.5});
      zweite.TextPos = zweite.Pos;
      if (!PunktInRing(zweite.Pos, GrundstueckRing(n.Grundstueck))) continue;
      zweite.Haupt = "9" + Zahl(z.Ganz(100, 999));
      zweite.Unter = "";
      Fehler.push_back({"two-numbers", "Grundstück " + Gemeinden[static_cast<std::size_t>(n.Gemeinde)].Nummer + " " +
                                           Grundstuecke[static_cast<std::size_t>(n.Grundstueck)].Nummer() + " trägt auch die Nummer " + zweite.Haupt,
                        zweite.Pos});
      Nummern.push_back(zweite);
      break;
    }
  }
  if (Opt.Fehler.count("stray-symbol")) {
    for (const auto& l : Linien) {
      if (l.Layer != "PG" && l.Layer != "BG") continue;
      TPunkt p = l.P[l.P.size() / 2];
      const auto& g = Gemeinden[static_cast<std::size_t>(l.Gemeinden[1] >= 0 ? l.Gemeinden[1] : l.Gemeinden[0])];
      TPunkt aus = p - g.Ortsmitte;
      TNutzSymbol s;
      s.Name = "FIG048";
      s.Pos = AufMM(p + aus * (3.0 / Laenge(aus)));
      s.Gemeinde = l.Gemeinden[1] >= 0 ? l.Gemeinden[1] : l.Gemeinden[0];
      Symbole.push_back(s);
      Fehler.push_back({"stray-symbol", "Nutzungssymbol FIG048 außerhalb jeder Nutzungsfläche", s.Pos});
      break;
    }
  }
  if (Opt.Fehler.count("crossing-line")) {
    for (std::size_t i = Linien.size() / 2; i < Linien.size(); ++i) {
      const auto& l = Linien[i];
      if (!gg(i) || l.Bulge[0] != 0.0 || Abstand(l.P[0], l.P[1]) < 12) continue;
      TPunkt m = (l.P[0] + l.P[1]) * 0.5;
      TPunkt d = (l.P[1] - l.P[0]) * (1.0 / Abstand(l.P[0], l.P[1]));
      TPunkt a = AufMM(m + Senkrecht(d) * 3.0), b = AufMM(m - Senkrecht(d) * 3.0);
      bool ok = PunktInRing(a, GrundstueckRing(l.Grundstuecke[0])) || PunktInRing(a, GrundstueckRing(l.Grundstuecke[1]));
      ok = ok && (PunktInRing(b, GrundstueckRing(l.Grundstuecke[0])) || PunktInRing(b, GrundstueckRing(l.Grundstuecke[1])));
      if (!ok) continue;
      TLinie x;
      x.Layer = "GG";
      x.P = {a, b};
      x.Bulge = {0.0};
      x.Gemeinden = l.Gemeinden;
      x.Grundstuecke = l.Grundstuecke;
      Linien.push_back(x);
      Fehler.push_back({"crossing-line", "Grundstücksgrenze kreuzt eine andere ohne gemeinsamen Punkt", m});
      break;
    }
  }
  if (Opt.Fehler.count("missing-sheet") && !Blaetter.empty()) {
    // Prefer a sheet surrounded by delivered sheets, so the hole is inside the delivery.
    const TBlatt* wahl = nullptr;
    std::size_t besteNummern = 0;
    for (const auto& b : Blaetter) {
      int nachbarn = 0;
      for (const auto& c : Blaetter)
        if (std::labs(c.Spalte - b.Spalte) + std::labs(c.Zeile - b.Zeile) == 1) ++nachbarn;
      std::size_t nummern = 0;
      for (const auto& n : Nummern)
        if (ZelleX(n.Pos.x) == b.Spalte && ZelleY(n.Pos.y) == b.Zeile) ++nummern;
      if (nachbarn == 4 && nummern > besteNummern) { wahl = &b; besteNummern = nummern; }
    }
    if (!wahl) wahl = &Blaetter[Blaetter.size() / 2];
    FehlendeBlaetter.insert(wahl->Datei());
    Fehler.push_back({"missing-sheet", "Blatt " + wahl->Datei() + " fehlt in der Lieferung", {wahl->X0() + 312.5, wahl->Y0() + 250}});
  }
}

// Faults of the land register against the map. The map stays as it is; the register
// loses a parcel, gains a section without a parcel, registers a land use under other
// codes or a boundary-cadastre marker the other way round. Each deviation is built so
// that exactly one rule of the join catches it, and the parcels are picked by position
// alone, so the choice does not depend on which other faults are injected.
void TLieferung::InjiziereGdbFehler() {
  const bool fehlt = Opt.Fehler.count("gdb-missing-parcel") > 0, ohne = Opt.Fehler.count("gdb-orphan-section") > 0,
             nutzung = Opt.Fehler.count("gdb-landuse") > 0, grenz = Opt.Fehler.count("gdb-boundary-cadastre") > 0;
  if (!fehlt && !ohne && !nutzung && !grenz) return;
  const std::string kGrundstueckGdb = "Grundstück <> GDB!";
  std::set<std::size_t> belegt;
  auto kg = [&](const TGrundstueck& g) { return Gemeinden[static_cast<std::size_t>(g.Gemeinde)].Nummer; };
  // Exactly one number, so that no other fault muddles the parcel's identity.
  std::vector<int> nummern(Grundstuecke.size(), 0);
  for (const auto& n : Nummern) ++nummern[static_cast<std::size_t>(n.Grundstueck)];
  // The first parcel of each community in key order is left alone: a join that counts
  // section positions from zero could take it for "no section".
  std::vector<std::string> erster(Gemeinden.size());
  for (const auto& g : Grundstuecke) {
    auto& e = erster[static_cast<std::size_t>(g.Gemeinde)];
    if (e.empty() || kg(g) + g.Nummer() < e) e = kg(g) + g.Nummer();
  }
  // A land parcel of community gm with its number, from a fixed share of the list on.
  auto waehle = [&](int gm, double Anteil, const auto& Passt) -> std::size_t {
    std::size_t n = Grundstuecke.size(), start = static_cast<std::size_t>(Anteil * static_cast<double>(n));
    for (std::size_t k = 0; k < n; ++k) {
      std::size_t gi = (start + k) % n;
      const auto& g = Grundstuecke[gi];
      if (g.Gemeinde != gm || g.Art != TArt::Normal || belegt.count(gi) || nummern[gi] != 1 ||
          kg(g) + g.Nummer() == erster[static_cast<std::size_t>(gm)] || !Passt(g, gi))
        continue;
      belegt.insert(gi);
      return gi;
    }
    return n;
  };
  const int letzte = static_cast<int>(Gemeinden.size()) - 1;

  if (fehlt) {
    // One whose folio keeps other parcels, so that its owners still own something.
    std::size_t gi = waehle(0, 0.3, [&](const TGrundstueck& g, std::size_t i) {
      for (std::size_t j = 0; j < Grundstuecke.size(); ++j)
        if (j != i && Grundstuecke[j].Gemeinde == g.Gemeinde && Grundstuecke[j].EZ == g.EZ) return true;
      return false;
    });
    if (gi < Grundstuecke.size()) {
      auto& g = Grundstuecke[gi];
      g.GdbFehlt = true;
      TFehler f{"gdb-missing-parcel", "Grundstück " + kg(g) + " " + g.Nummer() + " fehlt im GDB", g.NummerPos};
      f.Kg = kg(g);
      f.Parzelle = g.Nummer();
      f.Meldung = kGrundstueckGdb;
      Fehler.push_back(f);
    }
  }
  if (ohne) {
    // A parcel the register already knows and the map not yet: the next free main
    // number after the land parcels (roads are numbered from the next hundred on).
    int hoechste = 0, ez = 1;
    for (const auto& g : Grundstuecke) {
      if (g.Gemeinde != 0 || g.Art != TArt::Normal || g.Haupt.empty() || g.Haupt[0] == '.') continue;
      int h = std::stoi(g.Haupt);
      if (h >= hoechste) { hoechste = h; ez = g.EZ; }
    }
    TGdbAbschnitt a;
    a.Gemeinde = 0;
    a.Haupt = Zahl(hoechste + 1);
    a.BA = "2";
    a.NU = "01";
    a.Flaeche = 1873;
    a.EMZ = 974;
    a.EZ = ez;
    GdbOhneGrundstueck.push_back(a);
    TFehler f{"gdb-orphan-section", "GDB-Abschnitt " + Gemeinden[0].Nummer + " " + a.Nummer() + " ohne Grundstück in der Karte", {}};
    f.OhnePos = true;
    f.Kg = Gemeinden[0].Nummer;
    f.Parzelle = a.Nummer();
    f.Meldung = "GDB ohne eind. Grundstück!";
    Fehler.push_back(f);
  }
  if (nutzung) {
    // A parcel with one land use, no building and its symbol on one sheet: its only
    // section then carries neither the symbol's benefit kind nor its use.
    auto symbolVon = [&](int Flaeche) -> const TNutzSymbol* {
      for (const auto& s : Symbole)
        if (s.Flaeche == Flaeche && s.Gebaeude < 0) return &s;
      return nullptr;
    };
    auto einBlatt = [&](std::size_t gi) {
      auto r = GrundstueckRing(static_cast<int>(gi));
      for (auto p : r)
        if (ZelleX(p.x) != ZelleX(r[0].x) || ZelleY(p.y) != ZelleY(r[0].y)) return false;
      return true;
    };
    auto passt = [&](const TGrundstueck& g, std::size_t gi) {
      return g.Flaechen.size() == 1 && GebaeudeIn(g.Flaechen[0]).empty() && symbolVon(g.Flaechen[0]) && einBlatt(gi);
    };
    std::size_t gi = waehle(0, 0.5, passt);
    if (gi == Grundstuecke.size()) gi = waehle(0, 0.5, [&](const TGrundstueck& g, std::size_t) {
      return g.Flaechen.size() == 1 && GebaeudeIn(g.Flaechen[0]).empty() && symbolVon(g.Flaechen[0]);
    });
    if (gi < Grundstuecke.size()) {
      auto& g = Grundstuecke[gi];
      const TNutzSymbol* s = symbolVon(g.Flaechen[0]);
      std::string ba, nu;
      Nutzung(s->Name, ba, nu);
      for (auto [b, n] : std::vector<std::pair<std::string, std::string>>{{"6", "02"}, {"8", "05"}, {"2", "03"}})
        if (b != ba && n != nu) {
          g.GdbUmcodiert[s->Name] = {b, n};
          TFehler f{"gdb-landuse",
                    "Nutzungssymbol " + s->Name + " (" + ba + nu + ") in Grundstück " + kg(g) + " " + g.Nummer() + ", im GDB nur " + b + n,
                    s->Pos};
          f.Kg = kg(g);
          f.Parzelle = g.Nummer();
          f.Symbol = s->Name;
          f.Meldung = "Nutzungsfläche ohne GDB!";
          Fehler.push_back(f);
          break;
        }
    }
  }
  if (grenz) {
    // Both directions, one per community where there are two: the map's "G" missing in
    // the register, and a register "G" the map does not draw.
    for (bool imPlan : {true, false}) {
      int gm = imPlan ? 0 : letzte;
      std::size_t gi = waehle(gm, 0.5, [&](const TGrundstueck& g, std::size_t) { return g.G == imPlan; });
      if (gi == Grundstuecke.size()) continue;
      auto& g = Grundstuecke[gi];
      g.GdbGVertauscht = true;
      TFehler f{"gdb-boundary-cadastre",
                "Grundstück " + kg(g) + " " + g.Nummer() + (imPlan ? " im Grenzkataster, im GDB ohne G" : " im GDB mit G, in der Karte ohne"),
                g.NummerPos};
      f.Kg = kg(g);
      f.Parzelle = g.Nummer();
      f.Meldung = kGrundstueckGdb;
      Fehler.push_back(f);
    }
  }
}

// Change data: the parcels around one point of the first community.
void TLieferung::WaehleVeraenderung() {
  TPunkt mitte = Gemeinden[0].Ortsmitte;
  std::vector<std::pair<double, int>> nah;
  for (const auto& n : Nummern)
    if (n.Gemeinde == 0) nah.push_back({Abstand(n.Pos, mitte), n.Grundstueck});
  std::stable_sort(nah.begin(), nah.end());
  for (std::size_t i = 0; i < nah.size() && i < 12; ++i) Veraenderung.push_back(nah[i].second);
  std::sort(Veraenderung.begin(), Veraenderung.end());
}

}  // namespace dkmgen
