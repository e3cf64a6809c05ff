#include "run/Batch.h"

#include <filesystem>

#include "core/Ansi.h"
#include "core/FileStreamLine.h"
#include "core/StringDatei.h"

namespace parzella {

namespace {

std::string Zweistellig(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// PARAM keys that name a setting of the record, with the setting's name where it
// differs and whether the text is cut to 255 characters.
struct TParamSchluessel {
  const char* Param;
  const char* Einstellung;
  bool Kuerzen = false;
};

const TParamSchluessel kParam[] = {
    {"DEZTRENNERIMP", "DezTrennerImp"},
    {"MINABSTAND", "MinAbstand"},
    {"MINSG", "MinSG"},
    {"SNAPTOLERANZ", "SnapToleranz"},
    {"MINKNICK", "MinKnick"},
    {"MAXKNICKMBR", "MaxKnickMBR"},
    {"MAXKNICKNG", "MaxKnickNG"},
    {"MACKNICKL", "MaxKnickL"},
    {"KOMMAEXP", "KommaExp"},
    {"TEXTTAB", "TextTab"},
    {"STICHTAGSDATEN", "Stichtagsdaten"},
    {"DOPPELTEMBLIGNORIEREN", "DoppelteMBLIgnorieren"},
    {"NURMSDOS", "nurMSDOS"},
    {"RANDALSKG", "RandAlsKG"},
    {"PGAUSKG", "PGausKG"},
    {"FEHLERPROTVEREINFACHT", "FehlerProtVereinfacht"},
    {"GDBERWEITERT", "GDBErweitert"},
    {"THREADS", "Threads"},
    {"KGFEHLERIGNORIEREN", "KGFehlerIgnorieren"},
    {"SDETOPOLOGIE", "SDETopologie"},
    {"GKKENNUNGUNTERSTRICH", "GKKennungUnterstrich"},
    {"GDBCSV", "GDBCSV"},
    {"GDBEIGUTF8", "GDBEigUTF8"},
    {"GDBEIGFILTERAUSTRIA", "GDBEigFilterAustria"},
    {"SHAPELADENIGNOREARC", "ShapeLadenIgnoreArc"},
    {"BUNDESMELDENETZ", "Bundesmeldenetz"},
    {"UMBILDUNGFLAECHENEU", "UmbildungFlaecheNeu"},
    {"UMBILDUNGAP", "UmbildungAP"},
    {"UMBILDUNG", "Umbildung"},
    {"UMBILDUNGKOMMA", "UmbildungKomma"},
    {"DXFLAYERTAB", "DXFLayerTab"},
    {"DXFBOGEN", "DXFBogen"},
    {"DXFGEB", "DXFGeb"},
    {"DXFERSETZEN", "DXFErsetzen"},
    {"DXFTAG", "DXFTag"},
    {"DXFATTTE", "DXFAttTe"},
    {"DXFATTDAT", "DXFAttDat"},
    {"DXFFEHLERDAT", "DXFFehlerDat"},
    {"DXFTEILEN", "DXFTeilen"},
    {"DXFMSBEREINIGEN", "DXFMSBereinigen"},
    {"MODIFYTAG", "ModifyTag"},
    {"MODIFYATTDAT", "ModifyAttDat"},
    {"MODIFYMERGE", "ModifyMerge"},
    {"MODIFYDATEI_8_Z", "ModifyDatei_8_Z"},
    {"MODIFYDOEXTEND", "ModifyDoExtend"},
    {"SHAPEERSETZEN", "ShapeErsetzen"},
    {"SHAPEVIS", "ShapeVis"},
    {"SHAPEUTF8", "ShapeUTF8"},
    {"SHAPEGDBFLAECHE", "ShapeGDBFlaeche"},
    {"GDBBOGENAUFL", "GDBBogenAufl"},
    {"SDOUSER", "SDOUser", true},
    {"SDOPSWD", "SDOPswd", true},
    {"SDOSERVICE", "SDOService", true},
    {"SQLLDR", "SQLLdr", true},
    {"SQLPLUS", "SQLPlus", true},
    {"SDOPROJEKT", "SDOProjekt", true},
    {"SDODEZTRENNER", "SDODezTenner"},
    {"SDOBREITE", "SDOBreite"},
    {"SDOVONDATUM", "SDOVonDatum"},
    {"SDOBISDATUM", "SDOBisDatum"},
    {"SDOVONAZ", "SDOVonAZ"},
    {"SDOBISAZ", "SDOBisAZ"},
    {"SDOKENNUNG", "SDOKennung"},
    {"SDOPROJEKTGEMNR", "SDOProjektGemNr"},
    {"SDOBOGEN", "SDOBogen"},
    {"SDOPOINT", "SDOPoint"},
    {"SDODIREKT", "SDODirekt"},
    {"SDOPKT", "SDOPkt"},
    {"SDOTF", "SDOTF"},
    {"SDOERSETZEN", "SDOErsetzen"},
    {"SDOEIGTAB", "SDOEigTab"},
    {"SDOBLOCKTAB", "SDOTFBlockTab"},
    {"SQLSERVERUSER", "SQLServerUser"},
    {"SQLSERVERPSWD", "SQLServerPswd"},
    {"SQLSERVERSERVER", "SQLServerServer"},
    {"SQLSERVERDATABASE", "SQLServerDatabase"},
    {"SQLSERVERSCHEMA", "SQLServerSchema"},
    {"SQLSERVERVONDATUM", "SQLServerVonDatum"},
    {"SQLSERVERBISDATUM", "SQLServerBisDatum"},
    {"SQLSERVERVONAZ", "SQLServerVonAZ"},
    {"SQLSERVERBISAZ", "SQLServerBisAZ"},
    {"SQLBCP", "BCP"},
    {"SQLSERVERKENNUNG", "SQLServerKennung"},
    {"SQLSERVERPROJEKT", "SQLServerProjekt", true},
    {"SQLSERVERPROJEKTGEMNR", "SQLServerProjektGemNr"},
    {"SQLSERVERBOGEN", "SQLServerBogen"},
    {"SDOODBC", "SDOODBC"},
    {"SQLSERVERODBC", "SQLServerODBC"},
    {"CHECKGST", "CHECKGST"},
    {"CHECKUSER", "CHECKUser"},
    {"CHECKPSWD", "CHECKPswd"},
    {"CHECKSERVICE", "CHECKService"},
    {"CHECKODBC", "CHECKODBC"},
};

struct TSRIDParam {
  const char* Param;
  std::int32_t TEinstellungen::*Feld;
};

const TSRIDParam kSRIDParam[] = {
    {"SRID_28", &TEinstellungen::SRID_28},   {"SRID_128", &TEinstellungen::SRID_128},
    {"SRID_31", &TEinstellungen::SRID_31},   {"SRID_131", &TEinstellungen::SRID_131},
    {"SRID_34", &TEinstellungen::SRID_34},   {"SRID_134", &TEinstellungen::SRID_134},
    {"SRID_47", &TEinstellungen::SRID_47},
};

// The command words, and whether a command means nothing without its argument. TOPO
// may stand alone: it then unticks every target and runs the checks only.
struct TBefehl {
  const char* Wort;
  bool BrauchtArgument;
};

const TBefehl kBefehle[] = {
    {"LÖSCHE_DATEILISTE", false}, {"MODUS", true},          {"DATEI", true},
    {"PFAD", true},               {"KGANALYSE", false},     {"GDB_GST", true},
    {"GDB_EIG", true},            {"LÖSCHE_GDB_GST", false}, {"LÖSCHE_GDB_EIG", false},
    {"LÖSCHE_KGLISTE", false},    {"BEGINN_KGLISTE", false}, {"PARAM", true},
    {"DXFPFAD", true},            {"SHAPEPFAD", true},      {"FM0DATEI", true},
    {"GEOPACKAGEDATEI", true},    {"ESRIGDBDATEI", true},
    {"SDOPFAD", true},            {"SPATIALPFAD", true},    {"SQLSERVERPFAD", true},
    {"TOPO", false},              {"MODIFY", true},         {"PROTOKOLL", true},
    {"MASTERLOAD", true},         {"LÖSCHE_PRIMÄRSCHLÜSSEL", false}, {"HOLE_PRIMÄRSCHLÜSSEL", false},
    {"SCHREIBE_MAXID", true},     {"LADE_MAXID", true},     {"KG_EXPORT_DXF", true},
};

const TBefehl* FindeBefehl(const std::string& Wort) {
  for (const auto& b : kBefehle)
    if (Wort == b.Wort) return &b;
  return nullptr;
}

// An upper-case word before a tab reads like a command; one that is none is most
// likely misspelt. The end of a community list and REM comments are no misspellings.
bool SiehtAusWieBefehl(const std::string& Feld0, const std::string& Zeile) {
  if (Feld0.empty() || Zeile.find('\t') == std::string::npos || Gross(Feld0) != Feld0) return false;
  bool buchstabe = false;
  for (unsigned char c : Feld0) {
    if (c == ' ') return false;
    if ((c >= 'A' && c <= 'Z') || c >= 0x80) buchstabe = true;
  }
  return buchstabe && Feld0 != "ENDE_KGLISTE" && Feld0 != "REM";
}

// A write error of the log ends the script run; it must not be taken for a failing
// command, whose handling writes to the log again.
class ELogFehler : public EDateiFehler {
 public:
  using EDateiFehler::EDateiFehler;
};

}  // namespace

// The script file, read line by line. Scripts are Windows-1252 text; a line that is
// well-formed UTF-8 with umlauts was written by a Linux editor and is taken as such.
class TBatch::TSkript {
 public:
  explicit TSkript(const std::string& Datei) : leser_(Datei) {}
  bool Zeile(std::string& z) {
    if (!leser_.ReadLnBytes(roh_)) return false;
    // Editors that save UTF-8 "with signature" put a byte-order mark before the first
    // command, which would hide it.
    if (++nummer_ == 1 && roh_.rfind("\xEF\xBB\xBF", 0) == 0) roh_.erase(0, 3);
    z = IstUtf8MitUmlauten(roh_) ? roh_ : AnsiToUtf8(roh_);
    return true;
  }
  // Number of the line read last, from 1.
  int Nummer() const { return nummer_; }

