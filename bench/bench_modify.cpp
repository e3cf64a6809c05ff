// DXF Modify over a delivery against reading the same files with the line reader
// alone. One mode per process, so that /usr/bin/time reports each one's peak memory:
//
//   bench_modify lesen  PROGRAMMORDNER AUSGABE DATEI...   every line of every file
//   bench_modify modify PROGRAMMORDNER AUSGABE DATEI...   one drawing per input
//   bench_modify merge  PROGRAMMORDNER AUSGABE DATEI...   all inputs into one drawing
//
// Modify runs with tag correction, side files and header extent: every insert goes the
// long way.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/FileStreamLine.h"
#include "dxftools/DXFModify.h"

using namespace parzella;

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "bench_modify lesen|modify|merge PROGRAMMORDNER AUSGABE DATEI...\n");
    return 2;
  }
  const std::string modus = argv[1], programm = argv[2], aus = argv[3];
  std::vector<std::string> dateien(argv + 4, argv + argc);
  const auto start = std::chrono::steady_clock::now();
  std::uintmax_t bytes = 0, zeilen = 0;
  for (const auto& d : dateien) bytes += std::filesystem::file_size(d);
  if (modus == "lesen") {
    for (const auto& d : dateien) {
      TFileStreamLineMSDOS leser(d);
      std::string_view z;
      bool ascii = true;
      while (leser.ReadLnView(z, ascii)) ++zeilen;
    }
  } else {
    std::filesystem::create_directories(aus);
    TModify m;
    const bool merge = modus == "merge";
    m.InitModify('.', 3, true, programm, merge ? "" : aus, aus + "/Alle.dxf", true, false, true);
    for (const auto& d : dateien) m.ModifyDatei(d, true);
    m.BeendeModify();
  }
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s: %zu Dateien, %.0f MB, %.2f s, %.0f MB/s%s\n", modus.c_str(), dateien.size(), bytes / 1e6, s,
              bytes / 1e6 / s, zeilen ? (", " + std::to_string(zeilen) + " Zeilen").c_str() : "");
  return 0;
}
