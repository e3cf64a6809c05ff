/*
 * Reads the ENTITIES section of one drawing pair by pair and sends each entity to a handler chosen
 * by its group-0 name. Lines, polylines and circles go to the structure set through
 * TStrukturLinien; INSERT and TEXT are parsed here. Paar is the only read step. While puffern_ is
 * set, it also hands each pair to the writer's buffer, rescaled by Puffere when scale clean-up
 * applies, and a handler then commits the buffered entity with Schreibe for the community at its
 * position. The state of the current entity (art_, block_, the ins and att fields) is reset after
 * each entity, and l_ and s_ are set only while LeseDXFDatei runs.
 */
#include "readers/DXFLeser.h"

#include <algorithm>
#include <cctype>

#include "core/StringDatei.h"
#include "topology/Struktur.h"

namespace parzella {

namespace {

// Vertices of boundary lines go into the structure set.
class TStrukturLinien : public TLinienZiel {
 public:
  explicit TStrukturLinien(TStruktur& s) : s_(s) {}
  std::int32_t NeuerBogen(double Radius, double Winkel, double R, double H) override {
    return s_.NeuerBogen(Radius, Winkel, R, H);
  }
  void NeuerLinienpunkt(std::int32_t b, bool neu, const std::string& layer, double r, double h) override {
    s_.NeuerLinienpunkt(b, neu, layer, r, h);
  }
  bool IstImKG(double r, double h) override { return s_.Lage().IstImKG(r, h); }

