// The sheet analysis on small deliveries written here (a 3 x 3 block of quarter sheets
// with one or two communities) and on the generated sample delivery.
#include "readers/BlattAnalyse.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "TestHilfen.h"
#include "core/StringDatei.h"

using namespace parzella;
using testhilfen::SchreibeDatei;
using testhilfen::TempOrdner;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

namespace {

// Lower left corner of the block: the sheet G6936614 of the sample delivery.
constexpr double kR0 = -64375, kH0 = 352000;

struct Linie {
  std::string Layer;
  double r1, h1, r2, h2;
};

struct Einfuegung {
  std::string Block;
  double r, h;
  std::vector<std::pair<std::string, std::string>> Attribute;  // tag, value
};

std::string Zahl(double v) { return FloatToStrKomma(v, 3, '.'); }

// A delivery of quarter sheets: every line is cut at the sheet edges and written into
// each sheet it passes; inserts go to the sheet that holds them.
class Lieferung {
 public:
  explicit Lieferung(const TempOrdner& t) : t_(t) {}

  // Sheet (column, row) of the block, from the lower left.
  void Blatt(int Spalte, int Zeile) { blaetter_.push_back({Spalte, Zeile}); }
  void Block3x3() {
    for (int s = 0; s < 3; ++s)
      for (int z = 0; z < 3; ++z) Blatt(s, z);
  }
  void Linienzug(const std::string& Layer, std::vector<std::pair<double, double>> p) {
    for (std::size_t i = 0; i + 1 < p.size(); ++i) linien_.push_back({Layer, p[i].first, p[i].second, p[i + 1].first, p[i + 1].second});
  }
  void Label(const std::string& Wert, double r, double h) { inserts_.push_back({"KGN", r, h, {{"KGNR", Wert}}}); }
  void Insert(Einfuegung e) { inserts_.push_back(std::move(e)); }

  static std::string Dateiname(int Spalte, int Zeile) {
    return "G" + Blattnummer(34, false, kR0 + Spalte * 625 + 100, kH0 + Zeile * 500 + 100) + ".DXF";
  }

  // Writes the sheets (without the one left out) and returns their paths.
  std::vector<std::string> Schreibe(int OhneSpalte = -1, int OhneZeile = -1) const {
    std::vector<std::string> pfade;
    for (auto [s, z] : blaetter_) {
      if (s == OhneSpalte && z == OhneZeile) continue;
      const double r0 = kR0 + s * 625, h0 = kH0 + z * 500, r1 = r0 + 625, h1 = h0 + 500;
      std::ostringstream f;
      auto paar = [&](const char* code, const std::string& wert) { f << code << "\r\n" << wert << "\r\n"; };
      paar("  0", "SECTION");
      paar("  2", "ENTITIES");
      auto insert = [&](const Einfuegung& e) {
        paar("  0", "INSERT");
        paar("  8", e.Block == "MBNR" ? "MB" : "KN");
        paar("  2", e.Block);
        paar(" 10", Zahl(e.r));
        paar(" 20", Zahl(e.h));
        for (const auto& [tag, wert] : e.Attribute) {
          paar("  0", "ATTRIB");
          paar("  1", wert);
          paar("  2", tag);
        }
        if (!e.Attribute.empty()) paar("  0", "SEQEND");
      };
      const std::string nr = Dateiname(s, z).substr(1, 7);
      insert({"MBNR", r0 + 0.1, h0 + 0.1, {{"1*34*50*0*11", nr + "*20230101*V"}}});
      for (const auto& e : inserts_)
        if (e.r >= r0 && e.r < r1 && e.h >= h0 && e.h < h1) insert(e);
      for (const auto& l : linien_) {
        double a = 0, b = 1;
        if (!Schneide(l, r0, h0, r1, h1, a, b)) continue;
        const double dr = l.r2 - l.r1, dh = l.h2 - l.h1;
        paar("  0", "LINE");
        paar("  8", l.Layer);
        paar(" 10", Zahl(l.r1 + a * dr));
        paar(" 20", Zahl(l.h1 + a * dh));
        paar(" 11", Zahl(l.r1 + b * dr));
        paar(" 21", Zahl(l.h1 + b * dh));
      }
      paar("  0", "ENDSEC");
      paar("  0", "EOF");
      pfade.push_back(t_ / Dateiname(s, z));
      SchreibeDatei(pfade.back(), f.str());
    }
    return pfade;
  }

