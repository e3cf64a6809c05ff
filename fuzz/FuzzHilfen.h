// Shared by the fuzz targets: a private temporary folder per fuzzing process for the
// files that readers open by path, and the option byte that leads each input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace fuzzhilfen {

// The folder is made on first use and removed when the process ends normally; a crash
// leaves it behind in the system's temporary folder.
class TFuzzOrdner {
 public:
  static TFuzzOrdner& Instanz() {
    static TFuzzOrdner o;
    return o;
  }
  const std::filesystem::path& Pfad() const { return pfad_; }
  // Empties the folder: nothing one input leaves behind may steer the next one.
  void Leere() {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(pfad_, ec)) std::filesystem::remove_all(e.path(), ec);
  }
  ~TFuzzOrdner() {
    std::error_code ec;
    std::filesystem::remove_all(pfad_, ec);
  }

 private:
  TFuzzOrdner() {
    std::string muster = (std::filesystem::temp_directory_path() / "parzella-fuzz-XXXXXX").string();
    if (!::mkdtemp(muster.data())) std::abort();
    pfad_ = muster;
  }
  std::filesystem::path pfad_;
};

// Writes bytes to a file of the folder and returns its path.
inline std::string Schreibe(const std::string& Name, const std::uint8_t* Daten, std::size_t Groesse) {
  const std::string pfad = (TFuzzOrdner::Instanz().Pfad() / Name).string();
  std::ofstream f(pfad, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(Daten), static_cast<std::streamsize>(Groesse));
  if (!f) std::abort();
  return pfad;
}

// The first byte of an input chooses the reader's options; the rest is the file.
struct TEingabe {
  std::uint8_t Optionen = 0;
  const std::uint8_t* Daten = nullptr;
  std::size_t Groesse = 0;
  bool Bit(int i) const { return (Optionen >> i) & 1u; }
};

inline bool Teile(const std::uint8_t* Daten, std::size_t Groesse, TEingabe& e) {
  if (Groesse < 1) return false;
  e.Optionen = Daten[0];
  e.Daten = Daten + 1;
  e.Groesse = Groesse - 1;
  return true;
}

}  // namespace fuzzhilfen
