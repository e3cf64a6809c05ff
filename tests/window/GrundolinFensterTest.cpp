// Grundolin's window on the offscreen platform: captions, defaults and enabling rules,
// conversions and merges driven through the buttons with the dialogs answered from a
// queue, cancelling, the messages for bad input, and the command line.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <deque>
#include <fstream>

#include "FormHaupt.h"
#include "platform/DbfTabelle.h"

using namespace grundolin;

namespace {

// Answers the dialogs from a queue (an empty text cancels) and records what was asked.
class TTestFenster : public TfrmHaupt {
 public:
  using TfrmHaupt::TfrmHaupt;
  std::deque<QString> Antworten;
  QStringList Fragen, Meldungen, Fehler;

 protected:
  // The prompt is recorded before the queue is checked, so a cancelled dialog still appears in
  // Fragen; once the queue runs dry, every further dialog cancels too.
  std::optional<QString> Naechste(const QString& Frage) {
    Fragen << Frage;
    if (Antworten.empty()) return std::nullopt;
    QString d = Antworten.front();
    Antworten.pop_front();
    if (d.isEmpty()) return std::nullopt;
    return d;
  }
  std::optional<QString> FrageOeffnen(const QString& Titel) override { return Naechste(Titel); }
  // Title, default name and filter are joined with "|", so a test checks all three in one string,
  // e.g. "wähle Export Ordner|Dummy.txt|alle Dateien (*.*)".
  std::optional<QString> FrageSpeichern(const QString& Titel, const QString& Vorgabe, const QString& Filter) override {
    return Naechste(Titel + "|" + Vorgabe + "|" + Filter);
  }
  std::optional<QString> FrageOrdner(const QString& Titel) override { return Naechste(Titel); }
  // Errors and plain messages land in separate lists, so a test can demand an empty Fehler while
  // Meldungen holds the closing message.
  void Meldung(bool IstFehler, const QString& Text) override { (IstFehler ? Fehler : Meldungen) << Text; }
};

// Opened in binary mode, so the CRLF endings and raw bytes such as the single 0xFC byte reach the
// file unchanged; the temporary stream flushes and closes at the end of the statement.
void Schreibe(const QString& Pfad, const std::string& Inhalt) {
  std::ofstream(Pfad.toStdString(), std::ios::binary) << Inhalt;
}

const std::string kKopf =
    "KG;GB;EZ;LNR;ZAEHLER;NENNER;TITEL_VOR;NAME;VORNAME;TITEL_NACH;GEBURTSDATUM;VERTRETUNG;IST_JURISTISCH;"
    "BEZEICHNUNG;REGISTERART;REGISTERCODE;ADRESSE\r\n";
// Two data rows: the first converts, the second has "x" as ZAEHLER; the conversion test expects
// one record and one line reported as not converted.
const std::string kEig = kKopf +
                         "14168;14168;1;1;1;2;\"\";\"Müller\";\"Anna\";\"\";1960-01-02;\"\";nein;\"\";;;\"Weg 1, 3100 Ort\"\r\n"
                         "14168;14168;2;1;x;2;\"\";\"Bad\";\"\";\"\";;\"\";nein;\"\";;;\"\"\r\n";

}  // namespace

// All slots share one temporary folder for the object's lifetime, so each test writes into its own
// subfolder ("aus", "aus6", "leer", "gst", "eig", "baum", "cl") to keep results apart.
class GrundolinFensterTest : public QObject {
  Q_OBJECT
  QTemporaryDir tmp_;
  std::unique_ptr<TTestFenster> f_;
  QString Pfad(const QString& n) const { return tmp_.filePath(n); }

 private slots:
  void init() {
    // A fresh window per test resets the check boxes and edit texts, which the tests change, and
    // empties the answer queue and the recorded lists.
    f_ = std::make_unique<TTestFenster>(PARZELLA_BIN_DIR);
    // Shown so that CommandLine can assert that the window is still visible after a failed command
    // line.
    f_->show();
  }
  void cleanup() { f_.reset(); }

