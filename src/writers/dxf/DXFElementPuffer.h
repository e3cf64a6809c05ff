// The drawing writer's entity buffer: the group lines of one entity as the reader copies
// it (a block reference with its attributes, or a text), with the attribute tags set or
// completed, encoded into one block (ANSI, CR LF) when the entity is complete and handed
// to a block target. The drawing writer is the target of its own buffer; a worker that
// reads a community ahead of its writing gets a buffer of its own whose blocks a
// recording keeps, so that the writer only copies them into the drawing later.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "readers/DXFLeser.h"

namespace parzella {

struct TEinstellungen;

class TDXFElementPuffer : public TDXFPuffer {
 public:
  // The settings are read as the entities come (decimal separator of the input, tags).
  TDXFElementPuffer(const TEinstellungen& E, TDXFBlockZiel& Ziel) : e_(E), ziel_(Ziel) {}

  void PufferLeeren() override;
  void PufferZeile(const std::string& CodeZeile, const std::string& Wert) override;
  void TagErgaenzen(const std::string& Tag) override;
  void TagSetzen(std::int32_t a, std::int32_t b, const std::string& TagA, const std::string& TagB) override;
  void PufferSchreiben(const std::string& KG, const std::string& Layer) override;

 private:
  // What the entity buffer needs to know of a pair, read once as the pair comes: its
  // group code (-1: not a number) and whether it opens an attribute or ends the
  // attributes.
  struct TPaar {
    std::int32_t Code = -1;
    bool Attribut = false;
    bool Ende = false;
  };
  // Line j (2p: the code of pair p, 2p + 1: its value), encoded, without CR LF.
  std::string_view Zeile(std::size_t j) const;
  // The value of pair p becomes Text, encoded.
  void SetzeWert(std::size_t p, std::string_view Text);

  const TEinstellungen& e_;
  TDXFBlockZiel& ziel_;
  // The entity so far, encoded: its lines with CR LF, where each line begins, and its
  // pairs. An INSERT may carry any number of attributes.
  std::string block_;
  std::vector<std::size_t> anfang_;
  std::vector<TPaar> paare_;
  std::string wert_;  // an encoded value being set
};

}  // namespace parzella
