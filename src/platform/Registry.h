// The settings file that stands in for the user's registry: an INI file with one section
// per registry key, named by the key path ("SOFTWARE\Orvanto\Parzella\Allgemein"), and
// every value a string. Lives at $PARZELLA_REGISTRY, else
// $XDG_CONFIG_HOME/Orvanto/registry.ini (~/.config when unset).
//
// The file may hold database passwords, so it is created readable by its owner only,
// and it is written atomically (temporary file, then rename).
//
// A file that does not parse as INI is kept beside itself as "<name>.defekt-<date>"
// before anything replaces it; the values that could be read stay in use. A file the
// user has made read-only is read but never replaced. Both are told through Hinweise().
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace parzella {

class TRegistry {
 public:
  // Reads the file when it exists; a missing file is an empty registry.
  explicit TRegistry(std::string Datei);

  // The standard location (see above).
  static std::string StandardDatei();

  const std::string& Datei() const { return datei_; }

  std::optional<std::string> Lies(const std::string& Schluessel, const std::string& Name) const;
  void Schreibe(const std::string& Schluessel, const std::string& Name, const std::string& Wert);
  bool WertExistiert(const std::string& Schluessel, const std::string& Name) const;
  // Removes a key with all its values.
  void LoescheSchluessel(const std::string& Schluessel);

  bool Geaendert() const { return geaendert_; }
  bool Schreibgeschuetzt() const { return schreibgeschuetzt_; }
  // Writes the file if anything changed; raises EDateiFehler when it cannot. A
  // read-only file is left alone and a note says what was not written.
  void Speichere();

  // Notes for the user gathered since the last call (damaged file kept aside,
  // read-only file not updated), German, one sentence each.
  std::vector<std::string> HoleHinweise();

 private:
  struct Abschnitt {
    std::string name;
    std::vector<std::pair<std::string, std::string>> werte;
  };
  Abschnitt* Finde(const std::string& Schluessel);
  const Abschnitt* Finde(const std::string& Schluessel) const;
  void BewahreDefekteDatei(const std::string& Inhalt, const std::string& Grund);

  std::string datei_;
  std::vector<Abschnitt> abschnitte_;
  bool geaendert_ = false;
  bool schreibgeschuetzt_ = false;
  bool ungesichert_ = false;  // damaged and no copy kept: must not be replaced
  std::vector<std::string> hinweise_;
};

}  // namespace parzella
