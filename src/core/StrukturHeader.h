// Record arrays: the containers every collection of Parzella lives in.
//
//   TArray<T>            growable array of fixed-size records, positions from 1
//   TIDArray<T>          a TArray kept in the order of a text key
//   TArrayWithString<T>  a TArray whose records carry a text each
//   TStrukturArray<T>    base of the geometry arrays: count, bounding box, result list
//
// plus the sorted index records TIndexReal / TIndexInt and their bisection searches.
//
// Records are copied in and out by value. A search returns a positive position when it
// finds the key and minus the insertion position when it does not; sorted indexes are
// kept by inserting each new entry at that position, so equal keys stay adjacent in the
// order the insertions produced. That order is part of what callers see, so it is kept
// exactly; the storage underneath makes each insertion logarithmic (RecordStore).
#pragma once

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/Ansi.h"
#include "core/Fehler.h"
#include "core/RecordStore.h"

namespace parzella {

// "Ungültiger Array-Index!": a position outside 1..NumItems.
[[noreturn]] void UngueltigerArrayIndex();

// Bounding-box sentinel and the value of a missing intersection.
inline constexpr double kLeer = 999999999.0;

// A fixed text field of a record: up to N single-byte characters (Windows-1252) with a
// length byte. Longer values are cut.
template <std::size_t N>
struct ShortString {
  static_assert(N <= 255, "a short string holds at most 255 characters");
  std::uint8_t Laenge = 0;
  char Zeichen[N] = {};

  ShortString() = default;
  explicit ShortString(std::string_view Utf8) { Setze(Utf8); }

  void Setze(std::string_view Utf8) { SetzeAnsi(Utf8ToAnsi(Utf8)); }
  void SetzeAnsi(std::string_view Ansi) {
    Laenge = static_cast<std::uint8_t>(std::min(Ansi.size(), N));
    std::memcpy(Zeichen, Ansi.data(), Laenge);
  }
  std::string_view Ansi() const { return {Zeichen, Laenge}; }
  std::string Text() const { return AnsiToUtf8(Ansi()); }
};

// ---------------------------------------------------------------------------------
// TArray

template <class T>
class TArray {
 public:
  // aBlockSize: growth step in records (at least 1).
  explicit TArray(std::int32_t aBlockSize = 100) : blockSize_(std::max(1, aBlockSize)) {}

  std::int32_t NumItems() const { return static_cast<std::int32_t>(items_.size()); }
  std::int32_t BlockSize() const { return blockSize_; }
  void SetBlockSize(std::int32_t v) { blockSize_ = std::max(1, v); }
  // Capacity as the array reports it: grows by BlockSize when an insertion finds the
  // array full, and never shrinks. The storage itself grows in its own steps.
  std::int32_t Slots() const { return slots_; }

  // Kept for callers that set it; there is nothing to lock.
  bool SafeMode = false;

  void GetItem(T& item, std::int32_t Index) const { item = Item(Index); }
  const T& Item(std::int32_t Index) const {
    Pruefe(Index);
    return items_[static_cast<std::size_t>(Index - 1)];
  }
  // Direct access for in-place updates; same index check.
  T& Ref(std::int32_t Index) {
    Pruefe(Index);
    return items_[static_cast<std::size_t>(Index - 1)];
  }
  void SetItem(const T& item, std::int32_t Index) { Ref(Index) = item; }

  // Index <= 0: ignored. Index > NumItems: appended.
  void InsertAtIndex(const T& item, std::int32_t Index) {
    if (Index <= 0) return;
    if (NumItems() >= slots_) slots_ += blockSize_;
    items_.insert(static_cast<std::size_t>(std::min(Index, NumItems() + 1) - 1), item);
  }
  void Insert(const T& item) { InsertAtIndex(item, NumItems() + 1); }

  // The callers pass 1..NumItems; a position outside is ignored.
  void DeleteItem(std::int32_t Index) {
    if (Index < 1 || Index > NumItems()) return;
    items_.erase(static_cast<std::size_t>(Index - 1));
  }

  // Count 0; the capacity stays.
  void Clear() { items_.clear(); }

  // Number of leading records for which vor(record) holds, for an array partitioned by
  // vor (as a sorted array is by "key less than x"): a logarithmic rank query.
  template <class Vor>
  std::int32_t PartitionPoint(Vor&& vor) const {
    return static_cast<std::int32_t>(items_.partition_point(vor));
  }

 private:
  void Pruefe(std::int32_t Index) const {
    if (Index < 1 || Index > NumItems()) UngueltigerArrayIndex();
  }