 private:
  TStruktur& s_;
};

// True when Name equals one of Namen; an empty list gives false.
bool EinerVon(const std::string& Name, std::initializer_list<const char*> Namen) {
  return std::any_of(Namen.begin(), Namen.end(), [&](const char* n) { return Name == n; });
}

// FIG072 counts only on layers NS and VS. Otherwise the name must be "FIG" plus exactly three
// digits, e.g. "FIG047" gives n = 47, which lies in 44..65, so true; "FIG41" fails the length
// check.
bool IstNutzungssymbol(const std::string& b, const std::string& layer) {
  if (b == "FIG072") return layer == "NS" || layer == "VS";
  if (b.size() != 6 || b.compare(0, 3, "FIG") != 0) return false;
  int n = 0;
  for (std::size_t i = 3; i < 6; ++i) {
    if (b[i] < '0' || b[i] > '9') return false;
    n = n * 10 + (b[i] - '0');
  }
  return n == 30 || n == 40 || n == 42 || (n >= 44 && n <= 65) || n == 78 || (n >= 83 && n <= 92) ||
         (n >= 94 && n <= 98);
}

// Counts n characters by letting LeseUtf8 advance pos, then cuts at the byte position reached,
// e.g. n = 2 on "NS1" gives "NS"; a shorter string comes back whole.
std::string Erste(const std::string& s, std::size_t n) {
  std::size_t pos = 0;
  for (std::size_t i = 0; i < n && pos < s.size(); ++i) LeseUtf8(s, pos);
  return s.substr(0, pos);
}

}  // namespace

TDXFLeser::TDXFLeser(TBlattAuskunft& Blatt, TDXFPuffer& Puffer) : blatt_(Blatt), puffer_(Puffer) {}

// Called once per run; fehlerGesamt_ counts failed polylines over every file read afterwards.
void TDXFLeser::InitDXFLeser(char Komma, bool Kopieren, bool Bereinigen, bool RandAlsKG, bool IstVA,
                             double MinAbstand) {
  komma_ = Komma;
  kopieren_ = Kopieren;
  bereinigen_ = Bereinigen;
  randAlsKG_ = RandAlsKG;
  istVA_ = IstVA;
  minAbstand_ = MinAbstand;
  fehlerGesamt_ = 0;
}

// Needs l_, so it is valid only during LeseDXFDatei.
bool TDXFLeser::IstPaar(std::int32_t Code, const char* Wert) const { return l_->Code == Code && l_->Wert == Wert; }

// Reads the next pair, and hands it to the writer's buffer while an entity is copied:
// every pair of the entity and of its ATTRIB and SEQEND entities, not the next
// entity's group 0.
bool TDXFLeser::Paar() {
  const bool ok = l_->LesePaar();
  if (!ok) return false;
  // The conversion happens before buffering, so the copied TEXT carries the converted value too.
  if (art_ == Art::Text && l_->Code == 1) l_->Wert = KonvertiereText(l_->Wert);
  // In FIG041 the attribute tag OBJNR is renamed before buffering, so the drawing copy gets ADRNR.
  if (block_ == "FIG041" && art_ == Art::Attrib && l_->Code == 2 && l_->Wert == "OBJNR") l_->Wert = "ADRNR";
  // Inside an INSERT, ATTRIB and SEQEND are buffered as part of it. Any other group 0 starts the
  // next entity and returns unbuffered.
  if (l_->Code == 0) {
    if (l_->Wert == "ATTRIB" && (art_ == Art::Insert || art_ == Art::Attrib))
      art_ = Art::Attrib;
    else if (l_->Wert == "SEQEND" && (art_ == Art::Insert || art_ == Art::Attrib))
      art_ = Art::Sonstige;
    else
      return true;
  }
  if (puffern_) Puffere();
  return true;
}

// Rescales only when copying, when clean-up applies to this file, and never group 0. Example with
// faktor_ 2 and insR_ 100: attribute x 110 becomes 100 + 10/2 = 105, and an INSERT scale of 2
// becomes 1.
void TDXFLeser::Puffere() {
  std::string wert = l_->Wert;
  if (kopieren_ && bereinigenDatei_ && l_->Code != 0) {
    const std::int32_t c = l_->Code;
    auto zahl = [&] { return c == 10 || c == 11 || c == 20 || c == 21 ? l_->Koordinate() : l_->Zahl(); };
    auto setze = [&](double v) { wert = FloatToStrKomma(v, 6, komma_); };
    if (art_ == Art::Insert && (c == 41 || c == 42 || c == 43)) setze(zahl() / faktor_);
    if (art_ == Art::Attrib) {
      if (c == 10 || c == 11) setze(insR_ + (zahl() - insR_) / faktor_);
      if (c == 20 || c == 21) setze(insH_ + (zahl() - insH_) / faktor_);
      if (c == 40) setze(zahl() / faktor_);
    }
    if (art_ == Art::Text && c == 40) setze(zahl() / faktor_);
  }
  puffer_.PufferZeile(l_->CodeZeile, wert);
}

// Change data never writes to the drawing. The layer is insLayer_, which Text also sets.
void TDXFLeser::Schreibe(const std::string& KG) {
  if (kopieren_ && !istVA_) puffer_.PufferSchreiben(KG, insLayer_);
}

void TDXFLeser::LeseDXFDatei(const std::string& Dateiname, bool NurMSDOS, TStruktur& S) {
  // Failed polylines are counted per file from here.
  fehlerDatei_ = 0;
  const bool bekannt = blatt_.SucheDateiInfo(DateiName(Dateiname));
  faktor_ = blatt_.MassstabFaktor();
  // With a factor of exactly 1 there is nothing to rescale, so Puffere leaves values as read.
  bereinigenDatei_ = bereinigen_ && faktor_ != 1.0;
  TDXFPaarLeser leser(Dateiname, NurMSDOS, komma_);
  l_ = &leser;
  s_ = &S;
  // The members point at this call's reader only while it runs, also when it throws.
  struct TZuruecksetzen {
    TDXFLeser& r;
    ~TZuruecksetzen() {
      r.l_ = nullptr;
      r.s_ = nullptr;
    }
  } zuruecksetzen{*this};
  // Clears state a previous file may have left mid-entity.
  puffern_ = false;
  art_ = Art::Sonstige;
  block_.clear();

  bool gefunden = false;
  // Scans for a SECTION pair followed by the name ENTITIES. Another section name is just scanned
  // past.
  while (!gefunden && Paar()) {
    if (!IstPaar(0, "SECTION")) continue;
    if (!Paar()) break;
    gefunden = IstPaar(2, "ENTITIES");
  }
  if (!gefunden) leser.Fehler("die Zeichnung hat keinen Abschnitt ENTITIES (leer, abgeschnitten oder keine DXF-Datei)");
  // A drawing cut off anywhere misses its last lines; it must not pass as read.
  bool sectionEnde = false, dateiEnde = false;
  // For a file that is no known sheet, no entity is read and no ENDSEC or EOF check is made.
  if (bekannt) {
    TStrukturLinien linien(S);
    TLinienOptionen o;
    o.Komma = komma_;
    o.Toleranz = minAbstand_;
    while (true) {
      // Handlers return with the next group 0 already read, so only non-zero pairs need reading
      // here.
      if (l_->Code != 0) {
        if (!Paar()) break;
        continue;
      }
      const std::string& e = l_->Wert;
      if (e == "INSERT") {
        Insert();
      } else if (e == "TEXT") {
        Text();
      } else if (e == "LINE") {
        // LINE is not copied: puffern_ is false here, and the buffer is emptied.
        if (kopieren_) puffer_.PufferLeeren();
        LeseLINE(*l_, linien, o, layer_);
      } else if (e == "POLYLINE" || e == "LWPOLYLINE") {
        const bool ok = e == "POLYLINE" ? LesePOLYLINE(*l_, linien, o, layer_) : LeseLWPOLYLINE(*l_, linien, o, layer_);
        // A rejected polyline counts for this file and for the run.
        if (!ok) {
          ++fehlerDatei_;
          ++fehlerGesamt_;
        }
      } else if (e == "CIRCLE") {
        LeseCIRCLE(*l_, linien, o, layer_);
      } else if (e == "EOF") {
        dateiEnde = true;
        break;
      } else {
        // ENDSEC and unknown entities go to Verwerfen; the loop keeps going until EOF or the end
        // of the pairs.
        if (e == "ENDSEC") sectionEnde = true;
        l_->Verwerfen();
      }
      // Without this reset, the pairs of a following unhandled entity would still be buffered.
      puffern_ = false;
      art_ = Art::Sonstige;
      block_.clear();
    }
    if (!sectionEnde) leser.Fehler("der Abschnitt ENTITIES endet ohne ENDSEC (Datei abgeschnitten?)");
    if (!dateiEnde) leser.Fehler("die Zeichnung endet ohne EOF (Datei abgeschnitten?)");
  }
}

// ---------------------------------------------------------------------------------
// INSERT

void TDXFLeser::Insert() {
  // The INSERT pair was read before this call, so it is buffered by hand after emptying the
  // buffer.
  puffern_ = kopieren_;
  art_ = Art::Insert;
  if (puffern_) {
    puffer_.PufferLeeren();
    puffer_.PufferZeile(l_->CodeZeile, l_->Wert);
  }
  block_.clear();
  // The insert layer defaults to the last layer seen; group 8 updates both fields.
  insLayer_ = layer_;
  insR_ = insH_ = insDrehung_ = 0;
  insSkala_ = 1;
  // Stops at the first group 0: ATTRIB, SEQEND or the next entity.
  while (Paar() && l_->Code != 0) {
    switch (l_->Code) {
      case 2: block_ = l_->Wert; break;
      case 8: insLayer_ = layer_ = l_->Wert; break;
      case 10: insR_ = l_->Koordinate(); break;
      case 20: insH_ = l_->Koordinate(); break;
      case 41: insSkala_ = l_->Zahl(); break;
      case 50: insDrehung_ = l_->Zahl(); break;
      default: break;
    }
  }
  const std::string& b = block_;
  // RN blocks count as numbers only with randAlsKG_. Otherwise they reach SonstigerInsert, which
  // sets their tags. FIG041 fails IstNutzungssymbol and gets its own branch.
  if (EinerVon(b, {"GN1", "GN1G", "GN2", "GN2G"}) || (randAlsKG_ && EinerVon(b, {"RN1", "RN1G", "RN2", "RN2G"})))
    GSTNummer(false);
  else if (EinerVon(b, {"GNP", "GNPG"}) || (randAlsKG_ && EinerVon(b, {"RNP", "RNPG"})))
    GSTNummer(true);
  else if (IstNutzungssymbol(b, insLayer_))
    Nutzungssymbol(false);
  else if (b == "FIG041")
    Nutzungssymbol(true);
  else if (EinerVon(b, {"FIG020", "FIG024", "FIG025", "FIG124", "FIG220", "FIG224", "FIG225", "FIG130"}))
    Grenzpunkt();
  else if (EinerVon(b, {"FIG017", "FIG014", "FIG011", "FIG012", "FIG013", "FIG018"}))
    Festpunkt();
  else
    SonstigerInsert();
}

// For each ATTRIB it resets the att fields, reads pairs to the next group 0 and calls Attribut
// with a 1-based number. It then skips SEQEND's pairs and returns false when the file ended (Code
// negative).
bool TDXFLeser::LeseAttribute(const std::function<void(std::int32_t Nr)>& Attribut) {
  std::int32_t nr = 0;
  while (IstPaar(0, "ATTRIB")) {
    attWert_.clear();
    attTag_.clear();
    attR_ = attH_ = attR2_ = attH2_ = attDrehung_ = 0;
    attHat50_ = attHatAusrichtung_ = attHat10_ = attHat20_ = false;
    while (Paar() && l_->Code != 0) {
      switch (l_->Code) {
        case 1: attWert_ = l_->Wert; break;
        case 2: attTag_ = l_->Wert; break;
        case 10: attR_ = l_->Koordinate(); attHat10_ = true; break;
        case 20: attH_ = l_->Koordinate(); attHat20_ = true; break;
        case 11: attR2_ = l_->Koordinate(); attHatAusrichtung_ = true; break;
        case 21: attH2_ = l_->Koordinate(); attHatAusrichtung_ = true; break;
        case 50: attDrehung_ = l_->Zahl(); attHat50_ = true; break;
        default: break;
      }
    }
    Attribut(++nr);
  }
  if (IstPaar(0, "SEQEND"))
    while (Paar() && l_->Code != 0) {
    }
  return l_->Code >= 0;
}

// Without ATTRIB nothing is read. Otherwise every pair up to SEQEND is scanned for group-2 tags,
// and then SEQEND's own pairs are skipped.
void TDXFLeser::UeberspringeBisSeqend(bool* Att1Tag, bool* GoderS) {
  if (!IstPaar(0, "ATTRIB")) return;
  while (Paar()) {
    if (l_->Code == 2) {
      if (Att1Tag && l_->Wert == "ATT1_TAG") *Att1Tag = true;
      if (GoderS && (l_->Wert == "G" || l_->Wert == "S")) *GoderS = true;
    }
    if (IstPaar(0, "SEQEND")) break;
  }
  while (Paar() && l_->Code != 0) {
  }
}

void TDXFLeser::GSTNummer(bool MitPfeil) {
  std::int32_t anzahl = 0;
  std::string kg = blatt_.KGAnPosition(false, anzahl, insR_, insH_);
  // With no community, nothing is written or recorded, and the attributes are left to the main
  // loop.
  if (kg.empty()) return;
  // Numbers without attributes are ignored.
  if (!IstPaar(0, "ATTRIB")) return;
  TGSTNummer n;
  // Block names ending in G (GN1G, GNPG …) set Art "G".
  const bool g = !block_.empty() && block_.back() == 'G';
  // Arrow numbers start unrotated. Others take the insert's rotation, and any attribute with group
  // 50 overrides both.
  double textR = insR_, textH = insH_, drehung = MitPfeil ? 0.0 : insDrehung_;
  std::string nummer, unter;
  bool getaggt = false;
  const bool ok = LeseAttribute([&](std::int32_t nr) {
    if (attHat50_) drehung = attDrehung_;
    // Arrow numbers place their text at the attribute's alignment point when it has one.
    const double posR = MitPfeil && attHatAusrichtung_ ? attR2_ : attR_;
    const double posH = MitPfeil && attHatAusrichtung_ ? attH2_ : attH_;
    // By default attribute 1 is the number and attribute 2 the subnumber. A tag G (or S without
    // arrow) or U overrides this in any order.
    if (nr == 1) {
      nummer = attWert_;
      if (MitPfeil) {
        textR = posR;
        textH = posH;
      }
    }
    if (nr == 2 && unter.empty()) unter = attWert_;
    if (attTag_ == "G" || (!MitPfeil && attTag_ == "S")) {
      nummer = attWert_;
      getaggt = true;
      if (MitPfeil) {
        textR = posR;
        textH = posH;
      }
    } else if (attTag_ == "U") {
      unter = attWert_;
    } else if (nr == 1 && kg == "99999") {
      kg = attTag_;
    }
  });
  if (!ok) return;
  // When no attribute carried a number tag, the buffer is told which tags to give: arrows G (and
  // GKU when named …G), GN1/RN1 G, the rest S and U.
  if (!getaggt && kopieren_) {
    if (MitPfeil)
      g ? puffer_.TagSetzen(1, 2, "G", "GKU") : puffer_.TagSetzen(1, -1, "G", "");
    else if (EinerVon(block_, {"GN1", "GN1G", "RN1", "RN1G"}))
      puffer_.TagSetzen(1, -1, "G", "");
    else
      puffer_.TagSetzen(1, 2, "S", "U");
  }
  // The entity is committed to the drawing before the number is recorded.
  Schreibe(kg);
  n.TextRechts = textR;
  n.TextHoch = textH;
  n.Rechts = insR_;
  n.Hoch = insH_;
  n.Drehung = drehung;
  n.Art.Setze(g ? "G" : "");
  n.Layer.Setze(Erste(insLayer_, 2));
  n.Nummer.Setze(nummer);
  n.Unternummer.Setze(unter);
  n.KG.Setze(kg);
  n.Datum = blatt_.BlattDatum();
  s_->NeueGSTNummer(n);
  if (MitPfeil) {
    TSymbol pfeil;
    pfeil.Name.Setze("GNP");
    pfeil.Layer.Setze(Erste(insLayer_, 2));
    pfeil.Rechts = insR_;
    pfeil.Hoch = insH_;
    pfeil.Drehung = insDrehung_;
    pfeil.Massstab = insSkala_;
    // Links the arrow to the number count after NeueGSTNummer added this one.
    pfeil.GSTNummer = s_->GSTNummern.NumItems();
    s_->NeuesSymbol(pfeil);
  }
}

void TDXFLeser::Nutzungssymbol(bool Adresse) {
  std::int32_t anzahl = 0;
  const std::string kg = blatt_.KGAnPosition(false, anzahl, insR_, insH_);
  if (kg.empty()) return;
  std::int32_t nummer = 0;
  if (IstPaar(0, "ATTRIB")) {
    while (Paar()) {
      // Only addresses read a number: the last group-1 value, or -1 when it is no integer.
      if (Adresse && l_->Code == 1) {
        try {
          nummer = StrToIntKomma(Trim(l_->Wert), komma_);
        } catch (const EKonvertierungsFehler&) {
          nummer = -1;
        }
      }
      if (IstPaar(0, "SEQEND")) break;
    }
    while (Paar() && l_->Code != 0) {
    }
  }
  // A file cut off inside the symbol records nothing.
  if (l_->Code < 0) return;
  Schreibe(kg);
  // The drawing copy is written for any layer, but only NS, VS, RS (with randAlsKG_) or any
  // change-data symbol is recorded.
  if (insLayer_ == "NS" || insLayer_ == "VS" || (randAlsKG_ && insLayer_ == "RS") || istVA_) {
    TNutzungsSymbol s;
    s.Name.Setze(block_);
    s.KG.Setze(kg);
    s.Layer.Setze(Erste(insLayer_, 2));
    s.Rechts = insR_;
    s.Hoch = insH_;
    s.Drehung = insDrehung_;
    s.Massstab = insSkala_;
    s.Nummer = nummer;
    s_->NeuesNutzungsSymbol(s);
  }
}

void TDXFLeser::Grenzpunkt() {
  std::int32_t anzahl = 0;
  // Multiple lookup: a point on a boundary can belong to several communities, and it is skipped
  // only when no name and no hit came back.
  const std::string kg = blatt_.KGAnPosition(true, anzahl, insR_, insH_);
  if (kg.empty() && anzahl == 0) return;
  TGrenzpunkt g;
  std::string nummer, tag, text;
  bool korrigiert = false;
  double dr = 0, dh = 0;
  // Offsets shrink by the factor exactly when Puffere rescales the copied attributes, e.g. f 2,
  // attR_ 110, insR_ 100 gives dr 5.
  const double f = bereinigenDatei_ && kopieren_ ? faktor_ : 1.0;
  const bool ok = LeseAttribute([&](std::int32_t nr) {
    if (nr == 1) {
      nummer = attWert_;
      tag = attTag_;
    }
    if (attTag_ == "ATT1_TAG") {
      tag = attWert_;
      korrigiert = true;
    } else if (attTag_ == "PNUM") {
      nummer = attWert_;
    } else if (attTag_ == "SGNR" || attTag_ == "TEXT") {
      text = attWert_;
    }
    // The last attribute with positions wins, and an alignment point overrides its 10/20 position.
    if (attHat10_) dr = (attR_ - insR_) / f;
    if (attHat20_) dh = (attH_ - insH_) / f;
    if (attHatAusrichtung_) {
      dr = (attR2_ - insR_) / f;
      dh = (attH2_ - insH_) / f;
    }
  });
  if (!ok) return;
  // FIG124 and FIG130 get no PNUM tag, and none is added when an ATT1_TAG attribute exists.
  if (!korrigiert && kopieren_ && EinerVon(block_, {"FIG020", "FIG024", "FIG025", "FIG220", "FIG224", "FIG225"}))
    puffer_.TagErgaenzen("PNUM");
  SchreibeTreffer(kg, anzahl);
  g.Name.Setze(block_);
  g.Nummer.Setze(nummer);
  g.Tag.Setze(tag);
  g.Text.Setze(text);
  g.DRechts = dr;
  g.DHoch = dh;
  s_->NeuerGrenzpunkt(g, insR_, insH_);
}

// A point on the boundary between communities goes into the drawing of each of them.
void TDXFLeser::SchreibeTreffer(const std::string& KG, std::int32_t Anzahl) {
  // Below two hits the entity is written once under KG; with three hits Schreibe runs for
  // KGTreffer(1), (2) and (3).
  if (Anzahl < 2) {
    Schreibe(KG);
    return;
  }
  for (std::int32_t i = 1; i <= Anzahl; ++i) Schreibe(blatt_.KGTreffer(i));
}

void TDXFLeser::Festpunkt() {
  std::int32_t anzahl = 0;
  const std::string kg = blatt_.KGAnPosition(true, anzahl, insR_, insH_);
  if (kg.empty() && anzahl == 0) return;
  std::string nummer, tag;
  bool korrigiert = false;
  const bool ok = LeseAttribute([&](std::int32_t nr) {
    if (nr == 1) {
      nummer = attWert_;
      tag = attTag_;
    }
    if (attTag_ == "ATT1_TAG") {
      tag = attWert_;
      korrigiert = true;
    } else if (attTag_ == "PNUM") {
      nummer = attWert_;
    }
  });
  if (!ok) return;
  if (!korrigiert && kopieren_) puffer_.TagErgaenzen("PNUM");
  SchreibeTreffer(kg, anzahl);
  // A leading drawing control ("%%U" underlines the number, "%%%" is a percent sign)
  // is no part of it; "%%" before a digit is.
  if (nummer.size() >= 3 && nummer.rfind("%%", 0) == 0 &&
      (std::isalpha(static_cast<unsigned char>(nummer[2])) || nummer[2] == '%'))
    nummer = nummer.substr(3);
  TFestpunkt f;
  f.Rechts = insR_;
  f.Hoch = insH_;
  f.Name.Setze(block_);
  f.Nummer.Setze(nummer);
  f.Tag.Setze(tag);
  s_->NeuerFestpunkt(f);
}

// Other inserts are copied with the tags their attributes lack (DATUM for MBNR, H and G for HNU, G
// or S/U for RN). Only layer SS is recorded as a symbol.
void TDXFLeser::SonstigerInsert() {
  std::int32_t anzahl = 0;
  const std::string kg = blatt_.KGAnPosition(false, anzahl, insR_, insH_);
  if (kg.empty()) return;
  bool att1Tag = false, gOderS = false;
  UeberspringeBisSeqend(&att1Tag, &gOderS);
  if (l_->Code < 0) return;
  if (kopieren_) {
    if (!att1Tag && block_ == "MBNR") puffer_.TagErgaenzen("DATUM");
    if (!att1Tag && block_ == "HNU") {
      puffer_.TagErgaenzen("H");
      puffer_.TagSetzen(2, -1, "G", "");
    }
    if (!gOderS && EinerVon(block_, {"RN1", "RN1G"})) puffer_.TagSetzen(1, -1, "G", "");
    if (!gOderS && EinerVon(block_, {"RN2", "RN2G"})) puffer_.TagSetzen(1, 2, "S", "U");
  }
  Schreibe(kg);
  if (insLayer_ == "SS") {
    TSymbol s;
    s.Name.Setze(block_);
    s.Layer.Setze(Erste(insLayer_, 2));
    s.Rechts = insR_;
    s.Hoch = insH_;
    s.Drehung = insDrehung_;
    s.Massstab = insSkala_;
    s.Verweis = -1;
    s.GSTNummer = -1;
    s_->NeuesSymbol(s);
  }
}

// ---------------------------------------------------------------------------------
// TEXT

void TDXFLeser::Text() {
  puffern_ = kopieren_;
  art_ = Art::Text;
  block_.clear();
  if (puffern_) {
    puffer_.PufferLeeren();
    puffer_.PufferZeile(l_->CodeZeile, l_->Wert);
  }
  TText t;
  std::string text;
  double r = 0, h = 0, r2 = 0, h2 = 0;
  bool ausrichtungspunkt = false;
  std::int32_t horizontal = 0, vertikal = 0;
  // Defaults for a TEXT without groups 40 or 50.
  t.Hoehe = 2;
  t.Drehung = 0;
  std::string layer = layer_;
  while (Paar() && l_->Code != 0) {
    switch (l_->Code) {
      case 1: text = l_->Wert; break;
      case 8: layer = layer_ = l_->Wert; break;
      case 10: r = l_->Koordinate(); break;
      case 20: h = l_->Koordinate(); break;
      case 11: r2 = l_->Koordinate(); ausrichtungspunkt = true; break;
      case 21: h2 = l_->Koordinate(); ausrichtungspunkt = true; break;
      case 40: t.Hoehe = l_->Zahl(); break;
      case 50: t.Drehung = l_->Zahl(); break;
      case 72: horizontal = l_->Ganzzahl(); break;
      case 73: vertikal = l_->Ganzzahl(); break;
      default: break;
    }
  }
  if (l_->Code < 0) return;
  char16_t code = u'9';
  // With an alignment point, the text sits there and gets a code from tabelle, with horizontal as
  // the row and vertical as the column. "Middle" (4) on the baseline becomes row 1, column 1;
  // aligned and fit (3, 5) become row 2; bottom (1) is treated as baseline. Example: horizontal 1,
  // vertical 3 gives '4'; anything out of range gives '9'.
  if (ausrichtungspunkt) {
    if (horizontal == 4 && vertikal == 0) {
      horizontal = 1;
      vertikal = 2;
    } else if (horizontal == 4) {
      horizontal = 1;
    } else if (horizontal == 3 || horizontal == 5) {
      horizontal = 2;
    }
    if (vertikal == 1) vertikal = 0;
    static const char16_t tabelle[3][3] = {{u'9', u'1', u'5'}, {u'8', u'0', u'4'}, {u'A', u'2', u'6'}};
    const int spalte = vertikal == 0 ? 0 : vertikal == 2 ? 1 : vertikal == 3 ? 2 : -1;
    code = (horizontal >= 0 && horizontal <= 2 && spalte >= 0) ? tabelle[horizontal][spalte] : u'9';
    t.Rechts = r2;
    t.Hoch = h2;
  } else {
    t.Rechts = r;
    t.Hoch = h;
  }
  t.Ausrichtung = code;
  // The text is kept to its first 50 characters.
  t.Text.Setze(Erste(text, 50));
  TStruktur::TextPlatzieren(t);
  std::int32_t anzahl = 0;
  // The community is looked up at the text's position after TextPlatzieren.
  const std::string kg = blatt_.KGAnPosition(false, anzahl, t.Rechts, t.Hoch);
  if (kg.empty()) return;
  // Schreibe writes under insLayer_, so the text's layer is put there.
  insLayer_ = layer;
  Schreibe(kg);
  // The text is copied on any layer but recorded only on layer SB.
  if (layer == "SB") s_->NeuerText(t);
}

}  // namespace parzella
