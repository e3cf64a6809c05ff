// The drawing writer's entity buffer: the group lines of one entity as the reader copies
// it (a block reference with its attributes, or a text), with the attribute tags set or
// completed, encoded into one block (ANSI, CR LF) when the entity is complete and handed
// to a block target. The drawing writer is the target of its own buffer; a worker that
// reads a community ahead of its writing gets a buffer of its own whose blocks a
// recording keeps, so that the writer only copies them into the drawing later.
#pragma once

#include <cstdint>
#include <string>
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
  std::int32_t Gruppencode(std::size_t Zeile) const;

  const TEinstellungen& e_;
  TDXFBlockZiel& ziel_;
  std::vector<std::string> puffer_;  // grows with the entity: an INSERT may carry any number of attributes
  std::string block_;                // the entity, encoded
};

}  // namespace parzella