 private:
  // The part of the line inside the closed rectangle (parameters a..b); a line along
  // the common edge of two sheets is written into the sheet west or south of it.
  static bool Schneide(const Linie& l, double r0, double h0, double r1, double h1, double& a, double& b) {
    const double dr = l.r2 - l.r1, dh = l.h2 - l.h1;
    const double p[4] = {-dr, dr, -dh, dh};
    const double q[4] = {l.r1 - r0, r1 - l.r1, l.h1 - h0, h1 - l.h1};
    a = 0;
    b = 1;
    for (int i = 0; i < 4; ++i) {
      if (p[i] == 0) {
        if (q[i] < 0) return false;
        if (q[i] == 0 && (i == 0 || i == 2)) return false;  // on the west or south edge
        continue;
      }
      const double t = q[i] / p[i];
      if (p[i] < 0)
        a = std::max(a, t);
      else
        b = std::min(b, t);
    }
    return b - a > 1e-9;
  }

  const TempOrdner& t_;
  std::vector<std::pair<int, int>> blaetter_;
  std::vector<Linie> linien_;
  std::vector<Einfuegung> inserts_;
};

// The community outline inside the block, and the labels west and east of x = -63750.
constexpr double kW = -64275, kO = -62600, kS = 352100, kN = 353400, kTeiler = -63750;

void Umriss(Lieferung& l) { l.Linienzug("PG", {{kW, kS}, {kW, kN}, {kO, kN}, {kO, kS}, {kW, kS}}); }

struct Analyse {
  TBlattAnalyse a;
  explicit Analyse(const std::vector<std::string>& Dateien, bool RandAlsKG = false, bool KGFehlerIgnorieren = false,
                   bool Stichtagsdaten = true) {
    a.InitAnalyse('.', KGFehlerIgnorieren, Stichtagsdaten, 0.0005, 0.01);
    for (const auto& d : Dateien) {
      bool mbnr = false, voll = false;
      a.AnalysiereBlatt(d, true, mbnr, voll);
      EXPECT_TRUE(mbnr) << d;
    }
    if (RandAlsKG) a.AussenrandErmitteln();
    a.BildeBlattPG();
    fehlerKG = a.BildeBlattKG();
    ohneID = a.AnalysiereKG();
  }
  // The rest of the analysis after the numbering.
  void Verschneide() {
    a.KGOhneNummer();
    EXPECT_FALSE(a.VerschneideMitBlattraendern());
    loecher = a.SucheLoecher();
  }
  std::vector<std::string> Fehlend() const {
    std::vector<std::string> r;
    for (std::int32_t i = 1; i <= a.AnzahlFehlendeDateien(); ++i) r.push_back(a.FehlendeDatei(i));
    return r;
  }
  bool fehlerKG = false, ohneID = false, loecher = false;
};

}  // namespace

TEST(Blattnummer, ColumnRowSheetAndQuarter) {
  struct Fall {
    std::int32_t meridian;
    bool trenner;
    double r, h;
    const char* nummer;
  } faelle[] = {
      {31, true, 5000, 235600, "4624-37/1"},
      {34, false, -64275, 352100, "6936614"},     // the sample delivery's sheets
      {34, false, -63437.5, 352250, "6936623"},
      {34, true, -64375, 352250, "6936-61/3"},    // on a quarter line: the west quarter
      {34, true, -64374.5, 352250, "6936-61/4"},  // halves to even: -64374
      {34, true, -64300, 352500, "6936-61/4"},    // on a quarter line: the south quarter
      {34, true, -64300, 352501, "6936-61/2"},
      {28, true, -145000, 5000, "0101-45/3"},     // west of -120000 the column counts on down
      {47, true, 5000, 235600, "1224-37/1"},      // no meridian: no column offset
  };
  for (const auto& f : faelle)
    EXPECT_EQ(Blattnummer(f.meridian, f.trenner, f.r, f.h), f.nummer) << f.r << " " << f.h;
}

