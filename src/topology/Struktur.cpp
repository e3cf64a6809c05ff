/*
 * Builds one community's structure set from the readers' calls and checks its points. Incoming
 * vertices are merged into the shared point array, and consecutive ones become vectors carrying
 * the class bits of their layer. Vertices outside the community, or segments whose middle lies
 * outside, break the line. Special boundaries go to their own point array and polyline array
 * instead. PruefePunkte then codes every plain vertex by the boundary vectors meeting there, and
 * merges straight vertices away. MarkiereBogenpunkte runs first so that inner arc vertices are
 * left alone.
 */
#include "topology/Struktur.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "core/Schriftmetrik.h"
#include "core/StringDatei.h"
#include "geometry/Geometrie.h"
#include "run/Einstellungen.h"

namespace parzella {

// One bit per class; a vector drawn on several layers gets the OR of their bits, so a line on GG
// and KG ends up with 6. Any other layer gives 0.
std::int32_t KlasseVonLayer(std::string_view Layer) {
  if (Layer == "NG" || Layer == "HG" || Layer == "HL") return 1;
  if (Layer == "GG") return 2;
  if (Layer == "KG") return 4;
  if (Layer == "PG") return 8;
  if (Layer == "BG") return 16;
  if (Layer == "VG") return 32;
  if (Layer == "LG") return 64;
  if (Layer == "RG") return 128;
  return 0;
}

TStruktur::TStruktur(double SnapToleranz, TKGLage& Lage)
    : Vektoren(20000, SnapToleranz, false),
      Punkte(50000, SnapToleranz),
      KGPolygone(10),
      GSTPolygone(4000),
      NFPolygone(5000),
      WeiterePolygone(5000),
      GSTNummern(4000),
      NutzungsSymbole(4000),
      Symbole(4000),
      Texte(4000),
      Festpunkte(4000),
      SGPunkte(5000, SnapToleranz),
      SGLinien(1000),
      lage_(Lage) {
  // The four polygon arrays and the vectors share Punkte and one arc table, so a point or arc
  // number means the same thing in all of them; the special boundaries have their own points but
  // use the same arc table.
  Vektoren.SetPunktArray(&Punkte);
  Vektoren.BogenTab().SetBlockSize(500);
  for (TPolyArray* p : {&KGPolygone, &GSTPolygone, &NFPolygone, &WeiterePolygone}) {
    p->SetPunktArray(&Punkte);
    p->SetBogenTab(&Vektoren.BogenTab());
  }
  SGLinien.SetPunktArray(&SGPunkte);
  SGLinien.SetBogenTab(&Vektoren.BogenTab());
}

TStruktur::~TStruktur() = default;

// The table is numbered from 1, so the returned count is the new arc's number and 0 stays free for
// "straight". For example, Winkel -200 gives GreaterThanPi true and Normal -1.
std::int32_t TStruktur::NeuerBogen(double Radius, double Winkel, double RechtsM, double HochM) {
  TBogenTabEintrag b;
  b.Radius = Radius;
  b.RechtsM = RechtsM;
  b.HochM = HochM;
  b.GreaterThanPi = std::fabs(Winkel) > 180.0;
  b.Normal = Winkel < 0 ? -1 : 1;
  b.Bereinigt = true;
  Boegen().Insert(b);
  return Boegen().NumItems();
}

void TStruktur::NeuerLinienpunkt(std::int32_t BogenIndex, bool NeueLinie, std::string_view Layer, double R,
                                 double H) {
  if (Layer == "SG") {
    SGPunkt(BogenIndex, NeueLinie, R, H);
    return;
  }
  // A new line must not connect to the last vertex of the previous one.
  if (NeueLinie) {
    ketteAktiv_ = false;
    gemerkt_ = false;
  }
  if (!lage_.IstImKG(R, H)) {
    // Outside: dropped, and the line is interrupted there.
    ketteAktiv_ = false;
    gemerkt_ = false;
    return;
  }
  // The sign of InsertItem's result tells whether the point merged with an existing one (positive)
  // or was added; its absolute value is the index either way.
  auto setzePunkt = [&](double r, double h, std::int32_t& index, bool& existierte) {
    TPunktArrayPunkt p;
    p.Rechts = r;
    p.Hoch = h;
    p.UserFlag = -1;
    const std::int32_t i = Punkte.InsertItem(p);
    existierte = i > 0;
    index = std::abs(i);
  };
  // A vertex remembered on the previous call opens the chain now, before the current vertex joins
  // it.
  if (gemerkt_) {
    setzePunkt(gemerktR_, gemerktH_, letzterPunkt_, letzterExistierte_);
    letzterBogen_ = gemerktBogen_;
    ketteAktiv_ = true;
    gemerkt_ = false;
  }
  if (ketteAktiv_) {
    const TPunktArrayPunkt& vorher = Punkte.Item(letzterPunkt_);
    // Example: A and B both lie inside, but the middle of A–B does not; B is remembered instead of
    // inserted, and when C arrives the chain B–C starts.
    if (!lage_.IstImKGMitte((vorher.Rechts + R) / 2, (vorher.Hoch + H) / 2)) {
      ketteAktiv_ = false;
      gemerkt_ = true;
      gemerktR_ = R;
      gemerktH_ = H;
      gemerktBogen_ = BogenIndex;
      return;
    }
  }
  std::int32_t index = 0;
  bool existierte = false;
  setzePunkt(R, H, index, existierte);
  // When snapping merges the vertex with the previous one, no zero-length vector is made.
  if (ketteAktiv_ && index != letzterPunkt_) {
    const std::int32_t klasse = KlasseVonLayer(Layer);
    std::int32_t v = -1;
    // A vector can already exist only if both of its ends did, and it may have been stored in
    // either direction.
    if (existierte && letzterExistierte_) {
      v = Vektoren.SucheUnd(letzterPunkt_, index);
      if (v < 0) v = Vektoren.SucheUnd(index, letzterPunkt_);
    }
    if (v > 0) {
      TVektorArrayVektor vek = Vektoren.Item(v);
      vek.UserFlag |= klasse;
      Vektoren.SetItem(vek, v);
    } else {
      TVektorArrayVektor vek;
      vek.Pkt1 = letzterPunkt_;
      vek.Pkt2 = index;
      vek.Links = vek.Rechts = -1;
      vek.StrukturFlag = 0;
      vek.Zaehler = 1;
      // The arc is taken from the previous vertex, because an arc index belongs to the segment
      // that starts at its vertex.
      vek.BogenIndex = letzterBogen_;
      vek.UserFlag = klasse;
      Vektoren.InsertVektor(vek);
    }
  }
  ketteAktiv_ = true;
  letzterPunkt_ = index;
  letzterExistierte_ = existierte;
  letzterBogen_ = BogenIndex;
}

void TStruktur::SGPunkt(std::int32_t BogenIndex, bool NeueLinie, double R, double H) {
  if (!lage_.IstImKG(R, H)) {
    sgUnterbrochen_ = true;
    return;
  }
  TArray<TPunktTabEintrag>& tab = SGLinien.PunktTab();
  // A vertex after a break or after a new-line flag closes the previous line; sgAnfang_ is the
  // point-table entry the new line will use first.
  if (NeueLinie || sgUnterbrochen_ || !sgAktiv_) {
    SchliesseSGLinie();
    sgAktiv_ = true;
    sgUnterbrochen_ = false;
    sgAnfang_ = tab.NumItems() + 1;
    sgNummer_ = -1;
  }
  if (tab.NumItems() - sgAnfang_ + 1 == 1) {
    // The second vertex: the line belongs to the community at the middle of its first
    // segment; where there is none the line is dropped.
    const TPunktArrayPunkt& erster = SGPunkte.Item(tab.Item(sgAnfang_).Punkt);
    const std::string kg = lage_.KGAnPosition((erster.Rechts + R) / 2, (erster.Hoch + H) / 2);
    // The dropped line's first entry stays in the table until the next vertex, which finds the
    // line broken and calls SchliesseSGLinie; that call deletes a line with a single entry.
    if (kg.empty()) {
      sgNummer_ = -1;
      sgUnterbrochen_ = true;
      return;
    }
    sgNummer_ = StrToIntKomma(kg, ',');
  }
  TPunktArrayPunkt p;
  p.Rechts = R;
  p.Hoch = H;
  p.UserFlag = -1;
  p.StrukturFlag = 0;
  p.Zaehler = 1;
  // Each entry carries the arc of the segment that starts at it.
  tab.Insert(TPunktTabEintrag{std::abs(SGPunkte.InsertItem(p)), BogenIndex});
}

void TStruktur::SchliesseSGLinie() {
  if (!sgAktiv_) return;
  sgAktiv_ = false;
  TArray<TPunktTabEintrag>& tab = SGLinien.PunktTab();
  const std::int32_t ende = tab.NumItems();
  // With one entry there is no segment, so the entry is removed; with none there is nothing to do.
  if (ende - sgAnfang_ + 1 == 1) {
    tab.DeleteItem(ende);
    return;
  }
  if (ende - sgAnfang_ + 1 < 2) return;
  TPolylineArrayLinie l;
  l.Anfang = sgAnfang_;
  l.Ende = ende;
  l.Nummer = sgNummer_;
  l.UserFlag = -1;
  SGLinien.BerechneMBR(l.Anfang, l.Ende, l.RechtsMin, l.HochMin, l.RechtsMax, l.HochMax);
  // The last entry is left out, because its arc would belong to a segment past the end of the
  // line.
  for (std::int32_t e = l.Anfang; e < l.Ende && !l.HatArc; ++e) l.HatArc = tab.Item(e).Bogen != 0;
  SGLinien.InsertItem(l);
}

void TStruktur::NeueGSTNummer(TGSTNummer n) {
  n.Verweis = n.GDBAnfang = n.GDBFlaeche = -1;
  // One output text per number, one more for a sub-number and one more for Art "G"; a number with
  // a sub-number in the boundary cadastre counts 3.
  GSTTextAnzahl += n.Unternummer.Laenge > 0 ? 2 : 1;
  if (n.Art.Ansi() == "G") ++GSTTextAnzahl;
  GSTNummern.Insert(n);
}

void TStruktur::NeuesNutzungsSymbol(TNutzungsSymbol s) {
  s.Verweis1 = s.Verweis2 = s.Verweis3 = s.Verweis4 = -1;
  NutzungsSymbole.Insert(s);
}

void TStruktur::NeuesSymbol(TSymbol s) {
  s.Polygon = -1;
  Symbole.Insert(s);
}

void TStruktur::NeuerText(TText t) {
  t.Polygon = -1;
  Texte.Insert(t);
}

void TGrenzpunktListe::Insert(const TGrenzpunkt& g) {
  const std::string_view texte[4] = {g.Name.Ansi(), g.Nummer.Ansi(), g.Tag.Ansi(), g.Text.Ansi()};
  std::size_t summe = 0;
  for (const auto& t : texte) summe += t.size();
  // A new block starts when the point's texts would not fit into the last block, so they never
  // straddle two blocks. The limit on the block count keeps Anfang within 32 bits.
  if (bloecke_.empty() || bloecke_.back().size() + summe > kBlock) {
    if (bloecke_.size() >= std::numeric_limits<std::uint32_t>::max() / kBlock)
      throw EFehler("Zu viele Grenzpunkte!");
    bloecke_.emplace_back();
    bloecke_.back().reserve(kBlock);
  }
  Satz z;
  z.Anfang = static_cast<std::uint32_t>((bloecke_.size() - 1) * kBlock + bloecke_.back().size());
  for (int i = 0; i < 4; ++i) {
    z.Laenge[i] = static_cast<std::uint8_t>(texte[i].size());
    bloecke_.back().append(texte[i]);
  }
  z.DRechts = g.DRechts;
  z.DHoch = g.DHoch;
  saetze_.push_back(z);
}

TGrenzpunkt TGrenzpunktListe::Item(std::int32_t Index) const {
  if (Index < 1 || Index > NumItems()) UngueltigerArrayIndex();
  const Satz& z = saetze_[static_cast<std::size_t>(Index - 1)];
  // Example: Anfang 65540 is block 1 at offset 4. The four texts are read back in the order Insert
  // appended them.
  const char* p = bloecke_[z.Anfang / kBlock].data() + z.Anfang % kBlock;
  TGrenzpunkt g;
  auto nimm = [&](auto& Feld, int i) {
    Feld.SetzeAnsi({p, z.Laenge[i]});
    p += z.Laenge[i];
  };
  nimm(g.Name, 0);
  nimm(g.Nummer, 1);
  nimm(g.Tag, 2);
  nimm(g.Text, 3);
  g.DRechts = z.DRechts;
  g.DHoch = z.DHoch;
  return g;
}

void TStruktur::NeuerGrenzpunkt(TGrenzpunkt g, double R, double H) {
  if (g.Name.Ansi() == "FIG124") {
    g.Nummer.SetzeAnsi("");
    g.Tag.SetzeAnsi("");
  }
  Grenzpunkte.Insert(g);
  const std::int32_t k = Grenzpunkte.NumItems();
  TPunktArrayPunkt p;
  p.Rechts = R;
  p.Hoch = H;
  // UserFlag links the vertex to its boundary point by number. PruefePunkte checks only points
  // whose flag is -1, so these vertices are never merged away.
  p.UserFlag = k;
  const std::int32_t i = Punkte.InsertItem(p);
  if (i > 0) {
    // The point was there already: it moves to the boundary point's position.
    TPunktArrayPunkt alt = Punkte.Item(i);
    alt.Rechts = R;
    alt.Hoch = H;
    alt.UserFlag = k;
    Punkte.SetItem(alt, i);
  }
}

namespace {

// Removes the first "%%" (and a third "%" right after it) when it opens a control
// sequence of the drawing: a control letter, "%" or a three-digit code. Any other
// "%%", as in "50%%", is part of the text.
void EntferneSteuerzeichen(std::string& t) {
  const std::size_t p = t.find("%%");
  if (p == std::string::npos || p + 2 >= t.size()) return;
  auto ziffer = [&t](std::size_t i) { return i < t.size() && t[i] >= '0' && t[i] <= '9'; };
  const char k = t[p + 2];
  const bool steuerung =
      (k != '\0' && std::strchr("UuOoDdPpCc%", k) != nullptr) || (ziffer(p + 2) && ziffer(p + 3) && ziffer(p + 4));
  if (!steuerung) return;
  // Only the first "%%" is looked at. For example, "%%c12" becomes "c12" and "%%%" loses all three
  // characters.
  t.erase(p, k == '%' ? 3 : 2);
}

}  // namespace

// Number and tag lose a leading control sequence of the drawing before they are stored.
void TStruktur::NeuerFestpunkt(TFestpunkt f) {
  std::string nummer(f.Nummer.Ansi()), tag(f.Tag.Ansi());
  EntferneSteuerzeichen(nummer);
  EntferneSteuerzeichen(tag);
  f.Nummer.SetzeAnsi(nummer);
  f.Tag.SetzeAnsi(tag);
  Festpunkte.Insert(f);
}

void TStruktur::TextPlatzieren(TText& t) {
  const double h = t.Hoehe;
  const char16_t c = t.Ausrichtung;
  // Alignments 8, 9 and A move the point up half the height and 4, 5 and 6 move it down; 1, 5 and
  // 9 move it half the width one way and 2, 6 and A the other way.
  double dy = 0;
  if (c == u'8' || c == u'9' || c == u'A') dy = h / 2;
  if (c == u'4' || c == u'5' || c == u'6') dy = -h / 2;
  double cx = 0, cy = 0;
  TextAusdehnung(t.Text.Text(), cx, cy);
  // The measured extent is scaled to the text height by a fixed factor; a zero extent height gives
  // a width of 0.
  const double w = cy > 0 ? cx * 1.9166666666666667 * h / cy : 0.0;
  double dx = 0;
  if (c == u'1' || c == u'5' || c == u'9') dx = w / 2;
  if (c == u'2' || c == u'6' || c == u'A') dx = -w / 2;
  double r = 0, hh = 0;
  // Example: alignment 5, height 2 and width 10 give the offset (5, -1) before it is rotated by
  // Drehung. Because the alignment is then reset to "0", a second call does not move the text
  // again.
  DreheVektor(r, hh, dx, dy, t.Drehung);
  t.Rechts += r;
  t.Hoch += hh;
  t.Ausrichtung = u'0';
}

// ---------------------------------------------------------------------------------
// Point plausibility

namespace {

std::int32_t FernesEnde(const TVektorArrayVektor& v, std::int32_t Punkt) { return v.Pkt1 == Punkt ? v.Pkt2 : v.Pkt1; }

// The smaller angle between two directions in degrees; 350 and 10 give 20.
double Winkelabstand(double a, double b) {
  double d = std::fmod(std::fabs(a - b), 360.0);
  return d > 180.0 ? 360.0 - d : d;
}

}  // namespace

// Starting at each arc vector not yet visited, follows its arc in both directions through points
// where exactly two vectors meet. It stops at a vector of another arc or one already visited, so a
// closed circle ends where it started. Passed points whose flag is still -1 become -2.
void TStruktur::MarkiereBogenpunkte() {
  const std::int32_t n = Vektoren.ArrayGr();
  // The chords already followed. Every vector leaves marked (StrukturFlag -1), so the
  // marks are kept aside and written in one pass at the end.
  std::vector<std::uint8_t> besucht(static_cast<std::size_t>(n) + 1, 0);
  std::vector<std::int32_t> an;
  // Follows the chords of one arc from vector Start through Punkt onwards.
  auto folge = [&](std::int32_t start, std::int32_t punkt) {
    const std::int32_t bogen = Vektoren.Item(start).BogenIndex;
    std::int32_t aktuell = start;
    while (true) {
      an.clear();
      Vektoren.FuerVektorenAn(punkt, [&](std::int32_t v) { an.push_back(v); });
      if (an.size() != 2) return;
      const std::int32_t weiter = an[0] == aktuell ? an[1] : an[0];
      if (besucht[static_cast<std::size_t>(weiter)] || Vektoren.Item(weiter).BogenIndex != bogen) return;
      besucht[static_cast<std::size_t>(weiter)] = 1;
      TPunktArrayPunkt p = Punkte.Item(punkt);
      if (p.UserFlag == -1) {
        p.UserFlag = -2;
        Punkte.SetItem(p, punkt);
      }
      aktuell = weiter;
      punkt = FernesEnde(Vektoren.Item(weiter), punkt);
    }
  };
  for (std::int32_t i = 1; i <= n; ++i) {
    const TVektorArrayVektor& v = Vektoren.Item(i);
    if (besucht[static_cast<std::size_t>(i)] || v.BogenIndex == 0) continue;
    const std::int32_t pkt1 = v.Pkt1, pkt2 = v.Pkt2;
    besucht[static_cast<std::size_t>(i)] = 1;
    folge(i, pkt1);
    folge(i, pkt2);
  }
  for (std::int32_t i = 1; i <= n; ++i) {
    const TVektorArrayVektor& v = Vektoren.Item(i);
    Vektoren.SetzeSeiten(i, -1, v.Links, v.Rechts);
  }
}

void TStruktur::NetzFreigeben() {
  Vektoren.NetzFreigeben();
  PunktIndexFreigeben();
}

void TStruktur::PolygonIndexFreigeben() {
  for (TPolyArray* a : {&KGPolygone, &GSTPolygone, &NFPolygone, &WeiterePolygone}) a->IndexFreigeben();
}

void TStruktur::PunktIndexFreigeben() {
  Punkte.IndexFreigeben();
  SGPunkte.IndexFreigeben();
}

TPunktPruefung TStruktur::PruefePunkte(const TEinstellungen& E) {
  TPunktPruefung z;
  // Tolerances: t1 marks a straight run; t2, t3 and t4 bound the kinks counted at sheet edges, in
  // lines, and between two higher lines at a node.
  const double t1 = E.MinKnick, t2 = E.MaxKnickMBR, t3 = E.MaxKnickL, t4 = E.MaxKnickNG;
  if (Boegen().NumItems() > 0) MarkiereBogenpunkte();

  // The vectors of a point with a boundary class, and among them those of a higher
  // class; both lists are kept from point to point.
  std::vector<std::int32_t> an, hoehere;
  for (std::int32_t p = 1; p <= Punkte.ArrayGr(); ++p) {
    TPunktArrayPunkt punkt = Punkte.Item(p);
    if (punkt.UserFlag != -1) continue;
    an.clear();
    Vektoren.FuerVektorenAn(p, [&](std::int32_t v) {
      if (Vektoren.Item(v).UserFlag > 0) an.push_back(v);
    });
    const std::size_t n = an.size();
    std::int32_t code = -1;
    auto abstand = [&](const TVektorArrayVektor& a, const TVektorArrayVektor& b) {
      const TPunktArrayPunkt& A = Punkte.Item(FernesEnde(a, p));
      const TPunktArrayPunkt& B = Punkte.Item(FernesEnde(b, p));
      return AbstandPunktGerade(punkt.Rechts, punkt.Hoch, A.Rechts, A.Hoch, B.Rechts, B.Hoch);
    };

    // Codes: -3 marks fewer than two boundary vectors. -100 and -300 mark kept vertices, -300
    // where only class-1 lines meet; the kinks that are counted subtract 1, 2 or 3 more. A vertex
    // still at -1 is straight and is removed.
    if (n == 2) {
      const TVektorArrayVektor a = Vektoren.Item(an[0]);
      const TVektorArrayVektor b = Vektoren.Item(an[1]);
      const bool nurNutzung = a.UserFlag <= 1 && b.UserFlag <= 1;
      const bool hoeher = a.UserFlag > 2 || b.UserFlag > 2;
      const bool bogen = a.BogenIndex != 0 || b.BogenIndex != 0;
      double e = abstand(a, b);
      if (e <= t1) {
        // A sharp turn back within the tolerance is no straight run.
        const TPunktArrayPunkt& A = Punkte.Item(FernesEnde(a, p));
        const TPunktArrayPunkt& B = Punkte.Item(FernesEnde(b, p));
        const double r1 = Richtungswinkel(A.Rechts, A.Hoch, punkt.Rechts, punkt.Hoch);
        const double r2 = Richtungswinkel(punkt.Rechts, punkt.Hoch, B.Rechts, B.Hoch);
        // A turn of more than 10 degrees pushes e just past t1, so it counts as a kink even though
        // the distance is small.
        if (Winkelabstand(r1, r2) > 10.0) e = 1.1 * t1;
      }
      // Example: t1 0.01, t3 0.1, e 0.05, GG vectors, not on a sheet edge: the code becomes -100
      // then -102, and AnzLGG grows by 1.
      if (bogen || hoeher || e > t1) code = nurNutzung ? -300 : -100;
      if (!bogen) {
        if (t1 < e && e < t2 && lage_.AufBlattrand(punkt.Rechts, punkt.Hoch)) {
          ++z.AnzMBR;
          code -= 1;
        } else if (t1 < e && e < t3) {
          ++(nurNutzung ? z.AnzLNG : z.AnzLGG);
          code -= 2;
        }
      }
    } else if (n < 2) {
      code = -3;
    } else {
      // Any vector flagged above 2, or a third vector flagged exactly 2, keeps the point as a
      // node. Exactly two such vectors are judged like a line running through the point.
      hoehere.clear();
      for (std::int32_t v : an) {
        const TVektorArrayVektor& vek = Vektoren.Item(v);
        if (vek.UserFlag > 2) {
          code = -100;
          break;
        }
        if (vek.UserFlag > 1) {
          hoehere.push_back(v);
          if (hoehere.size() == 3) {
            code = -100;
            break;
          }
        }
      }
      if (code == -1 && hoehere.size() == 2) {
        const TVektorArrayVektor a = Vektoren.Item(hoehere[0]);
        const TVektorArrayVektor b = Vektoren.Item(hoehere[1]);
        const bool bogen = a.BogenIndex != 0 || b.BogenIndex != 0;
        const double e = abstand(a, b);
        code = bogen || e > t1 ? -100 : -300;
        if (!bogen && t1 < e && e < t4) {
          ++z.AnzNG;
          code -= 3;
        }
      } else if (code == -1) {
        code = -300;
      }
    }

    if (code == -1) {
      // A straight vertex between two lines: one vector now spans both.
      code = -4;
      ++z.AnzIgn;
      // Only the two-vector case reaches here. The first vector is switched off (UserFlag -1), and
      // the second is stretched to the first one's far end; both are straight, because an arc
      // would have given the point a code.
      if (n == 2) {
        TVektorArrayVektor erster = Vektoren.Item(an[0]);
        TVektorArrayVektor zweiter = Vektoren.Item(an[1]);
        const std::int32_t fern = FernesEnde(erster, p);
        erster.UserFlag = -1;
        Vektoren.SetItem(erster, an[0]);
        if (zweiter.Pkt1 == p)
          zweiter.Pkt1 = fern;
        else
          zweiter.Pkt2 = fern;
        Vektoren.SetVektor(zweiter, an[1]);
      }
    }
    punkt = Punkte.Item(p);
    punkt.UserFlag = code;
    Punkte.SetItem(punkt, p);
  }
  // The network is complete: the forming stages read its point lists but add no vectors.
  Vektoren.NetzVerdichten();
  return z;
}

// The political-community polygons use the run network's points and arc table.
TKGStruktur::TKGStruktur(double SnapToleranz)
    : KGVektoren(1000, SnapToleranz, false), KGPunkte(5000, SnapToleranz), PGPolygone(100), PGNummern(100) {
  KGVektoren.SetPunktArray(&KGPunkte);
  PGPolygone.SetPunktArray(&KGPunkte);
  PGPolygone.SetBogenTab(&KGVektoren.BogenTab());
  PGNummern.Unique = true;
}

}  // namespace parzella
