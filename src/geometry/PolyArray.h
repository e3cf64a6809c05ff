// TPolyArray: the polygons of one kind (communities, parcels, land-use areas, political
// communities) of one geometry set.
//
// A polygon is a closed ring of entries in the shared ring point table, with its box,
// area, hole chain and identity. Holes hang off their mother: the mother's LochIndex is
// its first hole, each hole's LochIndex is minus the next one, the last hole keeps
// PolyLoch, and every hole's MutterIndex names the mother.
//
// The spatial index is the easting index keyed by each polygon's RechtsMax; candidate
// searches report polygons in its order. A tree over the boxes finds the candidates.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/StrukturHeader.h"
#include "geometry/BogenTab.h"
#include "geometry/BoxBaum.h"
#include "geometry/PunktArray.h"
#include "geometry/RechtsIndex.h"

namespace parzella {

struct TPolyArrayPoly {
  std::int32_t Anfang = 0;  // first entry in the ring point table
  std::int32_t Ende = 0;    // last entry; it repeats the first point
  double RechtsMin = kLeer;
  double HochMin = kLeer;
  double RechtsMax = -kLeer;
  double HochMax = -kLeer;
  double Flaeche = 0.0;          // square metres, holes subtracted
  std::int32_t LochIndex = 0;    // first hole, hole chain link, or a ring status code
  std::int32_t MutterIndex = -1; // for a hole: the polygon containing it
  bool HatArc = false;
  bool GeomMod = false;
  std::int32_t UserFlag = -1;    // identity code given by the identification
};

// Results of Innerhalb.
inline constexpr std::int32_t kInnen = 1;
inline constexpr std::int32_t kAussen = 2;
inline constexpr std::int32_t kAufRand = 3;

// May reject a candidate label point (x = easting, y = northing).
using TFuncCheckPoint = std::function<bool(double x, double y)>;

class TPolyArray : public TStrukturArray<TPolyArrayPoly> {
 public:
  explicit TPolyArray(std::int32_t BlockSize);

  void Clear() override;
  void Transform(std::uint8_t Ursprung, std::uint8_t Ziel, std::uint8_t Komma,
                 bool SpatialIndex) override;

  TArray<TPunktTabEintrag>& PunktTab() { return FPunktTab; }
  const TArray<TPunktTabEintrag>& PunktTab() const { return FPunktTab; }
  TBogenTab* BogenTab() const { return FBogenTab; }
  TPunktArray* PunktArray() const { return FPunktArray; }
  bool IstBereinigt() const { return FIstBereinigt; }
  std::uint8_t Fehler() const { return FFehler; }
  bool SpatialIndex() const { return FSpatialIndex; }
  void SetPunktArray(TPunktArray* Wert) { FPunktArray = Wert; }
  void SetBogenTab(TBogenTab* Wert) { FBogenTab = Wert; }
  void SetIstBereinigt(bool Wert) { FIstBereinigt = Wert; }
  void SetFehler(std::uint8_t Wert) { FFehler = Wert; }
  void SetSpatialIndex(bool Wert) { FSpatialIndex = Wert; }

  // Appends the polygon and returns its index.
  std::int32_t InsertItem(const TPolyArrayPoly& Poly);
  // Replaces polygon Index (ignored outside 1..ArrayGr); the spatial index keeps its key.
  void SetItem(const TPolyArrayPoly& Poly, std::int32_t Index);

  // Box of the points of entries Anfang..Ende - 1.
  void BerechneMBR(std::int32_t Anfang, std::int32_t Ende, double& RechtsMin, double& HochMin,
                   double& RechtsMax, double& HochMax) const;
  void SetzeArrayMBR();
  // Signed area of the ring (negative: clockwise), with true arc segments when asked.
  double BerechneFlaecheDrehung(std::int32_t Anfang, std::int32_t Ende, bool DoKreisbogen) const;
  double BerechneFlaeche(std::int32_t Anfang, std::int32_t Ende, bool DoKreisbogen) const;
  void SetzeFlaecheNurObjekt(std::int32_t PolyIndex);
  void SetzeFlaeche(bool DoKreisbogen);
  void AendereDrehrichtung(std::int32_t Anfang, std::int32_t Ende, bool HatArc);
  void DrehePoly(std::int32_t Index, std::int32_t Anzahl);
  bool ReduziereBoegen(std::int32_t PolyIndex);
  void AnalysierePolyStruktur(std::int32_t Index, std::int32_t& AnzahlPkt,
                              std::int32_t& AnzahlBogen) const;

