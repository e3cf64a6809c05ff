#include "readers/DXFAufnahme.h"

#include <zstd.h>

#include <cstring>
#include <memory>

#include "core/Fehler.h"

namespace parzella {

namespace {

// A block is compressed once it holds this much; a single call larger than that is a
// block of its own.
constexpr std::size_t kBlockGroesse = std::size_t{1} << 20;
// The fastest regular level: the recording is compressed while the reader holds the
// run's reading turn.
constexpr int kStufe = 1;

// One compression and one decompression context per thread: the workers read in
// turn, the driver plays back.
struct TKontexte {
  std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> C{nullptr, &ZSTD_freeCCtx};
  std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> D{nullptr, &ZSTD_freeDCtx};
  ZSTD_CCtx* Verdichter() {
    if (!C) C.reset(ZSTD_createCCtx());
    if (!C) throw EFehler("Die Aufnahme der DXF-Elemente kann nicht verdichtet werden (kein Speicher).");
    return C.get();
  }
  ZSTD_DCtx* Entpacker() {
    if (!D) D.reset(ZSTD_createDCtx());
    if (!D) throw EFehler("Die Aufnahme der DXF-Elemente kann nicht entpackt werden (kein Speicher).");
    return D.get();
  }
};

TKontexte& Kontexte() {
  thread_local TKontexte k;
  return k;
}

}  // namespace

void TDXFAufnahme::Text(std::string_view t) {
  Zahl(static_cast<std::int32_t>(t.size()));
  offen_.append(t);
}

void TDXFAufnahme::Zahl(std::int32_t z) {
  char b[sizeof z];
  std::memcpy(b, &z, sizeof z);
  offen_.append(b, sizeof z);
}

void TDXFAufnahme::Beendet() {
  if (offen_.size() >= kBlockGroesse) Verdichte();
}

void TDXFAufnahme::Verdichte() {
  if (offen_.empty()) return;
  ZSTD_CCtx* c = Kontexte().Verdichter();
  TBlock b;
  b.Laenge = offen_.size();
  b.Daten.resize(ZSTD_compressBound(offen_.size()));
  const std::size_t n = ZSTD_compressCCtx(c, b.Daten.data(), b.Daten.size(), offen_.data(), offen_.size(), kStufe);
  if (ZSTD_isError(n))
    throw EFehler(std::string("Die Aufnahme der DXF-Elemente kann nicht verdichtet werden: ") + ZSTD_getErrorName(n));
  b.Daten.resize(n);
  b.Daten.shrink_to_fit();
  bloecke_.push_back(std::move(b));
  offen_.clear();
}

void TDXFAufnahme::Leere() {
  offen_.clear();
  bloecke_.clear();
}

void TDXFAufnahme::Abschliessen() {
  Verdichte();
  std::string().swap(offen_);
  bloecke_.shrink_to_fit();
}

void TDXFAufnahme::PufferLeeren() {
  if (ziel_) return ziel_->PufferLeeren();
  Beginne(Art::Leeren);
  Beendet();
}

void TDXFAufnahme::PufferZeile(const std::string& CodeZeile, const std::string& Wert) {
  if (ziel_) return ziel_->PufferZeile(CodeZeile, Wert);
  Beginne(Art::Zeile);
  Text(CodeZeile);
  Text(Wert);
  Beendet();
}

void TDXFAufnahme::TagErgaenzen(const std::string& Tag) {
  if (ziel_) return ziel_->TagErgaenzen(Tag);
  Beginne(Art::Ergaenzen);
  Text(Tag);
  Beendet();
}

void TDXFAufnahme::TagSetzen(std::int32_t a, std::int32_t b, const std::string& TagA, const std::string& TagB) {
  if (ziel_) return ziel_->TagSetzen(a, b, TagA, TagB);
  Beginne(Art::Setzen);
  Zahl(a);
  Zahl(b);
  Text(TagA);
  Text(TagB);
  Beendet();
}

void TDXFAufnahme::PufferSchreiben(const std::string& KG, const std::string& Layer) {
  if (ziel_) return ziel_->PufferSchreiben(KG, Layer);
  Beginne(Art::Schreiben);
  Text(KG);
  Text(Layer);
  Beendet();
}

void TDXFAufnahme::SpieleAb(TDXFPuffer& Ziel) {
  if (!bloecke_.empty()) {
    ZSTD_DCtx* d = Kontexte().Entpacker();
    std::string block;
    for (TBlock& b : bloecke_) {
      block.resize(b.Laenge);
      const std::size_t n = ZSTD_decompressDCtx(d, block.data(), block.size(), b.Daten.data(), b.Daten.size());
      if (ZSTD_isError(n) || n != b.Laenge)
        throw EFehler(std::string("Die Aufnahme der DXF-Elemente ist beschädigt: ") +
                      (ZSTD_isError(n) ? ZSTD_getErrorName(n) : "falsche Länge"));
      std::string().swap(b.Daten);
      SpieleBlockAb(block, Ziel);
    }
  }
  SpieleBlockAb(offen_, Ziel);
  Leere();
}

void TDXFAufnahme::SpieleBlockAb(std::string_view Daten, TDXFPuffer& Ziel) {
  std::size_t pos = 0;
  auto zahl = [&] {
    std::int32_t z = 0;
    std::memcpy(&z, Daten.data() + pos, sizeof z);
    pos += sizeof z;
    return z;
  };
  // The writer takes std::string; two reused strings spare an allocation per line.
  std::string t1, t2;
  auto text = [&](std::string& t) {
    const auto n = static_cast<std::size_t>(zahl());
    t.assign(Daten.data() + pos, n);
    pos += n;
  };
  while (pos < Daten.size()) {
    const auto art = static_cast<Art>(Daten[pos++]);
    switch (art) {
      case Art::Leeren:
        Ziel.PufferLeeren();
        break;
      case Art::Zeile:
        text(t1);
        text(t2);
        Ziel.PufferZeile(t1, t2);
        break;
      case Art::Ergaenzen:
        text(t1);
        Ziel.TagErgaenzen(t1);
        break;
      case Art::Setzen: {
        const std::int32_t a = zahl();
        const std::int32_t b = zahl();
        text(t1);
        text(t2);
        Ziel.TagSetzen(a, b, t1, t2);
        break;
      }
      case Art::Schreiben:
        text(t1);
        text(t2);
        Ziel.PufferSchreiben(t1, t2);
        break;
    }
  }
}

}  // namespace parzella