  RecordStore<T> items_;
  std::int32_t blockSize_;
  std::int32_t slots_ = 0;
};

// ---------------------------------------------------------------------------------
// Key comparison of TIDArray: keys are Windows-1252 bytes, at most 150 of them;
// compared byte by byte over the shorter length, a proper prefix first.

inline constexpr std::size_t kMaxIDLaenge = 150;

int VergleicheID(std::string_view a, std::string_view b, bool CaseSensitive);

// Search of the sorted sequence 1..N with the result rules of all bisection searches:
// positive position when found, minus the insertion position when not.
// vergleich(k) < 0: key(k) sorts before the search key; 0: equal; > 0: after.
template <class Vergleich>
std::int32_t Bisektion(std::int32_t N, Vergleich&& vergleich) {
  if (N == 0) return -1;
  int v = vergleich(1);
  if (v == 0) return 1;
  if (v > 0) return -1;
  if (N == 1) return -2;
  v = vergleich(N);
  if (v == 0) return N;
  if (v < 0) return -(N + 1);
  if (N == 2) return -2;
  std::int32_t lo = 1;
  std::int32_t hi = N;
  while (true) {
    if (hi - lo == 1) return -(lo + 1);
    const std::int32_t mid = (lo + hi) / 2;
    v = vergleich(mid);
    if (v == 0) return mid;
    if (v < 0)
      lo = mid;
    else
      hi = mid;
  }
}

// A record that begins with its own key, as the land-register arrays do; needed by
// TIDArray::SucheIDBereich.
template <class T>
concept MitEigenemSchluessel = requires(const T& t) {
  { t.Schluessel.Ansi() } -> std::convertible_to<std::string_view>;
};

// ---------------------------------------------------------------------------------
// TIDArray

template <class T>
class TIDArray {
 public:
  explicit TIDArray(std::int32_t aBlockSize = 100) : items_(aBlockSize), keys_(aBlockSize) {}

  bool Unique = false;
  bool CaseSensitive = true;

  std::int32_t NumItems() const { return items_.NumItems(); }
  void GetItem(T& item, std::int32_t Index) const { items_.GetItem(item, Index); }
  const T& Item(std::int32_t Index) const { return items_.Item(Index); }
  T& Ref(std::int32_t Index) { return items_.Ref(Index); }
  void SetItem(const T& item, std::int32_t Index) { items_.SetItem(item, Index); }
  // The key at a position, as UTF-8.
  std::string ID(std::int32_t Index) const { return AnsiToUtf8(keys_.Item(Index)); }
  void Clear() {
    items_.Clear();
    keys_.Clear();
  }

  // Wert is UTF-8; it is stored as Windows-1252, cut to 150 characters. Returns the
  // position of the new record or, when Unique refuses the key, of a record with it.
  std::int32_t Insert(std::string_view Wert, const T& item) {
    std::string key = Utf8ToAnsi(Wert);
    if (key.size() > kMaxIDLaenge) key.resize(kMaxIDLaenge);
    const std::int32_t r = SucheAnsi(key);
    const std::int32_t p = r < 0 ? -r : r;
    if (!Unique || r < 0) {
      keys_.InsertAtIndex(key, p);
      items_.InsertAtIndex(item, p);
    }
    return p;
  }

  // Appends without a search: Wert (UTF-8) must sort at or after the last key, as Insert
  // would place it at the end. For loading records that arrive in key order.
  void Anhaengen(std::string_view Wert, const T& item) {
    std::string key = Utf8ToAnsi(Wert);
    if (key.size() > kMaxIDLaenge) key.resize(kMaxIDLaenge);
    const std::int32_t p = items_.NumItems() + 1;
    keys_.InsertAtIndex(key, p);
    items_.InsertAtIndex(item, p);
  }

  std::int32_t SucheID(std::string_view Wert) const {
    std::string key = Utf8ToAnsi(Wert);
    if (key.size() > kMaxIDLaenge) key.resize(kMaxIDLaenge);
    return SucheAnsi(key);
  }

  // The run of records around a hit whose own leading key equals Wert.
  bool SucheIDBereich(std::string_view Wert, std::int32_t& Anfang, std::int32_t& Ende) const
    requires MitEigenemSchluessel<T>
  {
    std::string key = Utf8ToAnsi(Wert);
    if (key.size() > kMaxIDLaenge) key.resize(kMaxIDLaenge);
    const std::int32_t r = SucheAnsi(key);
    if (r <= 0) {
      Anfang = Ende = -1;
      return false;
    }
    auto gleich = [&](std::int32_t k) {
      return VergleicheID(items_.Item(k).Schluessel.Ansi(), key, CaseSensitive) == 0;
    };
    Anfang = r;
    while (Anfang > 1 && gleich(Anfang - 1)) --Anfang;
    Ende = r;
    while (Ende < NumItems() && gleich(Ende + 1)) ++Ende;
    return true;
  }