TEST(BlattAnalyse, SheetHeaderAndLabelRules) {
  struct Fall {
    std::vector<std::pair<std::string, std::string>> kopf;  // tag, value
    TDateTime datum;
    const char* meridian;
    bool vollstaendig;
    std::vector<std::string> labels;  // of "5" and "12345"
  } faelle[] = {
      {{{"1*34*50*0*11", "6936614*20230101*V"}}, KodiereDatum(2023, 1, 1), "34", true, {"12345", "505"}},
      {{{"1*31**0*10", "4624371*980312*U"}}, KodiereDatum(1998, 3, 12), "31", false, {"**5", "12345"}},
      {{{"1*34*50*0*11", "6936614**"}}, KodiereDatum(1901, 1, 1), "34", true, {"12345", "505"}},
      // The date tagged DATUM and the tag saved as ATT1_TAG take precedence.
      {{{"X", "6936614*20230101*V"}, {"DATUM", "6936614*20200202*V"}, {"ATT1_TAG", "1*28*44*0*11"}},
       KodiereDatum(2020, 2, 2), "28", true, {"12345", "445"}},
  };
  TempOrdner t;
  for (const auto& f : faelle) {
    std::ostringstream s;
    s << "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nINSERT\r\n  2\r\nMBNR\r\n 10\r\n-64374.9\r\n 20\r\n352000.1\r\n";
    for (const auto& [tag, wert] : f.kopf) s << "  0\r\nATTRIB\r\n  1\r\n" << wert << "\r\n  2\r\n" << tag << "\r\n";
    s << "  0\r\nSEQEND\r\n";
    for (const char* kg : {"5", "12345"})
      s << "  0\r\nINSERT\r\n  2\r\nKGN\r\n 10\r\n-64000\r\n 20\r\n352200\r\n  0\r\nATTRIB\r\n  1\r\n" << kg
        << "\r\n  2\r\nKGNR\r\n";
    s << "  0\r\nSEQEND\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
    SchreibeDatei(t / "G6936614.DXF", s.str());
    TBlattAnalyse a;
    a.InitAnalyse('.', false, true, 0.0005, 0.01);
    bool mbnr = false, voll = false;
    a.AnalysiereBlatt(t / "G6936614.DXF", true, mbnr, voll);
    EXPECT_TRUE(mbnr);
    EXPECT_EQ(voll, f.vollstaendig);
    EXPECT_EQ(a.LetztesBlattDatum(), f.datum);
    EXPECT_EQ(a.LetzterBlattMeridian(), f.meridian);
    a.BildeBlattKG();
    a.AnalysiereKG();
    a.KGOhneNummer();  // the labels lie in no community: listed with their numbers
    std::vector<std::string> labels;
    for (std::int32_t i = 1; i <= a.AnzahlLabelOhneKG(); ++i) labels.push_back(a.LabelOhneKG(i));
    EXPECT_EQ(labels, f.labels);
  }
}

TEST(BlattAnalyse, HeaderFaults) {
  TempOrdner t;
  auto kopf = [&](const std::string& wert) {
    SchreibeDatei(t / "G.DXF", "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nINSERT\r\n  2\r\nMBNR\r\n 10\r\n0\r\n 20\r\n0\r\n"
                               "  0\r\nATTRIB\r\n  1\r\n" + wert + "\r\n  2\r\n1*34*50*0*11\r\n  0\r\nSEQEND\r\n"
                               "  0\r\nENDSEC\r\n  0\r\nEOF\r\n");
    TBlattAnalyse a;
    a.InitAnalyse('.', false, true, 0.0005, 0.01);
    bool mbnr = false, voll = false;
    a.AnalysiereBlatt(t / "G.DXF", true, mbnr, voll);
    return mbnr;
  };
  EXPECT_TRUE(kopf("6936614*20230101*U"));
  EXPECT_THROW(
      try { kopf("6936614*20230101*X"); } catch (const EAltesFormat& e) {
        EXPECT_STREQ(e.what(), "Ungültige DKM-Struktur - Fertigstellungsindikatoren fehlen!");
        throw;
      },
      EAltesFormat);
  EXPECT_THROW(kopf("6936614*20231301*V"), EKonvertierungsFehler);
  // A drawing without header: no sheet number.
  SchreibeDatei(t / "G.DXF", "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n");
  TBlattAnalyse a;
  a.InitAnalyse('.', false, true, 0.0005, 0.01);
  bool mbnr = true, voll = true;
  a.AnalysiereBlatt(t / "G.DXF", true, mbnr, voll);
  EXPECT_FALSE(mbnr);
}

