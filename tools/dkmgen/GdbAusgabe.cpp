#include "GdbAusgabe.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>

#include "core/Ansi.h"

namespace dkmgen {

namespace {

struct TAbschnitt {
  std::string Symbol, BA, NU;
  long Flaeche = 0;
  long EMZ = -1;
};

struct TEigentuemer {
  int Lnr = 1;
  long Zaehler = 1, Nenner = 1;
  std::string TitelVor, Name, Vorname, TitelNach, Geburt, Adresse1, Adresse2;
  bool Juristisch = false;
};

const char* kNachnamen[] = {"Gruber", "Huber", "Wimmer", "Bauer", "Steiner", "Moser", "Hofbauer", "Lechner", "Fuchs",
                            "Pöchhacker", "Schweighofer", "Eder", "Haslinger", "Größbacher", "Aigner", "Ebner", "Wögerer",
                            "Maierhofer", "Pfaffenbichler", "Zöchling", "Strohmayer", "Kerschbaumer", "Ötzlinger", "Brandstätter"};
const char* kVornamen[] = {"Johann", "Maria", "Josef", "Anna", "Franz", "Theresia", "Leopold", "Elfriede", "Karl", "Hermine",
                           "Stefan", "Christine", "Günther", "Brigitte", "Jürgen", "Renée", "Andrä", "Margarethe"};
const char* kOrte[] = {"3392 Gerolding", "3392 Gansbach", "3390 Melk", "3393 Matzleinsdorf", "3382 Loosdorf", "3100 St. Pölten"};
const char* kGassen[] = {"Dorfstraße", "Kirchenplatz", "Kellergasse", "Am Anger", "Lindenweg", "Schulgasse", "Mühlbachweg"};

std::string Rechts(const std::string& s, std::size_t n) { return s.size() >= n ? s.substr(s.size() - n) : std::string(n - s.size(), ' ') + s; }
std::string Links(const std::string& s, std::size_t n) { return s.size() >= n ? s.substr(0, n) : s + std::string(n - s.size(), ' '); }

// Sections of a parcel: one per land use, buildings counted apart from their host area.
std::vector<TAbschnitt> Abschnitte(const TLieferung& L, const TGrundstueck& g, TZufall& z) {
  std::map<std::string, double> flaechen;
  for (int f : g.Flaechen) {
    double a = L.Netz.FlaechenInhalt(f);
    for (const auto& b : L.GebaeudeIn(f)) {
      a -= Flaeche(b);
      flaechen["FIG041"] += Flaeche(b);
    }
    flaechen[L.Netz.Flaechen[static_cast<std::size_t>(f)].Symbol] += a;
  }
  std::vector<TAbschnitt> aus;
  for (const auto& [sym, a] : flaechen) {
    TAbschnitt s;
    s.Symbol = sym;
    TLieferung::Nutzung(sym, s.BA, s.NU);
    s.Flaeche = std::lround(a);
    if (s.BA == "2") s.EMZ = std::lround(a * z.Real(0.3, 0.7));
    aus.push_back(s);
  }
  return aus;
}

// The sections as the register holds them. Injected deviations are applied after the
// draws, so every other parcel keeps the figures of the clean delivery.
std::vector<TAbschnitt> Registriert(const TLieferung& L, const TGrundstueck& g, TZufall& z) {
  auto aus = Abschnitte(L, g, z);
  if (g.GdbFehlt) return {};
  for (auto& a : aus) {
    auto u = g.GdbUmcodiert.find(a.Symbol);
    if (u == g.GdbUmcodiert.end()) continue;
    a.BA = u->second.first;
    a.NU = u->second.second;
    a.EMZ = a.BA == "2" ? a.Flaeche / 2 : -1;
  }
  return aus;
}

// Owners of each folio (EZ) of a community, invented but plausible.
std::map<int, std::vector<TEigentuemer>> Eigentuemer(const TLieferung& L, int g) {
  TZufall z(L.Opt.Seed * 31 + static_cast<std::uint64_t>(g), 5);
  std::map<int, std::vector<TEigentuemer>> aus;
  for (const auto& gs : L.Grundstuecke) {
    if (gs.Gemeinde != g || aus.count(gs.EZ)) continue;
    auto& liste = aus[gs.EZ];
    if (gs.EZ == 800 || gs.EZ == 900) {
      TEigentuemer e;
      e.Juristisch = true;
      e.Name = gs.EZ == 800 ? "Marktgemeinde " + L.Opt.PGName : "Republik Österreich (Öffentliches Wassergut)";
      e.Adresse1 = gs.EZ == 800 ? "Gemeindeplatz 1" : "Stubenring 1";
      e.Adresse2 = gs.EZ == 800 ? "3392 Gerolding" : "1010 Wien";
      liste.push_back(e);
      continue;
    }
    int n = z.Chance(0.55) ? 1 : z.Chance(0.8) ? 2 : 3;
    std::string nachname = z.Wahl(std::vector<std::string>(std::begin(kNachnamen), std::end(kNachnamen)));
    for (int i = 0; i < n; ++i) {
      TEigentuemer e;
      e.Lnr = i + 1;
      e.Name = i == 0 || z.Chance(0.7) ? nachname : kNachnamen[z.Ganz(0, static_cast<int>(std::size(kNachnamen)) - 1)];
      e.Vorname = kVornamen[z.Ganz(0, static_cast<int>(std::size(kVornamen)) - 1)];
      if (z.Chance(0.08)) e.TitelVor = z.Chance(0.5) ? "Dipl.-Ing." : "Mag.";
      if (z.Chance(0.03)) e.TitelNach = "BSc";
      char geb[16];
      std::snprintf(geb, sizeof geb, "%04d-%02d-%02d", z.Ganz(1930, 2000), z.Ganz(1, 12), z.Ganz(1, 28));
      e.Geburt = geb;
      e.Adresse1 = std::string(kGassen[z.Ganz(0, static_cast<int>(std::size(kGassen)) - 1)]) + " " + std::to_string(z.Ganz(1, 60));
      e.Adresse2 = kOrte[z.Ganz(0, static_cast<int>(std::size(kOrte)) - 1)];
      e.Zaehler = 1;
      e.Nenner = n == 1 ? 1 : n == 2 ? 2 : i == 0 ? 2 : 4;
      liste.push_back(e);
    }
  }
  return aus;
}

void SchreibeDatei(const std::string& Pfad, const std::string& Inhalt) {
  std::ofstream aus(Pfad, std::ios::binary);
  aus.write(Inhalt.data(), static_cast<std::streamsize>(Inhalt.size()));
  if (!aus) throw std::runtime_error("cannot write " + Pfad);
}

// Splits an owner text into pieces of at most n characters that neither begin nor end
// with a blank, since the reader trims every piece before joining them.
std::vector<std::string> Stuecke(const std::string& Utf8, std::size_t n) {
  std::vector<char32_t> z;
  for (std::size_t i = 0; i < Utf8.size();) z.push_back(parzella::LeseUtf8(Utf8, i));
  std::vector<std::string> aus;
  std::size_t a = 0;
  while (a < z.size()) {
    std::size_t e = std::min(z.size(), a + n);
    while (e < z.size() && e > a + 1 && (z[e - 1] == U' ' || z[e] == U' ')) --e;
    std::string s;
    for (std::size_t i = a; i < e; ++i) parzella::SchreibeUtf8(s, z[i]);
    aus.push_back(s);
    a = e;
  }
  return aus;
}

TAbschnitt Ohne(const TGdbAbschnitt& o) {
  TAbschnitt a;
  a.BA = o.BA;
  a.NU = o.NU;
  a.Flaeche = o.Flaeche;
  a.EMZ = o.EMZ;
  return a;
}

// 2012 layout: column 21 blank, benefit kind in 20, use in 22-23.
std::string ZeileFest(const std::string& kg, const std::string& Haupt, const std::string& Unter, bool G, const TAbschnitt& a, int EZ) {
  bool bau = !Haupt.empty() && Haupt[0] == '.';
  std::string haupt = bau ? Haupt.substr(1) : Haupt;
  return kg + (bau ? "." : " ") + Rechts(haupt, 5) + Links(Unter, 5) + " " + (G ? "G" : " ") + " " + a.BA + " " + a.NU + " " + "0" +
         Rechts(std::to_string(a.Flaeche), 9) + Rechts(a.EMZ < 0 ? "" : std::to_string(a.EMZ), 7) + " " + Links("", 18) + " " +
         Rechts(kg, 5) + " " + Rechts(std::to_string(EZ), 5) + "\r\n";
}

std::string ZeileCsv(const std::string& kg, const std::string& Nummer, bool G, const TAbschnitt& a, int EZ) {
  return kg + ";" + Nummer + ";" + (G ? "G" : "") + ";" + a.BA + ";" + a.NU + ";;0;" + std::to_string(a.Flaeche) + ";" +
         (a.EMZ < 0 ? "" : std::to_string(a.EMZ)) + ";;;" + kg + ";" + std::to_string(EZ) + "\r\n";
}

}  // namespace

void SchreibeGdbFest(const TLieferung& L, const std::string& Ordner) {
  for (std::size_t gi = 0; gi < L.Gemeinden.size(); ++gi) {
    int g = static_cast<int>(gi);
    const std::string& kg = L.Gemeinden[gi].Nummer;
    TZufall z(L.Opt.Seed * 17 + gi, 3);
    std::string gst;
    for (const auto& gs : L.Grundstuecke) {
      if (gs.Gemeinde != g) continue;
      for (const auto& a : Registriert(L, gs, z)) gst += ZeileFest(kg, gs.Haupt, gs.Unter, gs.G != gs.GdbGVertauscht, a, gs.EZ);
    }
    for (const auto& o : L.GdbOhneGrundstueck)
      if (o.Gemeinde == g) gst += ZeileFest(kg, o.Haupt, o.Unter, false, Ohne(o), o.EZ);
    SchreibeDatei(Ordner + "/GST" + kg + ".ASC", parzella::Utf8ToAnsi(gst));
    std::string eig;
    for (const auto& [ez, liste] : Eigentuemer(L, g))
      for (const auto& e : liste) {
        std::string kopf = kg + Rechts(kg, 5) + Rechts(std::to_string(ez), 5) + Rechts(std::to_string(e.Lnr), 4) + " " +
                           Rechts(std::to_string(e.Zaehler), 13) + Rechts(std::to_string(e.Nenner), 13);
        std::string text = e.Name + "_" + e.Vorname + "_" + e.Geburt + "_" + e.Adresse1 + "_" + e.Adresse2;
        for (const auto& s : Stuecke(text, 74)) eig += kopf + s + "\r\n";
      }
    SchreibeDatei(Ordner + "/EIG" + kg + ".ASC", eig);
  }
}

void SchreibeGdbCsv(const TLieferung& L, const std::string& Ordner) {
  for (std::size_t gi = 0; gi < L.Gemeinden.size(); ++gi) {
    int g = static_cast<int>(gi);
    const std::string& kg = L.Gemeinden[gi].Nummer;
    TZufall z(L.Opt.Seed * 17 + gi, 3);
    std::string gst = "KG-NR;GST-NR;G;BA;NU;TIND;IND;FLAECHE;EMZ;GFN;GFT;KG-EZ;EZ\r\n";
    for (const auto& gs : L.Grundstuecke) {
      if (gs.Gemeinde != g) continue;
      for (const auto& a : Registriert(L, gs, z)) gst += ZeileCsv(kg, gs.Nummer(), gs.G != gs.GdbGVertauscht, a, gs.EZ);
    }
    for (const auto& o : L.GdbOhneGrundstueck)
      if (o.Gemeinde == g) gst += ZeileCsv(kg, o.Nummer(), false, Ohne(o), o.EZ);
    SchreibeDatei(Ordner + "/GST" + kg + ".CSV", parzella::Utf8ToAnsi(gst));
    std::string eig =
        "KG;GB;EZ;LNR;ZAEHLER;NENNER;TITEL_VOR;NAME;VORNAME;TITEL_NACH;GEBURTSDATUM;VERTRETUNG;IST_JURISTISCH;BEZEICHNUNG;"
        "REGISTERART;REGISTERCODE;ADRESSE\r\n";
    TZufall za(L.Opt.Seed * 41 + gi, 9);
    auto q = [](const std::string& s) { return "\"" + s + "\""; };
    for (const auto& [ez, liste] : Eigentuemer(L, g))
      for (const auto& e : liste) {
        // Addresses come with and without a comma before the postcode, some with the country.
        std::string adresse = e.Adresse1 + (za.Chance(0.5) ? ", " : " ") + e.Adresse2 + (za.Chance(0.2) ? ", Österreich" : "");
        eig += kg + ";" + kg + ";" + std::to_string(ez) + ";" + std::to_string(e.Lnr) + ";" + std::to_string(e.Zaehler) + ";" +
               std::to_string(e.Nenner) + ";" + q(e.TitelVor) + ";" + q(e.Juristisch ? "" : e.Name) + ";" + q(e.Vorname) + ";" +
               q(e.TitelNach) + ";" + e.Geburt + ";" + q("") + ";" + (e.Juristisch ? "ja" : "nein") + ";" +
               q(e.Juristisch ? e.Name : "") + ";" + (e.Juristisch ? "GKZ" : "") + ";" + (e.Juristisch && ez == 800 ? L.Opt.PG : "") +
               ";" + q(adresse) + "\r\n";
      }
    SchreibeDatei(Ordner + "/EIG" + kg + ".CSV", eig);
  }
}

}  // namespace dkmgen