  // kInnen, kAussen or kAufRand; MinAbstand 0 means Epsilon.
  std::int32_t Innerhalb(double Rechts, double Hoch, double MinAbstand, std::int32_t PolyIndex,
                         bool CanTouchHole) const;

  // Candidate search: polygons whose box holds the point, in spatial-index order.
  void SucheMinMax(double Rechts, double Hoch, double Toleranz);
  std::int32_t GetErgebnisItem(std::int32_t pos);
  std::int32_t GetErgebnisItemNichtAussen(std::int32_t pos);
  std::int32_t Suche(double Rechts, double Hoch, bool CanTouchHole);
  std::int32_t SucheNichtAussen(double Rechts, double Hoch);

  bool FindeZentrum(std::int32_t PolyIndex, double MinAbstand, double& ZentrumRechts,
                    double& ZentrumHoch, const TFuncCheckPoint& FuncCheckPoint = {},
                    double Offset = 0.0) const;
  bool InnererSchnittpunkt(std::int32_t PolyIndex, double& Rechts, double& Hoch) const;

  void BereinigeHoles();
  void SortiereNachUserFlag();
  void BereinigeCollection();
  void BuildSpatialIndex();
  // Gives back the room of the spatial index when a fresh build would give the same
  // index (no polygon was appended or changed its box since the last build); the next
  // search, insertion or change of a box builds it again. For the time after the
  // searches of a unit, while it waits to be written.
  void IndexFreigeben();

  // While a TBaender lives, point-in-ring tests of long rings go through an index of
  // their edges by northing bands, built on first use: the answer is the same, found
  // among the few edges near the point instead of all. The rings' points must not
  // change meanwhile. For loops of many searches (hole linking, identification).
  class TBaender {
   public:
    explicit TBaender(const TPolyArray& A);
    ~TBaender();
    TBaender(const TBaender&) = delete;
    TBaender& operator=(const TBaender&) = delete;

   private:
    const TPolyArray& a_;
  };

  // Appends hole Loch to the hole chain of polygon Mutter. Letzte, when given, remembers
  // the last hole of each mother across calls, so that long chains are not walked.
  void HaengeLochAn(std::int32_t Mutter, std::int32_t Loch,
                    std::unordered_map<std::int32_t, std::int32_t>* Letzte = nullptr);

 private:
  const TPunktArrayPunkt& Punkt(std::int32_t Eintrag) const;
  std::int32_t RingInnerhalb(double R, double H, double MinAbstand, std::int32_t Anfang,
                             std::int32_t Ende) const;
  struct TRingBaender;
  const TRingBaender& Baender(std::int32_t Anfang, std::int32_t Ende) const;
  void BerechneKandidaten(bool NichtAussen);
  template <class Annehmen>
  std::int32_t Auswahl(Annehmen&& annehmen, bool NichtAussen);

  RechtsIndex FRechtsIndexArray;
  BoxBaum FBaum;
  TArray<TPunktTabEintrag> FPunktTab;
  TBogenTab* FBogenTab = nullptr;
  TPunktArray* FPunktArray = nullptr;
  bool FIstBereinigt = false;
  std::uint8_t FFehler = 0;
  // The hits of the running candidate search with their place in the easting index,
  // kept between searches for its room.
  struct TTreffer {
    double Key;
    std::uint64_t Rang;
    std::int32_t Index;
  };
  std::vector<TTreffer> treffer_;
  // The candidates of a smallest-polygon search by area, kept between searches.
  std::vector<std::pair<double, std::int32_t>> nachFlaeche_;
  // The points of the ring InnererSchnittpunkt checks, kept between rings for their room.
  mutable std::vector<std::int32_t> schnittNr_;
  mutable std::vector<double> schnittX_, schnittY_;
  // The running candidate search.
  std::int32_t SuchPos = 1;
  double SuchRechts = 0.0;
  double SuchHoch = 0.0;
  double SuchToleranz = 0.0;
  enum class Suchstand { Keiner, Offen, Normal, NichtAussen } FSuchstand = Suchstand::Keiner;
  bool FSpatialIndex = true;
  // The index is what BuildSpatialIndex gives for the polygons as they are now.
  bool FIndexFrisch = false;
  // IndexFreigeben gave the index back; it is built again before it is used.
  bool FIndexFrei = false;
  void BaueIndexWennFrei() {
    if (FIndexFrei) BuildSpatialIndex();
  }
  // The band indexes of long rings by their first entry, while TBaender objects live.
  mutable std::int32_t baenderTiefe_ = 0;
  mutable std::unordered_map<std::int32_t, std::shared_ptr<const TRingBaender>> baender_;
};

}  // namespace parzella
