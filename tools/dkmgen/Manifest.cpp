#include "Manifest.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace dkmgen {

namespace {

std::string J(const std::string& s) {
  std::string aus = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') aus += '\\';
    aus += c;
  }
  return aus + "\"";
}

std::string Z(double v, int Stellen = 3) {
  char puffer[64];
  std::snprintf(puffer, sizeof puffer, "%.*f", Stellen, v + 0.0);
  return puffer;
}

std::string P(TPunkt p) { return "[" + Z(p.x) + ", " + Z(p.y) + "]"; }

const char* ArtName(TArt a) {
  switch (a) {
    case TArt::Strasse: return "road";
    case TArt::Weg: return "path";
    case TArt::Bach: return "stream";
    default: return "land";
  }
}

}  // namespace

void SchreibeManifest(const TLieferung& L, const std::string& Pfad, const std::set<std::string>& Formate) {
  std::string j = "{\n";
  j += "  \"generator\": \"dkmgen\",\n";
  j += "  \"seed\": " + std::to_string(L.Opt.Seed) + ",\n";
  j += "  \"parcels_per_community\": " + std::to_string(L.Opt.Grundstuecke) + ",\n";
  j += "  \"date\": " + J(L.Opt.Datum) + ",\n";
  j += "  \"meridian\": " + std::to_string(L.Opt.Meridian) + ",\n";
  j += "  \"political_community\": {\"number\": " + J(L.Opt.PG) + ", \"name\": " + J(L.Opt.PGName) + "},\n";
  j += "  \"formats\": [";
  bool erst = true;
  for (const auto& f : Formate) { j += (erst ? "" : ", ") + J(f); erst = false; }
  j += "],\n  \"communities\": [\n";
  for (std::size_t g = 0; g < L.Gemeinden.size(); ++g) {
    // The parcels tile their community: its area is theirs, arcs of the boundary included.
    std::size_t n = 0;
    double flaeche = 0;
    for (const auto& gs : L.Grundstuecke)
      if (gs.Gemeinde == static_cast<int>(g)) {
        ++n;
        flaeche += gs.Flaeche;
      }
    const auto& gm = L.Gemeinden[g];
    j += "    {\"number\": " + J(gm.Nummer) + ", \"name\": " + J(gm.Name) + ", \"area\": " + Z(flaeche, 2) +
         ", \"parcels\": " + std::to_string(n) + "}" + (g + 1 < L.Gemeinden.size() ? "," : "") + "\n";
  }
  j += "  ],\n  \"sheets\": [\n";
  for (std::size_t i = 0; i < L.Blaetter.size(); ++i) {
    const auto& b = L.Blaetter[i];
    j += "    {\"file\": " + J(b.Datei()) + ", \"number\": " + J(b.Nummer) + ", \"date\": " + J(b.Datum) + ", \"lower_left\": " +
         P({b.X0(), b.Y0()}) + ", \"missing\": " + (L.FehlendeBlaetter.count(b.Datei()) ? "true" : "false") + "}" +
         (i + 1 < L.Blaetter.size() ? "," : "") + "\n";
  }
  j += "  ],\n  \"parcels\": [\n";
  // Symbol positions by face (the first wins: injected extras follow).
  std::vector<const TNutzSymbol*> symbol(L.Netz.Flaechen.size(), nullptr);
  std::vector<std::vector<const TNutzSymbol*>> gebaeude(L.Netz.Flaechen.size());
  for (const auto& s : L.Symbole) {
    if (s.Flaeche < 0) continue;
    auto f = static_cast<std::size_t>(s.Flaeche);
    if (s.Gebaeude >= 0) gebaeude[f].push_back(&s);
    else if (!symbol[f]) symbol[f] = &s;
  }
  for (std::size_t i = 0; i < L.Grundstuecke.size(); ++i) {
    const auto& gs = L.Grundstuecke[i];
    TPunkt pos = gs.NummerPos;
    j += "    {\"kg\": " + J(L.Gemeinden[static_cast<std::size_t>(gs.Gemeinde)].Nummer) + ", \"number\": " + J(gs.Nummer()) +
         ", \"boundary_cadastre\": " + (gs.G ? "true" : "false") + ", \"kind\": " + J(ArtName(gs.Art)) + ", \"area\": " +
         Z(gs.Flaeche, 2) + ", \"ez\": " + std::to_string(gs.EZ) + ", \"number_point\": " + P(pos) + ",\n      \"land_use\": [";
    bool erstes = true;
    for (int f : gs.Flaechen) {
      const auto& fl = L.Netz.Flaechen[static_cast<std::size_t>(f)];
      double a = L.Netz.FlaechenInhalt(f);
      for (const auto& b : L.GebaeudeIn(f)) a -= Flaeche(b);
      TPunkt sp = symbol[static_cast<std::size_t>(f)] ? symbol[static_cast<std::size_t>(f)]->Pos : TPunkt{};
      j += std::string(erstes ? "" : ", ") + "{\"symbol\": " + J(fl.Symbol) + ", \"area\": " + Z(a, 2) + ", \"symbol_point\": " + P(sp) + "}";
      erstes = false;
      for (const auto* s : gebaeude[static_cast<std::size_t>(f)])
        j += ", {\"symbol\": \"FIG041\", \"area\": " + Z(Flaeche(L.Netz.Gebaeude[static_cast<std::size_t>(s->Gebaeude)].Ring), 2) +
             ", \"symbol_point\": " + P(s->Pos) + "}";
    }
    j += std::string("]}") + (i + 1 < L.Grundstuecke.size() ? "," : "") + "\n";
  }
  j += "  ],\n  \"change_data\": [";
  for (std::size_t i = 0; i < L.Veraenderung.size(); ++i) {
    const auto& gs = L.Grundstuecke[static_cast<std::size_t>(L.Veraenderung[i])];
    j += (i ? ", " : "") + J(L.Gemeinden[static_cast<std::size_t>(gs.Gemeinde)].Nummer + " " + gs.Nummer());
  }
  j += "],\n  \"faults\": [\n";
  for (std::size_t i = 0; i < L.Fehler.size(); ++i) {
    const auto& f = L.Fehler[i];
    j += "    {\"kind\": " + J(f.Art) + ", \"description\": " + J(f.Beschreibung) + ", \"point\": " + (f.OhnePos ? "null" : P(f.Pos));
    // Land-register faults name their parcel and the line the join must report for it.
    if (!f.Meldung.empty()) {
      j += ", \"kg\": " + J(f.Kg) + ", \"parcel\": " + J(f.Parzelle);
      if (!f.Symbol.empty()) j += ", \"symbol\": " + J(f.Symbol);
      j += ", \"report\": " + J(f.Meldung);
    }
    j += std::string("}") + (i + 1 < L.Fehler.size() ? "," : "") + "\n";
  }
  j += "  ]\n}\n";
  std::ofstream aus(Pfad, std::ios::binary);
  aus << j;
  if (!aus) throw std::runtime_error("cannot write " + Pfad);
}

}  // namespace dkmgen
