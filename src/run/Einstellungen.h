// The settings record: one field per registry key, read once at start-up. Missing keys
// are written with their defaults, so after the first start the settings file holds
// every key. Changes while the program runs (settings windows, check boxes, PARAM lines
// of a batch script) touch only the record and are never written back.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace parzella {

class TRegistry;

inline constexpr const char* kRegistryParzella = "SOFTWARE\\Orvanto\\Parzella\\";
inline constexpr const char* kRegistryKoordinatensystem = "SOFTWARE\\Orvanto\\Koordinatensystem";

struct TEinstellungen {
  // Allgemein
  char DezTrennerImp = '.';
  double MinAbstand = 0.01;
  double MinSG = 0.01;
  double SnapToleranz = 0.0005;
  double MinKnick = 0.01;
  double MaxKnickMBR = 1.0;
  double MaxKnickL = 0.01;
  double MaxKnickNG = 0.2;
  std::int32_t KommaExp = 3;
  std::string TextTab;
  bool nurMSDOS = true;
  bool GKKennungUnterstrich = true;
  bool SDETopologie = false;
  bool Stichtagsdaten = true;
  bool DoppelteMBLIgnorieren = true;
  bool PGausKG = false;
  bool RandAlsKG = false;
  bool FehlerProtVereinfacht = false;
  bool GDBErweitert = false;
  bool KGFehlerIgnorieren = false;
  bool UmbildungAP = false;
  bool GDBCSV = true;
  bool GDBEigUTF8 = true;
  bool GDBEigFilterAustria = false;
  bool ShapeLadenIgnoreArc = false;
  std::int32_t DefaultImportFormat = 1;
  // Threads of a run (the driver and workers forming communities); 0: one per core.
  std::int32_t Threads = 0;
  std::string Param1, Param2, Param3, Param4, Param5;
  bool CHECKGST = false;
  std::string CHECKUser, CHECKPswd, CHECKService;
  // ODBC connection string of the check database; empty: built for the Oracle driver
  // from CHECKService and the login.
  std::string CHECKODBC;
  std::int32_t Umbildung = 0;
  bool Bundesmeldenetz = false;
  std::int32_t UmbildungKomma = 6;
  bool UmbildungFlaecheNeu = true;

  // Modify
  bool ModifyTag = false;
  bool ModifyMerge = false;
  bool ModifyAttDat = false;
  bool ModifyDatei_8_Z = false;
  bool ModifyDoExtend = true;

  // DXF
  std::string DXFLayerTab;
  bool DXFBogen = false;
  bool DXFGeb = false;
  bool DXFErsetzen = true;
  bool DXFTag = true;
  bool DXFAttTe = false;
  bool DXFAttDat = false;
  bool DXFFehlerDat = false;
  bool DXFTeilen = false;
  bool DXFMSBereinigen = true;

  // Shape
  bool ShapeErsetzen = true;
  bool ShapeVis = true;
  bool ShapeZusatz = false;
  bool ShapeGDBFlaeche = true;
  bool ShapeUTF8 = true;

  // GeoDatabase
  bool GDBBogenAufl = false;

  // SDO
  std::string SDOUser, SDOPswd, SDOService;
  std::string SQLLdr = "sqlldr";
  std::string SQLPlus = "sqlplus";
  char SDODezTenner = '.';
  std::int32_t SDOBreite = 8;
  std::string SDOVonDatum = "01.01.1901";
  std::string SDOBisDatum = "31.12.2999";
  char SDOKennung = 'N';
  std::string SDOVonAZ, SDOBisAZ, SDOProjekt;
  std::string SDOEigTab;
  std::string SDOTFBlockTab;
  bool SDOBogen = false;
  bool SDODirekt = false;
  bool SDOPkt = true;
  bool SDOTF = false;
  bool SDOErsetzen = true;
  bool SDOPoint = false;
  bool SDOProjektGemNr = false;
  std::string SpatialUpdateMetadataProc = "MDSYS_EXT.Kestrum_MDSYS_Utilities.Update_SDO_Geom_Metadata2";
  // ODBC connection string of the Oracle database; empty: built from user and service.
  std::string SDOODBC;

