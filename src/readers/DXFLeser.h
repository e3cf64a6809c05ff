// The drawing reader: the ENTITIES section of a DKM drawing, pair by pair, into the
// structure set of the community being processed. Boundary lines become vertices;
// parcel numbers, land-use symbols, boundary and fixed points are block references
// whose attributes carry the numbers; texts on layer "SB" are kept. While DXF output is
// selected, the lines of every INSERT and TEXT are copied to the drawing writer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/FormatSettings.h"
#include "readers/DXFLinien.h"
#include "readers/DXFPaarLeser.h"

namespace parzella {

class TStruktur;

// Where encoded entities go: the lines of one entity with CR LF, for the drawing(s)
// of community KG that take layer Layer.
class TDXFBlockZiel {
 public:
  virtual ~TDXFBlockZiel() = default;
  virtual void SchreibeBlock(const std::string& /*KG*/, const std::string& /*Layer*/, std::string_view /*Block*/) {}
};

// The drawing writer's entity buffer, as the reader feeds it; the writer is also the
// target of the entities that a buffer of its Vorbereiter encoded ahead.
class TDXFPuffer : public TDXFBlockZiel {
 public:
  virtual ~TDXFPuffer() = default;
  // A buffer that treats the entities as this one does but hands each, encoded as this
  // one would write it, to Ziel: a worker prepares a unit read ahead of its writing.
  // nullptr: this buffer writes nothing.
  virtual std::unique_ptr<TDXFPuffer> Vorbereiter(TDXFBlockZiel& /*Ziel*/) const { return nullptr; }
  virtual void PufferLeeren() {}
  virtual void PufferZeile(const std::string& /*CodeZeile*/, const std::string& /*Wert*/) {}
  virtual void TagErgaenzen(const std::string& /*Tag*/) {}
  virtual void TagSetzen(std::int32_t /*a*/, std::int32_t /*b*/, const std::string& /*TagA*/,
                         const std::string& /*TagB*/) {}
  virtual void PufferSchreiben(const std::string& /*KG*/, const std::string& /*Layer*/) {}
};

// What the reader asks the sheet analysis about the drawing being read. Without an
// analysis every file is known and every position belongs to the unit.
// A delivered sheet and the communities of the run that have pieces on it.
struct TBlattRahmen {
  std::string Datei;
  double RechtsMin = 0, HochMin = 0, RechtsMax = 0, HochMax = 0;
  std::vector<std::string> KGs;
};

class TBlattAuskunft {
 public:
  virtual ~TBlattAuskunft() = default;
  // Makes the file's sheet record current; false: the file is no known sheet.
  virtual bool SucheDateiInfo(const std::string& /*Dateiname*/) { return true; }
  virtual double MassstabFaktor() { return 1.0; }
  virtual TDateTime BlattDatum() { return 0; }
  // The community at a point: single lookup (Mehrfach false; Anzahl 255 when found) or
  // multiple lookup (Anzahl the hits, KGTreffer(1..Anzahl)); empty when none.
  virtual std::string KGAnPosition(bool /*Mehrfach*/, std::int32_t& Anzahl, double /*Rechts*/, double /*Hoch*/) {
    Anzahl = 1;
    return "99999";
  }
  virtual std::string KGTreffer(std::int32_t /*i*/) { return "99999"; }
  // For the drawing output: file name of the sheet at a point (empty in single-community
  // mode), and the extent of a community's polygon (false when it has none).
  virtual std::string BlattAnPosition(double /*Rechts*/, double /*Hoch*/) { return ""; }
  // The sheets that hold selected community pieces, for their frames in the drawings.
  virtual std::vector<TBlattRahmen> BlattRahmen() { return {}; }
  virtual bool KGAusdehnung(const std::string& /*KG*/, double& RechtsMin, double& HochMin, double& RechtsMax,
                            double& HochMax) {
    RechtsMin = HochMin = RechtsMax = HochMax = 0;
    return false;
  }
};

class TDXFLeser {
 public:
  TDXFLeser(TBlattAuskunft& Blatt, TDXFPuffer& Puffer);

  // Once per run: decimal character, copy to the writer, scale clean-up, edge as
  // community data (RandAlsKG), change data, chord tolerance of arcs.
  void InitDXFLeser(char Komma, bool Kopieren, bool Bereinigen, bool RandAlsKG, bool IstVA, double MinAbstand);
  // Reads one drawing into the structure set.
  void LeseDXFDatei(const std::string& Dateiname, bool NurMSDOS, TStruktur& S);

  std::int32_t FehlerPolylinienDatei() const { return fehlerDatei_; }
  std::int32_t FehlerPolylinienGesamt() const { return fehlerGesamt_; }

 private:
  enum class Art { Sonstige, Insert, Attrib, Text };

  bool Paar();
  void Puffere();
  bool IstPaar(std::int32_t Code, const char* Wert) const;

  void Insert();
  bool LeseAttribute(const std::function<void(std::int32_t Nr)>& Attribut);
  void UeberspringeBisSeqend(bool* Att1Tag = nullptr, bool* GoderS = nullptr);
  void GSTNummer(bool MitPfeil);
  void Nutzungssymbol(bool Adresse);
  void Grenzpunkt();
  void Festpunkt();
  void SonstigerInsert();
  void Text();
  void Schreibe(const std::string& KG);
  void SchreibeTreffer(const std::string& KG, std::int32_t Anzahl);

  TBlattAuskunft& blatt_;
  TDXFPuffer& puffer_;
  char komma_ = '.';
  bool kopieren_ = false;
  bool bereinigen_ = false;
  bool randAlsKG_ = false;
  bool istVA_ = false;
  double minAbstand_ = 0.01;
  std::int32_t fehlerDatei_ = 0;
  std::int32_t fehlerGesamt_ = 0;

  // The file being read.
  TDXFPaarLeser* l_ = nullptr;
  TStruktur* s_ = nullptr;
  std::string layer_;
  bool bereinigenDatei_ = false;
  double faktor_ = 1.0;
  Art art_ = Art::Sonstige;
  bool puffern_ = false;
  // The INSERT being read.
  std::string block_;
  std::string insLayer_;
  double insR_ = 0, insH_ = 0, insSkala_ = 1, insDrehung_ = 0;
  // The attribute being read.
  std::string attWert_, attTag_;
  double attR_ = 0, attH_ = 0, attR2_ = 0, attH2_ = 0, attDrehung_ = 0;
  bool attHat50_ = false, attHatAusrichtung_ = false, attHat10_ = false, attHat20_ = false;
};

}  // namespace parzella
