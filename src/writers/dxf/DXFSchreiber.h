// The drawing output: one DXF drawing (AutoCAD R12) per community with the header from
// the template "DKM_Header.DXF", the block references and texts of the input copied
// while the reader reads them, and the topology as closed polylines on fixed layers
// with error layers, error symbols and, on request, an error list file.
//
// Every file is whole or not there. The drawings a unit touches are written under
// temporary names and put in place together when the unit ends; a unit that fails
// (Abbruch, or a next unit or the run's end without BeendeEinheit) leaves the drawings
// of the previous run as they were. The run-wide files ("FEHLER.TXT", "GST.TXT",
// "NUTZ_FL.TXT") take a unit's lines only when the unit ends and are put in place by
// SchliesseLauf.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/SichereDatei.h"
#include "readers/DXFLeser.h"
#include "run/Stufen.h"
#include "writers/dxf/DXFElementPuffer.h"

namespace parzella {

class THauptModell;
class TTopologieStufen;
class TPolyArray;

class TDXFSchreiber : public TZielSchreiber, public TDXFPuffer {
 public:
  TDXFSchreiber(THauptModell& Modell, TTopologieStufen& Stufen);
  ~TDXFSchreiber() override;

  // The writer protocol of the run.
  void Oeffne() override;                                                   // InitDXFSchreiber
  void BeginneEinheit(const std::string& K, bool NichtBlattEingabe) override;  // BeginneKG
  void SchreibeEinheit(const std::string& K) override;                      // SchreibeKGTopologie
  void BeendeEinheit() override;                                            // BeendeKG
  void SchliesseLauf() override;                                            // BeendeDXF
  // The unit failed: what it wrote is dropped, its drawings stay as they were.
  void Abbruch() override;

  // The entity buffer the reader fills while a unit is written as it is read.
  void PufferLeeren() override { element_.PufferLeeren(); }
  void PufferZeile(const std::string& CodeZeile, const std::string& Wert) override {
    element_.PufferZeile(CodeZeile, Wert);
  }
  void TagErgaenzen(const std::string& Tag) override { element_.TagErgaenzen(Tag); }
  void TagSetzen(std::int32_t a, std::int32_t b, const std::string& TagA, const std::string& TagB) override {
    element_.TagSetzen(a, b, TagA, TagB);
  }
  void PufferSchreiben(const std::string& KG, const std::string& Layer) override { element_.PufferSchreiben(KG, Layer); }
  // A buffer of its own for a unit read ahead: its entities, encoded, wait in Ziel.
  std::unique_ptr<TDXFPuffer> Vorbereiter(TDXFBlockZiel& Ziel) const override;
  // An encoded entity (lines with CR LF) into the community's drawing(s) for the layer.
  void SchreibeBlock(const std::string& K, const std::string& Layer, std::string_view Block) override;

  // Drawing file name of a community: folder + K + " " + name (20 characters) + ".DXF".
  std::string DateiName(const std::string& K, int Teil) const;

 private:
  // The files of a slot belong to the unit's pending files.
  struct Slot {
    std::string Schluessel;
    std::array<TSichereDatei*, 2> Dateien{};
  };
  // A file that collects lines over the run; the current unit's lines wait in Einheit.
  struct LaufDatei {
    std::unique_ptr<TSichereDatei> Datei;
    std::string Einheit;
  };
  struct FehlerKG {
    std::string KG;
    bool Struktur = false;
    bool Punkte = false;
  };

  void LadeLayerTabelle(const std::string& Datei);
  void LayerFlags(const std::string& Layer, bool& Datei1, bool& Datei2);
  Slot& WaehleDatei(std::string K);
  TSichereDatei& EinheitDatei(const std::string& Pfad, TSichereDatei::TModus Modus);
  LaufDatei& Laufdatei(const std::string& Name);
  void VerwirfEinheit();
  void SchreibeZeile(LaufDatei& d, const std::string& Zeile);
  void Zeilen(const std::string& K, const std::string& Layer, const std::vector<std::string>& Zeilen);
  void Ring(const TPolyArray& a, std::int32_t Index, const std::string& K, const std::string& Layer);
  void SchreibeSonstigeGrenzen();
  void SchreibeBlattgrenzen();
  void Fehlersymbol(const std::string& K, const std::string& Layer, double R, double H);
  void Fehlerzeile(std::int32_t Nummer, const std::string& Text, double R, double H);
  void Text(const std::string& K, const std::string& Layer, const std::string& Text, double R, double H);
  void MerkeFehler(const std::string& KG, bool Struktur, bool Punkte);
  void PolygonFehler(const TPolyArray& a, std::int32_t i, std::int32_t Basis, bool Schnittpunkt,
                     const std::string& Layer, bool Zeichnen);
  std::string Zahl(double Wert) const;
  void SchreibeNutzungsflaechen();
  void SchreibeGrundstuecke();
  void SchreibeKG();
  void SchreibeFehlerpunkte();
  void SchreibeZusatzdateien();
  void SchreibeFehlerprotokoll();

  THauptModell& m_;
  TTopologieStufen& stufen_;
  std::string ordner_;
  struct LayerEintrag {
    std::string Name;
    bool Datei1 = false, Datei2 = false;
  };
  std::vector<LayerEintrag> layer_;
  std::string letzterLayer_;
  bool letzt1_ = true, letzt2_ = false;
  std::string block_;                // the lines of Zeilen, encoded
  std::string ring_;                 // the lines of Ring, encoded
  std::array<Slot, 2> slots_;
  // Drawings the current unit writes, by path, in the order first touched.
  std::vector<std::pair<std::string, std::unique_ptr<TSichereDatei>>> einheitDateien_;
  std::map<std::string, LaufDatei> laufDateien_;  // by file name
  int letzterSlot_ = -1;
  bool eineDatei_ = true;
  std::string kg_;
  std::vector<FehlerKG> fehlerKG_;
  LaufDatei* fehlerDatei_ = nullptr;  // "FEHLER.TXT" when the error list is written
  bool offen_ = false;
  TDXFElementPuffer element_;
};

}  // namespace parzella
