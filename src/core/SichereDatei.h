// Output files that are whole or not there.
//
// Every file a run writes goes through TSichereDatei: the bytes go to a temporary file
// in the target's folder (created exclusively, never following a link), and only
// Schliesse() flushes, syncs, closes and renames it over the target. A writer that
// throws, or a unit that fails, destroys the object without Schliesse(): the temporary
// file is removed and an earlier good file of the same name stays as it was. Write,
// sync, close and rename errors raise EDateiFehler naming the file and the system's
// reason ("Auf dem Gerät ist kein Speicherplatz mehr verfügbar").
//
// TOrdnerSperre keeps a second run out of an output folder while one writes into it.
#pragma once

#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace parzella {

class TSichereDatei {
 public:
  enum class TModus {
    Neu,        // the target is replaced
    Anhaengen,  // the target's present content is copied first, then appended to
  };

  // Creates the temporary file; raises EDateiFehler when the folder is not writable.
  explicit TSichereDatei(std::string Ziel, TModus Modus = TModus::Neu);
  ~TSichereDatei();
  TSichereDatei(const TSichereDatei&) = delete;
  TSichereDatei& operator=(const TSichereDatei&) = delete;

  // The stream to write to. A failing write puts the stream into its bad state and
  // keeps the reason for Schliesse().
  std::ostream& Strom() { return strom_; }
  void Schreibe(std::string_view Text) { strom_.write(Text.data(), static_cast<std::streamsize>(Text.size())); }

  // Completes the file: flush, fsync, close, rename over the target, sync the folder.
  void Schliesse();
  // Drops what was written; the target is left as it was. Called by the destructor.
  void Verwerfen() noexcept;

  const std::string& Ziel() const { return ziel_; }
  bool Offen() const { return fd_ >= 0; }

 private:
  class TPuffer;
  [[noreturn]] void Fehler(const char* Was, int Fehlernummer);

  std::string ziel_;
  std::string temp_;
  int fd_ = -1;
  std::unique_ptr<TPuffer> puffer_;
  std::ostream strom_;
};

// Writes a whole file at once through TSichereDatei.
void SchreibeDateiSicher(const std::string& Ziel, std::string_view Inhalt);

// The whole content of a file. A file that is missing, unreadable or a folder raises
// EDateiFehler: "Datei "<Datei>" kann nicht gelesen werden: <reason>".
std::string LeseGanzeDatei(const std::string& Datei);

// The system's reason for an error number, in the user's language.
std::string Systemfehler(int Fehlernummer);

// An exclusive lock on an output folder for the duration of a run, held on the file
// ".parzella.lock" in the folder. A second run (of this or another process) that asks
// for the same folder fails at once with EDateiFehler.
class TOrdnerSperre {
 public:
  explicit TOrdnerSperre(const std::string& Ordner);
  ~TOrdnerSperre();
  TOrdnerSperre(const TOrdnerSperre&) = delete;
  TOrdnerSperre& operator=(const TOrdnerSperre&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace parzella
