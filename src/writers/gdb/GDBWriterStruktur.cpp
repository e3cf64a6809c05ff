/*
 * Fills the shape column of rows in a personal geodatabase layer table and keeps the layer's grid
 * spatial index and catalogue extent in step. Bereite runs once, from the first Do operation or
 * UpdateGeomIndex. It reads the table's row in GDB_GeomColumns, resolves the shape, text, rotation
 * and object ID columns, opens the index table and sets up a TStrukturToShape. Each Do operation
 * fills that converter's buffer and stores its bytes in the current row. UpdateGeomIndex adds the
 * grid entry of the current row and widens an extent kept in memory, which UpdateBounds merges
 * into the catalogue.
 */
#include "writers/gdb/GDBWriterStruktur.h"

#include <algorithm>
#include <cmath>

#include "platform/jet/Ado.h"
#include "platform/jet/JetFormat.h"
#include "platform/jet/JetTypen.h"
#include "topology/Struktur.h"
#include "writers/gdb/ShapeWriterStruktur.h"

namespace parzella {

using jet::EJetFehler;
using jet::TAdoTabelle;
using jet::TJetWert;

TGDBGeomUpdate::TGDBGeomUpdate(jet::TAdoVerbindung& Verbindung, jet::TAdoTabelle& Tabelle)
    : FVerbindung(Verbindung), FTable(&Tabelle) {}

TGDBGeomUpdate::~TGDBGeomUpdate() = default;

// Example with grid size 100: distance 250 gives trunc 2.5 = 2; distance -150 gives trunc -1.5 =
// -1, which is negative and so becomes -2.
std::int32_t TGDBGeomUpdate::Zelle(double Abstand, double GridSize) {
  const double t = std::trunc(Abstand / GridSize);
  const auto z = static_cast<std::int32_t>(t);
  return t < 0 ? z - 1 : z;
}

std::string TGDBGeomUpdate::ZeilenumbruecheCRLF(const std::string& Text) {
  std::string r;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    const char c = Text[i];
    if (c != '\r' && c != '\n') {
      r += c;
      continue;
    }
    // a pair of different break characters is one break
    if (i + 1 < Text.size() && (Text[i + 1] == '\r' || Text[i + 1] == '\n') && Text[i + 1] != c) ++i;
    // Example: "A\r\n\nB" becomes "A\r\n\r\nB". The CR LF pair is merged into one break, and the
    // lone LF that follows is a break of its own.
    r += "\r\n";
  }
  return r;
}