// Two communities divided by a boundary along the sheet edge x = -63750.
TEST(BlattAnalyse, PiecesAndLookupsAlongASheetEdge) {
  TempOrdner t;
  Lieferung l(t);
  l.Block3x3();
  Umriss(l);
  l.Linienzug("KG", {{kTeiler, kS}, {kTeiler, kN}});
  l.Label("50001", -64000, 352700);
  l.Label("50002", -63000, 352700);
  Analyse x(l.Schreibe());
  EXPECT_FALSE(x.fehlerKG);
  EXPECT_FALSE(x.ohneID);
  x.Verschneide();
  EXPECT_FALSE(x.loecher);
  TBlattAnalyse& a = x.a;
  EXPECT_THAT(a.KGNummern(), UnorderedElementsAre("50001", "50002"));

  // The middle sheet: its own pieces of 50002, and 50001 registered across its west edge.
  const std::string mitte = Lieferung::Dateiname(1, 1);
  ASSERT_TRUE(a.SucheDateiInfo(mitte));
  std::int32_t n = 0;
  EXPECT_THAT(a.KGAnPosition(true, n, kTeiler, 352750), ::testing::AnyOf("50001", "50002"));
  EXPECT_EQ(n, 2);
  EXPECT_THAT((std::vector<std::string>{a.KGTreffer(1), a.KGTreffer(2)}), UnorderedElementsAre("50001", "50002"));
  EXPECT_EQ(a.KGAnPosition(true, n, -63400, 352750), "50002");
  EXPECT_EQ(n, 1);
  EXPECT_EQ(a.KGAnPosition(false, n, -63400, 352750), "50002");
  EXPECT_EQ(n, 255);
  ASSERT_TRUE(a.SucheDateiInfo(Lieferung::Dateiname(1, 2)));
  EXPECT_EQ(a.KGAnPosition(false, n, -63400, 353450), "");  // outside the outline
  EXPECT_EQ(n, 0);
  EXPECT_FALSE(a.SucheDateiInfo("G9999999.DXF"));

  EXPECT_EQ(a.KGNummerAnPosition(-64000, 352200, false), "50001");
  EXPECT_EQ(a.BlattAnPosition(-63400, 352750), mitte);
  EXPECT_EQ(a.BlattAnPosition(kTeiler, 352750), "");
  EXPECT_TRUE(a.AufBlattrand(kTeiler, 1));
  EXPECT_TRUE(a.AufBlattrand(1, 353000));
  EXPECT_FALSE(a.AufBlattrand(kTeiler + 0.001, 352750.5));
  double r1, h1, r2, h2;
  ASSERT_TRUE(a.KGAusdehnung("50002", r1, h1, r2, h2));
  EXPECT_EQ(std::vector<double>({r1, h1, r2, h2}), std::vector<double>({kTeiler, kS, kO, kN}));
  EXPECT_FALSE(a.KGAusdehnung("12345", r1, h1, r2, h2));
  ASSERT_TRUE(a.Ausdehnung(r1, h1, r2, h2));
  EXPECT_EQ(std::vector<double>({r1, h1, r2, h2}), std::vector<double>({kR0, kH0, kR0 + 3 * 625, kH0 + 3 * 500}));

  // Narrowed to 50001: the east column holds nothing of it; the middle column does,
  // since 50001's boundary runs along its edge.
  a.KGAusschliessen("50002");
  a.KGAuswaehlen("50001");
  EXPECT_TRUE(a.KGHatDaten());
  for (int z = 0; z < 3; ++z) {
    EXPECT_TRUE(a.DateiEnthaeltAuswahl(Lieferung::Dateiname(0, z)));
    EXPECT_TRUE(a.DateiEnthaeltAuswahl(Lieferung::Dateiname(1, z)));
    EXPECT_FALSE(a.DateiEnthaeltAuswahl(Lieferung::Dateiname(2, z)));
  }
  ASSERT_TRUE(a.SucheDateiInfo(mitte));
  EXPECT_EQ(a.KGAnPosition(true, n, kTeiler, 352750), "50001");
  EXPECT_EQ(n, 1);
  EXPECT_TRUE(a.IstImKG(kTeiler, 352750));
  EXPECT_FALSE(a.IstImKG(-63400, 352750));
  ASSERT_TRUE(a.SucheDateiInfo(Lieferung::Dateiname(0, 1)));
  EXPECT_TRUE(a.IstImKG(-64000, 352750));
  EXPECT_FALSE(a.IstImKG(-64300, 352750));  // outside the outline
  a.AnalyseZuruecksetzen();
  EXPECT_TRUE(a.DateiEnthaeltAuswahl(Lieferung::Dateiname(2, 0)));
}

