/*
 * Writes the communities of a run as DXF drawings: a unit opens its drawings with a generated
 * header and the template's lines, topology entities and buffered reader entities are encoded as
 * ANSI blocks and routed to one of two slots of drawing files, and BeendeEinheit appends the
 * trailer and closes the unit's files. Run-wide text files (error list, GST, NUTZ_FL, NUTZ_AB)
 * hold a unit's lines in memory and receive them only when the unit ends; VerwirfEinheit drops
 * those lines together with the unit's drawings. The code expects Oeffne first, BeginneEinheit
 * before a unit's entities, BeendeEinheit after them and SchliesseLauf last; Abbruch discards a
 * pending unit.
 */
#include "writers/dxf/DXFSchreiber.h"

#include <algorithm>
#include <cmath>

#include "core/Ansi.h"
#include "core/FileStreamLine.h"
#include "core/StringDatei.h"
#include "geometry/Geometrie.h"
#include "run/HauptModell.h"
#include "topology/CodeTabellen.h"
#include "topology/Identifikation.h"
#include "topology/TopologieStufen.h"

namespace parzella {

namespace {

// A ring with LochIndex between PolyFehlerKeinWeg and 0 counts as neither normal nor faulty, and
// the writers below skip it.
bool IstNormal(const TPolyArrayPoly& p) { return p.LochIndex >= 0; }
bool IstFehlerhaft(const TPolyArrayPoly& p) { return p.LochIndex <= PolyFehlerKeinWeg; }

// Number "123" with sub-number "4" gives "123/4"; without a sub-number just "123".
std::string VolleNummer(const TGSTNummer& n) {
  std::string s = n.Nummer.Text();
  if (n.Unternummer.Laenge > 0) s += "/" + n.Unternummer.Text();
  return s;
}

}  // namespace

TDXFSchreiber::TDXFSchreiber(THauptModell& Modell, TTopologieStufen& Stufen)
    : m_(Modell), stufen_(Stufen), element_(Modell.E, *this) {}

TDXFSchreiber::~TDXFSchreiber() = default;

// Coordinates are written with KommaExp decimals and a point as separator.
std::string TDXFSchreiber::Zahl(double Wert) const { return FloatToStrKomma(Wert, m_.E.KommaExp, '.'); }

// ---------------------------------------------------------------------------------
// Run, community, files

void TDXFSchreiber::LadeLayerTabelle(const std::string& Datei) {
  // Clearing the last layer makes LayerFlags look up the new table.
  layer_.clear();
  letzterLayer_.clear();
  TFileStreamLineAll leser(Datei);
  std::string zeile;
  while (leser.ReadLn(zeile)) {
    // Lines beginning with "Rem" or "REM" and lines without a tab are skipped; the name is cut to
    // 31 characters, and the first and third character after the tab are the two file flags
    // ("NG\t1 1" puts NG into both parts).
    if (zeile.rfind("Rem", 0) == 0 || zeile.rfind("REM", 0) == 0) continue;
    const std::size_t tab = zeile.find('\t');
    if (tab == std::string::npos) continue;
    const std::string flags = zeile.substr(tab + 1);
    layer_.push_back({ErsteZeichen(zeile.substr(0, tab), 31), flags.size() > 0 && flags[0] == '1',
                      flags.size() > 2 && flags[2] == '1'});
  }
}

void TDXFSchreiber::Oeffne() {
  // What a run that ended without SchliesseLauf left pending is dropped.
  VerwirfEinheit();
  fehlerDatei_ = nullptr;
  laufDateien_.clear();
  ordner_ = MitTrenner(m_.DXFOrdner);
  LadeLayerTabelle(m_.E.DXFLayerTab);
  fehlerKG_.clear();
  // Without DXFFehlerDat fehlerDatei_ stays null and every Fehlerzeile does nothing.
  if (m_.E.DXFFehlerDat) fehlerDatei_ = &Laufdatei("FEHLER.TXT");
  offen_ = true;
}

// A run-wide file, begun on first use: rewritten with "vorhanden Dateien ersetzen",
// else continued from what earlier runs wrote.
TDXFSchreiber::LaufDatei& TDXFSchreiber::Laufdatei(const std::string& Name) {
  // fehlerDatei_ keeps this reference for the whole run, so an entry is only removed when
  // laufDateien_ is cleared, after fehlerDatei_ was reset.
  LaufDatei& d = laufDateien_[Name];
  if (!d.Datei)
    d.Datei = std::make_unique<TSichereDatei>(
        ordner_ + Name, m_.E.DXFErsetzen ? TSichereDatei::TModus::Neu : TSichereDatei::TModus::Anhaengen);
  return d;
}

// The line is converted to ANSI and kept with the unit until BeendeEinheit writes it or
// VerwirfEinheit drops it.
void TDXFSchreiber::SchreibeZeile(LaufDatei& d, const std::string& Zeile) { d.Einheit += Utf8ToAnsi(Zeile) + "\r\n"; }

// A drawing of the current unit: the community's own is begun anew, another
// community's (entities of a neighbour found on this community's sheets) continues
// from its last complete state.
TSichereDatei& TDXFSchreiber::EinheitDatei(const std::string& Pfad, TSichereDatei::TModus Modus) {
  // A path already opened returns its file and the requested mode is ignored; BeendeEinheit and
  // WaehleDatei thus reach the streams BeginneEinheit opened with Neu.
  for (auto& [pfad, datei] : einheitDateien_)
    if (pfad == Pfad) return *datei;
  einheitDateien_.emplace_back(Pfad, std::make_unique<TSichereDatei>(Pfad, Modus));
  return *einheitDateien_.back().second;
}

void TDXFSchreiber::VerwirfEinheit() {
  // The unit's drawings are dropped without Schliesse, the pending run-file lines are cleared and
  // the entity buffer is emptied.
  for (auto& s : slots_) s = Slot{};
  letzterSlot_ = -1;
  einheitDateien_.clear();
  for (auto& [name, d] : laufDateien_) d.Einheit.clear();
  element_.PufferLeeren();
}

std::string TDXFSchreiber::DateiName(const std::string& K, int Teil) const {
  std::string pg, name;
  KGDaten(K, pg, name);
  // A community missing from the table has no name; its drawing is then named by the
  // number alone, without a blank before the extension.
  std::string kurz = ErsteZeichen(name, 20);
  while (!kurz.empty() && kurz.back() == ' ') kurz.pop_back();
  const std::string basis = ordner_ + K + (kurz.empty() ? "" : " " + kurz);
  if (!m_.E.DXFTeilen) return basis + ".DXF";
  return basis + (Teil == 1 ? "_1.DXF" : "_2.DXF");
}

void TDXFSchreiber::BeginneEinheit(const std::string& K, bool NichtBlattEingabe) {
  // A unit that never reached BeendeEinheit failed: nothing of it goes into place.
  VerwirfEinheit();
  kg_ = K;
  eineDatei_ = NichtBlattEingabe;
  // These extents stand in the header unless sheet input gives the community's extent.
  double r1 = 1.0, h1 = 1.0, r2 = 1000.0, h2 = 1000.0;
  if (!eineDatei_) stufen_.BlattAuskunft().KGAusdehnung(K, r1, h1, r2, h2);
  const std::string vorlage = m_.ExePfad + "DKM_Header.DXF";
  TFileStreamLineAll leser(vorlage);
  std::vector<std::string> zeilen;
  std::string z;
  while (leser.ReadLnBytes(z)) zeilen.push_back(z.substr(0, 255));
  const int teile = m_.E.DXFTeilen ? 2 : 1;
  for (int t = 1; t <= teile; ++t) {
    // The community's own drawings begin anew and are registered with the unit, so every later
    // lookup of these paths appends to them.
    std::ostream& f = EinheitDatei(DateiName(K, t), TSichereDatei::TModus::Neu).Strom();
    // Header extents carry one decimal.
    auto e = [&](double v) { return FloatToStrKomma(v, 1, '.'); };
    f << "  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$ACADVER\r\n  1\r\nAC1009\r\n  9\r\n$EXTMIN\r\n 10\r\n" << e(r1)
       << "\r\n 20\r\n" << e(h1) << "\r\n 30\r\n0.0\r\n  9\r\n$EXTMAX\r\n 10\r\n" << e(r2) << "\r\n 20\r\n" << e(h2)
       << "\r\n 30\r\n0.0\r\n";
    for (const auto& zeile : zeilen) f << zeile << "\r\n";
  }
}

TDXFSchreiber::Slot& TDXFSchreiber::WaehleDatei(std::string K) {
  // Without sheet input every entity goes to the first slot's key, whatever community it names.
  if (eineDatei_ && !slots_[0].Schluessel.empty()) K = slots_[0].Schluessel;
  for (auto& s : slots_)
    if (!s.Schluessel.empty() && s.Schluessel == K) return s;
  // A new key takes the slot not opened last, which need not be the one used longest ago: with
  // keys A, B, A, C, key C replaces A, because finding A again does not change letzterSlot_.
  const int neu = letzterSlot_ == 0 ? 1 : 0;
  Slot& s = slots_[static_cast<std::size_t>(neu)];
  // The slot's earlier files stay pending with the unit; they are completed with it.
  s = Slot{};
  s.Schluessel = K;
  const int teile = m_.E.DXFTeilen ? 2 : 1;
  for (int t = 0; t < teile; ++t)
    s.Dateien[static_cast<std::size_t>(t)] = &EinheitDatei(DateiName(K, t + 1), TSichereDatei::TModus::Anhaengen);
  letzterSlot_ = neu;
  return s;
}

void TDXFSchreiber::LayerFlags(const std::string& Layer, bool& d1, bool& d2) {
  // The flags are cached for the last layer asked for; a layer missing from the table goes into
  // the first part only.
  if (Layer != letzterLayer_ || letzterLayer_.empty()) {
    letzterLayer_ = Layer;
    letzt1_ = true;
    letzt2_ = false;
    for (const auto& l : layer_)
      if (l.Name == Layer) {
        letzt1_ = l.Datei1;
        letzt2_ = l.Datei2;
        break;
      }
  }
  d1 = letzt1_;
  d2 = letzt2_;
}

void TDXFSchreiber::Zeilen(const std::string& K, const std::string& Layer, const std::vector<std::string>& Zeilen) {
  // The lines go out as one block: a stream insertion per line costs more than the
  // line itself.
  block_.clear();
  for (const auto& z : Zeilen) {
    HaengeAnsiAn(block_, z);
    block_ += "\r\n";
  }
  SchreibeBlock(K, Layer, block_);
}

void TDXFSchreiber::SchreibeBlock(const std::string& K, const std::string& Layer, std::string_view Block) {
  Slot& s = WaehleDatei(K);
  bool d1 = true, d2 = false;
  // Without DXFTeilen everything goes to the first part; the second slot file is then null anyway.
  if (m_.E.DXFTeilen) LayerFlags(Layer, d1, d2);
  for (int t = 0; t < 2; ++t) {
    // A part is skipped when the layer's flag excludes it or the slot has no file for it.
    if (!(t == 0 ? d1 : d2) || !s.Dateien[static_cast<std::size_t>(t)]) continue;
    s.Dateien[static_cast<std::size_t>(t)]->Strom().write(Block.data(), static_cast<std::streamsize>(Block.size()));
  }
}

void TDXFSchreiber::BeendeEinheit() {
  // No unit file means no BeginneEinheit since the last discard, so neither the drawings nor the
  // pending run-file lines are written.
  if (einheitDateien_.empty()) return;  // no unit begun
  const int teile = m_.E.DXFTeilen ? 2 : 1;
  // The trailer is looked up by the unit's own paths, so it goes to the drawings BeginneEinheit
  // began.
  for (int t = 1; t <= teile; ++t)
    EinheitDatei(DateiName(kg_, t), TSichereDatei::TModus::Anhaengen).Schreibe("  0\r\nENDSEC\r\n  0\r\nEOF\r\n");
  // The drawings are closed first, then each run file gets the unit's lines; the final
  // VerwirfEinheit only resets the slots and the entity buffer.
  for (auto& [pfad, datei] : einheitDateien_) datei->Schliesse();
  einheitDateien_.clear();
  for (auto& [name, d] : laufDateien_) {
    d.Datei->Schreibe(d.Einheit);
    d.Einheit.clear();
  }
  VerwirfEinheit();
}

void TDXFSchreiber::SchliesseLauf() {
  // A unit still pending is dropped, not completed.
  VerwirfEinheit();
  m_.Protokolliere();
  // Communities with point errors are logged first, then those with structure errors, each in the
  // order first recorded.
  for (const auto& f : fehlerKG_)
    if (f.Punkte) m_.Protokolliere("falsche Punkte in KG: " + f.KG);
  for (const auto& f : fehlerKG_)
    if (f.Struktur) m_.Protokolliere("Strukturfehler in KG: " + f.KG);
  // Faulty political-community rings: error lines only, that layer is not drawn.
  if (TKGStruktur* lauf = stufen_.LaufStruktur(); lauf && fehlerDatei_) {
    const TPolyArray& pg = lauf->PGPolygone;
    for (std::int32_t i = 1; i <= pg.ArrayGr(); ++i)
      if (IstFehlerhaft(pg.Item(i))) PolygonFehler(pg, i, -510, false, "", false);
  }
  // The ring error lines just produced are already in Einheit and go out with whatever remains
  // before each file is closed.
  for (auto& [name, d] : laufDateien_) {
    d.Datei->Schreibe(d.Einheit);
    d.Einheit.clear();
    d.Datei->Schliesse();
  }
  laufDateien_.clear();
  fehlerDatei_ = nullptr;
  offen_ = false;
}

void TDXFSchreiber::Abbruch() { VerwirfEinheit(); }

// ---------------------------------------------------------------------------------
// Entity buffer

std::unique_ptr<TDXFPuffer> TDXFSchreiber::Vorbereiter(TDXFBlockZiel& Ziel) const {
  // Each buffer reads the settings and hands its blocks to the target it was given, not
  // necessarily this writer.
  return std::make_unique<TDXFElementPuffer>(m_.E, Ziel);
}

// ---------------------------------------------------------------------------------
// Entities of the topology

void TDXFSchreiber::Ring(const TPolyArray& a, std::int32_t Index, const std::string& K, const std::string& Layer) {
  const TPolyArrayPoly& p = a.Item(Index);
  const auto& tab = a.PunktTab();
  const TPunktArray& punkte = *a.PunktArray();
  auto punkt = [&](std::int32_t e) -> const TPunktArrayPunkt& { return punkte.Item(tab.Item(e).Punkt); };
  // A closed ring repeats its first point at the end; that last entry is left out and flag 70 set
  // instead.
  const bool geschlossen = tab.Item(p.Anfang).Punkt == tab.Item(p.Ende).Punkt;
  const std::int32_t letzter = geschlossen ? p.Ende - 1 : p.Ende;
  // The ring is encoded straight into one block: most of a drawing is vertices.
  std::string layer;
  HaengeAnsiAn(layer, Layer);
  std::string& z = ring_;
  z.clear();
  z += "  0\r\nPOLYLINE\r\n  8\r\n";
  z += layer;
  z += "\r\n 66\r\n     1\r\n 10\r\n0.0\r\n 20\r\n0.0\r\n 30\r\n0.0\r\n";
  if (geschlossen) z += " 70\r\n     1\r\n";
  auto scheitel = [&](std::int32_t e) {
    const TPunktArrayPunkt& q = punkt(e);
    z += "  0\r\nVERTEX\r\n  8\r\n";
    z += layer;
    z += "\r\n 10\r\n";
    z += Zahl(q.Rechts);
    z += "\r\n 20\r\n";
    z += Zahl(q.Hoch);
    z += "\r\n 30\r\n0.0\r\n";
  };
  auto bulge = [&](double b) {
    z += " 42\r\n";
    z += FloatToStrKomma(b, 6, '.');
    z += "\r\n";
  };
  std::int32_t e = p.Anfang;
  while (e <= letzter) {
    scheitel(e);
    const std::int32_t bogen = tab.Item(e).Bogen;
    // With DXFBogen set, with no arc on the entry or without an arc table, every entry is a plain
    // vertex without bulge.
    if (m_.E.DXFBogen || bogen == 0 || a.BogenTab() == nullptr) {
      ++e;
      continue;
    }
    std::int32_t j = e + 1;
    while (j <= letzter && tab.Item(j).Bogen == bogen) ++j;
    const std::int32_t ende = j <= letzter ? j : p.Anfang;
    const TPunktArrayPunkt& v = punkt(e);
    const TPunktArrayPunkt& w = punkt(ende);
    // An arc ending on its own start point is a full circle: two half circles, the second vertex
    // at the middle entry (Anfang 1, letzter 8 gives entry 5), and nothing after it is drawn.
    if (tab.Item(ende).Punkt == tab.Item(e).Punkt) {
      // The ring is one full circle: two half circles.
      bulge(1.0);
      scheitel(p.Anfang + (letzter - p.Anfang + 1) / 2);
      bulge(1.0);
      break;
    }
    const TBogenTabEintrag& b = a.BogenTab()->Item(std::abs(bogen));
    // h is half the chord; when radius and h print alike, the arc is a half circle (180 degrees).
    const double h = Strecke(v.Rechts, v.Hoch, w.Rechts, w.Hoch) / 2.0;
    double winkel = 180.0;
    if (Zahl(b.Radius) != Zahl(h)) {
      // The min keeps the arcsine's argument at most 1 when h exceeds the radius by rounding;
      // chord 10 and radius 10 give 2 * asin(0.5) = 60 degrees.
      winkel = 2.0 * ArcSinGrad(std::min(1.0, h / b.Radius));
      if (b.GreaterThanPi) winkel = 360.0 - winkel;
    }
    // The bulge is the tangent of a quarter of the angle: 60 degrees gives tan 15 = 0.267949, 180
    // degrees gives 1.
    double wert = TanGrad(std::fabs(winkel) / 4.0);
    // A negative arc index and a negative normal each flip the sign; both together cancel.
    if (bogen < 0) wert = -wert;
    if (b.Normal < 0) wert = -wert;
    bulge(wert);
    // The arc's end entry becomes the next vertex, so the bulge spans the whole run of entries.
    e = j;
  }
  z += "  0\r\nSEQEND\r\n  8\r\n";
  z += layer;
  z += "\r\n";
  SchreibeBlock(K, Layer, z);
}

// The frame of every sheet that holds pieces of the communities, with its file name,
// in the drawing of each of those communities.
void TDXFSchreiber::SchreibeBlattgrenzen() {
  // Frame corners are written as whole numbers; the file name stands as text of height 50 at the
  // lower left corner.
  auto ganz = [](double w) { return FloatToStrKomma(w, 0, '.'); };
  for (const TBlattRahmen& b : stufen_.BlattRahmen()) {
    const std::vector<std::string> z = {
        "  0", "POLYLINE", "  8", "RL", " 66", "     1", " 10", "0.0", " 20", "0.0", " 30", "0.0", " 70", "     1",
        "  0", "VERTEX", "  8", "RL", " 10", ganz(b.RechtsMin), " 20", ganz(b.HochMin), " 30", "0.0",
        "  0", "VERTEX", "  8", "RL", " 10", ganz(b.RechtsMin), " 20", ganz(b.HochMax), " 30", "0.0",
        "  0", "VERTEX", "  8", "RL", " 10", ganz(b.RechtsMax), " 20", ganz(b.HochMax), " 30", "0.0",
        "  0", "VERTEX", "  8", "RL", " 10", ganz(b.RechtsMax), " 20", ganz(b.HochMin), " 30", "0.0",
        "  0", "SEQEND", "  8", "RL",
        "  0", "TEXT", "  8", "RL", " 10", ganz(b.RechtsMin), " 20", ganz(b.HochMin), " 30", "0.0", " 40", "50.0",
        "  1", b.Datei, "  7", "NORM"};
    // The same lines go into the drawing of each community the sheet holds, on layer RL.
    for (const std::string& kg : b.KGs) Zeilen(kg, "RL", z);
  }
}

// Special boundaries: open polylines of their vertices on layer "SG".
void TDXFSchreiber::SchreibeSonstigeGrenzen() {
  TStruktur& s = *stufen_.Struktur();
  s.SchliesseSGLinie();
  const TPolylineArray& sg = s.SGLinien;
  const auto& tab = sg.PunktTab();
  for (std::int32_t i = 1; i <= sg.ArrayGr(); ++i) {
    const TPolylineArrayLinie& l = sg.Item(i);
    std::vector<std::string> z = {"  0", "POLYLINE", "  8", "SG", " 66", "     1", " 10", "0.0", " 20", "0.0", " 30", "0.0"};
    for (std::int32_t e = l.Anfang; e <= l.Ende; ++e) {
      // The vertices come from SGPunkte, not from the structure's Punkte.
      const TPunktArrayPunkt& q = s.SGPunkte.Item(tab.Item(e).Punkt);
      for (const std::string& t : {std::string("  0"), std::string("VERTEX"), std::string("  8"), std::string("SG"),
                                   std::string(" 10"), Zahl(q.Rechts), std::string(" 20"), Zahl(q.Hoch), std::string(" 30"),
                                   std::string("0.0")})
        z.push_back(t);
    }
    for (const char* t : {"  0", "SEQEND", "  8", "SG"}) z.push_back(t);
    // Every special boundary goes to the unit's own community.
    Zeilen(kg_, "SG", z);
  }
}

void TDXFSchreiber::Fehlersymbol(const std::string& K, const std::string& Layer, double R, double H) {
  // The error symbol is block FIG150 in colour 2, scaled 4 along all three axes.
  Zeilen(K, Layer,
         {"  0", "INSERT", "  8", Layer, " 62", "     2", "  2", "FIG150", " 10", Zahl(R), " 20", Zahl(H), " 30", "0.0", " 41",
          "4.0", " 42", "4.0", " 43", "4.0"});
}

void TDXFSchreiber::Fehlerzeile(std::int32_t Nummer, const std::string& Text, double R, double H) {
  if (!fehlerDatei_) return;
  // A northing of 0 leaves the sheet column empty without a sheet lookup.
  const std::string blatt = H == 0 ? std::string() : stufen_.BlattAuskunft().BlattAnPosition(R, H);
  // Columns: number, easting, northing, sheet and, only when given, the text.
  std::string zeile = std::to_string(Nummer) + "\t" + Zahl(R) + "\t" + Zahl(H) + "\t" + blatt;
  if (!Text.empty()) zeile += "\t" + Text;
  SchreibeZeile(*fehlerDatei_, zeile);
}

void TDXFSchreiber::Text(const std::string& K, const std::string& Layer, const std::string& Text, double R, double H) {
  Zeilen(K, Layer,
         {"  0", "TEXT", "  8", Layer, " 10", Zahl(R), " 20", Zahl(H), " 30", "0.0", " 40", "2.0", "  1", Text, "  7", "NORM"});
}

void TDXFSchreiber::MerkeFehler(const std::string& KG, bool Struktur, bool Punkte) {
  // Communities are keyed by their first 10 characters; a repeated key only adds its flags to the
  // entry already kept.
  const std::string k = ErsteZeichen(KG, 10);
  for (auto& f : fehlerKG_)
    if (f.KG == k) {
      f.Struktur = f.Struktur || Struktur;
      f.Punkte = f.Punkte || Punkte;
      return;
    }
  fehlerKG_.push_back({k, Struktur, Punkte});
}

// A faulty ring: its error symbol (when the layer is drawn) and its error line; the
// caller draws the ring itself.
void TDXFSchreiber::PolygonFehler(const TPolyArray& a, std::int32_t i, std::int32_t Basis, bool Schnittpunkt,
                                  const std::string& Layer, bool Zeichnen) {
  const TPolyArrayPoly& p = a.Item(i);
  // The error starts from the ring's own code and is placed at its last point.
  std::int32_t code = p.LochIndex;
  const TPunktArrayPunkt& ende = a.PunktArray()->Item(a.PunktTab().Item(p.Ende).Punkt);
  double r = ende.Rechts, h = ende.Hoch;
  // A both-sides error moves to an inner intersection when one is found; otherwise it is reported
  // with PolyFehlerKeinWeg instead.
  if (Schnittpunkt && code == PolyFehlerBeidseitig) {
    double sr = 0, sh = 0;
    if (a.InnererSchnittpunkt(i, sr, sh)) {
      r = sr;
      h = sh;
    } else {
      code = PolyFehlerKeinWeg;
    }
  }
  if (Zeichnen) Fehlersymbol(kg_, Layer, r, h);
  // The error number combines Basis with the ring's code.
  Fehlerzeile(Basis + (code + 999999991), "", r, h);
}

// ---------------------------------------------------------------------------------
// Per community

void TDXFSchreiber::SchreibeEinheit(const std::string&) {
  TStruktur* s = stufen_.Struktur();
  // Without a structure the unit writes nothing, not even a log line.
  if (!s) return;
  m_.Protokolliere("*** DXF ***");
  m_.Protokolliere("exportiere sonstige Grenzen");
  SchreibeSonstigeGrenzen();
  m_.Protokolliere("exportiere Nutzungsflächen");
  SchreibeNutzungsflaechen();
  m_.Protokolliere("exportiere Grundstücke");
  SchreibeGrundstuecke();
  m_.Protokolliere("exportiere KG");
  SchreibeKG();
  // Error points are looked at only when one of these counters is positive.
  if (m_.AnzMBR > 0 || m_.AnzLGG > 0 || m_.AnzLNG > 0 || m_.AnzNG > 0) {
    m_.Protokolliere("exportiere FehlerPunkte");
    SchreibeFehlerpunkte();
  }
  if (m_.Format == TFormat::DXFStiMBL) {
    m_.Protokolliere("exportiere Blattgrenzen");
    SchreibeBlattgrenzen();
  }
  if (m_.E.DXFGeb) {
    m_.Protokolliere("exportiere Gebäude");
    TPolyArray& nf = s->NFPolygone;
    for (std::int32_t i = 1; i <= nf.ArrayGr(); ++i) {
      const TPolyArrayPoly& p = nf.Item(i);
      if (!IstNormal(p) || p.UserFlag <= 0) continue;
      const TNutzungsSymbol& sym = s->NutzungsSymbole.Item(p.UserFlag);
      if (sym.Name.Ansi() != "FIG041") continue;
      Ring(nf, i, sym.KG.Text(), "HG");
      // The outer ring's LochIndex is its first hole and each hole's negated LochIndex the next;
      // the hole marked PolyLoch is drawn and ends the chain.
      for (std::int32_t l = p.LochIndex; l > 0; l = -nf.Item(l).LochIndex) {
        Ring(nf, l, sym.KG.Text(), "HG");
        if (nf.Item(l).LochIndex == PolyLoch) break;
      }
    }
  }
  if (m_.E.DXFAttTe) {
    m_.Protokolliere("exportiere GN-Texte");
    TPolyArray& gst = s->GSTPolygone;
    for (std::int32_t i = 1; i <= gst.ArrayGr(); ++i) {
      const TPolyArrayPoly& p = gst.Item(i);
      if (!IstNormal(p) || p.UserFlag <= 0) continue;
      const TGSTNummer& n = s->GSTNummern.Item(p.UserFlag);
      // Label "01001+" is cut to 6 characters, the number brings it to at most 21 and
      // "/sub-number" to at most 32: "01001+123/4".
      std::string t = ErsteZeichen(n.KG.Text() + "+", 6);
      t = ErsteZeichen(t + n.Nummer.Text(), 21);
      if (n.Unternummer.Laenge > 0) t = ErsteZeichen(t + "/" + n.Unternummer.Text(), 32);
      Text(n.KG.Text(), "GN_SPEZIAL", t, n.Rechts, n.Hoch);
    }
    m_.Protokolliere("exportiere NS-Texte");
    TPolyArray& nf = s->NFPolygone;
    for (std::int32_t i = 1; i <= nf.ArrayGr(); ++i) {
      const TPolyArrayPoly& p = nf.Item(i);
      if (!IstNormal(p) || p.UserFlag <= 0) continue;
      const TNutzungsSymbol& sym = s->NutzungsSymbole.Item(p.UserFlag);
      Text(sym.KG.Text(), "NS_SPEZIAL", sym.Name.Text(), sym.Rechts, sym.Hoch);
    }
  }
  if (m_.E.DXFAttDat) SchreibeZusatzdateien();
  if (m_.E.DXFFehlerDat) {
    m_.Protokolliere("Schreibe Fehlerprotokoll");
    SchreibeFehlerprotokoll();
  }
}

void TDXFSchreiber::SchreibeNutzungsflaechen() {
  TStruktur& s = *stufen_.Struktur();
  TPolyArray& nf = s.NFPolygone;
  TPolyArray& gst = s.GSTPolygone;
  for (std::int32_t i = 1; i <= nf.ArrayGr(); ++i) {
    const TPolyArrayPoly p = nf.Item(i);
    if (IstFehlerhaft(p)) {
      MerkeFehler(kg_, true, false);
      Ring(nf, i, kg_, "NG_FEHLER");
      PolygonFehler(nf, i, -310, true, "NG_FEHLER", true);
      continue;
    }
    if (!IstNormal(p)) continue;
    const TNutzungsSymbol* sym = p.UserFlag > 0 ? &s.NutzungsSymbole.Item(p.UserFlag) : nullptr;
    const std::int32_t parzelle = sym ? sym->Verweis1 : -1;
    const std::int32_t parzellenFlag = parzelle > 0 ? gst.Item(parzelle).UserFlag : -1;
    // UserFlag -2 on the area or on the parcel its symbol refers to gives layer NG_MF_ID; -1
    // there, or no parcel reference, gives NG_O_ID with an error line; everything else is drawn as
    // NG.
    if (p.UserFlag == -2 || (sym && parzelle > 0 && parzellenFlag == -2)) {
      MerkeFehler(kg_, true, false);
      Ring(nf, i, kg_, "NG_MF_ID");
    } else if (p.UserFlag == -1 || parzelle < 1 || parzellenFlag == -1) {
      MerkeFehler(kg_, true, false);
      Ring(nf, i, kg_, "NG_O_ID");
      double r = 0, h = 0;
      // Without a label point the error sits at the ring's first vertex.
      if (!FindeBeschriftungspunkt(nf, i, r, h)) {
        const TPunktArrayPunkt& q = nf.PunktArray()->Item(nf.PunktTab().Item(p.Anfang).Punkt);
        r = q.Rechts;
        h = q.Hoch;
      }
      // The error line carries the result of gst.Suche at that position as its text.
      Fehlerzeile(-320, std::to_string(gst.Suche(r, h, false)), r, h);
    } else {
      // The area is drawn under its parcel's community, so a neighbour's area goes through a slot
      // into that community's drawing.
      Ring(nf, i, s.GSTNummern.Item(parzellenFlag).KG.Text(), "NG");
    }
  }
}

void TDXFSchreiber::SchreibeGrundstuecke() {
  TStruktur& s = *stufen_.Struktur();
  TPolyArray& gst = s.GSTPolygone;
  for (std::int32_t i = 1; i <= gst.ArrayGr(); ++i) {
    const TPolyArrayPoly p = gst.Item(i);
    if (IstFehlerhaft(p)) {
      MerkeFehler(kg_, true, false);
      Ring(gst, i, kg_, "GG_FEHLER");
      PolygonFehler(gst, i, -110, true, "GG_FEHLER", true);
      continue;
    }
    if (!IstNormal(p)) continue;
    // Rings with UserFlag 0 or negatives other than -1 and -2 are not drawn.
    if (p.UserFlag == -2) {
      MerkeFehler(kg_, true, false);
      Ring(gst, i, kg_, "GG_MF_ID");
    } else if (p.UserFlag == -1) {
      MerkeFehler(kg_, true, false);
      Ring(gst, i, kg_, "GG_O_ID");
      double r = 0, h = 0;
      if (!FindeBeschriftungspunkt(gst, i, r, h)) {
        const TPunktArrayPunkt& q = gst.PunktArray()->Item(gst.PunktTab().Item(p.Anfang).Punkt);
        r = q.Rechts;
        h = q.Hoch;
      }
      Fehlerzeile(-120, "", r, h);
    } else if (p.UserFlag > 0) {
      Ring(gst, i, s.GSTNummern.Item(p.UserFlag).KG.Text(), "GG");
    }
  }
}

void TDXFSchreiber::SchreibeKG() {
  TPolyArray& kg = stufen_.Struktur()->KGPolygone;
  for (std::int32_t i = 1; i <= kg.ArrayGr(); ++i) {
    const TPolyArrayPoly p = kg.Item(i);
    if (IstFehlerhaft(p)) {
      // Faulty community rings get their error line before the ring and are not recorded with
      // MerkeFehler.
      PolygonFehler(kg, i, -410, false, "KG_FEHLER", true);
      Ring(kg, i, kg_, "KG_FEHLER");
      continue;
    }
    if (!IstNormal(p) || p.UserFlag <= 0) continue;
    Ring(kg, i, kg_, "KG");
    // The hole chain: the first hole, then each hole's link to the next.
    for (std::int32_t l = p.LochIndex; l > 0;) {
      Ring(kg, l, kg_, "KG");
      const std::int32_t weiter = kg.Item(l).LochIndex;
      // The chain also stops at a non-negative link, which is no hole reference.
      if (weiter == PolyLoch || weiter >= 0) break;
      l = -weiter;
    }
  }
}

void TDXFSchreiber::SchreibeFehlerpunkte() {
  const TPunktArray& punkte = stufen_.Struktur()->Punkte;
  for (std::int32_t i = 1; i <= punkte.ArrayGr(); ++i) {
    const TPunktArrayPunkt& p = punkte.Item(i);
    // Only points with UserFlag below -100 count, except -200 and -300: -150 is drawn, -100 is
    // not.
    if (p.UserFlag >= -100 || p.UserFlag == -200 || p.UserFlag == -300) continue;
    MerkeFehler(kg_, false, true);
    Fehlersymbol(kg_, "PKT_FEHLER", p.Rechts, p.Hoch);
    // FehlerProtVereinfacht drops the error line; the symbol is drawn all the same.
    if (!m_.E.FehlerProtVereinfacht) Fehlerzeile(p.UserFlag, "", p.Rechts, p.Hoch);
  }
}

void TDXFSchreiber::SchreibeZusatzdateien() {
  TStruktur& s = *stufen_.Struktur();
  const bool gdb = m_.Grundstuecksdaten;
  const auto& abschnitte = stufen_.GDB().Abschnitte();
  m_.Protokolliere("Schreibe Datei: GST");
  {
    LaufDatei& f = Laufdatei("GST.TXT");
    const TPolyArray& gst = s.GSTPolygone;
    for (std::int32_t i = 1; i <= gst.ArrayGr(); ++i) {
      const TPolyArrayPoly& p = gst.Item(i);
      if (!IstNormal(p) || p.UserFlag <= 0) continue;
      const TGSTNummer& n = s.GSTNummern.Item(p.UserFlag);
      // Without register data, five empty columns after Art keep the column count equal to the
      // register form.
      std::string register_ = n.Art.Text() + "\t\t\t\t\t";
      if (gdb && n.GDBAnfang > 0 && n.GDBAnfang <= abschnitte.NumItems()) {
        // The parcel's register data: the first section's, the area of all of them.
        const TGDBAbschnitt& a = abschnitte.Item(n.GDBAnfang);
        std::int64_t flaeche = 0;
        // The area is summed over the run of sections whose key equals the first section's.
        for (std::int32_t k = n.GDBAnfang;
             k <= abschnitte.NumItems() && abschnitte.Item(k).Schluessel.Ansi() == a.Schluessel.Ansi(); ++k)
          flaeche += abschnitte.Item(k).Flaeche;
        register_ = a.Grenzkataster.Text() + "\t" + std::to_string(a.GB) + "\t" + std::to_string(a.EZ) + "\t" +
                    a.BKZ.Text() + "\t" + a.Zusatzcode.Text() + "\t" + std::to_string(flaeche);
      }
      // Polygon indexes are offset by GF_ID, the same offset NUTZ_FL and NUTZ_AB use for parcel
      // references.
      const std::string zeile = Zahl(n.Rechts) + "\t" + Zahl(n.Hoch) + "\t" + std::to_string(i + m_.IDs.GF_ID) + "\t" +
                                n.KG.Text() + "\t" + VolleNummer(n) + "\t" + register_ + "\t" +
                                FloatToStrKomma(p.Flaeche, 0, '.');
      SchreibeZeile(f, zeile);
    }
  }
  m_.Protokolliere("Schreibe Datei: NUTZ_FL");
  {
    LaufDatei& f = Laufdatei("NUTZ_FL.TXT");
    const TPolyArray& nf = s.NFPolygone;
    for (std::int32_t i = 1; i <= nf.ArrayGr(); ++i) {
      const TPolyArrayPoly& p = nf.Item(i);
      if (!IstNormal(p) || p.UserFlag <= 0) continue;
      const TNutzungsSymbol& sym = s.NutzungsSymbole.Item(p.UserFlag);
      // Without a parcel reference the column is empty.
      const std::string parzelle = sym.Verweis1 > 0 ? std::to_string(sym.Verweis1 + m_.IDs.GF_ID) : std::string();
      const std::string zeile = Zahl(sym.Rechts) + "\t" + Zahl(sym.Hoch) + "\t" + parzelle + "\t" +
                                std::to_string(i + m_.IDs.NF_ID) + "\t" + NutzungsSymbolText(sym.Name.Text()) + "\t" +
                                FloatToStrKomma(p.Flaeche, 0, '.');
      SchreibeZeile(f, zeile);
    }
  }
  if (!gdb) return;
  m_.Protokolliere("Schreibe Datei: NUTZ_AB");
  {
    LaufDatei& f = Laufdatei("NUTZ_AB.TXT");
    // The community's sections form one run of the sorted table.
    const std::string kg = Utf8ToAnsi(kg_);
    // A negative result is used with its sign removed as the first index; the loop stops at the
    // first key not beginning with the community's ANSI key.
    const std::int32_t r = abschnitte.SucheID(kg_);
    for (std::int32_t k = r < 0 ? -r : r; k <= abschnitte.NumItems(); ++k) {
      const TGDBAbschnitt& a = abschnitte.Item(k);
      if (a.Schluessel.Ansi().substr(0, kg.size()) != kg) break;
      const std::string parzelle = a.Polygon >= 1 ? std::to_string(a.Polygon + m_.IDs.GF_ID) : std::string();
      const std::string nutzung = a.Nutzung.Laenge > 0 ? NutzungText(a.Nutzung.Text()) : std::string();
      // A negative EMZ leaves its column empty; section indexes are offset by NA_ID.
      const std::string zeile = std::to_string(k + m_.IDs.NA_ID) + "\t" + parzelle + "\t" +
                                BenuetzungsartText(a.Benuetzungsart.Text()) + "\t" + nutzung + "\t" +
                                a.Flaechenindikator.Text() + "\t" + (a.EMZ < 0 ? std::string() : std::to_string(a.EMZ)) +
                                "\t" + std::to_string(a.Flaeche);
      SchreibeZeile(f, zeile);
    }
  }
}

void TDXFSchreiber::SchreibeFehlerprotokoll() {
  TStruktur& s = *stufen_.Struktur();
  const TPolyArray& gst = s.GSTPolygone;
  for (std::int32_t i = 1; i <= s.GSTNummern.NumItems(); ++i) {
    const TGSTNummer& n = s.GSTNummern.Item(i);
    const std::string text = n.KG.Text() + "\t" + VolleNummer(n);
    // A number without a parcel gives -130; a number whose parcel has UserFlag -2 gives -160.
    if (n.Verweis < 0)
      Fehlerzeile(-130, text, n.Rechts, n.Hoch);
    else if (gst.Item(n.Verweis).UserFlag == -2)
      Fehlerzeile(-160, text, n.Rechts, n.Hoch);
  }
  for (std::int32_t i = 1; i <= s.Symbole.NumItems(); ++i) {
    const TSymbol& sym = s.Symbole.Item(i);
    const auto name = sym.Name.Ansi();
    // Symbols without a polygon are reported with -140, except those with the five listed names.
    if (sym.Polygon >= 0 || name == "FIG068" || name == "FIG069" || name == "FIG070" || name == "FIG079" ||
        name == "FIG081")
      continue;
    Fehlerzeile(-140, "", sym.Rechts, sym.Hoch);
  }
  for (std::int32_t i = 1; i <= s.Texte.NumItems(); ++i) {
    const TText& t = s.Texte.Item(i);
    if (t.Polygon < 0) Fehlerzeile(-150, "", t.Rechts, t.Hoch);
  }
  const TPolyArray& nf = s.NFPolygone;
  for (std::int32_t i = 1; i <= s.NutzungsSymbole.NumItems(); ++i) {
    const TNutzungsSymbol& sym = s.NutzungsSymbole.Item(i);
    // The two checks are independent: one symbol can give both -330 and -340.
    if (sym.Verweis1 < 0) Fehlerzeile(-330, "", sym.Rechts, sym.Hoch);
    if (sym.Verweis2 < 0)
      Fehlerzeile(-340, "", sym.Rechts, sym.Hoch);
    else if (nf.Item(sym.Verweis2).UserFlag == -2)
      Fehlerzeile(-350, "", sym.Rechts, sym.Hoch);
  }
}

}  // namespace parzella
