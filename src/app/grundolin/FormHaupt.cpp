/*
 * Builds the Grundolin main window and routes each button to the one TGrundolin model it owns. A
 * command first asks for its input and target through the overridable dialog methods and returns
 * quietly when a dialog is cancelled. Fuehre then copies the texts and check boxes into the model,
 * runs the model call under a wait cursor, and shows either the result's message or the exception
 * text. The constructor fills the controls from the model's defaults, so window and model start
 * out equal. Kommandozeile follows the same copy-then-run order, but it reports skipped lines on
 * the error stream instead of in a dialog.
 */
#include "FormHaupt.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <iostream>

#include "core/StringDatei.h"

using namespace parzella;

namespace grundolin {

namespace {

// QString::fromStdString and toStdString convert through UTF-8, so umlauts survive the trip
// between the model and the controls.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// Messages of the library break lines with CR, as the protocol does.
QString Zeilen(const std::string& s) {
  // Turns each CR into LF so the message boxes break the library's lines.
  QString t = Q(s);
  t.replace('\r', '\n');
  return t;
}

const QString kOeffnen = "öffne GDB-Datei";
const QString kOrdnerEig = "Wähle Ordner mit den Eigentümerdaten";
const QString kFilter = "alle Dateien (*.*)";

}  // namespace

// modell_ is built in the initializer list, before the controls, because every text field and
// check box below takes its starting value from it.
TfrmHaupt::TfrmHaupt(const std::string& FPfad, QWidget* Eltern) : QWidget(Eltern), modell_(FPfad) {
  setWindowTitle("Parzella Grundolin V 8.0.7");
  auto* haupt = new QVBoxLayout(this);

  auto* knoepfe = new QGridLayout;
  // Column 0 holds split and the two merges; column 1 holds the six conversions, with the folder
  // (Stichtag) variant under each single-file one.
  auto knopf = [&](const char* Text, int Zeile, int Spalte) {
    auto* b = new QPushButton(QString::fromUtf8(Text), this);
    knoepfe->addWidget(b, Zeile, Spalte);
    return b;
  };
  btSplit = knopf("Teile GDB-Daten", 0, 0);
  btVereinigeEig = knopf("vereinige GDB Eigentümerdaten", 1, 0);
  btVereinigeGST = knopf("vereinige GDB GST-Daten", 2, 0);
  btEig = knopf("dBASE konvertiere Eigentümer", 0, 1);
  Button1 = knopf("dBASE konvertiere Eigentümer Stichtagsdaten", 1, 1);
  Button5 = knopf("Oracle konvertiere Eigentümer", 2, 1);
  Button6 = knopf("Oracle konvertiere Eigentümer Stichtagsdaten", 3, 1);
  Button7 = knopf("SQLServer konvertiere Eigentümer", 4, 1);
  Button8 = knopf("SQLServer konvertiere Eigentümer Stichtagsdaten", 5, 1);
  haupt->addLayout(knoepfe);

  auto* texte = new QGridLayout;
  // The label is the field's buddy, so its shortcut moves the focus to the field; each field
  // starts with the model's default.
  auto feld = [&](const char* Label, const std::string& Vorgabe, int Zeile) {
    auto* e = new QLineEdit(Q(Vorgabe), this);
    auto* l = new QLabel(Label, this);
    l->setBuddy(e);
    texte->addWidget(l, Zeile, 0);
    texte->addWidget(e, Zeile, 1);
    return e;
  };
  edKennung = feld("KENNUNG", modell_.Kennung, 0);
  edVon_Datum = feld("VON_DATUM", modell_.VonDatum, 1);
  edBIS_Datum = feld("BIS_DATUM", modell_.BisDatum, 2);
  edVon_Az = feld("VON_AZ", modell_.VonAZ, 3);
  edBis_AZ = feld("BIS_AZ", modell_.BisAZ, 4);
  edProjekt = feld("PROJEKT", modell_.Projekt, 5);
  haupt->addLayout(texte);

  auto kasten = [&](const QString& Text, bool An) {
    auto* c = new QCheckBox(Text, this);
    c->setChecked(An);
    haupt->addWidget(c);
    return c;
  };
  cbGDBFormat2012 = kasten("Datenformat Version Mai 2012", modell_.GDBFormat2012);
  cbUTF8 = kasten("Eigentümerdaten UTF8 Encoding", modell_.UTF8);
  cbCSV = kasten("GDB-Daten im Format CSV", modell_.CSV);
  cbFilterAustria = kasten("\"Österreich\" aus Anschrift filtern", modell_.FilterAustria);

  btSchliessen = new QPushButton("Schließen", this);
  haupt->addWidget(btSchliessen);

  connect(btSplit, &QPushButton::clicked, this, &TfrmHaupt::Split);
  connect(btEig, &QPushButton::clicked, this, &TfrmHaupt::Eig);
  connect(Button1, &QPushButton::clicked, this, &TfrmHaupt::EigStichtag);
  connect(btVereinigeEig, &QPushButton::clicked, this, &TfrmHaupt::VereinigeEig);
  connect(btVereinigeGST, &QPushButton::clicked, this, &TfrmHaupt::VereinigeGST);
  connect(Button5, &QPushButton::clicked, this, &TfrmHaupt::Oracle);
  connect(Button6, &QPushButton::clicked, this, &TfrmHaupt::OracleStichtag);
  connect(Button7, &QPushButton::clicked, this, &TfrmHaupt::SQL);
  connect(Button8, &QPushButton::clicked, this, &TfrmHaupt::SQLStichtag);
  connect(btSchliessen, &QPushButton::clicked, this, &QWidget::close);
  // CSV reacts to toggled, which also fires on setChecked from code, so the button states follow
  // every change of that box.
  connect(cbCSV, &QCheckBox::toggled, this, [this] { SchalterGeaendert(); });
  connect(cbFilterAustria, &QCheckBox::clicked, this, [this] { SchalterGeaendert(); });
  // Run once so the button states match the initial CSV value. With CSV checked, split and both
  // merges start disabled.
  SchalterGeaendert();
}

TfrmHaupt::~TfrmHaupt() = default;

QString TfrmHaupt::FehlerBeimStart() const { return Zeilen(modell_.KGTabFehler()); }

void TfrmHaupt::SchalterGeaendert() {
  // Splitting and merging work on the fixed-column files only.
  const bool fest = !cbCSV->isChecked();
  btSplit->setEnabled(fest);
  btVereinigeEig->setEnabled(fest);
  btVereinigeGST->setEnabled(fest);
}

// The model does not track the controls, so each command must call this before it runs; texts are
// copied as typed and checked only by the model.
void TfrmHaupt::Uebernimm() {
  modell_.Kennung = S(edKennung->text());
  modell_.VonDatum = S(edVon_Datum->text());
  modell_.BisDatum = S(edBIS_Datum->text());
  modell_.VonAZ = S(edVon_Az->text());
  modell_.BisAZ = S(edBis_AZ->text());
  modell_.Projekt = S(edProjekt->text());
  modell_.GDBFormat2012 = cbGDBFormat2012->isChecked();
  modell_.UTF8 = cbUTF8->isChecked();
  modell_.CSV = cbCSV->isChecked();
  modell_.FilterAustria = cbFilterAustria->isChecked();
}

template <class F>
void TfrmHaupt::Fuehre(F&& Befehl) {
  // Copying first means the command sees the current texts and boxes, not those of the last run.
  Uebernimm();
  // Override cursors stack, so each path below restores the cursor exactly once, and does so
  // before the message box so that the box does not show a wait cursor.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    const TErgebnis r = Befehl();
    QApplication::restoreOverrideCursor();
    Meldung(false, Zeilen(r.Meldung()));
  } catch (const std::exception& e) {
    QApplication::restoreOverrideCursor();
    Meldung(true, Zeilen(e.what()));
  }
}

