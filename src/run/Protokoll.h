// The protocol of a run: plain text, one line per event, German wording, no levels.
// Front ends watch it: the window appends each line to its text box and repaints, the
// command line prints it at once.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace parzella {

class TProtokoll {
 public:
  using Beobachter = std::function<void(const std::string& Zeile)>;

  // Appends one line (an empty text appends an empty line) and tells every observer.
  void Protokolliere(const std::string& Text = std::string());
  void Leere() { zeilen_.clear(); }
  const std::vector<std::string>& Zeilen() const { return zeilen_; }

  // Saves the lines as Windows-1252 text with CR LF; raises EDateiFehler.
  void Speichere(const std::string& Datei) const;

  void Beobachte(Beobachter b) { beobachter_.push_back(std::move(b)); }

  // Holds back the lines of the calling thread while it lives: they go into Zeilen
  // instead of the protocol, and the run driver adds them in the run's order. Every
  // protocol of the process honours it, so a unit read or formed ahead of its turn
  // (or on a worker thread) leaves its lines with the unit.
  class TAufnahme {
   public:
    explicit TAufnahme(std::vector<std::string>& Zeilen);
    ~TAufnahme();
    TAufnahme(const TAufnahme&) = delete;
    TAufnahme& operator=(const TAufnahme&) = delete;

   private:
    std::vector<std::string>* vorher_;
  };

 private:
  std::vector<std::string> zeilen_;
  std::vector<Beobachter> beobachter_;
};

}  // namespace parzella