  // SQLServer
  std::string SQLServerUser, SQLServerPswd, SQLServerServer, SQLServerDatabase;
  std::string SQLServerSchema = "DT_Daten";
  std::string BCP = "bcp";
  std::string SQLServerVonDatum = "01.01.1901";
  std::string SQLServerBisDatum = "31.12.2999";
  char SQLServerKennung = 'N';
  std::string SQLServerVonAZ, SQLServerBisAZ, SQLServerProjekt;
  bool SQLServerBogen = false;
  bool SQLServerErsetzen = true;
  bool SQLServerProjektGemNr = false;
  // ODBC connection string of the SQL Server database; empty: built from the parts.
  std::string SQLServerODBC;

  // Koordinatensystem: EPSG identifiers of the coordinate-system codes.
  std::int32_t SRID_28 = 31254;
  std::int32_t SRID_128 = 31257;
  std::int32_t SRID_31 = 31255;
  std::int32_t SRID_131 = 31258;
  std::int32_t SRID_34 = 31256;
  std::int32_t SRID_134 = 31259;
  std::int32_t SRID_47 = 31287;
  std::int32_t SRID_32N = 25832;
  std::int32_t SRID_33N = 25833;
};

enum class TWertArt { Boolean, Integer, Real, Zeichen, Text, Datei };

using TEinstellungsFeld =
    std::variant<bool TEinstellungen::*, std::int32_t TEinstellungen::*, double TEinstellungen::*,
                 char TEinstellungen::*, std::string TEinstellungen::*>;

// One registry value of the record.
struct TEinstellungsSchluessel {
  const char* Abschnitt;  // last part of the key path, e.g. "Allgemein"
  const char* Name;
  TWertArt Art;
  TEinstellungsFeld Feld;
  // Text of the default; for files it follows the program folder.
  const char* Vorgabe;
};

// The values a numeric setting may take. Out of range a setting would not fail loudly
// but quietly spoil a run (a chord distance of 0 never ends an arc), so start-up and
// PARAM lines refuse such values.
struct TWertebereich {
  const char* Name;
  double Minimum;
  double Maximum;
  bool MinimumAusgeschlossen = false;  // the value must lie above Minimum
  std::vector<std::int32_t> Werte = {};  // when given: only these values
};
// The range of a numeric setting (also SRID_..), or nullptr for other settings.
const TWertebereich* FindeWertebereich(const std::string& Name);

// Every key of the sections Allgemein .. SQLServer, in load order.
const std::vector<TEinstellungsSchluessel>& EinstellungsSchluessel();
const TEinstellungsSchluessel* FindeEinstellung(const std::string& Name);

// Fills the record from the registry, writing defaults for missing keys and the file
// repair, resets the coordinate key when VERSION_3 is missing. ExePfad is the program
// folder with trailing "/". A value that does not convert or lies outside its range
// raises EKonvertierungsFehler naming the key, the section, the value and the range.
// Reals are read with either decimal separator. The registry is saved when anything
// was written.
void LadeEinstellungen(TEinstellungen& E, TRegistry& Registry, const std::string& ExePfad);

// Value conversions of the kinds, in the locale's format (Boolean: true exactly for
// "TRUE" in any case). Raise EKonvertierungsFehler.
bool LiesBoolean(const std::string& Text);
std::string BooleanText(bool Wert);

// Sets a setting from text by the rules of its kind (used by batch PARAM lines); a
// number outside its range raises EKonvertierungsFehler and leaves the record as it was.
void SetzeEinstellung(TEinstellungen& E, const TEinstellungsSchluessel& Schluessel, const std::string& Wert);

// A real in the locale's format or with "." or "," as decimal separator: settings files
// travel between machines with different locales. Raises EKonvertierungsFehler.
double LiesReal(const std::string& Text);
// Raises EKonvertierungsFehler when Wert lies outside the range of the setting Name.
void PruefeWertebereich(const std::string& Name, double Wert, const std::string& Text);

}  // namespace parzella