TEST(BlattAnalyse, AMissingSheetInsideACommunityIsNamed) {
  TempOrdner t;
  Lieferung l(t);
  l.Block3x3();
  Umriss(l);
  l.Label("50001", -64000, 352700);
  Analyse x(l.Schreibe(1, 1));
  x.Verschneide();
  EXPECT_TRUE(x.loecher);
  EXPECT_THAT(x.Fehlend(), ElementsAre(Lieferung::Dateiname(1, 1)));
  // The delivered sheets all hold a piece of the community.
  for (int s = 0; s < 3; ++s)
    for (int z = 0; z < 3; ++z)
      if (s != 1 || z != 1) {
        EXPECT_TRUE(x.a.DateiEnthaeltAuswahl(Lieferung::Dateiname(s, z)));
      }
}

TEST(BlattAnalyse, CommunityCutByTheEdgeOfTheDelivery) {
  TempOrdner t;
  Lieferung l(t);
  for (int s = 0; s < 2; ++s)
    for (int z = 0; z < 3; ++z) l.Blatt(s, z);
  Umriss(l);
  l.Linienzug("KG", {{kTeiler, kS}, {kTeiler, kN}});
  l.Label("50001", -64000, 352700);
  l.Label("50002", -63400, 352700);
  {
    // Without the outer edge the eastern community stays open.
    Analyse x(l.Schreibe());
    EXPECT_TRUE(x.fehlerKG);
    x.a.KGOhneNummer();
    EXPECT_EQ(x.a.AnzahlLabelOhneKG(), 1);
    EXPECT_EQ(x.a.LabelOhneKG(1), "50002");
  }
  Analyse x(l.Schreibe(), true);
  EXPECT_FALSE(x.fehlerKG);
  x.Verschneide();
  EXPECT_FALSE(x.loecher);
  EXPECT_THAT(x.a.KGNummern(), UnorderedElementsAre("50001", "50002"));
  EXPECT_TRUE(x.a.KGAmRand("50002"));
  EXPECT_FALSE(x.a.KGAmRand("50001"));

  // The outline of 50002 at the delivery's edge goes into the structure set: the edge
  // x = -63125 from the southern to the northern community boundary.
  TKGLage lage;
  TStruktur s(0.0005, lage);
  x.a.AussenrandUebernehmen("50002", s);
  double laenge = 0;
  for (std::int32_t i = 1; i <= s.Vektoren.ArrayGr(); ++i) {
    const TVektorArrayVektor& v = s.Vektoren.Item(i);
    EXPECT_EQ(v.UserFlag, 256);
    const TPunktArrayPunkt& a = s.Punkte.Item(v.Pkt1);
    const TPunktArrayPunkt& b = s.Punkte.Item(v.Pkt2);
    EXPECT_EQ(a.Rechts, -63125);
    EXPECT_EQ(b.Rechts, -63125);
    laenge += std::abs(b.Hoch - a.Hoch);
  }
  EXPECT_DOUBLE_EQ(laenge, kN - kS);
  TStruktur leer(0.0005, lage);
  x.a.AussenrandUebernehmen("50001", leer);
  EXPECT_EQ(leer.Vektoren.ArrayGr(), 0);
}

// Community polygons named by several labels: the majority decides from six labels
// on; else a parcel number of the label's community in its sheet.
TEST(BlattAnalyse, CleanUpOfCommunitiesWithSeveralNumbers) {
  struct Fall {
    int gleiche;           // further labels "50001" after a stray "50009"
    bool parzellennummer;  // a GN1 of community 50001 in the polygon
    bool gescheitert;
    std::int32_t berichtigt;
  } faelle[] = {{5, false, false, 1}, {4, false, true, 0}, {4, true, false, 0}};
  for (const auto& f : faelle) {
    TempOrdner t;
    Lieferung l(t);
    l.Block3x3();
    Umriss(l);
    l.Label("50009", -64100, 352700);
    for (int i = 0; i < f.gleiche; ++i) l.Label("50001", -64000 + 10 * i, 352700);
    if (f.parzellennummer) l.Insert({"GN1", -63900, 352600, {{"50001", "17"}}});
    Analyse x(l.Schreibe());
    EXPECT_TRUE(x.ohneID);
    std::int32_t anzahl = -1;
    EXPECT_EQ(x.a.BereinigeKGPolygone(anzahl), f.gescheitert) << f.gleiche;
    EXPECT_EQ(anzahl, f.berichtigt) << f.gleiche;
    if (!f.gescheitert) {
      EXPECT_THAT(x.a.KGNummern(), ElementsAre("50001"));
    }
  }
}

