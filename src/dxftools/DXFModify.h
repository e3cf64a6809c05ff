// DXF Modify: the authority's drawings reworked without any topology. The ENTITIES
// section of each input is streamed pair by pair into a new drawing with our own header
// and template; the tool can merge all inputs into one drawing, correct the attribute
// tags of the DKM blocks, convert special characters of texts, write the extent of the
// sheet headers into the header, and list parcel numbers ("GN.TXT") and land-use
// symbols ("NS.TXT") in side files.
//
// Nothing is presented as done before it is whole: the entities of each target go to a
// scratch file "TopoTemp-*.dxf" beside it, and the target, header + template +
// entities + trailer, is written under a temporary name and renamed by BeendeModify.
// An input that cannot be read raises EEingabeFehler naming the file and the line; its
// target is then not written, in merge mode nothing is written, and the side files
// only when every input was read.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace parzella {

class TModify {
 public:
  // Receives the warnings of a run (a DKM block without its attributes).
  using TWarnung = std::function<void(const std::string&)>;

  explicit TModify(TWarnung Warnung = {});
  // Without BeendeModify the scratch and temporary files are removed and nothing is
  // written.
  ~TModify();
  TModify(const TModify&) = delete;
  TModify& operator=(const TModify&) = delete;

  // Ausgabeordner empty: merge mode into Ausgabedatei. Komma and Stellen govern the
  // side files' coordinates (and Komma the reading of the drawings). Raises EDateiFehler
  // when the template "DKM_HeaderModify.DXF" is missing or a file cannot be created.
  bool InitModify(char Komma, std::int32_t Stellen, bool Tag, const std::string& Programmordner,
                  const std::string& Ausgabeordner, const std::string& Ausgabedatei, bool DoExtend, bool Datei8Z,
                  bool AttDat);
  // One input drawing. A damaged input raises EEingabeFehler; the run may go on with
  // the next input.
  void ModifyDatei(const std::string& Dateiname, bool NurMSDOS);
  // Writes every target whose inputs were all read, and the side files when every input
  // was read.
  void BeendeModify();

  // The drawings BeendeModify wrote, in the order their first input came.
  const std::vector<std::string>& Geschrieben() const;
  // Inputs that could not be read, and warnings, each naming file and line.
  const std::vector<std::string>& Fehler() const;
  const std::vector<std::string>& Warnungen() const;

 private:
  struct TZustand;
  std::unique_ptr<TZustand> z_;
  TWarnung warnung_;
};

}  // namespace parzella
