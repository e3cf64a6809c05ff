#include "run/IDZaehler.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "core/Ansi.h"
#include "core/Fehler.h"
#include "core/SichereDatei.h"
#include "core/FileStreamLine.h"
#include "core/StringDatei.h"
#include "platform/Odbc.h"

namespace parzella {

namespace {

using Z = TIDZaehler;

struct Eintrag {
  const char* Schluessel;  // key in the counter file; nullptr: an empty line
  std::int32_t TIDZaehler::*Feld;
};

// The lines of the counter file, in their order.
constexpr Eintrag kDatei[] = {
    {"PG_KF", &Z::PG_G_ID},     {"PG_ATT", &Z::PG_A_ID},   {"KG_KF", &Z::KG_G_ID},  {"KG_ATT", &Z::KG_A_ID},
    {nullptr, nullptr},         {"GST", &Z::GF_ID},        {"GST_KF", &Z::GF_G_ID}, {"GST_ATT", &Z::GF_A_ID},
    {"GST_TEXT", &Z::GT_ID},    {"GST_SYMBOL", &Z::GS_ID}, {"NF_KF", &Z::NF_ID},    {"SG_KL", &Z::SG_ID},
    {nullptr, nullptr},         {"NA", &Z::NA_ID},         {"EZ", &Z::EZ_ID},       {"EZ_EIG", &Z::EIG_ID},
    {nullptr, nullptr},         {"PKT", &Z::PK_ID},        {"PKT_KP", &Z::PK_G_ID}, {"PKT_ATT", &Z::PK_A_ID},
    {nullptr, nullptr},         {"TF", &Z::TF_ID},         {"TF_KF", &Z::TF_G_ID},  {"TF_EIG", &Z::TF_EIG_ID},
    {nullptr, nullptr},         {"FP", &Z::FP_ID},         {"FP_KP", &Z::FP_G_ID},  {"FP_ATT", &Z::FP_A_ID},
};

struct TabellenSchluessel {
  const char* Tabelle;
  const char* Spalte;
  std::int32_t TIDZaehler::*Feld;
  bool Teilflaeche = false;
};

// The tables and key columns of the counters, in the counters' order.
constexpr TabellenSchluessel kDatenbank[] = {
    {"PG_ATT", "ID", &Z::PG_A_ID},          {"PG_KF", "GDO_GID", &Z::PG_G_ID},
    {"KG_ATT", "ID", &Z::KG_A_ID},          {"KG_KF", "GDO_GID", &Z::KG_G_ID},
    {"GST", "ID", &Z::GF_ID},               {"GST_KF", "GDO_GID", &Z::GF_G_ID},
    {"GST_ATT", "ID", &Z::GF_A_ID},         {"GST_TEXT", "GDO_GID", &Z::GT_ID},
    {"GST_SYMBOL", "GDO_GID", &Z::GS_ID},   {"NF_KF", "GDO_GID", &Z::NF_ID},
    {"NUTZUNGSABSCHNITT", "ID", &Z::NA_ID}, {"EL", "ID", &Z::EZ_ID},
    {"EL_EIG", "ID", &Z::EIG_ID},           {"TF", "ID", &Z::TF_ID, true},
    {"TF_KF", "GDO_GID", &Z::TF_G_ID, true}, {"TF_EIG", "ID", &Z::TF_EIG_ID, true},
    {"PKT", "ID", &Z::PK_ID},               {"PKT_KP", "GDO_GID", &Z::PK_G_ID},
    {"PKT_ATT", "ID", &Z::PK_A_ID},         {"SG_KL", "GDO_GID", &Z::SG_ID},
    {"FP", "ID", &Z::FP_ID},                {"FP_ATT", "ID", &Z::FP_A_ID},
    {"FP_KP", "GDO_GID", &Z::FP_G_ID},
};

}  // namespace

std::string OdbcVerbindungstext(const TDatenbankZugang& z) {
  std::string text = z.Verbindung;
  if (text.empty()) {
    text = z.SQLServer ? "DRIVER={ODBC Driver 18 for SQL Server};" + OdbcAttribut("SERVER", z.Host) + ";" +
                             OdbcAttribut("DATABASE", z.Database) + ";"
                       : "DRIVER={Oracle};" + OdbcAttribut("DBQ", z.Host) + ";";
    if (z.SQLServer && z.UserName.empty()) text += "Trusted_Connection=yes;";
  }
  if (!z.UserName.empty() && Gross(text).find("UID=") == std::string::npos) {
    if (!text.empty() && text.back() != ';') text += ';';
    text += OdbcAttribut("UID", z.UserName) + ";" + OdbcAttribut("PWD", z.Password) + ";";
  }
  return text;
}

void TIDZaehler::DoLoadPrimKeyValues(const TDatenbankZugang& Zugang, bool MitTeilflaechen) {
  TOdbcVerbindung db(OdbcVerbindungstext(Zugang), Zugang.Password);
  for (const auto& t : kDatenbank) {
    if (t.Teilflaeche && !MitTeilflaechen) continue;
    const std::string tabelle = Zugang.Schema.empty() ? t.Tabelle : Zugang.Schema + "." + t.Tabelle;
    std::string sql = std::string("Select max(") + t.Spalte + ") from " + tabelle;
    if (!Zugang.SQLServer) sql += std::string("\nwhere ") + t.Spalte + " < 1000000000";
    const auto wert = db.ErsterWert(sql);
    if (wert && (*wert > INT32_MAX || *wert < INT32_MIN))
      throw EFehler(std::string("Der größte Schlüssel von ") + t.Tabelle + " passt nicht in einen Zähler: " +
                    std::to_string(*wert));
    this->*t.Feld = wert ? static_cast<std::int32_t>(*wert) : 0;
  }
}

void TIDZaehler::DoSetPrimKeys(std::int32_t Wert) {
  for (const auto& e : kDatei)
    if (e.Feld) this->*e.Feld = Wert;
}

void TIDZaehler::DoSchreibe_MaxID(const std::string& Pfad) const {
  TSichereDatei datei(MitTrenner(Pfad) + "MaxID.TAB");
  std::ostream& f = datei.Strom();
  f << Utf8ToAnsi("Rem Maximalwerte der Primärschlüssel") << "\r\n\r\n";
  for (const auto& e : kDatei) {
    if (e.Schluessel)
      f << e.Schluessel << '\t' << this->*e.Feld << "\r\n";
    else
      f << "\r\n";
  }
  datei.Schliesse();
}

void TIDZaehler::DoLade_MaxID(const std::string& Pfad) {
  const std::string datei = MitTrenner(Pfad) + "MaxID.TAB";
  if (DateiExistiert(datei)) LadeDatei(datei);
}

void TIDZaehler::LadeDatei(const std::string& Datei) {
  TFileStreamLineAll leser(Datei);
  std::string zeile;
  while (leser.ReadLn(zeile)) {
    zeile = zeile.substr(0, 255);
    if (zeile.rfind("Rem", 0) == 0 || zeile.rfind("REM", 0) == 0) continue;
    const std::size_t tab = zeile.find('\t');
    if (tab == std::string::npos) continue;
    const std::string schluessel = zeile.substr(0, tab);
    for (const auto& e : kDatei)
      if (e.Schluessel && schluessel == e.Schluessel) this->*e.Feld = StrToInt(zeile.substr(tab + 1, 255));
  }
}

}  // namespace parzella