 private:
  TFileStreamLineAll leser_;
  std::string roh_;
  int nummer_ = 0;
};

TBatch::TBatch(THauptModell& Modell) : m_(Modell) {}

bool StartBatch(THauptModell& m) {
  const auto skript = m.Dialoge.DateiOeffnen("Batch-Datei:", "");
  if (!skript) return false;
  m.Dialoge.Sanduhr(true);
  bool fehler = true;
  try {
    TBatch batch(m);
    fehler = batch.Ausfuehren(*skript);
  } catch (const std::exception& e) {
    m.Dialoge.Sanduhr(false);
    m.Dialoge.Fehler(e.what());
    return true;
  }
  m.Dialoge.Sanduhr(false);
  m.Dialoge.Piep();
  if (fehler)
    m.Dialoge.Warnung("Bei der Bearbeitung ist ein Fehler aufgetreten!\rÜberprüfen Sie die Log-Datei!");
  return true;
}

std::string TBatch::Ersetze(const std::string& Text) const {
  int j = 0, mo = 0, t = 0;
  DekodiereDatum(Heute(), j, mo, t);
  const std::string tt = Zweistellig(t), mm = Zweistellig(mo), jjjj = std::to_string(j),
                    jj = Zweistellig(j % 100);
  std::string r = Text;
  r = ErsetzeAlle(r, "DDMMYYYY", tt + mm + jjjj);
  r = ErsetzeAlle(r, "DDMMYY", tt + mm + jj);
  r = ErsetzeAlle(r, "YYYYMMDD", jjjj + mm + tt);
  r = ErsetzeAlle(r, "YYMMDD", jj + mm + tt);
  const std::string* param[] = {&m_.E.Param1, &m_.E.Param2, &m_.E.Param3, &m_.E.Param4, &m_.E.Param5};
  for (int i = 0; i < 5; ++i) r = ErsetzeAlle(r, "%" + std::to_string(i + 1), *param[i]);
  return r;
}

std::string TBatch::LogDateiName(const std::string& Skript) const {
  // Only the name's own extension goes: a folder such as "jobs.txt.d" stays.
  return Ersetze(ErsetzeErweiterung(Skript, "") + m_.E.Param1 + ".log");
}

std::string TBatch::Ort() const {
  return " (Batch-Datei \"" + skriptDatei_ + "\", Zeile " + std::to_string(zeilenNummer_) + ")";
}

std::string TBatch::Argument(const std::string& Zeile, int Nr, const std::string& Kommando) const {
  const std::string feld = GetFeld(Zeile, '\t', Nr);
  const std::string* param[] = {&m_.E.Param1, &m_.E.Param2, &m_.E.Param3, &m_.E.Param4, &m_.E.Param5};
  // An empty parameter would turn "%2/MBL" into "/MBL" and send the command elsewhere.
  for (int i = 0; i < 5; ++i)
    if (param[i]->empty() && feld.find("%" + std::to_string(i + 1)) != std::string::npos)
      throw EBatchFehler("Der Befehl " + Kommando + " verwendet %" + std::to_string(i + 1) +
                         ", aber der Batch-Parameter " + std::to_string(i + 1) + " ist nicht angegeben.");
  return Ersetze(feld);
}

void TBatch::Log(const std::string& Zeile) {
  if (logBeobachter_) logBeobachter_(Zeile);
  std::ostream& strom = log_->Strom();
  strom << Utf8ToAnsi(Zeile) << "\r\n";
  // Each line reaches the disk as it happens, so a run that is killed still shows how
  // far it came in its temporary log.
  strom.flush();
  if (strom) return;
  try {
    log_->Schliesse();  // raises with the file and the system's reason
  } catch (const EDateiFehler& e) {
    throw ELogFehler(e.what());
  }
  throw ELogFehler("Datei \"" + log_->Ziel() + "\" kann nicht geschrieben werden.");
}

bool TBatch::Ausfuehren(const std::string& Skript) {
  MasterLoad.clear();
  auswahl_.reset();
  exportFehlerfrei_ = true;
  fehlerSeitProtokoll_ = false;
  skriptDatei_ = Skript;
  zeilenNummer_ = 0;
  TSkript skript(Skript);
  const std::string logDatei = LogDateiName(Skript);
  std::error_code ec;
  if (std::filesystem::equivalent(logDatei, Skript, ec))
    throw EBatchFehler("Die Log-Datei der Batch-Datei \"" + Skript +
                       "\" wäre die Batch-Datei selbst; benennen Sie das Skript um.");
  log_ = std::make_unique<TSichereDatei>(logDatei);

  // Whatever way the run ends, the model leaves batch mode and the script's state goes.
  struct TAufraeumen {
    TBatch& b;
    bool warBatch;
    ~TAufraeumen() {
      b.m_.Batch = warBatch;
      b.m_.MasterLoad = nullptr;
      b.MasterLoad.clear();
      b.auswahl_.reset();
      b.log_.reset();  // a log not closed by now is dropped
    }
  } aufraeumen{*this, m_.Batch};
  m_.Batch = true;
  // The load-file targets add their load lines here while the script runs.
  m_.MasterLoad = &MasterLoad;

  bool fehler = false;
  Log("Start: " + DatumZuText(Jetzt()) + " " + ZeitZuText(Jetzt()));
  try {
    std::string zeile;
    while (skript.Zeile(zeile)) {
      zeilenNummer_ = skript.Nummer();
      const std::string feld0 = GetFeld(zeile, '\t', 0);
      const std::string kommando = Gross(feld0);
      if (!FindeBefehl(kommando)) {
        if (warnBeobachter_ && SiehtAusWieBefehl(feld0, zeile))
          warnBeobachter_("Zeile " + std::to_string(zeilenNummer_) + " der Batch-Datei \"" + Skript + "\": \"" +
                          feld0 + "\" ist kein Befehl und wird übersprungen.");
        continue;
      }
      std::string protokollwort = kommando;
      try {
        Befehl(kommando, zeile, skript, protokollwort);
        if (!protokollwort.empty()) Log(protokollwort);
      } catch (const ELogFehler&) {
        throw;
      } catch (const std::exception& e) {
        fehler = true;
        fehlerSeitProtokoll_ = true;
        Log(std::string("Programmfehler: ") + e.what() + Ort());
      }
    }
  } catch (const ELogFehler&) {
    throw;
  } catch (const std::exception& e) {
    // The script could not be read on: the log still ends and takes its name.
    const std::string meldung = e.what() + Ort();
    try {
      Log("Programmfehler: " + meldung);
      Log("Ende: " + DatumZuText(Jetzt()) + " " + ZeitZuText(Jetzt()));
      log_->Schliesse();
    } catch (const std::exception&) {
    }
    throw EDateiFehler(meldung);
  }
  Log("Ende: " + DatumZuText(Jetzt()) + " " + ZeitZuText(Jetzt()));
  log_->Schliesse();
  return fehler;
}

void TBatch::Befehl(const std::string& k, const std::string& zeile, TSkript& skript, std::string& wort) {
  // A command without its argument would act on nothing ("PFAD" adds no files, an
  // empty output place writes into the working folder): it fails instead.
  if (FindeBefehl(k)->BrauchtArgument && Trim(GetFeld(zeile, '\t', 1)).empty())
    throw EBatchFehler("Dem Befehl " + k + " fehlt das Argument.");
  const std::string arg = k == "PARAM" ? std::string() : Argument(zeile, 1, k);
  auto ordner = [&](std::string& ziel) { ziel = MitTrenner(arg); };

  if (k == "LÖSCHE_DATEILISTE") {
    m_.Loeschen();
  } else if (k == "MODUS") {
    const std::string modus = Gross(arg);
    m_.WaehleFormat(modus == "SHAPE"    ? TFormat::ShapeSti
                    : modus == "DXF_KG" ? TFormat::DXFStiKG
                                        : TFormat::DXFStiMBL);
  } else if (k == "DATEI") {
    if (!DateiExistiert(arg)) throw EBatchFehler("Die Datei \"" + arg + "\" wurde nicht gefunden.");
    m_.DoDateiDazu(arg);
  } else if (k == "PFAD") {
    // A folder that is not there would add no files and leave a run with nothing to do.
    std::error_code ec;
    if (!std::filesystem::is_directory(arg, ec)) throw EBatchFehler("Der Ordner \"" + arg + "\" wurde nicht gefunden.");
    m_.DoOrdnerDazu(arg);
  } else if (k == "KGANALYSE") {
    m_.DoKGAnalyse(true);
  } else if (k == "GDB_GST") {
    // With reference-date data the folder is read per community during the run;
    // otherwise the one file is loaded now.
    if (m_.E.Stichtagsdaten) {
      std::error_code ec;
      if (!std::filesystem::is_directory(arg, ec)) throw EBatchFehler("Der Ordner \"" + arg + "\" wurde nicht gefunden.");
      m_.GDBGrundstueckOrdner = MitTrenner(arg);
    } else {
      m_.Stufen().FreigebenGDB();
      m_.Stufen().LadeGDBDatei(arg, false, false);
    }
    m_.Grundstuecksdaten = true;
    m_.EigentuemerdatenAktiv = true;
  } else if (k == "GDB_EIG") {
    if (!m_.EigentuemerdatenAktiv) throw EBatchFehler("GDB-Grundstücksdaten sind nicht geladen!");
    if (m_.E.Stichtagsdaten) {
      std::error_code ec;
      if (!std::filesystem::is_directory(arg, ec)) throw EBatchFehler("Der Ordner \"" + arg + "\" wurde nicht gefunden.");
      m_.GDBEigentuemerOrdner = MitTrenner(arg);
    } else {
      m_.Stufen().FreigebenGDBEigentuemer();
      LadeZeichentabelle(m_.E.TextTab);
      m_.Stufen().LadeGDBDatei(arg, true, m_.E.GDBEigFilterAustria);
    }
    m_.Eigentuemerdaten = true;
  } else if (k == "LÖSCHE_GDB_GST") {
    m_.Stufen().FreigebenGDB();
    m_.Grundstuecksdaten = false;
    m_.Eigentuemerdaten = false;
    m_.EigentuemerdatenAktiv = false;
  } else if (k == "LÖSCHE_GDB_EIG") {
    m_.Stufen().FreigebenGDBEigentuemer();
    m_.Eigentuemerdaten = false;
  } else if (k == "LÖSCHE_KGLISTE") {
    auswahl_.reset();
  } else if (k == "BEGINN_KGLISTE") {
    BeginnKGListe(skript, wort);
  } else if (k == "PARAM") {
    Param(Gross(GetFeld(zeile, '\t', 1)), Argument(zeile, 2, k));
  } else if (k == "DXFPFAD") {
    ordner(m_.DXFOrdner);
  } else if (k == "SHAPEPFAD") {
    ordner(m_.ShapeOrdner);
  } else if (k == "FM0DATEI") {
    m_.FM0Datei = arg;
  } else if (k == "GEOPACKAGEDATEI") {
    // As the start question does after a yes: the file is to be replaced by the template.
    std::string datei = arg;
    if (DateiErweiterung(datei).empty()) datei += ".gpkg";
    m_.GPKGDatei.clear();
    // The output folders of a script come into being with its run, as the DXF and
    // shapefile folders do; the GeoPackage's folder is needed now.
    std::error_code ec;
    const std::string ordner = DateiOrdner(datei);
    if (!ordner.empty()) std::filesystem::create_directories(ordner, ec);
    if (ec) throw EBatchFehler("Der Ordner \"" + ordner + "\" kann nicht angelegt werden: " + ec.message());
    // The run copies the template beside the file and puts the copy in its place once
    // written whole: an earlier GeoPackage stays until then.
    const std::string vorlage = m_.ExePfad + "GeoPackage/Parzella.gpkg";
    if (!DateiExistiert(vorlage)) throw EBatchFehler("Die Vorlage \"" + vorlage + "\" befindet sich nicht im Programmordner!");
    m_.GPKGVorlage = vorlage;
    m_.GPKGDatei = datei;
  } else if (k == "ESRIGDBDATEI") {
    // As the start question does after a yes: the run replaces the file by the template
    // of its coordinate system.
    std::string datei = arg;
    if (DateiErweiterung(datei).empty()) datei += ".mdb";
    std::error_code ec;
    const std::string ordner = DateiOrdner(datei);
    if (!ordner.empty()) std::filesystem::create_directories(ordner, ec);
    if (ec) throw EBatchFehler("Der Ordner \"" + ordner + "\" kann nicht angelegt werden: " + ec.message());
    m_.GDBDatei = datei;
    m_.GDBVorlageKopieren = true;
  } else if (k == "SDOPFAD" || k == "SPATIALPFAD") {
    ordner(m_.SpatialOrdner);
  } else if (k == "SQLSERVERPFAD") {
    ordner(m_.SQLServerOrdner);
  } else if (k == "TOPO") {
    Topo(arg);
  } else if (k == "MODIFY") {
    // The argument keeps its case: file names on this system are case-sensitive. Merge
    // mode writes the one file; otherwise its folder takes a drawing per input.
    m_.ModifyAusgabedatei = arg;
    m_.ModifyOrdner = m_.E.ModifyMerge ? std::string() : (DateiOrdner(arg).empty() ? std::string("./") : DateiOrdner(arg));
    m_.DoModify(auswahl_.get());
  } else if (k == "PROTOKOLL") {
    Protokoll(arg);
  } else if (k == "MASTERLOAD") {
    Masterload(arg);
  } else if (k == "LÖSCHE_PRIMÄRSCHLÜSSEL") {
    m_.IDs.DoClearPrimKeys();
  } else if (k == "HOLE_PRIMÄRSCHLÜSSEL") {
    TDatenbankZugang z;
    z.Verbindung = m_.E.SDOODBC;
    z.UserName = m_.E.SDOUser;
    z.Password = m_.E.SDOPswd;
    z.Host = m_.E.SDOService;
    m_.IDs.DoLoadPrimKeyValues(z, m_.E.SDOTF);
  } else if (k == "SCHREIBE_MAXID") {
    m_.IDs.DoSchreibe_MaxID(arg);
  } else if (k == "LADE_MAXID") {
    m_.IDs.DoLade_MaxID(arg);
  } else if (k == "KG_EXPORT_DXF") {
    // Until the export has run through, the structure counts as faulty.
    exportFehlerfrei_ = false;
    if (m_.DoKGExportDXF(arg)) {
      const std::string fehlerfrei = ErsetzeErweiterung(arg, "(fehlerfrei).dxf");
      std::error_code ec;
      std::filesystem::rename(arg, fehlerfrei, ec);
      if (ec)
        throw EDateiFehler("Die Datei \"" + arg + "\" kann nicht in \"" + fehlerfrei +
                           "\" umbenannt werden: " + ec.message());
      exportFehlerfrei_ = true;
    }
  }
}

void TBatch::Param(const std::string& Schluessel, const std::string& Wert) {
  for (const auto& p : kParam) {
    if (Schluessel != p.Param) continue;
    const TEinstellungsSchluessel* s = FindeEinstellung(p.Einstellung);
    std::string w = Wert;
    if (p.Kuerzen && Zeichenanzahl(w) > 255) {
      std::size_t pos = 0;
      for (int i = 0; i < 255; ++i) LeseUtf8(w, pos);
      w.resize(pos);
    }
    SetzeEinstellung(m_.E, *s, w);
    return;
  }
  for (const auto& p : kSRIDParam)
    if (Schluessel == p.Param) {
      const std::int32_t srid = StrToInt(Wert);
      PruefeWertebereich(p.Param, srid, Wert);
      m_.E.*p.Feld = srid;
      return;
    }
  if (Schluessel == "STICHTAG") {
    m_.Stichtag = Wert;
  } else if (Schluessel == "GST_ID") {
    m_.IDs.DoSetGST_ID(StrToInt(Wert));
  } else if (Schluessel == "ALLE_ID") {
    m_.IDs.DoSetPrimKeys(StrToInt(Wert));
  }
  // Any other key is ignored.
}

void TBatch::BeginnKGListe(TSkript& skript, std::string& wort) {
  Log("BEGINN_KGLISTE");
  auswahl_ = NeueKGAuswahl();
  // A script that ends inside the list ends the list there.
  wort.clear();
  std::string zeile;
  while (skript.Zeile(zeile)) {
    zeile = Trim(zeile);
    if (Gross(zeile) == "ENDE_KGLISTE") {
      wort = GetFeld(zeile, '\t', 0);
      return;
    }
    for (int i = 0;; ++i) {
      std::string feld = Trim(GetFeld(zeile, ',', i));
      if (feld.empty()) break;
      if (Zeichenanzahl(feld) < 5) feld = FuelleLinks(feld, "00000");
      ShortString<150> satz(feld);
      auswahl_->Insert(satz.Text(), satz);
    }
  }
}

void TBatch::Topo(const std::string& Argument) {
  const std::string a = Gross(Argument);
  auto setze = [&](TZiel z, const char* wort) {
    m_.Ziele[static_cast<std::size_t>(z)] = a.find(wort) != std::string::npos;
  };
  setze(TZiel::DXF, "DXF");
  setze(TZiel::FM0, "FM0");
  setze(TZiel::Shape, "SHAPE");
  setze(TZiel::Spatial, "SPATIAL");
  setze(TZiel::SQLServer, "SQLSERVER");
  setze(TZiel::GeoPackage, "GEOPACKAGE");
  // The personal geodatabase is only ever ticked here; without "ESRI" it stays as it is.
  if (a.find("ESRI") != std::string::npos) m_.Ziele[static_cast<std::size_t>(TZiel::GDB)] = true;
  if (!auswahl_) auswahl_ = m_.AlleKGzuKGAuswahl();
  m_.DoParzella(*auswahl_);
}

void TBatch::Protokoll(const std::string& Datei) {
  // Fault-free means more than a run without structure faults: a command that failed
  // since the last protocol (a folder not found, a table not loaded) may have left the
  // run with less than the script asked for.
  std::string ziel = Datei;
  if (!m_.Strukturfehler() && exportFehlerfrei_ && !fehlerSeitProtokoll_)
    ziel = ErsetzeErweiterung(Datei, "(fehlerfrei).txt");
  m_.Protokoll.Speichere(ziel);
  m_.Protokoll.Leere();
  fehlerSeitProtokoll_ = false;
}

void TBatch::Masterload(const std::string& Datei) {
  TSichereDatei f(Datei);
  for (const auto& z : MasterLoad) f.Strom() << Utf8ToAnsi(z) << "\r\n";
  f.Schliesse();
  // Kept until it is written, so that a second MASTERLOAD to another place can save it.
  MasterLoad.clear();
}

}  // namespace parzella