void TfrmHaupt::Split() {
  const auto datei = FrageOeffnen(kOeffnen);
  if (!datei) return;
  // The save dialog is used to pick a folder. DateiOrdner turns the chosen path into the folder
  // that Teile writes into.
  const auto ziel = FrageSpeichern("wähle Ordner für GDB-Dateien:", "Dummy.txt", kFilter);
  if (!ziel) return;
  Fuehre([&] { return modell_.Teile(S(*datei), DateiOrdner(S(*ziel))); });
}

void TfrmHaupt::Konvertiere(TEigZiel Ziel, bool Ordner) {
  // The Stichtag variants ask for a folder whose tree holds the owner files; the others ask for
  // one file.
  std::optional<QString> eingabe = Ordner ? FrageOrdner(kOrdnerEig) : FrageOeffnen(kOeffnen);
  if (!eingabe) return;
  std::optional<QString> ziel;
  // dBASE offers "ez_eigentuemer.dbf" as the name and the other targets a generic one. In both
  // cases only DateiOrdner of the answer reaches the model, so the output lands in that path's
  // folder.
  if (Ziel == TEigZiel::DBase)
    ziel = FrageSpeichern(Ordner ? "Eigentümer-DB speichern unter:" : "wähle Ordner für Eigentümer-DB:",
                          "ez_eigentuemer.dbf", kFilter);
  else
    ziel = FrageSpeichern("wähle Export Ordner", "Dummy.txt", kFilter);
  if (!ziel) return;
  const std::string ordner = DateiOrdner(S(*ziel));
  // The lambda captures locals by reference; that is enough because Fuehre calls it at once, while
  // they are still alive.
  Fuehre([&] {
    // The single file is wrapped in a one-element list. No dBASE text flag is passed here, unlike
    // grundolin-cli, so the model's own default for it applies.
    return Ordner ? modell_.KonvertiereOrdner(Ziel, S(*eingabe), ordner)
                  : modell_.Konvertiere(Ziel, {S(*eingabe)}, ordner);
  });
}