  void CaptionsAndDefaults() {
    QCOMPARE(f_->windowTitle(), QString("Parzella Grundolin V 8.0.7"));
    QVERIFY(f_->FehlerBeimStart().isEmpty());
    QCOMPARE(f_->btSplit->text(), QString("Teile GDB-Daten"));
    QCOMPARE(f_->btEig->text(), QString("dBASE konvertiere Eigentümer"));
    QCOMPARE(f_->Button1->text(), QString("dBASE konvertiere Eigentümer Stichtagsdaten"));
    QCOMPARE(f_->btVereinigeEig->text(), QString("vereinige GDB Eigentümerdaten"));
    QCOMPARE(f_->btVereinigeGST->text(), QString("vereinige GDB GST-Daten"));
    QCOMPARE(f_->Button5->text(), QString("Oracle konvertiere Eigentümer"));
    QCOMPARE(f_->Button6->text(), QString("Oracle konvertiere Eigentümer Stichtagsdaten"));
    QCOMPARE(f_->Button7->text(), QString("SQLServer konvertiere Eigentümer"));
    QCOMPARE(f_->Button8->text(), QString("SQLServer konvertiere Eigentümer Stichtagsdaten"));
    const QList<std::pair<QLineEdit*, QString>> texte = {{f_->edKennung, "N"},     {f_->edVon_Datum, "01.01.1901"},
                                                          {f_->edBIS_Datum, "31.12.2999"}, {f_->edVon_Az, "DKM"},
                                                          {f_->edBis_AZ, ""},     {f_->edProjekt, "-1"}};
    for (const auto& [e, v] : texte) QCOMPARE(e->text(), v);
    QStringList labels;
    for (QLabel* l : f_->findChildren<QLabel*>()) labels << l->text();
    // Labels are looked up by text among all QLabel children, so their layout order does not
    // matter.
    for (const char* l : {"KENNUNG", "VON_DATUM", "BIS_DATUM", "VON_AZ", "BIS_AZ", "PROJEKT"}) QVERIFY(labels.contains(l));
    QCOMPARE(f_->cbGDBFormat2012->text(), QString("Datenformat Version Mai 2012"));
    QCOMPARE(f_->cbUTF8->text(), QString("Eigentümerdaten UTF8 Encoding"));
    QCOMPARE(f_->cbCSV->text(), QString("GDB-Daten im Format CSV"));
    QCOMPARE(f_->cbFilterAustria->text(), QString("\"Österreich\" aus Anschrift filtern"));
    // All four boxes start checked, including "GDB-Daten im Format CSV", which is why split and
    // merge start disabled in the next test.
    for (QCheckBox* c : {f_->cbGDBFormat2012, f_->cbUTF8, f_->cbCSV, f_->cbFilterAustria}) QVERIFY(c->isChecked());
  }

  // Split and both merges are enabled only while the CSV box is unchecked: the first click
  // unchecks it and enables them, the second checks it again.
  void SplitAndMergeFollowTheCsvBox() {
    auto fest = [&] { return f_->btSplit->isEnabled() && f_->btVereinigeEig->isEnabled() && f_->btVereinigeGST->isEnabled(); };
    auto keiner = [&] { return !f_->btSplit->isEnabled() && !f_->btVereinigeEig->isEnabled() && !f_->btVereinigeGST->isEnabled(); };
    QVERIFY(keiner());
    f_->cbCSV->click();
    QVERIFY(fest());
    // The Austria filter box is independent: toggling it leaves the three buttons enabled.
    f_->cbFilterAustria->click();
    QVERIFY(fest());
    f_->cbCSV->click();
    QVERIFY(keiner());
    // The six conversion buttons stay enabled whatever the CSV box says.
    for (QPushButton* b : {f_->btEig, f_->Button1, f_->Button5, f_->Button6, f_->Button7, f_->Button8}) QVERIFY(b->isEnabled());
  }

  void ConversionThroughTheButtons() {
    Schreibe(Pfad("EIG14168.CSV"), kEig);
    QDir().mkpath(Pfad("aus"));
    // Cancelling the second dialog ends the command without effect.
    f_->Antworten = {Pfad("EIG14168.CSV"), ""};
    // The open dialog takes the first answer and the empty second answer cancels the save dialog,
    // so neither a DBF nor a message may appear.
    f_->btEig->click();
    QVERIFY(!QFile::exists(Pfad("aus/ez_eigentuemer.dbf")));
    QVERIFY(f_->Meldungen.isEmpty() && f_->Fehler.isEmpty());

    // Only the folder of the chosen save path counts: the table is always written as
    // ez_eigentuemer.dbf, which the next checks confirm.
    f_->Antworten = {Pfad("EIG14168.CSV"), Pfad("aus/beliebig.dbf")};
    f_->Fragen.clear();
    f_->btEig->click();
    QCOMPARE(f_->Fragen, QStringList({"öffne GDB-Datei", "wähle Ordner für Eigentümer-DB:|ez_eigentuemer.dbf|alle Dateien (*.*)"}));
    QVERIFY(QFile::exists(Pfad("aus/ez_eigentuemer.dbf")));
    QVERIFY(!QFile::exists(Pfad("aus/beliebig.dbf")));
    // One record: the "x" row was skipped.
    QCOMPARE(parzella::TDbfTabelle(Pfad("aus/ez_eigentuemer.dbf").toStdString()).AnzahlSaetze(), 1);
    // The skipped line is counted in the closing message.
    QCOMPARE(f_->Meldungen.size(), 1);
    QVERIFY2(f_->Meldungen[0].contains("1 Zeilen konnten nicht konvertiert werden"), qPrintable(f_->Meldungen[0]));

    // The edit texts go into the loader files.
    f_->edKennung->setText("R");
    f_->edProjekt->setText("7");
    // As with the DBF, only the folder of "Dummy.txt" is used; the loader files are named by the
    // program.
    f_->Antworten = {Pfad("EIG14168.CSV"), Pfad("aus/Dummy.txt")};
    f_->Fragen.clear();
    f_->Button7->click();
    QCOMPARE(f_->Fragen[1], QString("wähle Export Ordner|Dummy.txt|alle Dateien (*.*)"));
    QFile el(Pfad("aus/EL_EIG_EL.TXT"));
    QVERIFY(el.open(QIODevice::ReadOnly));
    // A single line for the Müller row; the project text "7" set above ends up as its last field.
    QCOMPARE(el.readAll(), QByteArray("1\t14168\t00001\t0001\t7\r\n"));
  }

