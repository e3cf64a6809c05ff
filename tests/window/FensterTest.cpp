// The main window and the settings windows on the offscreen platform: what is shown and
// enabled, settings through the windows, runs and batch scripts started from the window,
// cancelling, and the messages for bad input.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <deque>

#include "EinstellungsFenster.h"
#include "HauptFenster.h"
#include "platform/Registry.h"

using namespace parzella;

namespace {

// The sample delivery, with its MBL folder and the batch script Beispiel.txt.
const QString kBeispiel = PARZELLA_SOURCE_DIR "/examples/dunkelsteinerwald";

// Answers the dialogs from queues and records the messages.
class TTestFenster : public TfrmHaupt {
 public:
  using TfrmHaupt::TfrmHaupt;
  // Each file or folder dialog takes the next entry in order; an empty queue and an empty entry
  // both answer as a cancelled dialog.
  std::deque<QString> Dateien;  // empty text: the dialog is cancelled
  // Answers to yes/no/cancel questions; once the queue is empty, every question is answered
  // Abbrechen.
  std::deque<TAntwort> Antworten;
  // Message texts are collected here instead of being shown, so tests can search them.
  QStringList Meldungen;
  // What the settings window opened by ticking a target returns; false acts as leaving it without
  // OK.
  bool EinstellungenOK = true;

 protected:
  std::optional<QString> Naechste() {
    if (Dateien.empty()) return std::nullopt;
    QString d = Dateien.front();
    Dateien.pop_front();
    if (d.isEmpty()) return std::nullopt;
    return d;
  }
  std::optional<QString> FrageSpeichern(const QString&, const QString&, const QString&) override { return Naechste(); }
  std::optional<QString> FrageOeffnen(const QString&, const QString&) override { return Naechste(); }
  std::optional<QString> FrageOrdner(const QString&) override { return Naechste(); }
  TAntwort FrageJaNeinAbbrechen(const QString&) override {
    if (Antworten.empty()) return TAntwort::Abbrechen;
    const TAntwort a = Antworten.front();
    Antworten.pop_front();
    return a;
  }
  void Meldung(bool, const QString& Text) override { Meldungen << Text; }
  bool EinstellungenBestaetigt(TEinstellungsArt) override { return EinstellungenOK; }
};

}  // namespace

// Qt Test calls init before and cleanup after each test function, so each test gets a fresh window
// and registry. tmp_ lives as long as the object, though, so files from earlier tests stay in it.
class FensterTest : public QObject {
  Q_OBJECT
  QTemporaryDir tmp_;
  std::unique_ptr<TRegistry> registry_;
  std::unique_ptr<TTestFenster> f_;

  // Waits for the run on the worker thread to end.
  void Warte(int Sekunden = 600) {
    // The spy is made before Laeuft is checked, so an end signal that comes between the two is not
    // missed; a window that is not running needs no wait.
    QSignalSpy spy(f_.get(), &TfrmHaupt::ArbeitBeendet);
    if (f_->Laeuft()) QVERIFY2(spy.wait(Sekunden * 1000), "run did not end");
    QVERIFY(!f_->Laeuft());
  }
  QString Protokoll() const { return f_->memProtokoll->toPlainText(); }
  // The sample's map sheets added and analysed, format "DXF (Sti. MBL)".
  void BeispielAnalysiert() {
    // Format 0 is "DXF (Sti. MBL)". Choosing the folder starts a run on the worker thread, and so
    // does the community analysis; each is awaited before the next click.
    f_->rbFormat[0]->click();
    f_->Dateien = {kBeispiel + "/MBL"};
    f_->btnOrdnerWaehlen->click();
    Warte();
    f_->btnKGErmitteln->click();
    Warte();
    QCOMPARE(f_->lbKG->count(), 2);
  }

 private slots:
  void init() {
    QVERIFY(tmp_.isValid());
    // The variable is set before the registry and window are made; einstellungenDurchDieFenster
    // later compares this file.
    qputenv("PARZELLA_REGISTRY", (tmp_.path() + "/registry.ini").toUtf8());
    registry_ = std::make_unique<TRegistry>(TRegistry::StandardDatei());
    // The window holds a reference to registry_, so cleanup resets f_ before registry_.
    f_ = std::make_unique<TTestFenster>(PARZELLA_BIN_DIR "/", *registry_);
    f_->show();
  }
  void cleanup() {
    f_.reset();
    registry_.reset();
  }

