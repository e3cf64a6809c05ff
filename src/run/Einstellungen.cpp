/*
 * Loads the settings record from the registry and sets single settings from text, driven by a
 * table that gives each registry value its section, name, kind, member pointer and default text.
 * LadeEinstellungen walks that table in order and writes the default for any missing value. It
 * then handles the coordinate-system key through a separate SRID table and saves the registry once
 * at the end. Numeric values pass a second table of ranges or allowed values, and a rejected value
 * raises EKonvertierungsFehler naming the setting. Name lookups in both tables ignore case by
 * comparing the Gross forms.
 */
#include "run/Einstellungen.h"

#include <algorithm>

#include "core/Ansi.h"
#include "core/Fehler.h"
#include "core/FormatSettings.h"
#include "core/StringDatei.h"
#include "platform/Registry.h"

namespace parzella {

namespace {

using E = TEinstellungen;
using A = TWertArt;

// The default of SDODezTenner is the locale's decimal separator, not a constant.
constexpr const char* kLocaleTrenner = "\x01";

// Table order is load order. Each entry's Feld alternative must match its Art: Integer uses int32,
// Real double, Zeichen char, Boolean bool, and Text and Datei std::string. Otherwise the std::get
// in LadeEinstellungen throws std::bad_variant_access. Datei defaults are bare file names that
// VorgabeText joins to the program folder.
std::vector<TEinstellungsSchluessel> BaueTabelle() {
  return {
      {"Allgemein", "DezTrennerImp", A::Zeichen, &E::DezTrennerImp, "."},
      {"Allgemein", "MinAbstand", A::Real, &E::MinAbstand, "0.01"},
      {"Allgemein", "MinSG", A::Real, &E::MinSG, "0.01"},
      {"Allgemein", "SnapToleranz", A::Real, &E::SnapToleranz, "0.0005"},
      {"Allgemein", "MinKnick", A::Real, &E::MinKnick, "0.01"},
      {"Allgemein", "MaxKnickMBR", A::Real, &E::MaxKnickMBR, "1"},
      {"Allgemein", "MaxKnickL", A::Real, &E::MaxKnickL, "0.01"},
      {"Allgemein", "MaxKnickNG", A::Real, &E::MaxKnickNG, "0.2"},
      {"Allgemein", "KommaExp", A::Integer, &E::KommaExp, "3"},
      {"Allgemein", "TextTab", A::Datei, &E::TextTab, "TEXTKONVERTIERUNG.TAB"},
      {"Allgemein", "nurMSDOS", A::Boolean, &E::nurMSDOS, "True"},
      {"Allgemein", "GKKennungUnterstrich", A::Boolean, &E::GKKennungUnterstrich, "True"},
      {"Allgemein", "SDETopologie", A::Boolean, &E::SDETopologie, "False"},
      {"Allgemein", "Stichtagsdaten", A::Boolean, &E::Stichtagsdaten, "True"},
      {"Allgemein", "DoppelteMBLIgnorieren", A::Boolean, &E::DoppelteMBLIgnorieren, "True"},
      {"Allgemein", "PGausKG", A::Boolean, &E::PGausKG, "False"},
      {"Allgemein", "RandAlsKG", A::Boolean, &E::RandAlsKG, "False"},
      {"Allgemein", "FehlerProtVereinfacht", A::Boolean, &E::FehlerProtVereinfacht, "False"},
      {"Allgemein", "GDBErweitert", A::Boolean, &E::GDBErweitert, "False"},
      {"Allgemein", "KGFehlerIgnorieren", A::Boolean, &E::KGFehlerIgnorieren, "False"},
      {"Allgemein", "UmbildungAP", A::Boolean, &E::UmbildungAP, "False"},
      {"Allgemein", "GDBCSV", A::Boolean, &E::GDBCSV, "True"},
      {"Allgemein", "GDBEigUTF8", A::Boolean, &E::GDBEigUTF8, "True"},
      {"Allgemein", "GDBEigFilterAustria", A::Boolean, &E::GDBEigFilterAustria, "False"},
      {"Allgemein", "ShapeLadenIgnoreArc", A::Boolean, &E::ShapeLadenIgnoreArc, "False"},
      {"Allgemein", "DefaultImportFormat", A::Integer, &E::DefaultImportFormat, "1"},
      {"Allgemein", "Threads", A::Integer, &E::Threads, "0"},
      {"Allgemein", "Param1", A::Text, &E::Param1, ""},
      {"Allgemein", "Param2", A::Text, &E::Param2, ""},
      {"Allgemein", "Param3", A::Text, &E::Param3, ""},
      {"Allgemein", "Param4", A::Text, &E::Param4, ""},
      {"Allgemein", "Param5", A::Text, &E::Param5, ""},
      {"Allgemein", "CHECKGST", A::Boolean, &E::CHECKGST, "False"},
      {"Allgemein", "CHECKUser", A::Text, &E::CHECKUser, ""},
      {"Allgemein", "CHECKPswd", A::Text, &E::CHECKPswd, ""},
      {"Allgemein", "CHECKService", A::Text, &E::CHECKService, ""},
      {"Allgemein", "CHECKODBC", A::Text, &E::CHECKODBC, ""},
      {"Allgemein", "Umbildung", A::Integer, &E::Umbildung, "0"},
      {"Allgemein", "Bundesmeldenetz", A::Boolean, &E::Bundesmeldenetz, "False"},
      {"Allgemein", "UmbildungKomma", A::Integer, &E::UmbildungKomma, "6"},
      {"Allgemein", "UmbildungFlaecheNeu", A::Boolean, &E::UmbildungFlaecheNeu, "True"},

      {"Modify", "ModifyTag", A::Boolean, &E::ModifyTag, "False"},
      {"Modify", "ModifyMerge", A::Boolean, &E::ModifyMerge, "False"},
      {"Modify", "ModifyAttDat", A::Boolean, &E::ModifyAttDat, "False"},
      {"Modify", "ModifyDatei_8_Z", A::Boolean, &E::ModifyDatei_8_Z, "False"},
      {"Modify", "ModifyDoExtend", A::Boolean, &E::ModifyDoExtend, "True"},

      {"DXF", "DXFLayerTab", A::Datei, &E::DXFLayerTab, "DXFLayer.TAB"},
      {"DXF", "DXFBogen", A::Boolean, &E::DXFBogen, "False"},
      {"DXF", "DXFGeb", A::Boolean, &E::DXFGeb, "False"},
      {"DXF", "DXFErsetzen", A::Boolean, &E::DXFErsetzen, "True"},
      {"DXF", "DXFTag", A::Boolean, &E::DXFTag, "True"},
      {"DXF", "DXFAttTe", A::Boolean, &E::DXFAttTe, "False"},
      {"DXF", "DXFAttDat", A::Boolean, &E::DXFAttDat, "False"},
      {"DXF", "DXFFehlerDat", A::Boolean, &E::DXFFehlerDat, "False"},
      {"DXF", "DXFTeilen", A::Boolean, &E::DXFTeilen, "False"},
      {"DXF", "DXFMSBereinigen", A::Boolean, &E::DXFMSBereinigen, "True"},

      {"Shape", "ShapeErsetzen", A::Boolean, &E::ShapeErsetzen, "True"},
      {"Shape", "ShapeVis", A::Boolean, &E::ShapeVis, "True"},
      {"Shape", "ShapeZusatz", A::Boolean, &E::ShapeZusatz, "False"},
      {"Shape", "ShapeGDBFlaeche", A::Boolean, &E::ShapeGDBFlaeche, "True"},
      {"Shape", "ShapeUTF8", A::Boolean, &E::ShapeUTF8, "True"},

      {"GeoDatabase", "GDBBogenAufl", A::Boolean, &E::GDBBogenAufl, "False"},

      {"SDO", "SDOUser", A::Text, &E::SDOUser, ""},
      {"SDO", "SDOPswd", A::Text, &E::SDOPswd, ""},
      {"SDO", "SDOService", A::Text, &E::SDOService, ""},
      {"SDO", "SQLLdr", A::Text, &E::SQLLdr, "sqlldr"},
      {"SDO", "SQLPlus", A::Text, &E::SQLPlus, "sqlplus"},
      {"SDO", "SDODezTenner", A::Zeichen, &E::SDODezTenner, kLocaleTrenner},
      {"SDO", "SDOBreite", A::Integer, &E::SDOBreite, "8"},
      {"SDO", "SDOVonDatum", A::Text, &E::SDOVonDatum, "01.01.1901"},
      {"SDO", "SDOBisDatum", A::Text, &E::SDOBisDatum, "31.12.2999"},
      {"SDO", "SDOKennung", A::Zeichen, &E::SDOKennung, "N"},
      {"SDO", "SDOVonAZ", A::Text, &E::SDOVonAZ, ""},
      {"SDO", "SDOBisAZ", A::Text, &E::SDOBisAZ, ""},
      {"SDO", "SDOProjekt", A::Text, &E::SDOProjekt, ""},
      {"SDO", "SDOEigTab", A::Datei, &E::SDOEigTab, "SDOEig.TAB"},
      {"SDO", "SDOTFBlockTab", A::Datei, &E::SDOTFBlockTab, "SDOTFBlock.TAB"},
      {"SDO", "SDOBogen", A::Boolean, &E::SDOBogen, "False"},
      {"SDO", "SDODirekt", A::Boolean, &E::SDODirekt, "False"},
      {"SDO", "SDOPkt", A::Boolean, &E::SDOPkt, "True"},
      {"SDO", "SDOTF", A::Boolean, &E::SDOTF, "False"},
      {"SDO", "SDOErsetzen", A::Boolean, &E::SDOErsetzen, "True"},
      {"SDO", "SDOPoint", A::Boolean, &E::SDOPoint, "False"},
      {"SDO", "SDOProjektGemNr", A::Boolean, &E::SDOProjektGemNr, "False"},
      {"SDO", "SpatialUpdateMetadataProc", A::Text, &E::SpatialUpdateMetadataProc,
       "MDSYS_EXT.Kestrum_MDSYS_Utilities.Update_SDO_Geom_Metadata2"},
      {"SDO", "SDOODBC", A::Text, &E::SDOODBC, ""},

      {"SQLServer", "SQLServerUser", A::Text, &E::SQLServerUser, ""},
      {"SQLServer", "SQLServerPswd", A::Text, &E::SQLServerPswd, ""},
      {"SQLServer", "SQLServerServer", A::Text, &E::SQLServerServer, ""},
      {"SQLServer", "SQLServerDatabase", A::Text, &E::SQLServerDatabase, ""},
      {"SQLServer", "SQLServerSchema", A::Text, &E::SQLServerSchema, "DT_Daten"},
      {"SQLServer", "BCP", A::Text, &E::BCP, "bcp"},
      {"SQLServer", "SQLServerVonDatum", A::Text, &E::SQLServerVonDatum, "01.01.1901"},
      {"SQLServer", "SQLServerBisDatum", A::Text, &E::SQLServerBisDatum, "31.12.2999"},
      {"SQLServer", "SQLServerKennung", A::Zeichen, &E::SQLServerKennung, "N"},
      {"SQLServer", "SQLServerVonAZ", A::Text, &E::SQLServerVonAZ, ""},
      {"SQLServer", "SQLServerBisAZ", A::Text, &E::SQLServerBisAZ, ""},
      {"SQLServer", "SQLServerProjekt", A::Text, &E::SQLServerProjekt, ""},
      {"SQLServer", "SQLServerBogen", A::Boolean, &E::SQLServerBogen, "False"},
      {"SQLServer", "SQLServerErsetzen", A::Boolean, &E::SQLServerErsetzen, "True"},
      {"SQLServer", "SQLServerProjektGemNr", A::Boolean, &E::SQLServerProjektGemNr, "False"},
      {"SQLServer", "SQLServerODBC", A::Text, &E::SQLServerODBC, ""},
  };
}

// SRID values live under their own registry key, so they stay out of the main table. Vorgabe is
// numeric and becomes text through std::to_string when the value is missing.
struct SRIDSchluessel {
  const char* Name;
  std::int32_t TEinstellungen::*Feld;
  std::int32_t Vorgabe;
};

// The defaults equal the member initializers of TEinstellungen, so a fresh registry and an
// untouched record agree.
constexpr SRIDSchluessel kSRID[] = {
    {"SRID_28", &E::SRID_28, 31254},   {"SRID_128", &E::SRID_128, 31257}, {"SRID_31", &E::SRID_31, 31255},
    {"SRID_131", &E::SRID_131, 31258}, {"SRID_34", &E::SRID_34, 31256},   {"SRID_134", &E::SRID_134, 31259},
    {"SRID_47", &E::SRID_47, 31287},   {"SRID_32N", &E::SRID_32N, 25832}, {"SRID_33N", &E::SRID_33N, 25833},
};

// Distances are metres on the ground; the limits keep a typing slip (a missing
// decimal point, a sign) from reaching the geometry, not the user from tuning.
const std::vector<TWertebereich>& Wertebereiche() {
  // A setting not named here gets no range check at all. Entries with three initializers leave
  // MinimumAusgeschlossen false and Werte empty.
  static const std::vector<TWertebereich> tabelle = {
      // Chord/arc distance: arcs are divided until the chord comes this close; 0 would
      // never end the division.
      {"MinAbstand", 0, 10, true},
      {"MinSG", 0, 100},
      // 0 switches snapping off; more than a metre merges distinct boundary points.
      {"SnapToleranz", 0, 1},
      {"MinKnick", 0, 100},
      {"MaxKnickMBR", 0, 100},
      {"MaxKnickL", 0, 100},
      {"MaxKnickNG", 0, 100},
      // Decimals of written coordinates; a double carries no more than 15.
      {"KommaExp", 0, 15},
      {"UmbildungKomma", 0, 15},
      // Position in the five input formats.
      {"DefaultImportFormat", 0, 4},
      // Threads of a run; 0: one per core.
      {"Threads", 0, 256},
      // Target meridian of a transformation, or 47 for Lambert.
      {"Umbildung", 0, 47, false, {0, 28, 31, 34, 47}},
      {"SDOBreite", 1, 9999},
      {"SRID_28", 1, 999999},
      {"SRID_128", 1, 999999},
      {"SRID_31", 1, 999999},
      {"SRID_131", 1, 999999},
      {"SRID_34", 1, 999999},
      {"SRID_134", 1, 999999},
      {"SRID_47", 1, 999999},
      {"SRID_32N", 1, 999999},
      {"SRID_33N", 1, 999999},
  };
  return tabelle;
}

// Whole numbers are printed without decimals and others with four, always with '.', so a message
// reads the same under any locale. For example, 10 gives "10" and 0.5 takes the four-decimal
// branch.
std::string ZahlText(double w) { return FloatToStrKomma(w, w == static_cast<std::int64_t>(w) ? 0 : 4, '.'); }

// What the range allows, as the message says it.
std::string BereichText(const TWertebereich& b) {
  // With a value list the limits are not printed. Umbildung's list {0, 28, 31, 34, 47} gives
  // "einer der Werte 0, 28, 31, 34 oder 47": the first item has no separator, the last gets " oder
  // ", and the others get ", ".
  if (!b.Werte.empty()) {
    std::string t = "einer der Werte ";
    for (std::size_t i = 0; i < b.Werte.size(); ++i)
      t += (i == 0 ? "" : i + 1 == b.Werte.size() ? " oder " : ", ") + std::to_string(b.Werte[i]);
    return t;
  }
  // MinAbstand gives "größer als 0 und höchstens 10".
  if (b.MinimumAusgeschlossen) return "größer als " + ZahlText(b.Minimum) + " und höchstens " + ZahlText(b.Maximum);
  // SnapToleranz gives "0 bis 1".
  return ZahlText(b.Minimum) + " bis " + ZahlText(b.Maximum);
}

// When a value list is given, only exact matches pass and Minimum/Maximum are not consulted.
// Umbildung = 30 is refused even though it lies within 0..47.
bool ImBereich(const TWertebereich& b, double w) {
  if (!b.Werte.empty())
    for (std::int32_t x : b.Werte)
      if (w == x) return true;
  if (!b.Werte.empty()) return false;
  // The maximum is always inclusive; only the minimum can be exclusive.
  return (b.MinimumAusgeschlossen ? w > b.Minimum : w >= b.Minimum) && w <= b.Maximum;
}

// Used on load for text that is not a number of the expected kind. The message carries the full
// registry key path.
[[noreturn]] void UngueltigerWert(const std::string& Schluessel, const char* Name, const std::string& Wert,
                                  const char* Erwartet) {
  throw EKonvertierungsFehler("Ungültiger Wert in den Einstellungen: \"" + Wert + "\" ist kein gültiger " +
                              Erwartet + " für " + Name + " (Schlüssel " + Schluessel + ")");
}

// Reuses the message of PruefeWertebereich and appends the registry key, so a start-up failure
// tells where the bad value is stored.
void PruefeBereichBeimLaden(const std::string& Schluessel, const char* Name, double Wert, const std::string& Text) {
  try {
    PruefeWertebereich(Name, Wert, Text);
  } catch (const EKonvertierungsFehler& f) {
    throw EKonvertierungsFehler(std::string(f.what()) + " (Schlüssel " + Schluessel + ")");
  }
}

// The text of a default as the settings file stores it.
std::string VorgabeText(const TEinstellungsSchluessel& s, const std::string& ExePfad) {
  // A Datei default becomes ExePfad + name, e.g. "<ExePfad>SDOEig.TAB".
  if (s.Art == A::Datei) return ExePfad + s.Vorgabe;
  // This compares text content. Only SDODezTenner has this default, and it becomes the
  // one-character locale separator.
  if (s.Vorgabe == kLocaleTrenner) return std::string(1, FormatSettings().DecimalSeparator);
  // Reals are written in the locale's format: 0,0005 under a German locale.
  if (s.Art == A::Real) return FloatToStr(StrToFloatKomma(s.Vorgabe, '.'));
  return s.Vorgabe;
}

}  // namespace

const std::vector<TEinstellungsSchluessel>& EinstellungsSchluessel() {
  // The table is built once, on first use. Pointers handed out by FindeEinstellung stay valid for
  // the rest of the program.
  static const std::vector<TEinstellungsSchluessel> tabelle = BaueTabelle();
  return tabelle;
}

// A linear search in which the first match wins. A PARAM name like "minabstand" finds MinAbstand,
// and an unknown name gives nullptr.
const TEinstellungsSchluessel* FindeEinstellung(const std::string& Name) {
  const std::string gross = Gross(Name);
  for (const auto& s : EinstellungsSchluessel())
    if (Gross(s.Name) == gross) return &s;
  return nullptr;
}

// nullptr means the setting has no limits, which makes PruefeWertebereich accept any value for it.
const TWertebereich* FindeWertebereich(const std::string& Name) {
  const std::string gross = Gross(Name);
  for (const auto& b : Wertebereiche())
    if (Gross(b.Name) == gross) return &b;
  return nullptr;
}

void PruefeWertebereich(const std::string& Name, double Wert, const std::string& Text) {
  const TWertebereich* b = FindeWertebereich(Name);
  // The message uses b->Name, the table's spelling, not the caller's.
  if (b && !ImBereich(*b, Wert))
    throw EKonvertierungsFehler("Ungültiger Wert in den Einstellungen: " + std::string(b->Name) + " = \"" + Text +
                                "\" liegt außerhalb des gültigen Bereichs (" + BereichText(*b) + ")");
}

// Tries the locale format first and falls back to the other separator. Under a ',' locale,
// "0.0005" (if IstZahl rejects it) contains no ',' and exactly one '.', so it is read with '.' as
// 0.0005.
double LiesReal(const std::string& Text) {
  const char locale = FormatSettings().DecimalSeparator;
  if (IstZahl(Text)) return StrToFloat(Text);
  // The other separator: a file written under another locale, or by hand.
  const char anderer = locale == ',' ? '.' : ',';
  const std::string t = Trim(Text);
  // Text that already holds the locale separator, or more than one of the other, skips the
  // fallback. "1.234,5" under ',' and "1.2.3" both go straight to StrToFloat.
  if (t.find(locale) == std::string::npos && std::count(t.begin(), t.end(), anderer) == 1) {
    try {
      // A failure here is swallowed, so the error raised below quotes the original text.
      return StrToFloatKomma(t, anderer);
    } catch (const EKonvertierungsFehler&) {
    }
  }
  return StrToFloat(Text);  // raises the conversion error
}

// Any other text, e.g. "1" or "", gives false without raising an error.
bool LiesBoolean(const std::string& Text) { return Gross(Text) == "TRUE"; }

std::string BooleanText(bool Wert) { return Wert ? "True" : "False"; }

// Dispatches on the member pointer's type, not on Art, so a Datei setting is just assigned. No
// file check is made and nothing is written to the registry.
void SetzeEinstellung(TEinstellungen& e, const TEinstellungsSchluessel& Schluessel, const std::string& Wert) {
  std::visit(
      [&](auto feld) {
        using Typ = std::remove_reference_t<decltype(e.*feld)>;
        if constexpr (std::is_same_v<Typ, bool>) {
          e.*feld = LiesBoolean(Wert);
        } else if constexpr (std::is_same_v<Typ, std::int32_t>) {
          // The range is checked before the assignment, so a refused value leaves the field
          // unchanged.
          const std::int32_t n = StrToInt(Wert);
          PruefeWertebereich(Schluessel.Name, n, Wert);
          e.*feld = n;
        } else if constexpr (std::is_same_v<Typ, double>) {
          const double w = LiesReal(Wert);
          PruefeWertebereich(Schluessel.Name, w, Wert);
          e.*feld = w;
        } else if constexpr (std::is_same_v<Typ, char>) {
          // An empty value leaves the character as it is.
          if (!Wert.empty()) e.*feld = Wert[0];
        } else {
          // The std::string case covers both Text and Datei settings.
          e.*feld = Wert;
        }
      },
      Schluessel.Feld);
}

void LadeEinstellungen(TEinstellungen& e, TRegistry& reg, const std::string& ExePfad) {
  for (const auto& s : EinstellungsSchluessel()) {
    // The key path is kRegistryParzella followed by the section, e.g. ending in "\DXF".
    const std::string schluessel = std::string(kRegistryParzella) + s.Abschnitt;
    const std::string vorgabe = VorgabeText(s, ExePfad);
    std::string wert;
    // A stored value is used even when it is empty; only a missing value gets the default written
    // back.
    if (auto gelesen = reg.Lies(schluessel, s.Name)) {
      wert = *gelesen;
    } else {
      wert = vorgabe;
      reg.Schreibe(schluessel, s.Name, vorgabe);
    }
    switch (s.Art) {
      case A::Integer: {
        // IstInteger is tested first, so non-numeric text gets the message naming key and setting
        // rather than StrToInt's own error.
        if (!IstInteger(wert)) UngueltigerWert(schluessel, s.Name, wert, "Integerwert");
        const std::int32_t n = StrToInt(wert);
        PruefeBereichBeimLaden(schluessel, s.Name, n, wert);
        e.*std::get<std::int32_t E::*>(s.Feld) = n;
        break;
      }
      case A::Real: {
        // Any conversion failure of LiesReal is replaced by the message naming the key.
        double w = 0;
        try {
          w = LiesReal(wert);
        } catch (const EKonvertierungsFehler&) {
          UngueltigerWert(schluessel, s.Name, wert, "Gleitkommawert");
        }
        PruefeBereichBeimLaden(schluessel, s.Name, w, wert);
        e.*std::get<double E::*>(s.Feld) = w;
        break;
      }
      case A::Zeichen:
        // An empty text keeps the default character.
        e.*std::get<char E::*>(s.Feld) = wert.empty() ? vorgabe[0] : wert[0];
        break;
      case A::Boolean:
        e.*std::get<bool E::*>(s.Feld) = LiesBoolean(wert);
        break;
      case A::Text:
        e.*std::get<std::string E::*>(s.Feld) = wert;
        break;
      case A::Datei:
        // A file that is gone: the default goes back into the settings file, the stored
        // name stays in use until the program ends.
        e.*std::get<std::string E::*>(s.Feld) = wert;
        // Only the registry is repaired here; the missing file name stays in the record.
        if (!DateiExistiert(wert)) reg.Schreibe(schluessel, s.Name, vorgabe);
        break;
    }
  }

  // Without the VERSION_3 marker the whole coordinate key is deleted, so any SRID values stored
  // there are dropped and the loop below writes all defaults. Writing the marker makes this happen
  // only once.
  if (!reg.WertExistiert(kRegistryKoordinatensystem, "VERSION_3")) {
    reg.LoescheSchluessel(kRegistryKoordinatensystem);
    reg.Schreibe(kRegistryKoordinatensystem, "VERSION_3", "TRUE");
  }
  for (const auto& s : kSRID) {
    std::string wert;
    if (auto gelesen = reg.Lies(kRegistryKoordinatensystem, s.Name)) {
      wert = *gelesen;
    } else {
      // The default is written back as decimal text.
      wert = std::to_string(s.Vorgabe);
      reg.Schreibe(kRegistryKoordinatensystem, s.Name, wert);
    }
    if (!IstInteger(wert)) UngueltigerWert(kRegistryKoordinatensystem, s.Name, wert, "Integerwert");
    // The SRIDs pass the same integer and range checks as the main table, with the coordinate key
    // named in the message.
    PruefeBereichBeimLaden(kRegistryKoordinatensystem, s.Name, StrToInt(wert), wert);
    e.*s.Feld = StrToInt(wert);
  }
  // Saved after every write of this load, including default and file-repair writes.
  reg.Speichere();
}

}  // namespace parzella