  void FolderCommandWithoutOwnerFilesReportsIt() {
    QDir().mkpath(Pfad("leer"));
    QDir().mkpath(Pfad("aus6"));
    f_->Antworten = {Pfad("leer"), Pfad("aus6/Dummy.txt")};
    f_->Fragen.clear();
    f_->Button6->click();
    // A folder command asks for a folder first; with none of the owner files there it reports one
    // error, yet LOAD.BAT and EZ_EIG.TXT are still written.
    QCOMPARE(f_->Fragen[0], QString("Wähle Ordner mit den Eigentümerdaten"));
    QCOMPARE(f_->Fehler, QStringList({"Keine GDB-Eigentümerdaten-Dateien gefunden!"}));
    QVERIFY(QFile::exists(Pfad("aus6/LOAD.BAT")));
    QVERIFY(QFile::exists(Pfad("aus6/EZ_EIG.TXT")));
  }

  void MergeAsksForItsFolderAndFile() {
    // Unchecks the CSV box so that the merge buttons are enabled.
    f_->cbCSV->click();
    QDir().mkpath(Pfad("gst/a"));
    Schreibe(Pfad("gst/GST1.ASC"), "14168    1          \r\n");
    // A file in a subfolder is merged too; the expected output has GST1 first, then a/GST2, each
    // line unchanged.
    Schreibe(Pfad("gst/a/GST2.ASC"), "14169    2          \r\n");
    f_->Antworten = {Pfad("gst"), Pfad("GST.txt")};
    f_->Fragen.clear();
    f_->btVereinigeGST->click();
    QCOMPARE(f_->Fragen, QStringList({"Wähle Ordner mit den Grundstücksdaten", "GST-Daten speichern unter:|GST.txt|alle Dateien (*.*)"}));
    QFile g(Pfad("GST.txt"));
    QVERIFY(g.open(QIODevice::ReadOnly));
    QCOMPARE(g.readAll(), QByteArray("14168    1          \r\n14169    2          \r\n"));
    // Owner files in the other encoding: a clear error, no result file.
    QDir().mkpath(Pfad("eig"));
    Schreibe(Pfad("eig/EIG1.ASC"), "14168 M\xFCller\r\n");
    f_->Antworten = {Pfad("eig"), Pfad("Eig.txt")};
    f_->btVereinigeEig->click();
    // Fehler was not cleared, so this one entry shows that the GST merge before it reported no
    // error.
    QCOMPARE(f_->Fehler.size(), 1);
    QVERIFY2(f_->Fehler[0].contains("EIG1.ASC, Zeile 1"), qPrintable(f_->Fehler[0]));
    QVERIFY(!QFile::exists(Pfad("Eig.txt")));
  }

  // Argument list: mode, file prefix, extension, source folder, target path and two flags; the
  // upper-case "TRUE" walks the folder tree and finds baum/a/EIG1.CSV.
  void CommandLine() {
    QDir().mkpath(Pfad("baum/a"));
    QDir().mkpath(Pfad("cl"));
    Schreibe(Pfad("baum/a/EIG1.CSV"), kEig);
    // Unchecked first, so the checked state afterwards can only come from the "true" argument.
    f_->cbUTF8->setChecked(false);
    QVERIFY(f_->Kommandozeile({"TRUE", "EIG", ".CSV", Pfad("baum"), Pfad("cl/x.dbf"), "false", "true"}));
    QVERIFY(!f_->cbGDBFormat2012->isChecked());
    QVERIFY(f_->cbUTF8->isChecked());
    QFile cpg(Pfad("cl/ez_eigentuemer.cpg"));
    QVERIFY(cpg.open(QIODevice::ReadOnly));
    // Output goes next to the given "x.dbf" under the fixed name; its code page file holds "ANSI
    // 1252" although the UTF8 box ends up checked.
    QCOMPARE(cpg.readAll(), QByteArray("ANSI 1252"));
    // Lower-case "true": the folder is taken as one file, which fails; the window stays.
    QVERIFY(!f_->Kommandozeile({"true", "EIG", ".CSV", Pfad("baum"), Pfad("cl/x.dbf")}));
    // The failure is reported through Meldung as an error, not thrown, and the earlier successful
    // call added no error.
    QCOMPARE(f_->Fehler.size(), 1);
    QVERIFY(f_->isVisible());
    // Fewer than five arguments: nothing to convert.
    QVERIFY(!f_->Kommandozeile({"TRUE", "EIG"}));
  }
};

QTEST_MAIN(GrundolinFensterTest)
#include "GrundolinFensterTest.moc"
