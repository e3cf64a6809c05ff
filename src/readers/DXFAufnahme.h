// The drawing reader's entities for the drawing output, kept with a unit until the run
// driver writes it: the unit may be read while an earlier one is still being formed or
// written. The entities come encoded, as the drawing writer's own buffer would write
// them (TDXFPuffer::Vorbereiter), so that playing them back only copies them into the
// drawings. A unit written right after it is read needs no recording: the reader then
// feeds the drawing writer directly (TDXFWeiche).
//
// The blocks are kept compressed in pieces of about a megabyte (drawing text shrinks
// about sevenfold), and the compressed pieces wait in an unnamed file of the temporary
// folder: a unit waiting to be written holds in memory only the piece being filled,
// not the megabytes of a community's entities.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "readers/DXFLeser.h"

namespace parzella {

// What the drawing reader feeds: the drawing writer itself, or a buffer that encodes
// the entities for a recording; nothing until it is set.
class TDXFWeiche : public TDXFPuffer {
 public:
  void Setze(TDXFPuffer* Ziel) { ziel_ = Ziel ? Ziel : &nichts_; }
  void PufferLeeren() override { ziel_->PufferLeeren(); }
  void PufferZeile(const std::string& CodeZeile, const std::string& Wert) override { ziel_->PufferZeile(CodeZeile, Wert); }
  void TagErgaenzen(const std::string& Tag) override { ziel_->TagErgaenzen(Tag); }
  void TagSetzen(std::int32_t a, std::int32_t b, const std::string& TagA, const std::string& TagB) override {
    ziel_->TagSetzen(a, b, TagA, TagB);
  }
  void PufferSchreiben(const std::string& KG, const std::string& Layer) override { ziel_->PufferSchreiben(KG, Layer); }

 private:
  TDXFPuffer nichts_;
  TDXFPuffer* ziel_ = &nichts_;
};

class TDXFAufnahme : public TDXFBlockZiel {
 public:
  void SchreibeBlock(const std::string& KG, const std::string& Layer, std::string_view Block) override;

  // Every block since the last Leere, in order, into Ziel; the recording is empty
  // afterwards, each piece given back as soon as it is played.
  void SpieleAb(TDXFBlockZiel& Ziel);
  void Leere();
  bool Leer() const { return offen_.empty() && stuecke_.empty(); }
  // Compresses the piece being filled and gives back its buffer: the recording is
  // complete and waits to be played back.
  void Abschliessen();

 private:
  // An unnamed file in the temporary folder, gone when closed; pieces are appended.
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

  void Text(std::string_view t);
  // After each whole block: a full open piece is compressed, so that no block spans two
  // pieces.
  void Beendet();
  void Verdichte();
  // The blocks of one plain piece into Ziel.
  static void SpieleStueckAb(std::string_view Daten, TDXFBlockZiel& Ziel);

  // The blocks one after another, each as three texts (community, layer, lines); a
  // text as its length (four bytes) and its bytes.
  std::string offen_;
  struct TStueck {
    std::uint64_t Anfang = 0;   // in the file
    std::size_t Verdichtet = 0;
    std::size_t Laenge = 0;     // plain
  };
  std::vector<TStueck> stuecke_;
  TZwischendatei datei_;
};

}  // namespace parzella
