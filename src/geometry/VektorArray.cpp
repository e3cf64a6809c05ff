/*
 * Keeps a network of segments between numbered points of a point array, indexed by start point and
 * by end point and, once intersection handling is switched on, also by a box tree and an easting
 * index. Segments come in through VektorEinbauen, which merges duplicates, fills the area result
 * with SucheBereich, may pull a free end point onto a passing segment, split the new segment at a
 * nearby point or at a proper crossing (rebuilding the halves recursively with NurSchneiden set),
 * and only then inserts. The area result is shared state: the snapping steps read it and
 * InsertItem appends new vectors whose box meets the open rectangle. Point-based searches list
 * vectors starting at the point before those ending there.
 */
#include "geometry/VektorArray.h"

#include <algorithm>
#include <cmath>

#include "core/Fehler.h"
#include "geometry/Geometrie.h"

namespace parzella {

namespace {
TBox BoxVon(const TVektorArrayVektor& v) { return {v.RechtsMin, v.HochMin, v.RechtsMax, v.HochMax}; }

// The two end points lie on opposite sides of P: the directions from P to them differ
// by more than a right angle (and less than three).
bool Gegenueber(const TPunktArrayPunkt& P, const TPunktArrayPunkt& A, const TPunktArrayPunkt& B) {
  // Richtungswinkel is taken in degrees (a full turn is 360 here). Example: P midway between A due
  // east and B due west gives a difference of 180, so the two ends are opposite; a point beyond B
  // gives about 0 and is rejected.
  const double d = std::abs(Richtungswinkel(P.Rechts, P.Hoch, A.Rechts, A.Hoch) -
                            Richtungswinkel(P.Rechts, P.Hoch, B.Rechts, B.Hoch));
  return d > 90.0 && d < 270.0;
}

// Sets a flag for the life of the object and restores the previous value.
class Merker {
 public:
  // The old value is kept so that nested uses, such as the recursive VektorEinbauen calls, restore
  // whatever the outer call had set.
  explicit Merker(bool& f) : f_(f), alt_(f) { f_ = true; }
  ~Merker() { f_ = alt_; }
  Merker(const Merker&) = delete;
  Merker& operator=(const Merker&) = delete;

