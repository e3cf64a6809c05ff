// The main window. It draws the run model's state and hands every action to it; runs
// work on a thread of their own, so the window stays responsive, shows the protocol as
// it is written and can stop a run between communities.
#pragma once

#include <QMainWindow>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "run/Dialoge.h"
#include "run/HauptModell.h"
#include "EinstellungsFenster.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QThread;

namespace parzella {

class TRegistry;

class TfrmHaupt : public QMainWindow, public TDialoge {
  Q_OBJECT
 public:
  // Loads tables and settings (StarteModell); raises when that fails.
  TfrmHaupt(const std::string& ExePfad, TRegistry& Registry, QWidget* Eltern = nullptr);
  ~TfrmHaupt() override;

  THauptModell& Modell() { return *modell_; }
  bool Laeuft() const { return arbeiter_ != nullptr; }

  // TDialoge: callable from the run's thread; the question is asked on the window's.
  std::optional<std::string> DateiSpeichern(const std::string& Titel, const std::string& Vorgabe,
                                            const std::string& Filter) override;
  std::optional<std::string> DateiOeffnen(const std::string& Titel, const std::string& Filter) override;
  std::optional<std::string> WaehleOrdner(const std::string& Titel) override;
  TAntwort Frage(const std::string& Text) override;
  void Warnung(const std::string& Text) override;
  void Fehler(const std::string& Text) override;
  void Piep() override;

  // The command-line start: the script with its parameters; the window closes after it.
  void StarteBatchSkript(const std::string& Skript, const std::vector<std::string>& Parameter);

  // Controls, named as the user sees them.
  QPushButton *btnDateiWaehlen, *btnOrdnerWaehlen, *btnDateiEntfernen, *btnLoeschen, *btnKGErmitteln,
      *btnKGEntfernen, *btnSortiere, *btnStartParzella, *btnStartBatch, *btnStartModify, *btnKGExport,
      *btnExportProtokoll, *btnAbbrechen;
  std::array<QRadioButton*, 5> rbFormat;
  std::array<QCheckBox*, kAnzahlZiele> cbZiel;  // by TZiel
  QCheckBox *cbGrundstuecksdaten, *cbEigentuemerdaten, *cbStichtagsdaten, *cbGDBCSV, *cbGDBEigUTF8,
      *cbGDBEigFilterAustria;
  QCheckBox *cbModifyTag, *cbModifyMerge, *cbModifyAttDat, *cbModifyDatei8Z, *cbModifyDoExtend;
  QListWidget *lbDateien, *lbKG;
  QLabel *lblAnzDateien, *lblAnzKG, *lblZaehler, *lblStichtag, *lblMeridian;
  QLineEdit *edStichtag, *edMeridian;
  QGroupBox* gbModify;
  QPlainTextEdit* memProtokoll;
  QProgressBar* pbFortschritt;

 signals:
  // A protocol line of the model, from whatever thread wrote it.
  void ProtokollZeile(const QString& Zeile, const QString& Zaehler);
  // A run on the worker thread has ended and the window shows the model again.
  void ArbeitBeendet();

 public slots:
  void StartParzella();
  void StartBatch();
  void KGErmitteln();
  void StartModify();
  void KGExportDXF();
  void Abbrechen();
  void ExportProtokoll();
  void ZeigeEinstellungen(TEinstellungsArt Art);

 protected:
  // The dialogs themselves, on the window's thread; tests answer them instead.
  virtual std::optional<QString> FrageSpeichern(const QString& Titel, const QString& Vorgabe, const QString& Filter);
  virtual std::optional<QString> FrageOeffnen(const QString& Titel, const QString& Filter);
  virtual std::optional<QString> FrageOrdner(const QString& Titel);
  virtual TAntwort FrageJaNeinAbbrechen(const QString& Text);
  virtual void Meldung(bool IstFehler, const QString& Text);
  // A settings window opened by a target check box; true on OK.
  virtual bool EinstellungenBestaetigt(TEinstellungsArt Art);
  void closeEvent(QCloseEvent* e) override;

 private:
  void Aufbau();
  void Verbinde();
  // Draws the model: lists, counts, check boxes, what is shown and enabled.
  void Aktualisiere();
  void NeueZeile(const QString& Zeile, const QString& Zaehler);
  // Runs Arbeit on the worker thread; refuses (with a message) while another runs.
  bool StarteArbeit(std::function<void()> Arbeit);
  void ArbeitFertig();
  void ImFensterThread(const std::function<void()>& f);
  void WaehleZiel(TZiel Ziel, bool An);

  std::unique_ptr<THauptModell> modell_;
  QThread* arbeiter_ = nullptr;
  bool beendenNachArbeit_ = false;
  bool batchFehler_ = false;
  bool aktualisiere_ = false;
};

}  // namespace parzella