void TfrmHaupt::Eig() { Konvertiere(TEigZiel::DBase, false); }
void TfrmHaupt::EigStichtag() { Konvertiere(TEigZiel::DBase, true); }
void TfrmHaupt::Oracle() { Konvertiere(TEigZiel::Oracle, false); }
void TfrmHaupt::OracleStichtag() { Konvertiere(TEigZiel::Oracle, true); }
void TfrmHaupt::SQL() { Konvertiere(TEigZiel::SQLServer, false); }
void TfrmHaupt::SQLStichtag() { Konvertiere(TEigZiel::SQLServer, true); }

void TfrmHaupt::Vereinige(bool Eigentuemer) {
  // Unlike the conversions, the merge target is the file path itself and is not reduced to a
  // folder.
  const auto ordner = FrageOrdner(Eigentuemer ? kOrdnerEig : "Wähle Ordner mit den Grundstücksdaten");
  if (!ordner) return;
  const auto ziel = Eigentuemer ? FrageSpeichern("Eigentümerdaten speichern unter:", "Eig.txt", kFilter)
                                : FrageSpeichern("GST-Daten speichern unter:", "GST.txt", kFilter);
  if (!ziel) return;
  Fuehre([&] {
    return Eigentuemer ? modell_.VereinigeEigentuemer(S(*ordner), S(*ziel)) : modell_.VereinigeGST(S(*ordner), S(*ziel));
  });
}

void TfrmHaupt::VereinigeEig() { Vereinige(true); }
void TfrmHaupt::VereinigeGST() { Vereinige(false); }

// Arguments 6 and 7 (indices 5 and 6) set the two check boxes before Uebernimm copies them. With
// fewer arguments the boxes keep their state, and the model's Kommandozeile decides whether
// anything runs.
bool TfrmHaupt::Kommandozeile(const QStringList& Argumente) {
  std::vector<std::string> a;
  for (const QString& s : Argumente) a.push_back(S(s));
  // The comparison ignores case, so "true" or "True" checks the box; any other text, such as "1",
  // clears it.
  if (a.size() >= 6) cbGDBFormat2012->setChecked(QString::fromStdString(a[5]).toUpper() == "TRUE");
  if (a.size() >= 7) cbUTF8->setChecked(QString::fromStdString(a[6]).toUpper() == "TRUE");
  Uebernimm();
  try {
    TErgebnis r;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool lief = modell_.Kommandozeile(a, r);
    QApplication::restoreOverrideCursor();
    // No dialog: the run is unattended; the skipped lines go to the error output.
    if (lief && r.Uebersprungen > 0) std::cerr << "grundolin: " << S(Zeilen(r.Meldung())) << "\n";
    return lief;
  } catch (const std::exception& e) {
    QApplication::restoreOverrideCursor();
    Meldung(true, Zeilen(e.what()));
    return false;
  }
}

std::optional<QString> TfrmHaupt::FrageOeffnen(const QString& Titel) {
  const QString d = QFileDialog::getOpenFileName(this, Titel);
  // An empty answer from the dialog means cancel, and nullopt makes the caller return without
  // running anything.
  if (d.isEmpty()) return std::nullopt;
  return d;
}

std::optional<QString> TfrmHaupt::FrageSpeichern(const QString& Titel, const QString& Vorgabe, const QString& Filter) {
  const QString d = QFileDialog::getSaveFileName(this, Titel, Vorgabe, Filter);
  if (d.isEmpty()) return std::nullopt;
  return d;
}

std::optional<QString> TfrmHaupt::FrageOrdner(const QString& Titel) {
  const QString d = QFileDialog::getExistingDirectory(this, Titel);
  if (d.isEmpty()) return std::nullopt;
  return d;
}

// The window title is the dialog title; Fehler selects the error box over the information box.
void TfrmHaupt::Meldung(bool Fehler, const QString& Text) {
  if (Fehler)
    QMessageBox::critical(this, windowTitle(), Text);
  else
    QMessageBox::information(this, windowTitle(), Text);
}

}  // namespace grundolin
