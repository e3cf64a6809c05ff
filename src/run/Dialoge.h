// How the run model asks the user. The window answers with real dialogs; batch runs and
// tests answer without a screen.
#pragma once

#include <iostream>
#include <optional>
#include <ostream>
#include <string>

namespace parzella {

enum class TAntwort { Ja, Nein, Abbrechen };

class TDialoge {
 public:
  virtual ~TDialoge() = default;
  // Save dialog: the chosen file name, or nothing on cancel.
  virtual std::optional<std::string> DateiSpeichern(const std::string& Titel, const std::string& Vorgabe,
                                                    const std::string& Filter) = 0;
  virtual std::optional<std::string> DateiOeffnen(const std::string& Titel, const std::string& Filter) = 0;
  virtual std::optional<std::string> WaehleOrdner(const std::string& Titel) = 0;
  // Yes / No / Cancel.
  virtual TAntwort Frage(const std::string& Text) = 0;
  virtual void Warnung(const std::string& Text) = 0;
  virtual void Fehler(const std::string& Text) = 0;
  virtual void Piep() {}
  virtual void Sanduhr(bool /*An*/) {}
};

// Answers nothing: every file and folder question is cancelled, every Yes/No/Cancel
// question answered with Cancel. Warnings and errors are written to the error stream,
// one line each, since nobody sees a message box; errors are counted, so a front end
// can tell that something went wrong even where nothing was raised.
class TKeineDialoge : public TDialoge {
 public:
  explicit TKeineDialoge(std::ostream& Ausgabe = std::cerr, std::string Vorsatz = "") :
      aus_(Ausgabe), vorsatz_(std::move(Vorsatz)) {}
  std::optional<std::string> DateiSpeichern(const std::string&, const std::string&, const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> DateiOeffnen(const std::string&, const std::string&) override { return std::nullopt; }
  std::optional<std::string> WaehleOrdner(const std::string&) override { return std::nullopt; }
  TAntwort Frage(const std::string&) override { return TAntwort::Abbrechen; }
  void Warnung(const std::string& Text) override { Melde("Warnung: ", Text); }
  void Fehler(const std::string& Text) override {
    ++fehler_;
    Melde("Fehler: ", Text);
  }
  int AnzahlFehler() const { return fehler_; }

 private:
  void Melde(const char* Art, const std::string& Text) {
    // Message boxes break lines with CR; a terminal line stays one line.
    std::string t = Text;
    for (char& c : t)
      if (c == '\r' || c == '\n') c = ' ';
    aus_ << vorsatz_ << Art << t << std::endl;
  }
  std::ostream& aus_;
  std::string vorsatz_;
  int fehler_ = 0;
};

}  // namespace parzella
