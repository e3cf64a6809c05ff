// dkmgen: writes realistic sample deliveries of the Austrian digital cadastral map (DKM)
// for tests and benchmarks. Everything follows from the seed and the options, so a
// delivery regenerates byte-identically.
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <set>
#include <sstream>
#include <string>

#include "DxfAusgabe.h"
#include "GdbAusgabe.h"
#include "Lieferung.h"
#include "Manifest.h"
#include "ShapeAusgabe.h"

namespace {

const char* kHilfe = R"(Usage: dkmgen --out FOLDER [options]

Generates a sample delivery of the digital cadastral map (DKM): one or more cadastral
communities of a political community laid out as a parcel network, in MGI Gauss-Krueger
coordinates, written in the survey authority's formats. The same options and seed
always give byte-identical files.

Options:
  --out FOLDER        Folder to write into (created when missing). Required.
  --seed N            Seed of the layout (default 1). Any 64-bit number.
  --parcels N         Target number of parcels per community (default 300, at most
                      100000). The layout reaches it approximately; the manifest
                      lists the parcels made.
  --kg NR:NAME        A cadastral community: five-digit number and name. Repeat for
                      neighbouring communities; they share their boundaries.
                      Default: 14168:Umbach.
  --pg NR:NAME        The political community (default 31507:Dunkelsteinerwald).
  --origin E,N        Centre of the generated area in MGI Gauss-Krueger metres with
                      the false northing of -5,000,000 applied (default -63800,352300,
                      near Dunkelsteinerwald in strip M34).
  --meridian M        Gauss-Krueger strip of the coordinates: 28, 31 or 34 (default
                      34). Decides the sheet numbers.
  --date YYYYMMDD     Reference date of the delivery (default 20240401). Sheet dates
                      lie up to four years before it.
  --formats LIST      Comma-separated outputs (default: all):
                        sheets     DXF per map sheet, "G" + sheet number + ".DXF"
                                   (folder MBL/)
                        kg         DXF per community, number + ".dxf" (folder KG/)
                        va         change-data DXF of a dozen parcels (folder VA/)
                        shape      shapefiles, current layout "<KG><LAYER>_V2"
                                   (folder SHP/)
                        shape-vgg  shapefiles, older layout "<KG><LAYER>" (SHP_VGG/)
                        shape-va   change-data shapefiles of the same dozen parcels,
                                   current layout (folder SHP_VA/)
                        gdb        land-register extracts: fixed-column (GDB/ASC/)
                                   and CSV (GDB/CSV/) parcel and owner files
  --fault LIST        Comma-separated faults to inject (default: none); "all" for
                      every one:
                        gap             a parcel boundary stops 0.3 m short of its
                                        vertex
                        missing-number  one parcel without its number
                        two-numbers     a second, different number in one parcel
                        stray-symbol    a land-use symbol outside every land-use
                                        area (3 m outside the outer boundary)
                        missing-sheet   one sheet file left out of the delivery
                        crossing-line   a short parcel boundary crossing another
                                        without a shared vertex
                      Land-register faults (need "gdb"; the map stays clean):
                        gdb-missing-parcel     a parcel of the map missing from the
                                               register
                        gdb-orphan-section     a register section whose parcel the
                                               map does not have
                        gdb-landuse            a land use registered with a benefit
                                               kind and use that its symbol does not
                                               have
                        gdb-boundary-cadastre  the boundary-cadastre marker "G" on one
                                               side only: in the map but not in the
                                               register (first community), in the
                                               register but not in the map (last)
  --no-manifest       Do not write manifest.json.
  --help              Show this text.

The manifest (manifest.json in FOLDER) lists the communities, every parcel with its
number, area and land-use areas, the sheets and the injected faults with their
positions; a land-register fault also names its community ("kg"), parcel number
("parcel"), for gdb-landuse the symbol ("symbol"), and the line the join with the
register reports ("report"). A section without a parcel has no position ("point": null).
)";

[[noreturn]] void Fehler(const std::string& Text) {
  std::cerr << "dkmgen: " << Text << "\n(dkmgen --help shows the options)\n";
  std::exit(2);
}

std::pair<std::string, std::string> NummerName(const std::string& Wert, const char* Option) {
  auto p = Wert.find(':');
  std::string nr = Wert.substr(0, p), name = p == std::string::npos ? "" : Wert.substr(p + 1);
  if (nr.size() != 5 || nr.find_first_not_of("0123456789") != std::string::npos)
    Fehler(std::string(Option) + " needs a five-digit number, got \"" + nr + "\"");
  return {nr, name};
}

std::set<std::string> Liste(const std::string& Wert) {
  std::set<std::string> aus;
  std::stringstream s(Wert);
  std::string t;
  while (std::getline(s, t, ','))
    if (!t.empty()) aus.insert(t);
  return aus;
}

}  // namespace

