// Batch scripts: the main window driven without dialogs, line by line from a text file.
// Each line is split at tabs: command, argument, value. Unknown commands are skipped
// (comments need no mark); a failing command is logged and the script goes on.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Fehler.h"
#include "core/SichereDatei.h"
#include "run/HauptModell.h"

namespace parzella {

class EBatchFehler : public EFehler {
 public:
  using EFehler::EFehler;
};

// "Start Batch": asks for the script, runs it with the window's batch state, and warns
// when a command failed. False when the dialog was cancelled.
bool StartBatch(THauptModell& Modell);

class TBatch {
 public:
  explicit TBatch(THauptModell& Modell);

  // Runs the script; true when at least one command failed. A script that cannot be
  // read or a log that cannot be created or written raises EDateiFehler. Every error
  // message names the script file and the line. The log is written under a temporary
  // name as the script runs and takes its own name when the script ends, also after
  // failed commands.
  bool Ausfuehren(const std::string& Skript);

  // Name of the log file of a script: the script's name without its (last) extension,
  // followed by Param1 and ".log", with dates and parameters substituted.
  std::string LogDateiName(const std::string& Skript) const;
  // Dates ("DDMMYYYY", "DDMMYY", "YYYYMMDD", "YYMMDD" as today) and %1..%5.
  std::string Ersetze(const std::string& Text) const;

  // Lines written to the log, as they are written (the command line shows failures).
  void BeobachteLog(std::function<void(const std::string&)> b) { logBeobachter_ = std::move(b); }
  // Lines that look like a misspelt command (an upper-case first field followed by a
  // tab, not a command word). They are skipped like any unknown line and stay out of
  // the log, whose lines other tools read; a front end may show them.
  void BeobachteWarnung(std::function<void(const std::string&)> b) { warnBeobachter_ = std::move(b); }

  // Collected by the final parts of the Spatial and SQL Server writers while a script
  // runs; saved by MASTERLOAD.
  std::vector<std::string> MasterLoad;

 private:
  class TSkript;
  void Befehl(const std::string& Kommando, const std::string& Zeile, TSkript& Skript, std::string& Protokollwort);
  void Param(const std::string& Schluessel, const std::string& Wert);
  void BeginnKGListe(TSkript& Skript, std::string& Protokollwort);
  void Topo(const std::string& Argument);
  void Protokoll(const std::string& Datei);
  void Masterload(const std::string& Datei);
  void Log(const std::string& Zeile);
  // Field Nr of the line with dates and parameters substituted; a parameter that the
  // field uses but that was not given fails the command.
  std::string Argument(const std::string& Zeile, int Nr, const std::string& Kommando) const;
  // " (Batch-Datei "...", Zeile n)": where an error happened.
  std::string Ort() const;

  THauptModell& m_;
  std::unique_ptr<TKGAuswahl> auswahl_;
  bool exportFehlerfrei_ = true;
  // A command failed since the last saved protocol, which then cannot be fault-free.
  bool fehlerSeitProtokoll_ = false;
  std::string skriptDatei_;
  int zeilenNummer_ = 0;
  std::unique_ptr<TSichereDatei> log_;
  std::function<void(const std::string&)> logBeobachter_;
  std::function<void(const std::string&)> warnBeobachter_;
};

}  // namespace parzella
