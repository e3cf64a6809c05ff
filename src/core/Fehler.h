// The exception classes of Parzella.
//
// Every fault the system detects itself is raised as EFehler with a German message
// that the user reads in the protocol or a message box. Messages are UTF-8.
#pragma once

#include <stdexcept>
#include <string>

namespace parzella {

class EFehler : public std::runtime_error {
 public:
  explicit EFehler(const std::string& Meldung) : std::runtime_error(Meldung) {}
};

// A text that should have been a number (or a date) and is not.
class EKonvertierungsFehler : public EFehler {
 public:
  using EFehler::EFehler;
};

// A file that cannot be opened, created, read or written.
class EDateiFehler : public EFehler {
 public:
  using EFehler::EFehler;
};

// An input file that is damaged: cut off, not of its format, or with numbers that no
// survey can hold. The message names the file and the line or record. The unit that
// reads it fails and the run goes on with the next unit.
class EEingabeFehler : public EDateiFehler {
 public:
  using EDateiFehler::EDateiFehler;
};

// A drawing of an older layout than the one read (a sheet header without completion
// indicators).
class EAltesFormat : public EFehler {
 public:
  using EFehler::EFehler;
};

}  // namespace parzella
