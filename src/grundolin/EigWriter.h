// The owner writers of Grundolin: every owner read from a land-register owner file is
// handed to a writer at once (there is no owner table), and the writer puts it into
// the dBASE table "ez_eigentuemer.dbf", the Oracle loader files or the SQL Server bcp
// files, in the layouts of the main program's owner table and files
// (writers/Eigentuemerdateien.h).
//
// Every file goes in under a temporary name and only AfterWrite puts it into place:
// a command that fails calls Verwerfen (or just destroys the writer), and the folder
// keeps the files of the last command that went through. The loader files are
// continued (appended to) when they exist; the table, its key table and code-page file,
// "LOAD.BAT" and the copied control and format files are written anew.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/StrukturHeader.h"
#include "topology/GDBDaten.h"
#include "writers/Ausgabeebenen.h"

namespace parzella {

class TSichereDatei;
class TShapeEbene;

// An owner as the readers hand it over: key, share, the three short fields, and the
// 1-based positions of its texts in the writer's pool (FEigPuffer).
struct TEig {
  ShortString<20> ID;  // GB (5, as delivered), EZ (5), LNR (4)
  std::int64_t Zaehler = 0;
  std::int64_t Nenner = 0;
  ShortString<10> Geb_Datum;
  ShortString<4> JUR;
  ShortString<3> RA;
  std::int32_t TitelVor = 1, Name = 1, VorName = 1, TitelNach = 1, Vertretung = 1, RC = 1, Adresse1 = 1,
               Adresse2 = 1, NextEig = 1;
};

class TEigWriter {
 public:
  virtual ~TEigWriter();

  // Texts of every row of the loader files: KENNUNG, VON_DATUM, BIS_DATUM, VON_AZ,
  // BIS_AZ, PROJEKT.
  std::string FKennung, FVonDatum, FBisDatum, FVonAZ, FBisAZ, FProjekt;
  // The owners' texts (UTF-8); an owner's positions point into it.
  std::string FEigPuffer;
  // The dBASE table's texts as UTF-8 bytes (on) or Windows-1252 bytes (off).
  bool FdBaseUTF8 = false;

  // Path: the output folder with its trailing "/".
  virtual void BeforeWrite(const std::string& Path);
  virtual void Write(TEig Eig);
  virtual void AfterWrite();
  // Drops everything written since BeforeWrite; no file of this command goes into place.
  virtual void Verwerfen();

  std::string_view Get_TitelVor(const TEig& E) const { return Text(E.TitelVor, E.Name); }
  std::string_view Get_Name(const TEig& E) const { return Text(E.Name, E.VorName); }
  std::string_view Get_VorName(const TEig& E) const { return Text(E.VorName, E.TitelNach); }
  std::string_view Get_TitelNach(const TEig& E) const { return Text(E.TitelNach, E.Vertretung); }
  std::string_view Get_Vertretung(const TEig& E) const { return Text(E.Vertretung, E.RC); }
  std::string_view Get_RC(const TEig& E) const { return Text(E.RC, E.Adresse1); }
  std::string_view Get_Adresse1(const TEig& E) const { return Text(E.Adresse1, E.Adresse2); }
  std::string_view Get_Adresse2(const TEig& E) const { return Text(E.Adresse2, E.NextEig); }

  // An owner as read: its texts appended to the pool, its fields set.
  TEig NimmAuf(const TEIGSatz& S);
  // Rows written (by the loader writers: owners with a line number).
  std::int64_t Zeilen() const { return zeilen_; }

 protected:
  // The row every owner file derives from an owner (kept for the next owner, so its
  // strings keep their capacity).
  const TEigentuemerZeile& Zeile(const TEig& E);
  std::int64_t zeilen_ = 0;
  TEigentuemerZeile zeile_;
  std::vector<std::string> felder_;
  std::string puffer_, zeilenText_;

 private:
  std::string_view Text(std::int32_t Von, std::int32_t Bis) const;
};

// The dBASE table "ez_eigentuemer.dbf" with its key table "ez_eigentuemer_indx.dbf"
// (field ID): an owner whose key is in the key table already is not written again.
// "ez_eigentuemer.cpg" names the code page ("UTF-8" or "ANSI 1252").
class TEigWriterShape : public TEigWriter {
 public:
  TEigWriterShape();
  ~TEigWriterShape() override;
  void BeforeWrite(const std::string& Path) override;
  void Write(TEig Eig) override;
  void AfterWrite() override;
  void Verwerfen() override;

 private:
  std::string pfad_;
  std::unique_ptr<TShapeEbene> FTable, FTableINDX;
  std::unordered_set<std::string> schluessel_;  // the key table's index
};

// The base of the two loader-file writers: an owner file in UTF-16 LE and its link
// file to the folios in Windows-1252, both continued when they exist (as the main
// program's targets write them: the Oracle file with, the SQL Server file without a
// byte-order mark); owners with line
// number "0000" (the folio itself) are not written. IDs run 1, 2, 3 … within a command.
class TEigWriterLade : public TEigWriter {
 public:
  ~TEigWriterLade() override;
  void Write(TEig Eig) override;
  void AfterWrite() override;
  void Verwerfen() override;

 protected:
  // Programmordner: where the control (format) files come from.
  // MitBOM: a new UTF-16 file begins with its byte-order mark (SQL*Loader reads it;
  // bcp with a format file would take it for part of the first field).
  TEigWriterLade(std::string Programmordner, char Trenner, std::string EigDatei, std::string EzDatei, bool MitBOM);
  void OeffneDateien(const std::string& Path);
  // Copies a file of the program folder into the output folder (a missing one is
  // skipped: the user supplies it).
  void Kopiere(const std::string& Quelle, const std::string& Ziel);
  virtual void EigFelder(const TEigentuemerZeile& Z, const std::string& ID, std::vector<std::string>& F) const = 0;

  std::string programmordner_;
  std::string pfad_;
  std::unique_ptr<TSichereDatei> eig_, ez_;
  std::int32_t FZaehler = 0;
  std::vector<std::string> attribut_;  // the six texts, set at the first row

 private:
  char trenner_;
  std::string eigName_, ezName_;
  bool mitBOM_;
};

// "EZ_EIG.TXT" and "EZ_EIG_EZ.TXT" ("|"-separated) with the control files "LEZ.con",
// "LEZ_EIG.con", "LEZ_EIG_EZ.con" and "LOAD.BAT".
class TEigWriterOracle : public TEigWriterLade {
 public:
  explicit TEigWriterOracle(std::string Programmordner);
  void BeforeWrite(const std::string& Path) override;

 protected:
  void EigFelder(const TEigentuemerZeile& Z, const std::string& ID, std::vector<std::string>& F) const override;
};

// "EL_EIG_IMP.TXT" and "EL_EIG_EL.TXT" (TAB-separated) with the format files
// "EL_EIG_IMP.fmt", "EL_EIG_EL.fmt" and "Load.bat" from the template "Dummy_Load.txt".
class TEigWriterSQL : public TEigWriterLade {
 public:
  explicit TEigWriterSQL(std::string Programmordner);
  void BeforeWrite(const std::string& Path) override;

 protected:
  void EigFelder(const TEigentuemerZeile& Z, const std::string& ID, std::vector<std::string>& F) const override;
};

}  // namespace parzella