// bereit_ is set only at the end, so a call that throws leaves the object unprepared, and the next
// call runs every lookup again.
void TGDBGeomUpdate::Bereite() {
  if (bereit_) return;
  const std::string tabelle = FTable->TabellenName;
  {
    TAdoTabelle katalog(FVerbindung);
    katalog.TabellenName = "GDB_GeomColumns";
    katalog.Oeffne();
    const int name = katalog.FindeFeld("TableName"), feld = katalog.FindeFeld("FieldName"),
              ox = katalog.FindeFeld("IdxOriginX"), oy = katalog.FindeFeld("IdxOriginY"),
              gs = katalog.FindeFeld("IdxGridSize");
    // All five catalogue columns must exist before any row is read.
    if (name < 0 || feld < 0 || ox < 0 || oy < 0 || gs < 0)
      throw EJetFehler("GDB_GeomColumns: eine der Spalten TableName, FieldName, IdxOriginX, IdxOriginY, IdxGridSize fehlt");
    bool gefunden = false;
    for (katalog.Erste(); !katalog.Ende(); katalog.Naechste()) {
      // The first catalogue row whose TableName matches the layer table is used, and the loop
      // stops there.
      if (!jet::GleicherName(katalog.Feld(name).AlsText(), tabelle)) continue;
      FShapeFieldName = katalog.Feld(feld).AlsText();
      FIdxOriginX = katalog.Feld(ox).AlsDouble();
      FIdxOriginY = katalog.Feld(oy).AlsDouble();
      FIdxGridSize = katalog.Feld(gs).AlsDouble();
      gefunden = true;
      break;
    }
    if (!gefunden) throw EJetFehler("GDB_GeomColumns hat keine Zeile für \"" + tabelle + "\"");
  }
  // The negated test also rejects NaN, because NaN > 0 is false. It also keeps Zelle from dividing
  // by zero.
  if (!(FIdxGridSize > 0)) throw EJetFehler("GDB_GeomColumns: die Rastergröße von \"" + tabelle + "\" ist nicht positiv");
  FShapeFieldIndex = FTable->FindeFeld(FShapeFieldName);
  if (FShapeFieldIndex < 0) throw EJetFehler("die Geometriespalte \"" + FShapeFieldName + "\" fehlt");
  // Text and rotation columns are optional. An index of -1 makes DoTextPoint and DoOrientedPoint
  // leave them unset.
  FTextFieldIndex = FTable->FindeFeld(FTextFieldName);
  FRotationFieldIndex = FTable->FindeFeld(FRotationFieldName);
  // The object ID column is the first field of the index whose name is exactly FDO_OBJECTID.
  for (const auto& i : FTable->IndexDefs())
    if (i.Name == "FDO_OBJECTID" && !i.Felder.empty()) {
      FObjectIDFieldName = i.Felder.front();
      break;
    }
  if (FObjectIDFieldName.empty()) throw EJetFehler("der Index \"FDO_OBJECTID\" fehlt");
  FOIDIndex = FTable->FindeFeld(FObjectIDFieldName);
  FIndexTable = std::make_unique<TAdoTabelle>(FVerbindung);
  // Example: layer "GST" with shape column "SHAPE" gives the index table "GST_SHAPE_Index".
  FIndexTable->TabellenName = tabelle + "_" + FShapeFieldName + "_Index";
  FIndexTable->Oeffne();
  // UpdateGeomIndex writes columns 0 to 4 by position, so at least five columns are required.
  if (FIndexTable->FeldAnzahl() < 5)
    throw EJetFehler("der räumliche Index \"" + FIndexTable->TabellenName + "\" hat weniger als fünf Spalten");
  ResolveArrays();
  FStrukturToShape = std::make_unique<TStrukturToShape>();
  FStrukturToShape->SetPunktArray(FPunktArray);
  FStrukturToShape->SetPolylineArray(FPolylineArray);
  FStrukturToShape->SetPolyArray(FPolyArray);
  if (!FPolyArray && !FPolylineArray) FStrukturToShape->SetPunktArray(FPunktArray);
  FStrukturToShape->SetOrientedPointTab(FOrientedPointTab);
  FStrukturToShape->SetTextTab(FTextTab);
  FStrukturToShape->SetFeatureName(FFeatureName);
  FStrukturToShape->SetWriteZ(FWriteZ);
  FStrukturToShape->SetWriteM(FWriteM);
  FStrukturToShape->SetCheckDrehung(FCheckDrehung);
  FStrukturToShape->SetDoCollection(FDoCollection);
  // Writing Z forces arcs to be resolved, so arcs can be kept as curves only in shapes without Z.
  FBogenAufl = FBogenAufl || FWriteZ;
  FStrukturToShape->SetBogenAufl(FBogenAufl);
  bereit_ = true;
}

// Builds a byte value from the converter buffer's first FOffset bytes, the shape just filled.
void TGDBGeomUpdate::SetzeShape() {
  const auto b = FStrukturToShape->GetBuf();
  FTable->Feld(FShapeFieldIndex).Setze(TJetWert(TJetWert::Bytes(b.begin(), b.end())));
}

// A polygon array takes precedence; without one, the record goes through the polyline path even
// when only points are assigned.
void TGDBGeomUpdate::Write() {
  if (FPolyArray)
    DoPolygon(FIndex);
  else
    DoPolyline(FIndex);
}

void TGDBGeomUpdate::DoPolygon(std::int32_t Index) {
  Bereite();
  FStrukturToShape->Fill_ShapeBufPolygon(Index);
  SetzeShape();
}

void TGDBGeomUpdate::DoPolyline(std::int32_t Index) {
  Bereite();
  FStrukturToShape->Fill_ShapeBufPolyline(Index);
  SetzeShape();
}

void TGDBGeomUpdate::DoPoint(std::int32_t Index) {
  Bereite();
  FStrukturToShape->Fill_ShapeBufPoint(Index);
  SetzeShape();
}

void TGDBGeomUpdate::DoPointXY(double X, double Y) {
  Bereite();
  FStrukturToShape->Fill_ShapeBufPointXY(X, Y);
  SetzeShape();
}

void TGDBGeomUpdate::DoOrientedPoint(std::int32_t Index) {
  Bereite();
  if (!FOrientedPointTab) throw EJetFehler("keine Symboltabelle zugeordnet");
  const TSymbol& s = FOrientedPointTab->Item(Index);
  FStrukturToShape->Fill_ShapeBufPointXY(s.Rechts, s.Hoch);
  SetzeShape();
  // The symbol's rotation is written only when the layer has the rotation column.
  if (FRotationFieldIndex >= 0) FTable->Feld(FRotationFieldIndex).Setze(TJetWert(s.Drehung));
}

