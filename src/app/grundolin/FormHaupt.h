// The window of Grundolin: nine command buttons, the six texts of the loader files and
// four check boxes. Every command asks for its files with the dialogs below (which the
// tests answer) and hands the work to TGrundolin, which grundolin-cli calls alike.
#pragma once

#include <QString>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "grundolin/Grundolin.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace grundolin {

class TfrmHaupt : public QWidget {
  Q_OBJECT
 public:
  // FPfad: the program folder, with "KG_VA.tab". A table that cannot be read is
  // reported once the window is shown (FehlerBeimStart).
  explicit TfrmHaupt(const std::string& FPfad, QWidget* Eltern = nullptr);
  ~TfrmHaupt() override;

  parzella::TGrundolin& Modell() { return modell_; }
  // The start-up error to show (the community table), empty when none.
  QString FehlerBeimStart() const;

  // The command line (arguments 1 to 7): true when a conversion ran and went through;
  // the caller then closes the window. A failure is shown and the window stays.
  bool Kommandozeile(const QStringList& Argumente);

  QPushButton *btSplit, *btEig, *Button1, *btVereinigeEig, *btVereinigeGST, *Button5, *Button6, *Button7, *Button8,
      *btSchliessen;
  QLineEdit *edKennung, *edVon_Datum, *edBIS_Datum, *edVon_Az, *edBis_AZ, *edProjekt;
  QCheckBox *cbGDBFormat2012, *cbUTF8, *cbCSV, *cbFilterAustria;

 public slots:
  void Split();
  void Eig();
  void EigStichtag();
  void VereinigeEig();
  void VereinigeGST();
  void Oracle();
  void OracleStichtag();
  void SQL();
  void SQLStichtag();

 protected:
  // The dialogs; an empty answer is a cancelled dialog.
  virtual std::optional<QString> FrageOeffnen(const QString& Titel);
  virtual std::optional<QString> FrageSpeichern(const QString& Titel, const QString& Vorgabe, const QString& Filter);
  virtual std::optional<QString> FrageOrdner(const QString& Titel);
  virtual void Meldung(bool Fehler, const QString& Text);

 private:
  void SchalterGeaendert();
  // The controls into the model.
  void Uebernimm();
  void Konvertiere(parzella::TEigZiel Ziel, bool Ordner);
  void Vereinige(bool Eigentuemer);
  template <class F>
  void Fuehre(F&& Befehl);

  parzella::TGrundolin modell_;
};

}  // namespace grundolin