int main(int argc, char** argv) {
  dkmgen::TOptionen opt;
  std::string ordner;
  std::set<std::string> formate{"sheets", "kg", "va", "shape", "shape-vgg", "shape-va", "gdb"};
  bool manifest = true, eigeneKG = false, alleFehler = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto wert = [&]() -> std::string {
      if (i + 1 >= argc) Fehler(a + " needs a value");
      return argv[++i];
    };
    try {
      if (a == "--help" || a == "-h") { std::fputs(kHilfe, stdout); return 0; }
      else if (a == "--out") ordner = wert();
      else if (a == "--seed") opt.Seed = std::stoull(wert());
      else if (a == "--parcels") {
        opt.Grundstuecke = std::stoi(wert());
        if (opt.Grundstuecke < 1 || opt.Grundstuecke > 100000) Fehler("--parcels must be between 1 and 100000");
      } else if (a == "--kg") {
        if (!eigeneKG) opt.Gemeinden.clear();
        eigeneKG = true;
        opt.Gemeinden.push_back(NummerName(wert(), "--kg"));
      } else if (a == "--pg") {
        auto [nr, name] = NummerName(wert(), "--pg");
        opt.PG = nr;
        opt.PGName = name;
      } else if (a == "--origin") {
        std::string w = wert();
        auto k = w.find(',');
        if (k == std::string::npos) Fehler("--origin needs E,N");
        opt.Ursprung = {std::stod(w.substr(0, k)), std::stod(w.substr(k + 1))};
      } else if (a == "--meridian") {
        opt.Meridian = std::stoi(wert());
        if (opt.Meridian != 28 && opt.Meridian != 31 && opt.Meridian != 34) Fehler("--meridian must be 28, 31 or 34");
      } else if (a == "--date") {
        opt.Datum = wert();
        if (opt.Datum.size() != 8 || opt.Datum.find_first_not_of("0123456789") != std::string::npos)
          Fehler("--date needs YYYYMMDD");
      } else if (a == "--formats") {
        formate = Liste(wert());
        for (const auto& f : formate)
          if (!std::set<std::string>{"sheets", "kg", "va", "shape", "shape-vgg", "shape-va", "gdb"}.count(f)) Fehler("unknown format \"" + f + "\"");
      } else if (a == "--fault") {
        opt.Fehler = Liste(wert());
        const std::set<std::string> alle{"gap",          "missing-number",     "two-numbers",        "stray-symbol",
                                         "missing-sheet", "crossing-line",     "gdb-missing-parcel", "gdb-orphan-section",
                                         "gdb-landuse",   "gdb-boundary-cadastre"};
        alleFehler = opt.Fehler.count("all") > 0;
        if (alleFehler) opt.Fehler = alle;
        for (const auto& f : opt.Fehler)
          if (!alle.count(f)) Fehler("unknown fault \"" + f + "\"");
      } else if (a == "--no-manifest") manifest = false;
      else Fehler("unknown option \"" + a + "\"");
    } catch (const std::logic_error&) {
      Fehler("invalid value for " + a);
    }
  }
  if (ordner.empty()) Fehler("--out is required");
  // A register fault without register files would stand in the manifest and nowhere else.
  if (!formate.count("gdb"))
    for (auto it = opt.Fehler.begin(); it != opt.Fehler.end();) {
      if (it->rfind("gdb-", 0) != 0) { ++it; continue; }
      if (!alleFehler) Fehler("fault \"" + *it + "\" needs the format gdb");
      it = opt.Fehler.erase(it);
    }
  std::set<std::string> nummern;
  for (const auto& g : opt.Gemeinden)
    if (!nummern.insert(g.first).second) Fehler("community " + g.first + " given twice");
  try {
    namespace fs = std::filesystem;
    dkmgen::TLieferung l(opt);
    l.Erzeuge();
    auto unter = [&](const std::string& name) {
      std::string p = ordner + "/" + name;
      fs::create_directories(p);
      return p;
    };
    fs::create_directories(ordner);
    if (formate.count("sheets")) dkmgen::SchreibeBlaetter(l, unter("MBL"));
    if (formate.count("kg")) dkmgen::SchreibeGemeindeDateien(l, unter("KG"));
    if (formate.count("va")) dkmgen::SchreibeVeraenderung(l, unter("VA"));
    if (formate.count("shape")) dkmgen::SchreibeShapes(l, unter("SHP"), true);
    if (formate.count("shape-vgg")) dkmgen::SchreibeShapes(l, unter("SHP_VGG"), false);
    if (formate.count("shape-va")) dkmgen::SchreibeVeraenderungShapes(l, unter("SHP_VA"));
    if (formate.count("gdb")) {
      dkmgen::SchreibeGdbFest(l, unter("GDB/ASC"));
      dkmgen::SchreibeGdbCsv(l, unter("GDB/CSV"));
    }
    if (manifest) dkmgen::SchreibeManifest(l, ordner + "/manifest.json", formate);
    std::size_t parzellen = l.Grundstuecke.size();
    std::printf("dkmgen: %zu communities, %zu parcels, %zu sheets written to %s\n", l.Gemeinden.size(), parzellen,
                l.Blaetter.size(), ordner.c_str());
  } catch (const std::exception& e) {
    std::cerr << "dkmgen: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