  void DeleteItem(std::int32_t Index) {
    items_.DeleteItem(Index);
    keys_.DeleteItem(Index);
  }

 private:
  std::int32_t SucheAnsi(const std::string& key) const {
    return Bisektion(NumItems(), [&](std::int32_t k) {
      return VergleicheID(keys_.Item(k), key, CaseSensitive);
    });
  }

  TArray<T> items_;
  TArray<std::string> keys_;
};

// ---------------------------------------------------------------------------------
// TArrayWithString

template <class T>
class TArrayWithString {
 public:
  explicit TArrayWithString(std::int32_t aBlockSize = 100) : items_(aBlockSize) {}

  std::int32_t NumItems() const { return items_.NumItems(); }
  void Insert(const T& item, std::string_view aString) {
    InsertAtIndex(item, aString, NumItems() + 1);
  }
  // 1 <= Index <= NumItems + 1; other positions are ignored.
  void InsertAtIndex(const T& item, std::string_view aString, std::int32_t Index) {
    if (Index < 1 || Index > NumItems() + 1) return;
    items_.InsertAtIndex(Eintrag{item, std::string(aString)}, Index);
  }
  void GetItem(T& item, std::string& aString, std::int32_t Index) const {
    const Eintrag& e = items_.Item(Index);
    item = e.satz;
    aString = e.text;
  }
  const T& Item(std::int32_t Index) const { return items_.Item(Index).satz; }
  const std::string& Text(std::int32_t Index) const { return items_.Item(Index).text; }
  void SetItem(const T& item, std::string_view aString, std::int32_t Index) {
    items_.SetItem(Eintrag{item, std::string(aString)}, Index);
  }
  void DeleteItem(std::int32_t Index) { items_.DeleteItem(Index); }
  void Clear() { items_.Clear(); }

 private:
  struct Eintrag {
    T satz;
    std::string text;
  };
  TArray<Eintrag> items_;
};

// ---------------------------------------------------------------------------------
// Index records and their routines

struct TIndexReal {
  std::int32_t Index = 0;  // position of the indexed record in its own array
  double Key = 0.0;        // as a rule the easting of the record
  std::int32_t Seq = 0;    // sequence number
};

struct TIndexInt {
  std::int32_t Index = 0;
  std::int32_t Key = 0;
};

// Sorts ascending by Key, ties by Index, then by Seq. With Nummerieren, Seq first
// becomes each record's current position, which makes the order of equal keys stable.
void SortiereIndexReal(TArray<TIndexReal>& IndexArray, bool Nummerieren);

// What Bisektion returns for a sorted array whose positions a + 1..b hold the keys equal
// to the search key (a: the keys before them). The bisection's path depends on nothing
// else, so with a and b from two rank queries the search costs no record reads at all.
inline std::int32_t BisektionUeberLauf(std::int32_t N, std::int32_t a, std::int32_t b) {
  return Bisektion(N, [&](std::int32_t k) { return k <= a ? -1 : (k > b ? 1 : 0); });
}

template <class T>
std::int32_t SucheIndexInt(const TArray<T>& IndexArray, std::int32_t Wert) {
  const std::int32_t a = IndexArray.PartitionPoint([&](const T& e) { return e.Key < Wert; });
  const std::int32_t b = IndexArray.PartitionPoint([&](const T& e) { return e.Key <= Wert; });
  return BisektionUeberLauf(IndexArray.NumItems(), a, b);
}

template <class T>
bool SucheIndexIntBereich(const TArray<T>& IndexArray, std::int32_t Wert, std::int32_t& Anfang,
                          std::int32_t& Ende) {
  const std::int32_t a = IndexArray.PartitionPoint([&](const T& e) { return e.Key < Wert; });
  const std::int32_t b = IndexArray.PartitionPoint([&](const T& e) { return e.Key <= Wert; });
  if (b == a) {
    Anfang = Ende = BisektionUeberLauf(IndexArray.NumItems(), a, b);
    return false;
  }
  Anfang = a + 1;
  Ende = b;
  return true;
}

// Equal means |Key - Wert| <= Toleranz with MitToleranz, exactly equal without; the
// equality test comes before the order test. The equal keys of a sorted array form one
// run (|Key - Wert| grows away from Wert on both sides), which two rank queries find.
template <class T>
std::int32_t SucheIndexReal(const TArray<T>& IndexArray, bool MitToleranz, double Toleranz,
                            double Wert) {
  auto gleich = [&](double key) {
    return MitToleranz ? std::abs(key - Wert) <= Toleranz : key == Wert;
  };
  const std::int32_t a =
      IndexArray.PartitionPoint([&](const T& e) { return e.Key < Wert && !gleich(e.Key); });
  const std::int32_t b =
      IndexArray.PartitionPoint([&](const T& e) { return e.Key < Wert || gleich(e.Key); });
  return BisektionUeberLauf(IndexArray.NumItems(), a, b);
}

// ---------------------------------------------------------------------------------
// TStrukturArray: base of the point, vector, polygon and polyline arrays.

template <class T>
class TStrukturArray {
 public:
  TStrukturArray(std::int32_t BlockSize) : FDatenArray(BlockSize), FErgebnisArray(20) {}
  virtual ~TStrukturArray() = default;
  TStrukturArray(const TStrukturArray&) = delete;
  TStrukturArray& operator=(const TStrukturArray&) = delete;