  // One row per input format: the format index, whether each button, field and group is shown, and
  // the text of the DXF target box.
  void formatZeigtSeineKnoepfe_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("datei");
    QTest::addColumn<bool>("ordner");
    QTest::addColumn<bool>("kg");
    QTest::addColumn<bool>("stichtag");
    QTest::addColumn<bool>("meridian");
    QTest::addColumn<bool>("modify");
    QTest::addColumn<QString>("dxf");
    QTest::newRow("DXF (Sti. MBL)") << 0 << true << true << true << false << false << true << "Topo DXF";
    QTest::newRow("DXF (Sti. KG)") << 1 << false << true << true << false << false << true << "Topo DXF FehlerCheck";
    QTest::newRow("DXF (VA)") << 2 << true << true << false << true << true << false << "Topo DXF FehlerCheck";
    QTest::newRow("Shape (Sti.)") << 3 << false << true << true << true << false << false << "Topo DXF FehlerCheck";
    QTest::newRow("Shape (VA)") << 4 << true << false << false << true << false << false << "Topo DXF FehlerCheck";
  }
  void formatZeigtSeineKnoepfe() {
    QFETCH(int, format);
    // Another format is clicked first, so the click on the tested one is a change. For format 4,
    // rbFormat[0] is clicked before rbFormat[4].
    f_->rbFormat[(format + 1) % 5]->click();
    f_->rbFormat[format]->click();
    QCOMPARE(static_cast<int>(f_->Modell().Format), format);
    QFETCH(bool, datei);
    QFETCH(bool, ordner);
    QFETCH(bool, kg);
    QFETCH(bool, stichtag);
    QFETCH(bool, meridian);
    QFETCH(bool, modify);
    QFETCH(QString, dxf);
    QCOMPARE(!f_->btnDateiWaehlen->isHidden(), datei);
    QCOMPARE(!f_->btnOrdnerWaehlen->isHidden(), ordner);
    QCOMPARE(!f_->btnKGErmitteln->isHidden(), kg);
    QCOMPARE(!f_->btnKGEntfernen->isHidden(), kg);
    QCOMPARE(!f_->edStichtag->isHidden(), stichtag);
    QCOMPARE(!f_->edMeridian->isHidden(), meridian);
    QCOMPARE(!f_->gbModify->isHidden(), modify);
    QCOMPARE(f_->cbZiel[static_cast<int>(TZiel::DXF)]->text(), dxf);
    // Stichtagsdaten is on for every format except 2 and 4, and the check box mirrors the model.
    QCOMPARE(f_->Modell().E.Stichtagsdaten, format != 2 && format != 4);
    QCOMPARE(f_->cbStichtagsdaten->isChecked(), f_->Modell().E.Stichtagsdaten);
  }

  void startKnoepfeFolgenDenListen() {
    f_->rbFormat[1]->click();  // "DXF (Sti. KG)": a run needs no community analysis
    QVERIFY(!f_->btnKGErmitteln->isEnabled());
    QVERIFY(!f_->btnLoeschen->isEnabled());
    QVERIFY(!f_->btnStartModify->isEnabled());
    f_->Modell().DoDateiDazu(PARZELLA_SOURCE_DIR "/examples/dunkelsteinerwald/MBL/G6936534.DXF");
    // DoDateiDazu changes only the model, so the button is enabled by hand; its click redraws and
    // empties the list.
    f_->btnLoeschen->setEnabled(true);
    f_->btnLoeschen->click();  // redraws from the model
    QCOMPARE(f_->lbDateien->count(), 0);
    f_->Modell().DoDateiDazu(PARZELLA_SOURCE_DIR "/examples/dunkelsteinerwald/MBL/G6936534.DXF");
    f_->rbFormat[1]->setChecked(true);
    // With one file, the order cannot change; the two sorts only redraw the list from the model,
    // after which the count label and the buttons follow it.
    f_->btnSortiere->click();
    f_->btnSortiere->click();
    QCOMPARE(f_->lblAnzDateien->text(), QString("1"));
    QVERIFY(f_->btnKGErmitteln->isEnabled());
    QVERIFY(f_->btnStartModify->isEnabled());
    QVERIFY(!f_->btnStartParzella->isEnabled());  // no target ticked
    QVERIFY(!f_->btnDateiEntfernen->isEnabled());

    // A target whose settings window is left without OK stays unticked.
    QCheckBox* dxf = f_->cbZiel[static_cast<int>(TZiel::DXF)];
    QVERIFY(dxf->isEnabled());
    f_->EinstellungenOK = false;
    dxf->click();
    QVERIFY(!dxf->isChecked());
    QVERIFY(!f_->btnStartParzella->isEnabled());
    f_->EinstellungenOK = true;
    dxf->click();
    QVERIFY(dxf->isChecked());
    QVERIFY(f_->btnStartParzella->isEnabled());

    // A target without a writer in this build cannot be ticked and says why.
    for (std::size_t z = 0; z < kAnzahlZiele; ++z) {
      // Each target box is enabled exactly when its writer is installed, and only disabled boxes
      // carry a tooltip.
      const bool da = f_->Modell().ZielInstalliert(static_cast<TZiel>(z));
      QCOMPARE(f_->cbZiel[z]->isEnabled(), da);
      QCOMPARE(f_->cbZiel[z]->toolTip().isEmpty(), da);
    }

    // Removing the file: enabled once it is clicked.
    f_->lbDateien->setCurrentRow(0);
    // setCurrentRow does not emit itemClicked, so the signal that enables the remove button is
    // emitted by hand.
    emit f_->lbDateien->itemClicked(f_->lbDateien->item(0));
    QVERIFY(f_->btnDateiEntfernen->isEnabled());
    f_->btnDateiEntfernen->click();
    QCOMPARE(f_->lbDateien->count(), 0);
    QVERIFY(!f_->btnStartParzella->isEnabled());
    QVERIFY(!f_->btnDateiEntfernen->isEnabled());
  }

  void einstellungenDurchDieFenster() {
    // The settings file is read before any window is used, so the end of this test can show that
    // OK never wrote it.
    QFile reg(tmp_.path() + "/registry.ini");
    QVERIFY(reg.open(QIODevice::ReadOnly));
    const QByteArray vorher = reg.readAll();
    reg.close();
    TEinstellungen& e = f_->Modell().E;
    {
      TEinstellungsFenster w(TEinstellungsArt::Allgemein, e, f_->Modell().IDs, *f_);
      // A decimal comma is accepted: "0,02" becomes 0.02.
      qobject_cast<QLineEdit*>(w.Steuerelement("MinAbstand"))->setText("0,02");
      qobject_cast<QLineEdit*>(w.Steuerelement("KommaExp"))->setText("5");
      qobject_cast<QCheckBox*>(w.Steuerelement("PGausKG"))->setChecked(true);
      // Entry 4 of the conversion list ends as Umbildung 47 with Bundesmeldenetz off.
      w.UmbildungAuswahl()->setCurrentIndex(4);
      w.IDFeld("GST")->setText("1000");
      w.accept();
      QCOMPARE(w.result(), int(QDialog::Accepted));
    }
    QCOMPARE(e.MinAbstand, 0.02);
    QCOMPARE(e.KommaExp, 5);
    QVERIFY(e.PGausKG);
    QCOMPARE(e.Umbildung, 47);
    QVERIFY(!e.Bundesmeldenetz);
    QCOMPARE(f_->Modell().IDs.GF_ID, 1000);

    // Bad values: the window stays open with a message naming the field; nothing changes.
    const std::pair<const char*, const char*> falsch[] = {
        {"MinAbstand", "abc"}, {"KommaExp", "drei"}, {"KommaExp", "300"}, {"SnapToleranz", ""}};
    // Each bad value gets a fresh window that also unticks PGausKG. The refused OK must leave
    // PGausKG on and KommaExp at 5; "300" is a number the field does not accept.
    for (const auto& [feld, text] : falsch) {
      f_->Meldungen.clear();
      TEinstellungsFenster w(TEinstellungsArt::Allgemein, e, f_->Modell().IDs, *f_);
      qobject_cast<QLineEdit*>(w.Steuerelement(feld))->setText(text);
      qobject_cast<QCheckBox*>(w.Steuerelement("PGausKG"))->setChecked(false);
      w.accept();
      QVERIFY2(w.result() != QDialog::Accepted, feld);
      QCOMPARE(f_->Meldungen.size(), 1);
      QVERIFY2(f_->Meldungen[0].startsWith("Ungültiger Wert im Feld"), qPrintable(f_->Meldungen[0]));
      QCOMPARE(e.KommaExp, 5);
      QVERIFY(e.PGausKG);
    }
    {
      // Cancel keeps the record.
      TEinstellungsFenster w(TEinstellungsArt::DXF, e, f_->Modell().IDs, *f_);
      // Cancel after flipping the box leaves DXFTeilen off, as it was before.
      qobject_cast<QCheckBox*>(w.Steuerelement("DXFTeilen"))->setChecked(!e.DXFTeilen);
      w.reject();
      QVERIFY(!e.DXFTeilen);
    }
    {
      TEinstellungsFenster w(TEinstellungsArt::Spatial, e, f_->Modell().IDs, *f_);
      QCOMPARE(qobject_cast<QLineEdit*>(w.Steuerelement("SDOPswd"))->echoMode(), QLineEdit::Password);
      auto* pkt = qobject_cast<QCheckBox*>(w.Steuerelement("SDOPkt"));
      auto* tf = qobject_cast<QCheckBox*>(w.Steuerelement("SDOTF"));
      // The two boxes depend on each other: unticking SDOPkt unticks SDOTF, and ticking SDOTF
      // ticks SDOPkt again.
      tf->setChecked(true);
      pkt->setChecked(false);
      QVERIFY(!tf->isChecked());
      tf->setChecked(true);
      QVERIFY(pkt->isChecked());
      qobject_cast<QLineEdit*>(w.Steuerelement("SDOPswd"))->setText("geheim");
      w.accept();
      QVERIFY(e.SDOTF);
      QCOMPARE(e.SDOPswd, std::string("geheim"));
    }
    // OK changes the record only, never the settings file.
    QVERIFY(reg.open(QIODevice::ReadOnly));
    QCOMPARE(reg.readAll(), vorher);
  }

  void laufDesBeispiels() {
    BeispielAnalysiert();
    f_->cbZiel[static_cast<int>(TZiel::DXF)]->click();
    const QString aus = tmp_.path() + "/lauf";
    // The save dialog answer names a file in the output folder; the folder does not exist yet, and
    // the run must make it.
    f_->Dateien = {aus + "/Dummy.DXF"};
    f_->btnStartParzella->click();
    QVERIFY(!f_->btnStartParzella->isEnabled());  // nothing starts while it runs
    // A second start is refused with a message.
    f_->StartParzella();
    QVERIFY(f_->Meldungen.join("\n").contains("Es läuft bereits eine Bearbeitung."));
    Warte();
    // The MaxID export appears only at the end of a finished run; the protocol is also checked for
    // program errors and for at least one community.
    QVERIFY2(Protokoll().contains("exportiere MaxID"), qPrintable(Protokoll()));
    QVERIFY(!Protokoll().contains("Programmfehler"));
    QVERIFY(Protokoll().contains("bearbeite KG:"));
    QVERIFY(!QDir(aus).entryList({"*.DXF", "*.dxf"}, QDir::Files).isEmpty());
    QVERIFY(f_->btnStartParzella->isEnabled());
  }

  void abbrechenVorDerNaechstenKG() {
    BeispielAnalysiert();
    f_->cbZiel[static_cast<int>(TZiel::DXF)]->click();
    const QString aus = tmp_.path() + "/abbruch";
    f_->Dateien = {aus + "/Dummy.DXF"};
    f_->btnStartParzella->click();
    // The cancel is clicked while the run is on the worker thread; the run stops before the next
    // community.
    QVERIFY(f_->btnAbbrechen->isEnabled());
    f_->btnAbbrechen->click();
    Warte();
    QVERIFY2(Protokoll().contains("Lauf abgebrochen vor KG"), qPrintable(Protokoll()));
    // The finishing steps are skipped.
    QVERIFY(!Protokoll().section("Lauf abgebrochen", 1).contains("letzte Änderung:"));
    QVERIFY(!Protokoll().contains("exportiere MaxID"));
    // A cancelled run counts as a general error, and no DXF file is left in the output folder.
    QVERIFY(f_->Modell().bFehlerAllgemein);
    QVERIFY(QDir(aus).entryList({"*.DXF", "*.dxf"}, QDir::Files).isEmpty());
    QVERIFY(f_->Meldungen.join("\n").contains("Der Lauf wurde abgebrochen."));
  }

  void batchAusDemFenster_data() {
    QTest::addColumn<QString>("zeilen");
    QTest::addColumn<bool>("fehler");
    QTest::newRow("Beispiel") << "" << false;
    // An extra PFAD line naming a missing folder makes the batch fail, which must bring up the
    // error message.
    QTest::newRow("Ordner fehlt") << "PFAD\t/gibt/es/nicht\n" << true;
  }
  void batchAusDemFenster() {
    QFETCH(QString, zeilen);
    QFETCH(bool, fehler);
    QFile quelle(kBeispiel + "/Beispiel.txt");
    QVERIFY(quelle.open(QIODevice::ReadOnly));
    QByteArray skript = quelle.readAll();
    skript += zeilen.toLatin1();
    QFile ziel(tmp_.path() + "/Skript.txt");
    QVERIFY(ziel.open(QIODevice::WriteOnly));
    ziel.write(skript);
    ziel.close();
    // The log file name is the script name with Param1 appended: Skript.txt with "t" gives
    // Skriptt.log. Param2 and Param3 are the sample and output folders.
    f_->Modell().E.Param1 = "t";
    f_->Modell().E.Param2 = kBeispiel.toStdString();
    f_->Modell().E.Param3 = (tmp_.path() + "/batch").toStdString();
    f_->Dateien = {ziel.fileName()};
    f_->btnStartBatch->click();
    Warte();
    QVERIFY(QFile::exists(tmp_.path() + "/Skriptt.log"));
    QVERIFY(!QDir(tmp_.path() + "/batch").entryList({"Protokoll_*"}, QDir::Files).isEmpty());
    QCOMPARE(f_->Meldungen.join("\n").contains("Bei der Bearbeitung ist ein Fehler aufgetreten!\nÜberprüfen Sie die Log-Datei!"),
             fehler);
  }

  void schlechteEingaben() {
    // A folder without any delivery file.
    f_->rbFormat[0]->click();
    QVERIFY(QDir(tmp_.path()).mkpath("leer"));
    f_->Dateien = {tmp_.path() + "/leer"};
    f_->btnOrdnerWaehlen->click();
    Warte();
    QVERIFY2(f_->Meldungen.join("\n").contains("wurde keine Datei des gewählten Eingabeformats gefunden"),
             qPrintable(f_->Meldungen.join("|")));
    // An output folder that cannot be made: a message, no crash, the window usable.
    f_->Meldungen.clear();
    BeispielAnalysiert();
    f_->cbZiel[static_cast<int>(TZiel::DXF)]->click();
    // A plain file named "datei" takes the place of the folder, so datei/DXF cannot be made.
    QFile sperre(tmp_.path() + "/datei");
    QVERIFY(sperre.open(QIODevice::WriteOnly));
    sperre.close();
    f_->Dateien = {tmp_.path() + "/datei/DXF/Dummy.DXF"};
    f_->btnStartParzella->click();
    Warte();
    QVERIFY2(f_->Meldungen.join("\n").contains("kann nicht angelegt werden"), qPrintable(f_->Meldungen.join("|")));
    QVERIFY(f_->btnStartParzella->isEnabled());
  }

  // The pictures of the README, taken when PARZELLA_BILDER names a folder.
  void bilder() {
    const QString ordner = qEnvironmentVariable("PARZELLA_BILDER");
    // Without the variable, the test is skipped rather than failed.
    if (ordner.isEmpty()) QSKIP("PARZELLA_BILDER not set");
    BeispielAnalysiert();
    f_->cbZiel[static_cast<int>(TZiel::DXF)]->click();
    f_->Dateien = {tmp_.path() + "/bild/Dummy.DXF"};
    f_->btnStartParzella->click();
    Warte();
    QVERIFY(f_->grab().save(ordner + "/hauptfenster.png"));
    TEinstellungsFenster w(TEinstellungsArt::Allgemein, f_->Modell().E, f_->Modell().IDs, *f_);
    w.show();
    QVERIFY(w.grab().save(ordner + "/einstellungen.png"));
  }

  // The window program gets a script as its argument, runs it without user input and exits. The
  // child needs the offscreen platform set in its own environment, and it has up to 600000 ms to
  // finish.
  void skriptAlsArgument() {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    QFile::copy(kBeispiel + "/Beispiel.txt", tmp_.path() + "/Arg.txt");
    // The arguments are the script, the text appended to the log name ("a" gives Arga.log), the
    // sample folder and the output folder.
    p.start(PARZELLA_BIN_DIR "/parzella", {tmp_.path() + "/Arg.txt", "a", kBeispiel, tmp_.path() + "/arg"});
    QVERIFY(p.waitForFinished(600000));
    QCOMPARE(p.exitCode(), 0);
    QVERIFY(QFile::exists(tmp_.path() + "/Arga.log"));
    QVERIFY(!QDir(tmp_.path() + "/arg").entryList({"Protokoll_*"}, QDir::Files).isEmpty());
  }
};

// The moc include is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(FensterTest)
#include "FensterTest.moc"