void TGDBGeomUpdate::DoTextPoint(std::int32_t Index) {
  Bereite();
  if (!FTextTab) throw EJetFehler("keine Texttabelle zugeordnet");
  const TText& t = FTextTab->Item(Index);
  FStrukturToShape->Fill_ShapeBufPointXY(t.Rechts, t.Hoch);
  SetzeShape();
  // The text is stored with every line break converted to CR LF.
  if (FTextFieldIndex >= 0) FTable->Feld(FTextFieldIndex).Setze(TJetWert(ZeilenumbruecheCRLF(t.Text.Text())));
  if (FRotationFieldIndex >= 0) FTable->Feld(FRotationFieldIndex).Setze(TJetWert(t.Drehung));
}

void TGDBGeomUpdate::UpdateGeomIndex(double Xmin, double Ymin, double Xmax, double Ymax) {
  Bereite();
  // Reads the object ID of the layer table's current row, so the ID must already be assigned when
  // this is called.
  const TJetWert oid = FTable->Feld(FOIDIndex).Wert();
  FIndexTable->Anhaengen();
  FIndexTable->Feld(0).Setze(oid);
  FIndexTable->Feld(1).Setze(TJetWert(Zelle(Xmin - FIdxOriginX, FIdxGridSize)));
  FIndexTable->Feld(2).Setze(TJetWert(Zelle(Ymin - FIdxOriginY, FIdxGridSize)));
  FIndexTable->Feld(3).Setze(TJetWert(Zelle(Xmax - FIdxOriginX, FIdxGridSize)));
  FIndexTable->Feld(4).Setze(TJetWert(Zelle(Ymax - FIdxOriginY, FIdxGridSize)));
  FIndexTable->Speichere();
  // The -1e40 sentinel means no entry yet, so the first box is taken as it is and later boxes
  // widen it.
  if (FXMin == -1e40) {
    FXMin = Xmin;
    FYMin = Ymin;
    FXMax = Xmax;
    FYMax = Ymax;
  } else {
    FXMin = std::min(FXMin, Xmin);
    FYMin = std::min(FYMin, Ymin);
    FXMax = std::max(FXMax, Xmax);
    FYMax = std::max(FYMax, Ymax);
  }
}

void TGDBGeomUpdate::DoUpdateBounds(double Xmin, double Ymin, double Xmax, double Ymax) {
  const std::string tabelle = FTable->TabellenName;
  std::string q;
  // Each quote is doubled for the SQL literal: a'b becomes a''b.
  for (char c : tabelle) q += c == '\'' ? std::string("''") : std::string(1, c);
  TAdoTabelle katalog(FVerbindung);
  katalog.TabellenName = "GDB_GeomColumns";
  katalog.Filter = "TableName = '" + q + "'";
  katalog.Gefiltert = true;
  katalog.Oeffne();
  // Being at the end right after opening means the filter matched no catalogue row.
  if (katalog.Ende()) throw EJetFehler("GDB_GeomColumns hat keine Zeile für \"" + tabelle + "\"");
  if (katalog.FeldAnzahl() < 7) throw EJetFehler("GDB_GeomColumns hat weniger als sieben Spalten");
  katalog.Bearbeite();
  // Columns 3 to 6 are read by position as left, bottom, right and top.
  double l = katalog.Feld(3).AlsDouble(), b = katalog.Feld(4).AlsDouble(), r = katalog.Feld(5).AlsDouble(),
         t = katalog.Feld(6).AlsDouble();
  // Left greater than right marks an empty catalogue extent, so the new box replaces it whole.
  // Otherwise it is widened: catalogue 0..100 and new 50..150 give 0..150.
  if (l > r) {
    l = Xmin;
    b = Ymin;
    r = Xmax;
    t = Ymax;
  } else {
    if (l > Xmin) l = Xmin;
    if (b > Ymin) b = Ymin;
    if (!(r >= Xmax)) r = Xmax;
    if (!(t >= Ymax)) t = Ymax;
  }
  katalog.Feld(3).Setze(TJetWert(l));
  katalog.Feld(4).Setze(TJetWert(b));
  katalog.Feld(5).Setze(TJetWert(r));
  katalog.Feld(6).Setze(TJetWert(t));
  katalog.Speichere();
  katalog.Schliesse();
}

// Passes the extent collected by UpdateGeomIndex.
void TGDBGeomUpdate::UpdateBounds() { DoUpdateBounds(FXMin, FYMin, FXMax, FYMax); }

}  // namespace parzella