  std::int32_t ArrayGr() const { return FArrayGr; }
  double RechtsMin() const { return FRechtsMin; }
  double HochMin() const { return FHochMin; }
  double RechtsMax() const { return FRechtsMax; }
  double HochMax() const { return FHochMax; }
  std::int32_t TransformationUrsprung() const { return FTransformationUrsprung; }
  std::int32_t TransformationZiel() const { return FTransformationZiel; }

  virtual void Clear() {
    FDatenArray.Clear();
    FArrayGr = 0;
    LeereBox();
    LoescheErgebnisArray();
    FTransformationUrsprung = 0;
    FTransformationZiel = 0;
  }

  // Converts the coordinates from system Ursprung to Ziel; the geometry arrays do it.
  virtual void Transform(std::uint8_t /*Ursprung*/, std::uint8_t /*Ziel*/, std::uint8_t /*Komma*/,
                         bool /*SpatialIndex*/) {}

  void GetItem(T& item, std::int32_t Index) const { FDatenArray.GetItem(item, Index); }
  const T& Item(std::int32_t Index) const { return FDatenArray.Item(Index); }

  // The bounding box is not narrowed.
  void DeleteItem(std::int32_t Index) {
    FDatenArray.DeleteItem(Index);
    FArrayGr = FDatenArray.NumItems();
  }

  // The result list of the searches: emptied by each search, read with
  // ErgebnisAnzahl / GetErgebnisItem(1..ErgebnisAnzahl).
  std::int32_t ErgebnisAnzahl() const { return FErgebnisArrayGr; }
  void LoescheErgebnisArray() { FErgebnisArrayGr = 0; }
  void InsertErgebnisItem(std::int32_t Item) {
    ++FErgebnisArrayGr;
    if (FErgebnisArrayGr > FErgebnisArrayMax) {
      FErgebnisArrayMax = FErgebnisArrayGr;
      FErgebnisArray.Insert(Item);
    } else {
      FErgebnisArray.SetItem(Item, FErgebnisArrayGr);
    }
  }
  std::int32_t GetErgebnisItem(std::int32_t pos) const {
    if (pos > FErgebnisArrayGr) return -1;
    return FErgebnisArray.Item(pos);
  }
  bool SucheErgebnisItem(std::int32_t Index) const {
    for (std::int32_t i = 1; i <= FErgebnisArrayGr; ++i)
      if (FErgebnisArray.Item(i) == Index) return true;
    return false;
  }

 protected:
  void LeereBox() {
    FRechtsMin = FHochMin = kLeer;
    FRechtsMax = FHochMax = -kLeer;
  }
  void ErweitereBox(double Rechts, double Hoch) {
    FRechtsMin = std::min(FRechtsMin, Rechts);
    FRechtsMax = std::max(FRechtsMax, Rechts);
    FHochMin = std::min(FHochMin, Hoch);
    FHochMax = std::max(FHochMax, Hoch);
  }

  TArray<T> FDatenArray;
  std::int32_t FArrayGr = 0;
  TArray<std::int32_t> FErgebnisArray;
  std::int32_t FErgebnisArrayGr = 0;
  std::int32_t FErgebnisArrayMax = 0;
  double FRechtsMin = kLeer;
  double FHochMin = kLeer;
  double FRechtsMax = -kLeer;
  double FHochMax = -kLeer;
  std::int32_t FTransformationUrsprung = 0;
  std::int32_t FTransformationZiel = 0;
};

}  // namespace parzella
