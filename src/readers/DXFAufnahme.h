// The drawing reader's copy of entities for the drawing output, kept with the unit
// until the run driver writes it: the unit may be read while an earlier one is still
// being formed or written. Replaying the calls into the drawing writer gives it what
// it would have got from the reader directly. A unit written right after it is read
// passes the calls straight on instead (Durchreichen), which keeps no copy.
//
// The calls are kept compressed in blocks of about a megabyte (drawing text shrinks
// about tenfold), and the compressed blocks wait in an unnamed file of the temporary
// folder: a unit waiting to be written holds in memory only the block being filled,
// not the megabytes of a community's entities.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "readers/DXFLeser.h"

namespace parzella {

class TDXFAufnahme : public TDXFPuffer {
 public:
  void PufferLeeren() override;
  void PufferZeile(const std::string& CodeZeile, const std::string& Wert) override;
  void TagErgaenzen(const std::string& Tag) override;
  void TagSetzen(std::int32_t a, std::int32_t b, const std::string& TagA, const std::string& TagB) override;
  void PufferSchreiben(const std::string& KG, const std::string& Layer) override;

  // Every call since the last Leere, in order, into Ziel; the recording is empty
  // afterwards, each block given back as soon as it is played.
  void SpieleAb(TDXFPuffer& Ziel);
  // nullptr: record; else every call goes to Ziel at once.
  void Durchreichen(TDXFPuffer* Ziel) { ziel_ = Ziel; }
  void Leere();
  bool Leer() const { return offen_.empty() && bloecke_.empty(); }
  // Compresses the block being filled and gives back its buffer: the recording is
  // complete and waits to be played back.
  void Abschliessen();

 private:
  // An unnamed file in the temporary folder, gone when closed; blocks are appended.
  class TZwischendatei {
   public:
    TZwischendatei() = default;
    TZwischendatei(TZwischendatei&& a) noexcept;
    TZwischendatei& operator=(TZwischendatei&& a) noexcept;
    ~TZwischendatei() { Schliesse(); }
    // Appends Daten (creating the file first); returns where they begin.
    std::uint64_t Haenge(std::string_view Daten);
    // Fills Daten (sized by the caller) from position Anfang.
    void Lies(std::uint64_t Anfang, std::string& Daten) const;
    void Schliesse();

   private:
    int fd_ = -1;
    std::uint64_t ende_ = 0;
  };

  enum class Art : char { Leeren, Zeile, Ergaenzen, Setzen, Schreiben };
  void Beginne(Art a) { offen_.push_back(static_cast<char>(a)); }
  void Text(std::string_view t);
  void Zahl(std::int32_t z);
  // After each whole call: a full open block is compressed, so that no call spans two
  // blocks.
  void Beendet();
  void Verdichte();
  // The calls of one plain block into Ziel.
  static void SpieleBlockAb(std::string_view Daten, TDXFPuffer& Ziel);

  // The calls one after another: a kind byte, then its arguments; a text as its length
  // (four bytes) and its bytes, a number as four bytes.
  std::string offen_;
  struct TBlock {
    std::uint64_t Anfang = 0;   // in the file
    std::size_t Verdichtet = 0;
    std::size_t Laenge = 0;     // plain
  };
  std::vector<TBlock> bloecke_;
  TZwischendatei datei_;
  TDXFPuffer* ziel_ = nullptr;
};

}  // namespace parzella
