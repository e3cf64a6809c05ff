// Reading speed of the line readers on a large drawing-like text file against a memchr
// line count that reads the same file through a buffer of the same size, in this one
// process. The sides alternate within each round, so that a cache or clock change
// shared by a round falls on both; the medians of the rounds and their ratios are
// printed, the ratio as throughput of the reader over throughput of the count.
//
//   bench_zeilenleser [ROUNDS]     file: $PARZELLA_BENCH_TEXT
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/FileStreamLine.h"

namespace {

std::string Datei() {
  const char* p = std::getenv("PARZELLA_BENCH_TEXT");
  return p ? p : "/tmp/parzella-bench-200mb.dxf";
}

// The readers' buffer size (FileStreamLine.cpp).
constexpr std::size_t kPuffer = 65536;

std::size_t MemchrZeilen(const std::string& datei) {
  const int fd = ::open(datei.c_str(), O_RDONLY);
  if (fd < 0) {
    std::perror(datei.c_str());
    std::exit(2);
  }
  std::vector<char> puffer(kPuffer);
  std::size_t zeilen = 0;
  ssize_t n;
  while ((n = ::read(fd, puffer.data(), puffer.size())) > 0) {
    const char* p = puffer.data();
    const char* ende = p + n;
    while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(ende - p)))) != nullptr) {
      ++zeilen;
      ++p;
    }
  }
  ::close(fd);
  return zeilen;
}

template <class Leser>
std::size_t Kopierend(const std::string& datei) {
  Leser leser(datei);
  std::string z;
  std::size_t zeilen = 0;
  while (leser.ReadLn(z)) ++zeilen;
  return zeilen;
}

// Without copying: how the drawing reader walks a file.
template <class Leser>
std::size_t OhneKopie(const std::string& datei) {
  Leser leser(datei);
  std::string_view z;
  bool ascii = true;
  std::size_t zeilen = 0;
  while (leser.ReadLnView(z, ascii)) ++zeilen;
  return zeilen;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runden = std::max(3, argc > 1 ? std::atoi(argv[1]) : 5);
  const std::string datei = Datei();
  struct Seite {
    const char* name;
    std::function<std::size_t(const std::string&)> lauf;
    std::vector<double> zeiten;
    std::size_t zeilen = 0;
  };
  std::vector<Seite> seiten = {
      {"memchr-Zeilenzählung", MemchrZeilen, {}},
      {"ReadLnView (TFileStreamLineAll)", OhneKopie<parzella::TFileStreamLineAll>, {}},
      {"ReadLnView (TFileStreamLineMSDOS)", OhneKopie<parzella::TFileStreamLineMSDOS>, {}},
      {"ReadLn (TFileStreamLineAll)", Kopierend<parzella::TFileStreamLineAll>, {}},
      {"ReadLn (TFileStreamLineMSDOS)", Kopierend<parzella::TFileStreamLineMSDOS>, {}},
  };
  // One unmeasured pass brings the file into the page cache for every side alike.
  MemchrZeilen(datei);
  for (int r = 0; r < runden; ++r)
    for (auto& s : seiten) {
      const auto t0 = std::chrono::steady_clock::now();
      s.zeilen = s.lauf(datei);
      s.zeiten.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
  const double basis = Median(seiten[0].zeiten);
  std::printf("Zeilenleser, %s, %d Runden abwechselnd, Mediane:\n", datei.c_str(), runden);
  for (const auto& s : seiten)
    std::printf("  %-36s %8.1f ms  %10zu Zeilen  Durchsatz %.2fx memchr\n", s.name, Median(s.zeiten) * 1e3, s.zeilen,
                basis / Median(s.zeiten));
  // One line per ratio for scripts/run-bench.
  std::printf("VERHAELTNIS zeilenleser_readlnview %.3f\n", basis / Median(seiten[1].zeiten));
  for (const auto& s : seiten)
    if (s.zeilen != seiten[0].zeilen) {
      std::fprintf(stderr, "%s zählt %zu Zeilen, memchr %zu\n", s.name, s.zeilen, seiten[0].zeilen);
      return 1;
    }
  return 0;
}