TEST(BlattAnalyse, SettingsThatLetEveryPositionIn) {
  TempOrdner t;
  Lieferung l(t);
  l.Block3x3();
  l.Linienzug("PG", {{kW, kS}, {kW, kN}, {kTeiler, kN}, {kTeiler, kS}, {kW, kS}});
  l.Label("50001", -64000, 352700);
  const auto dateien = l.Schreibe();
  {
    // With reference-date data and community faults ignored: inside everywhere.
    Analyse x(dateien, false, true, true);
    x.Verschneide();
    x.a.KGAuswaehlen("50001");
    ASSERT_TRUE(x.a.SucheDateiInfo(Lieferung::Dateiname(2, 2)));
    EXPECT_TRUE(x.a.IstImKG(-62600, 353400));
  }
  {
    // Change data with community faults ignored: pieces without community form the
    // pseudo community 99999 spanning the delivery.
    Analyse x(dateien, false, true, false);
    x.Verschneide();
    EXPECT_THAT(x.a.KGNummern(), ElementsAre("50001", "99999"));
    EXPECT_TRUE(x.a.DateiEnthaeltAuswahl(Lieferung::Dateiname(2, 2)));
    EXPECT_EQ(x.a.KGNummerAnPosition(-62600, 353400, true), "");
    x.a.KGAuswaehlen("99999");
    ASSERT_TRUE(x.a.SucheDateiInfo(Lieferung::Dateiname(2, 2)));
    std::int32_t n = 0;
    EXPECT_EQ(x.a.KGAnPosition(false, n, -62600, 353400), "99999");
    EXPECT_TRUE(x.a.IstImKG(-62600, 353400));
  }
  {
    Analyse x(dateien);
    x.Verschneide();
    x.a.KGAuswaehlen("50001");
    ASSERT_TRUE(x.a.SucheDateiInfo(Lieferung::Dateiname(2, 2)));
    EXPECT_FALSE(x.a.IstImKG(-62600, 353400));
  }
}

TEST(BlattAnalyse, SingleCommunityModeAnswersForTheCommunity) {
  TBlattAnalyse a;
  std::int32_t n = 0;
  // Without an analysis every position belongs to the unit being read.
  EXPECT_TRUE(a.SucheDateiInfo("14168.dxf"));
  EXPECT_EQ(a.KGAnPosition(false, n, 1, 2), "99999");
  EXPECT_TRUE(a.DateiEnthaeltAuswahl("x.dxf"));
  a.InitAnalyse('.', false, true, 0.0005, 0.01);
  a.InitEinzelKG("14168");
  EXPECT_TRUE(a.SucheDateiInfo("14168.dxf"));
  EXPECT_EQ(a.KGAnPosition(true, n, 1, 2), "14168");
  EXPECT_EQ(n, 1);
  EXPECT_EQ(a.KGTreffer(1), "14168");
  EXPECT_EQ(a.MassstabFaktor(), 1.0);
  EXPECT_TRUE(a.IstImKG(1, 2));
  EXPECT_EQ(a.KGNummerAnPosition(1, 2, false), "99999");
  EXPECT_EQ(a.KGNummerAnPosition(1, 2, true), "");
  EXPECT_EQ(a.BlattMeridian(), "");
  EXPECT_FALSE(a.AufBlattrand(0, 0));
  a.InitEinzelKG("");
  EXPECT_EQ(a.KGAnPosition(false, n, 1, 2), "99999");
}

TEST(BlattAnalyse, TheSampleDeliveryHoldsItsCommunities) {
  const std::string basis = PARZELLA_TEST_DATA "/dkm/basis/MBL/";
  std::vector<std::string> dateien;
  for (const char* d : {"G6936612.DXF", "G6936614.DXF", "G6936621.DXF", "G6936623.DXF"}) dateien.push_back(basis + d);
  Analyse x(dateien);
  EXPECT_FALSE(x.fehlerKG);
  EXPECT_FALSE(x.ohneID);
  x.Verschneide();
  EXPECT_FALSE(x.loecher);
  EXPECT_EQ(x.a.AnzahlLabelOhneKG(), 0);
  EXPECT_THAT(x.a.KGNummern(), UnorderedElementsAre("14168", "14169"));
  // A parcel number point of each community (from the manifest).
  EXPECT_EQ(x.a.KGNummerAnPosition(-64053.06, 352284.389, false), "14168");
  EXPECT_EQ(x.a.KGNummerAnPosition(-63713.89, 352418.737, false), "14169");
  for (const auto& d : dateien) EXPECT_TRUE(x.a.DateiEnthaeltAuswahl(d)) << d;
}