 private:
  bool& f_;
  bool alt_;
};
}  // namespace

TVektorArray::TVektorArray(std::int32_t BlockSize, double SnapToleranz, bool KannSchneiden)
    : TStrukturArray(BlockSize),
      FBogenTab(500),
      FRechtsIndexArray(BlockSize),
      FSnapToleranz(SnapToleranz),
      FKannSchneiden(KannSchneiden) {}

const TPunktArrayPunkt& TVektorArray::Punkt(std::int32_t Index) const {
  // All point lookups of this class go through here, so any operation on coordinates fails with
  // this error while no point array is attached.
  if (FPunktArray == nullptr) throw EFehler("Dem Vektorarray ist kein Punktarray zugeordnet!");
  return FPunktArray->Item(Index);
}

void TVektorArray::Clear() {
  TStrukturArray::Clear();
  FPkt1Array.Clear();
  FPkt2Array.Clear();
  FBogenTab.Clear();
  FRechtsIndexArray.Clear();
  FBaum.Clear();
  FBereichErgebnisArray.clear();
  FSuBereichOffen = false;
  FLaengeMax = 0.0;
}

void TVektorArray::NetzFreigeben() {
  const std::int32_t block = FDatenArray.BlockSize();
  // Unlike Clear, the containers are replaced by new ones so that their memory is given back; only
  // the block size is kept.
  FDatenArray = TArray<TVektorArrayVektor>(block);
  FArrayGr = 0;
  LeereBox();
  LoescheErgebnisArray();
  FPkt1Array = PunktVektorIndex();
  FPkt2Array = PunktVektorIndex();
  FRechtsIndexArray = RechtsIndex(block);
  FBaum = BoxBaum();
  std::vector<std::int32_t>().swap(FBereichErgebnisArray);
  FSuBereichOffen = false;
  FLaengeMax = 0.0;
}

void TVektorArray::NetzVerdichten() {
  FPkt1Array.Verdichten();
  FPkt2Array.Verdichten();
}

void TVektorArray::SetPunktArray(TPunktArray* Wert) {
  FPunktArray = Wert;
  // The point array takes over this network's tolerance, so snapping of points and of segments use
  // the same width.
  if (FPunktArray != nullptr) FPunktArray->SetSnapToleranz(FSnapToleranz);
}

void TVektorArray::SetzeBox(TVektorArrayVektor& v) const {
  const TPunktArrayPunkt& a = Punkt(v.Pkt1);
  const TPunktArrayPunkt& b = Punkt(v.Pkt2);
  v.RechtsMin = std::min(a.Rechts, b.Rechts);
  v.RechtsMax = std::max(a.Rechts, b.Rechts);
  v.HochMin = std::min(a.Hoch, b.Hoch);
  v.HochMax = std::max(a.Hoch, b.Hoch);
}

void TVektorArray::SetKannSchneiden(bool Wert) {
  // Only a switch from off to on does anything; every box is recomputed first because vectors
  // inserted without the index may carry stale boxes.
  if (FKannSchneiden || !Wert) return;
  for (std::int32_t i = 1; i <= FArrayGr; ++i) SetzeBox(FDatenArray.Ref(i));
  ErzeugeMaxIndex();
}

void TVektorArray::ErzeugeMaxIndex() {
  if (FKannSchneiden) return;
  FLaengeMax = 0.0;
  std::vector<std::pair<std::int32_t, double>> eintraege;
  eintraege.reserve(static_cast<std::size_t>(FArrayGr));
  FBaum.Clear();
  for (std::int32_t i = 1; i <= FArrayGr; ++i) {
    const TVektorArrayVektor& v = FDatenArray.Item(i);
    eintraege.emplace_back(i, v.RechtsMin);
    // The widest easting extent of any vector bounds how far west of a search rectangle a vector
    // may begin and still reach it.
    FLaengeMax = std::max(FLaengeMax, v.RechtsMax - v.RechtsMin);
    FBaum.Einfuegen(i, BoxVon(v));
  }
  FRechtsIndexArray.Aufbauen(eintraege);
  FBereichErgebnisArray.clear();
  // Set last: while it is false ErzeugeMaxIndex has to run, and InsertItem only maintains the
  // indexes once it is true.
  FKannSchneiden = true;
}

std::int32_t TVektorArray::InsertItem(const TVektorArrayVektor& Vektor) {
  FDatenArray.Insert(Vektor);
  FArrayGr = FDatenArray.NumItems();
  const std::int32_t i = FArrayGr;
  // The network box is reset at the first vector, so an emptied array does not keep the old
  // extent.
  if (i == 1) LeereBox();
  ErweitereBox(Vektor.RechtsMin, Vektor.HochMin);
  ErweitereBox(Vektor.RechtsMax, Vektor.HochMax);
  // Each point index stores the far end too, which SucheUnd compares without reading the vector.
  FPkt1Array.Einfuegen(i, Vektor.Pkt1, Vektor.Pkt2);
  FPkt2Array.Einfuegen(i, Vektor.Pkt2, Vektor.Pkt1);
  if (FKannSchneiden) {
    FLaengeMax = std::max(FLaengeMax, Vektor.RechtsMax - Vektor.RechtsMin);
    FRechtsIndexArray.EinfuegenSortiert(i, Vektor.RechtsMin);
    FBaum.Einfuegen(i, BoxVon(Vektor));
    // A vector split off while a search is open joins that search's result, so the snapping loops
    // and later calls see the new half.
    if (FSuBereichOffen && FSuBereich.Trifft(BoxVon(Vektor))) FBereichErgebnisArray.push_back(i);
  }
  return i;
}

std::int32_t TVektorArray::InsertVektor(TVektorArrayVektor Vektor) {
  SetzeBox(Vektor);
  return InsertItem(Vektor);
}

void TVektorArray::SetItem(const TVektorArrayVektor& Vektor, std::int32_t Index) {
  const TVektorArrayVektor alt = FDatenArray.Item(Index);
  // A changed start is refiled in the start index; with the same start, only the far end recorded
  // there needs updating. The end index is treated the same way.
  if (Vektor.Pkt1 != alt.Pkt1) {
    FPkt1Array.Entfernen(Index, alt.Pkt1);
    FPkt1Array.Einfuegen(Index, Vektor.Pkt1, Vektor.Pkt2);
  } else if (Vektor.Pkt2 != alt.Pkt2) {
    FPkt1Array.SetzeAnderen(Index, Vektor.Pkt1, Vektor.Pkt2);
  }
  if (Vektor.Pkt2 != alt.Pkt2) {
    FPkt2Array.Entfernen(Index, alt.Pkt2);
    FPkt2Array.Einfuegen(Index, Vektor.Pkt2, Vektor.Pkt1);
  } else if (Vektor.Pkt1 != alt.Pkt1) {
    FPkt2Array.SetzeAnderen(Index, Vektor.Pkt2, Vektor.Pkt1);
  }
  if (FKannSchneiden) {
    if (Vektor.RechtsMin != alt.RechtsMin) {
      FRechtsIndexArray.Entfernen(Index);
      FRechtsIndexArray.EinfuegenSortiert(Index, Vektor.RechtsMin);
    }
    if (Vektor.RechtsMin != alt.RechtsMin || Vektor.RechtsMax != alt.RechtsMax ||
        Vektor.HochMin != alt.HochMin || Vektor.HochMax != alt.HochMax)
      FBaum.Einfuegen(Index, BoxVon(Vektor));
  }
  // The network box only grows; shortened or moved vectors never shrink it.
  ErweitereBox(Vektor.RechtsMin, Vektor.HochMin);
  ErweitereBox(Vektor.RechtsMax, Vektor.HochMax);
  FDatenArray.SetItem(Vektor, Index);
}

void TVektorArray::SetzeSeiten(std::int32_t Index, std::int8_t StrukturFlag, std::int32_t Links,
                               std::int32_t Rechts) {
  TVektorArrayVektor& v = FDatenArray.Ref(Index);
  v.StrukturFlag = StrukturFlag;
  v.Links = Links;
  v.Rechts = Rechts;
  ErweitereBox(v.RechtsMin, v.HochMin);
  ErweitereBox(v.RechtsMax, v.HochMax);
}

void TVektorArray::SetVektor(TVektorArrayVektor Vektor, std::int32_t Index) {
  SetzeBox(Vektor);
  SetItem(Vektor, Index);
}

void TVektorArray::SucheOder(std::int32_t PktIndex) {
  LoescheErgebnisArray();
  // Start index first, then end index: this is the order the ring tracing relies on for the
  // vectors at a point.
  for (const PunktVektorIndex* index : {&FPkt1Array, &FPkt2Array})
    index->Durchlaufe(PktIndex, [&](std::int32_t v) {
      InsertErgebnisItem(v);
      return false;
    });
}

void TVektorArray::SucheOderStruktur(std::int32_t PktIndex) {
  LoescheErgebnisArray();
  for (const PunktVektorIndex* index : {&FPkt1Array, &FPkt2Array})
    index->Durchlaufe(PktIndex, [&](std::int32_t v) {
      // Vectors taken out of the network (negative flag) are left out.
      if (FDatenArray.Item(v).StrukturFlag >= 0) InsertErgebnisItem(v);
      return false;
    });
}

// Negative point numbers are never end points (as the counts have always said).
std::int32_t TVektorArray::SucheUnd(std::int32_t PktIndex1, std::int32_t PktIndex2) const {
  if (PktIndex1 < 0 || PktIndex2 < 0) return -1;
  // Either count of zero means no vector from the first to the second point can exist, so the walk
  // is skipped. Only the direction Pkt1 to Pkt2 is matched; callers try both orders.
  if (FPkt1Array.AnzahlAn(PktIndex1) == 0 || FPkt2Array.AnzahlAn(PktIndex2) == 0) return -1;
  std::int32_t gefunden = -1;
  FPkt1Array.Durchlaufe(PktIndex1, [&](std::int32_t v, std::int32_t anderer) {
    if (anderer != PktIndex2) return false;
    gefunden = v;
    return true;
  });
  return gefunden;
}

void TVektorArray::FilterErgebnisMengeUserFlagGroesser(std::int32_t Wert) {
  std::vector<std::int32_t> behalten;
  for (std::int32_t pos = 1; pos <= ErgebnisAnzahl(); ++pos) {
    const std::int32_t v = TStrukturArray::GetErgebnisItem(pos);
    // Survivors keep their order in the result.
    if (FDatenArray.Item(v).UserFlag > Wert) behalten.push_back(v);
  }
  LoescheErgebnisArray();
  for (std::int32_t v : behalten) InsertErgebnisItem(v);
}

bool TVektorArray::IstEndpunkt(std::int32_t Pkt) const {
  return Pkt >= 0 && (FPkt1Array.AnzahlAn(Pkt) > 0 || FPkt2Array.AnzahlAn(Pkt) > 0);
}

// Every vector whose box meets the rectangle and whose easting key lies in the band the
// easting index would walk, in index order.
void TVektorArray::SucheBereich(double RechtsMin, double RechtsMax, double HochMin,
                                double HochMax) {
  FBereichErgebnisArray.clear();
  if (!FKannSchneiden) {
    FSuBereichOffen = false;
    return;
  }
  FSuBereich = {RechtsMin, HochMin, RechtsMax, HochMax};
  FSuBereichOffen = true;
  // Example: a rectangle from easting 100, widest vector 30, tolerance 0.5 gives a lower bound of
  // 69; a vector with west edge below that cannot reach easting 100.
  const double unten = RechtsMin - FLaengeMax - 2 * FSnapToleranz;
  const double oben = RechtsMax + 2 * FSnapToleranz;
  // The easting key of a filed vector is the west edge of its filed box.
  FBaum.Suche(FSuBereich, [&](std::int32_t v, const TBox& box) {
    if (box.RechtsMin >= unten && box.RechtsMin <= oben) FBereichErgebnisArray.push_back(v);
  });
  // Sorting by the easting index makes the result order the index order, which decides which
  // segment wins in the snapping loops.
  if (FBereichErgebnisArray.size() > 1)
    std::sort(FBereichErgebnisArray.begin(), FBereichErgebnisArray.end(),
              [&](std::int32_t a, std::int32_t b) { return FRechtsIndexArray.Vor(a, b); });
}

std::int32_t TVektorArray::GetErgebnisItemSucheBereich(std::int32_t pos) const {
  // Positions are 1-based; 0 stands for no vector.
  if (pos < 1 || pos > BereichAnzahl()) return 0;
  return FBereichErgebnisArray[static_cast<std::size_t>(pos - 1)];
}

// An end point that is not yet part of the network and lies within the tolerance of a
// passing segment is moved onto it (foot of the perpendicular), and the segment is split
// there. The first such segment of the area result wins.
bool TVektorArray::PunktAufLinie(std::int32_t Pkt) {
  // Only a free point may move; one already in the network would drag its own vectors along.
  if (IstEndpunkt(Pkt)) return false;
  for (std::size_t k = 0; k < FBereichErgebnisArray.size(); ++k) {
    const std::int32_t v = FBereichErgebnisArray[k];
    const TVektorArrayVektor vektor = FDatenArray.Item(v);
    TPunktArrayPunkt p = Punkt(Pkt);
    const TPunktArrayPunkt a = Punkt(vektor.Pkt1);
    const TPunktArrayPunkt b = Punkt(vektor.Pkt2);
    if (AbstandPunktGerade(p.Rechts, p.Hoch, a.Rechts, a.Hoch, b.Rechts, b.Hoch) > FSnapToleranz)
      continue;
    if (!Gegenueber(p, a, b)) continue;
    const double dR = b.Rechts - a.Rechts;
    const double dH = b.Hoch - a.Hoch;
    double RS = 0.0, HS = 0.0;
    // The second line runs through P perpendicular to A-B (direction dH, -dR), so the crossing is
    // the foot of the perpendicular.
    if (!SchnittGeraden(RS, HS, a.Rechts, a.Hoch, dR, dH, p.Rechts, p.Hoch, dH, -dR)) continue;
    p.Rechts = RS;
    p.Hoch = HS;
    p.StrukturFlag = static_cast<std::uint8_t>(SetzeBit(p.StrukturFlag, kBitAufLinieGezogen));
    // The moved point counts the segment it now lies on as well.
    p.Zaehler = static_cast<std::uint8_t>(p.Zaehler + vektor.Zaehler);
    FPunktArray->SetItem(p, Pkt);
    TVektorArrayVektor teil = vektor;
    teil.Pkt2 = Pkt;
    // The old vector keeps its record but now ends at the moved point, and a copy from the moved
    // point to the old end is appended.
    SetVektor(teil, v);
    teil = vektor;
    teil.Pkt1 = Pkt;
    InsertVektor(teil);
    FDidSnap = true;
    return true;
  }
  return false;
}

// An existing end point within half the tolerance of the new segment, between its ends,
// splits it; both parts are built in again (without moving any more points).
bool TVektorArray::LinieAufPunkt(const TVektorArrayVektor& Vektor, std::uint8_t cArt) {
  const std::int32_t A = Vektor.Pkt1;
  const std::int32_t B = Vektor.Pkt2;
  // The area result must have been filled by the caller (VektorEinbauen) for this segment's box.
  if (FBereichErgebnisArray.empty()) return false;
  const TPunktArrayPunkt a = Punkt(A);
  const TPunktArrayPunkt b = Punkt(B);
  for (std::size_t k = 0; k < FBereichErgebnisArray.size(); ++k) {
    const TVektorArrayVektor& v = FDatenArray.Item(FBereichErgebnisArray[k]);
    for (const std::int32_t Q : {v.Pkt1, v.Pkt2}) {
      if (Q == A || Q == B) continue;
      const TPunktArrayPunkt& q = Punkt(Q);
      // Half the tolerance here, against the full tolerance in PunktAufLinie.
      if (AbstandPunktGerade(q.Rechts, q.Hoch, a.Rechts, a.Hoch, b.Rechts, b.Hoch) >
          FSnapToleranz / 2)
        continue;
      if (!Gegenueber(q, a, b)) continue;
      FDidSnap = true;
      FPunktArray->ErhoeheZaehler(Q, 1);
      FPunktArray->SetStrukturBit(Q, kBitLinieGeteilt);
      // With NurSchneiden set, the recursive calls cannot move points again; the old value is
      // restored when this call returns.
      Merker nur(NurSchneiden);
      TVektorArrayVektor teil = Vektor;
      teil.Pkt2 = Q;
      // Returning right after the rebuild matters: the recursive calls refill the area result that
      // this loop walks.
      VektorEinbauen(teil, cArt);
      teil = Vektor;
      teil.Pkt1 = Q;
      VektorEinbauen(teil, cArt);
      return true;
    }
  }
  return false;
}

// The first segment of the area result that the new one crosses properly is cut at
// the intersection, and both halves of the new segment are built in again.
bool TVektorArray::Schneide(const TVektorArrayVektor& Vektor, std::uint8_t cArt) {
  const std::int32_t A = Vektor.Pkt1;
  const std::int32_t B = Vektor.Pkt2;
  for (std::size_t k = 0; k < FBereichErgebnisArray.size(); ++k) {
    const std::int32_t v = FBereichErgebnisArray[k];
    const TVektorArrayVektor cd = FDatenArray.Item(v);
    const std::int32_t C = cd.Pkt1;
    const std::int32_t D = cd.Pkt2;
    if (C == A || C == B || D == A || D == B) continue;
    const TPunktArrayPunkt a = Punkt(A);
    const TPunktArrayPunkt b = Punkt(B);
    const TPunktArrayPunkt c = Punkt(C);
    const TPunktArrayPunkt d = Punkt(D);
    // Each product is negative only when the two ends lie strictly on opposite sides of the other
    // segment, so touching, shared or collinear segments are not cut.
    if (!(KreuzProdukt(c.Rechts, c.Hoch, d.Rechts, d.Hoch, a.Rechts, a.Hoch) *
                  KreuzProdukt(c.Rechts, c.Hoch, d.Rechts, d.Hoch, b.Rechts, b.Hoch) <
              0 &&
          KreuzProdukt(a.Rechts, a.Hoch, b.Rechts, b.Hoch, c.Rechts, c.Hoch) *
                  KreuzProdukt(a.Rechts, a.Hoch, b.Rechts, b.Hoch, d.Rechts, d.Hoch) <
              0))
      continue;
    double RS = 0.0, HS = 0.0;
    if (!SchnittGeraden(RS, HS, c.Rechts, c.Hoch, d.Rechts - c.Rechts, d.Hoch - c.Hoch, a.Rechts,
                        a.Hoch, b.Rechts - a.Rechts, b.Hoch - a.Hoch))
      continue;
    FDidSnap = true;
    TPunktArrayPunkt neu = a;
    neu.Rechts = RS;
    neu.Hoch = HS;
    neu.Zaehler = static_cast<std::uint8_t>(neu.Zaehler + cd.Zaehler);
    neu.StrukturFlag = static_cast<std::uint8_t>(SetzeBit(neu.StrukturFlag, kBitSchnittpunkt));
    // Only an exactly equal point may take the intersection; snapping it to a nearby
    // point would bend both segments.
    const double toleranz = FPunktArray->SnapToleranz();
    FPunktArray->SetSnapToleranz(0.0);
    // A negative result is taken as the number of an existing point that already has these
    // coordinates.
    const std::int32_t r = FPunktArray->InsertItem(neu);
    FPunktArray->SetSnapToleranz(toleranz);
    const std::int32_t kPkt = r < 0 ? -r : r;
    TVektorArrayVektor teil = cd;
    teil.Pkt2 = kPkt;
    // The crossed segment is split first, so the recursive calls find the new point as an end of
    // the network.
    SetVektor(teil, v);
    teil = cd;
    teil.Pkt1 = kPkt;
    InsertVektor(teil);
    Merker nur(NurSchneiden);
    TVektorArrayVektor halb = Vektor;
    halb.Pkt2 = kPkt;
    VektorEinbauen(halb, cArt);
    halb = Vektor;
    halb.Pkt1 = kPkt;
    VektorEinbauen(halb, cArt);
    return true;
  }
  return false;
}

void TVektorArray::VektorEinbauen(TVektorArrayVektor Vektor, std::uint8_t cArt) {
  // Without the spatial indexes no area search is possible, so only duplicates are merged.
  if (!FKannSchneiden) cArt = kNurDoppelte;
  // A segment from a point to itself is dropped.
  if (Vektor.Pkt1 == Vektor.Pkt2) return;
  auto doppelt = [&]() {
    std::int32_t v = SucheUnd(Vektor.Pkt1, Vektor.Pkt2);
    // A duplicate in either direction only raises the counter of the existing vector.
    if (v < 0) v = SucheUnd(Vektor.Pkt2, Vektor.Pkt1);
    if (v < 0) return false;
    TVektorArrayVektor& vorhanden = FDatenArray.Ref(v);
    vorhanden.Zaehler = static_cast<std::uint8_t>(vorhanden.Zaehler + 1);
    FDidSnap = true;
    return true;
  };
  if (doppelt()) return;
  if (cArt != kNurDoppelte) {
    TVektorArrayVektor box = Vektor;
    SetzeBox(box);
    const double t = FSnapToleranz;
    // The area result has to be filled before PunktAufLinie, LinieAufPunkt and Schneide, which all
    // read it.
    SucheBereich(box.RechtsMin - t, box.RechtsMax + t, box.HochMin - t, box.HochMax + t);
  }
  bool bewegt = false;
  if (cArt >= kMitPunktAufLinie && !NurSchneiden) {
    // Both ends are tried even if the first one moves.
    const bool erster = PunktAufLinie(Vektor.Pkt1);
    const bool zweiter = PunktAufLinie(Vektor.Pkt2);
    bewegt = erster || zweiter;
  }
  if (cArt == kMitLinieAufPunkt && LinieAufPunkt(Vektor, cArt)) return;
  if (cArt != kNurDoppelte && Schneide(Vektor, cArt)) return;
  if (bewegt) {
    // A moved end point may now coincide with the other end, or the split may have
    // produced this very segment.
    const TPunktArrayPunkt& a = Punkt(Vektor.Pkt1);
    const TPunktArrayPunkt& b = Punkt(Vektor.Pkt2);
    if (a.Rechts == b.Rechts && a.Hoch == b.Hoch) return;
    // For example, a moved end may have split the very segment that now joins both ends; inserting
    // would then add a second copy.
    if (doppelt()) return;
  }
  InsertVektor(Vektor);
}

void TVektorArray::VektorEinbauenPkt(std::int32_t Pkt1, std::int32_t Pkt2,
                                     std::int32_t BogenIndex, std::uint8_t cArt) {
  TVektorArrayVektor v;
  v.Pkt1 = Pkt1;
  v.Pkt2 = Pkt2;
  v.BogenIndex = BogenIndex;
  v.Links = 0;
  v.Rechts = 0;
  // Flag 3 leaves both sides open for ring tracing, and no sides are set yet.
  v.StrukturFlag = 3;
  v.Zaehler = 1;
  v.UserFlag = FUserFlag;
  VektorEinbauen(v, cArt);
}

void TVektorArray::PunktEinbauen(std::int32_t Pkt, std::uint8_t cArt) {
  if (cArt < kMitPunktAufLinie) return;
  const TPunktArrayPunkt& p = Punkt(Pkt);
  const double t = FSnapToleranz;
  // A square of the tolerance around the point is searched; the point then moves onto the first
  // segment found that passes it.
  SucheBereich(p.Rechts - t, p.Rechts + t, p.Hoch - t, p.Hoch + t);
  PunktAufLinie(Pkt);
}

void TVektorArray::BereinigeLinksRechts() {
  if (FPolyArray == nullptr) return;
  auto ersetze = [&](std::int32_t& seite) {
    // Side numbers outside the polygon array, including 0 and negative group numbers, stay as they
    // are.
    if (seite <= 0 || seite > FPolyArray->ArrayGr()) return;
    const TPolyArrayPoly& p = FPolyArray->Item(seite);
    // A side naming a hole ring is moved to the polygon enclosing it; a hole without one is
    // outside everything and becomes 0.
    if (p.MutterIndex > 0)
      seite = p.MutterIndex;
    else if (p.LochIndex == PolyLoch)
      seite = 0;
  };
  for (std::int32_t i = 1; i <= FArrayGr; ++i) {
    TVektorArrayVektor& v = FDatenArray.Ref(i);
    if (v.StrukturFlag < 0) continue;
    ersetze(v.Links);
    ersetze(v.Rechts);
  }
}

}  // namespace parzella
