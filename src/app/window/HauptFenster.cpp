/*
 * The main window of the converter: it builds the widgets, wires them to the model that
 * StarteModell returns, and after every change calls Aktualisiere to show the model's state again.
 * Long jobs run one at a time on a QThread started by StarteArbeit. Log lines from that thread
 * reach the window through the queued ProtokollZeile signal, and dialog requests reach it through
 * ImFensterThread, so widgets are touched only on the window thread. ArbeitFertig removes the
 * finished thread and, for a script given on the command line, closes the program with an exit
 * code. In that mode Meldung writes to stderr instead of opening a message box.
 */
#include "HauptFenster.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFontDatabase>
#include <iostream>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSplitter>
#include <QThread>
#include <QVBoxLayout>

#include "core/StringDatei.h"
#include "platform/Registry.h"
#include "run/Batch.h"
#include "run/Start.h"

namespace parzella {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// Message texts break lines with CR.
QString Zeilen(const std::string& s) { return Q(s).replace("\r\n", "\n").replace('\r', '\n'); }

// "Text|*.a|Text|*.b" as a Qt filter list.
QString QtFilter(const std::string& Filter) {
  // Example: "DXF-Dateien (*.DXF)|*.DXF|Alle Dateien (*.*)|*.*" becomes "DXF-Dateien (*.DXF);;Alle
  // Dateien (*.*)". The text before the first parenthesis is kept, and the pattern is rebuilt from
  // the field that follows it.
  const QStringList teile = Q(Filter).split('|');
  QStringList r;
  // Pairs are read two at a time; a trailing text with no pattern after it fails the i + 1 test
  // and is dropped.
  for (int i = 0; i + 1 < teile.size(); i += 2) {
    const QString text = teile[i].section('(', 0, 0).trimmed();
    QString muster = teile[i + 1];
    // Several patterns separated by ';' become space separated, so "*.a;*.b" ends up as "(*.a
    // *.b)".
    muster.replace(';', ' ');
    r << text + " (" + muster.simplified() + ")";
  }
  return r.join(";;");
}

// The index is the radio button id, is cast straight to TFormat in Verbinde, and indexes the
// visibility tables in Aktualisiere, so all of these must keep the same order.
const char* const kFormatText[] = {"DXF (Sti. MBL)", "DXF (Sti. KG)", "DXF (VA)", "Shape (Sti.)", "Shape (VA)"};

QString ZielBeschriftung(TZiel z, TFormat f) {
  switch (z) {
    // Only DXF (Sti. MBL) gives the plain "Topo DXF" label; every other input format labels the
    // DXF target FehlerCheck.
    case TZiel::DXF: return f == TFormat::DXFStiMBL ? "Topo DXF" : "Topo DXF FehlerCheck";
    case TZiel::FM0: return "Topo GeoMedia Access";
    case TZiel::Shape: return "Topo Shape";
    case TZiel::GDB: return "Topo ESRI Geodatabase";
    case TZiel::GeoPackage: return "Topo GeoPackage";
    case TZiel::Spatial: return "Topo Spatial";
    case TZiel::SQLServer: return "Topo SQLServer";
  }
  return {};
}

// The targets with a settings window of their own.
std::optional<TEinstellungsArt> ZielEinstellungen(TZiel z) {
  // FM0 and GeoPackage fall to the default, so WaehleZiel turns them on without opening a window.
  switch (z) {
    case TZiel::DXF: return TEinstellungsArt::DXF;
    case TZiel::Shape: return TEinstellungsArt::Shape;
    case TZiel::GDB: return TEinstellungsArt::GeoDatabase;
    case TZiel::Spatial: return TEinstellungsArt::Spatial;
    case TZiel::SQLServer: return TEinstellungsArt::SQLServer;
    default: return std::nullopt;
  }
}

}  // namespace

TfrmHaupt::TfrmHaupt(const std::string& ExePfad, TRegistry& Registry, QWidget* Eltern) : QMainWindow(Eltern) {
  // The window passes itself as the model's dialog side; the log is cleared before the observer is
  // attached.
  modell_ = StarteModell(ExePfad, Registry, *this);
  modell_->Protokoll.Leere();
  // Lines come from the worker thread while a run is on; the window draws them on its own.
  modell_->Protokoll.Beobachte([this](const std::string& zeile) {
    emit ProtokollZeile(Q(zeile), Q(modell_->Zaehlertext));
  });
  // Verbinde needs the widgets that Aufbau creates. Aktualisiere comes last to fill those widgets
  // from the model.
  Aufbau();
  Verbinde();
  setWindowTitle(Q("Parzella alle Formate V " + GetDateiVersion()));
  Aktualisiere();
}

TfrmHaupt::~TfrmHaupt() {
  // A job still running is asked to stop, and the destructor blocks until its thread returns, so
  // the thread cannot reach the model after the window is gone.
  if (arbeiter_) {
    modell_->BrichAb();
    arbeiter_->wait();
  }
}

void TfrmHaupt::Aufbau() {
  auto* zentral = new QWidget;
  auto* haupt = new QVBoxLayout(zentral);

  // Format choice, five columns.
  auto* gbFormat = new QGroupBox("Format der Eingabedaten");
  auto* lf = new QHBoxLayout(gbFormat);
  // The group makes the five format buttons exclusive and gives each button its index as id.
  auto* gruppe = new QButtonGroup(this);
  for (int i = 0; i < 5; ++i) {
    rbFormat[i] = new QRadioButton(kFormatText[i]);
    gruppe->addButton(rbFormat[i], i);
    lf->addWidget(rbFormat[i]);
  }
  haupt->addWidget(gbFormat);

  // Files | analysis buttons | communities.
  auto* listen = new QHBoxLayout;
  auto* spalteDateien = new QVBoxLayout;
  auto* kopfD = new QHBoxLayout;
  kopfD->addWidget(new QLabel("ausgewählte Dateien:"));
  lblAnzDateien = new QLabel("0");
  kopfD->addWidget(lblAnzDateien);
  kopfD->addStretch();
  spalteDateien->addLayout(kopfD);
  lbDateien = new QListWidget;
  spalteDateien->addWidget(lbDateien);
  auto* knoepfeD = new QVBoxLayout;
  btnDateiWaehlen = new QPushButton("< Datei wählen");
  btnOrdnerWaehlen = new QPushButton("< Ordner wählen");
  btnDateiEntfernen = new QPushButton("< Datei entfernen");
  btnLoeschen = new QPushButton("< löschen >");
  btnKGErmitteln = new QPushButton("KG ermitteln >");
  btnKGEntfernen = new QPushButton("KG entfernen >");
  for (auto* b : {btnDateiWaehlen, btnOrdnerWaehlen, btnDateiEntfernen, btnLoeschen}) knoepfeD->addWidget(b);
  knoepfeD->addSpacing(16);
  knoepfeD->addWidget(btnKGErmitteln);
  knoepfeD->addWidget(btnKGEntfernen);
  knoepfeD->addStretch();
  auto* spalteKG = new QVBoxLayout;
  auto* kopfK = new QHBoxLayout;
  kopfK->addWidget(new QLabel("ausgewählte KG:"));
  lblAnzKG = new QLabel("0");
  kopfK->addWidget(lblAnzKG);
  kopfK->addStretch();
  spalteKG->addLayout(kopfK);
  lbKG = new QListWidget;
  // Extended selection lets btnKGEntfernen remove several communities in one click.
  lbKG->setSelectionMode(QAbstractItemView::ExtendedSelection);
  spalteKG->addWidget(lbKG);
  // The caption comes from the model's SortierKnopfText on each Aktualisiere.
  btnSortiere = new QPushButton;
  spalteKG->addWidget(btnSortiere);
  // The two lists share the width equally, and the button column keeps only its natural width.
  listen->addLayout(spalteDateien, 3);
  listen->addLayout(knoepfeD, 0);
  listen->addLayout(spalteKG, 3);
  haupt->addLayout(listen, 2);

  // Targets, land register, fields, Modify panel.
  auto* mitte = new QHBoxLayout;
  auto* gbZiele = new QGroupBox("Ausgabe");
  auto* lz = new QVBoxLayout(gbZiele);
  for (TZiel z : {TZiel::DXF, TZiel::FM0, TZiel::Shape, TZiel::GDB, TZiel::GeoPackage, TZiel::Spatial,
                  TZiel::SQLServer}) {
    // The array index is the TZiel value. The labels start with the DXF (Sti. MBL) wording, and
    // Aktualisiere rewrites them for the chosen format.
    cbZiel[static_cast<std::size_t>(z)] = new QCheckBox(ZielBeschriftung(z, TFormat::DXFStiMBL));
    lz->addWidget(cbZiel[static_cast<std::size_t>(z)]);
  }
  lz->addStretch();
  mitte->addWidget(gbZiele);

  auto* gbGDB = new QGroupBox("GDB");
  auto* lg = new QVBoxLayout(gbGDB);
  cbGrundstuecksdaten = new QCheckBox("Grundstücksdaten");
  cbEigentuemerdaten = new QCheckBox("Eigentümerdaten");
  cbStichtagsdaten = new QCheckBox("Stichtagsdaten (GDB in Ordner)");
  cbGDBCSV = new QCheckBox("GDB-Daten im Format CSV");
  cbGDBEigUTF8 = new QCheckBox("Eigentümerdaten UTF8 Enc.");
  cbGDBEigFilterAustria = new QCheckBox("Eigentümeradressen ohne \"Austria\"");
  for (auto* c : {cbGrundstuecksdaten, cbEigentuemerdaten, cbStichtagsdaten, cbGDBCSV, cbGDBEigUTF8,
                  cbGDBEigFilterAustria})
    lg->addWidget(c);
  auto* felder = new QFormLayout;
  lblStichtag = new QLabel("Stichtag:");
  edStichtag = new QLineEdit;
  lblMeridian = new QLabel("Meridian:");
  edMeridian = new QLineEdit;
  edMeridian->setMaximumWidth(60);
  felder->addRow(lblStichtag, edStichtag);
  felder->addRow(lblMeridian, edMeridian);
  lg->addLayout(felder);
  lg->addStretch();
  mitte->addWidget(gbGDB);

  gbModify = new QGroupBox("DXF Modify");
  auto* lm = new QVBoxLayout(gbModify);
  cbModifyTag = new QCheckBox("Attribute-TAG berichtigen");
  cbModifyMerge = new QCheckBox("Blätter zusammenfügen");
  cbModifyAttDat = new QCheckBox("Struktur-Attribute in Zusatzdatei");
  cbModifyDatei8Z = new QCheckBox("Dateiname auf die ersten 8 Zei");
  cbModifyDoExtend = new QCheckBox("Extend in Header schreiben");
  for (auto* c : {cbModifyTag, cbModifyMerge, cbModifyAttDat, cbModifyDatei8Z, cbModifyDoExtend}) lm->addWidget(c);
  btnStartModify = new QPushButton("Start DXF Modify");
  lm->addWidget(btnStartModify);
  lm->addStretch();
  mitte->addWidget(gbModify);

  auto* start = new QVBoxLayout;
  btnStartParzella = new QPushButton("Start Parzella");
  // As default button it is triggered by Enter.
  btnStartParzella->setDefault(true);
  btnStartBatch = new QPushButton("Start Batch");
  btnKGExport = new QPushButton("KG Export DXF...");
  btnExportProtokoll = new QPushButton("Export Protokoll...");
  for (auto* b : {btnStartParzella, btnStartBatch, btnKGExport, btnExportProtokoll}) start->addWidget(b);
  start->addStretch();
  mitte->addLayout(start);
  haupt->addLayout(mitte);

  // Progress of a run.
  auto* lauf = new QHBoxLayout;
  lblZaehler = new QLabel;
  pbFortschritt = new QProgressBar;
  pbFortschritt->setTextVisible(true);
  btnAbbrechen = new QPushButton("Abbrechen");
  lauf->addWidget(lblZaehler, 2);
  lauf->addWidget(pbFortschritt, 3);
  lauf->addWidget(btnAbbrechen);
  haupt->addLayout(lauf);

  // A fixed font without wrapping keeps the columns of log lines aligned.
  memProtokoll = new QPlainTextEdit;
  memProtokoll->setReadOnly(true);
  memProtokoll->setLineWrapMode(QPlainTextEdit::NoWrap);
  memProtokoll->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  haupt->addWidget(memProtokoll, 3);
  setCentralWidget(zentral);

  auto* menue = menuBar()->addMenu("Einstellungen");
  const std::pair<const char*, TEinstellungsArt> fenster[] = {
      {"allgemeine Einstellungen...", TEinstellungsArt::Allgemein}, {"DXF Einstellungen...", TEinstellungsArt::DXF},
      {"Shape Einstellungen...", TEinstellungsArt::Shape}, {"GDB-Einstellungen...", TEinstellungsArt::GeoDatabase},
      {"SC bzw. Spatial Einstellungen...", TEinstellungsArt::Spatial},
      {"SQLServer Einstellungen...", TEinstellungsArt::SQLServer}};
  for (const auto& [text, art] : fenster) {
    // Structured bindings cannot be captured by a lambda before C++20, so the value is copied into
    // a plain variable first.
    const TEinstellungsArt a = art;
    menue->addAction(text, this, [this, a] { ZeigeEinstellungen(a); });
  }
  resize(1000, 760);
}

void TfrmHaupt::Verbinde() {
  // Queued even when emitted on the window thread, so the log view is only ever changed from the
  // event loop.
  connect(this, &TfrmHaupt::ProtokollZeile, this, &TfrmHaupt::NeueZeile, Qt::QueuedConnection);
  for (int i = 0; i < 5; ++i)
    connect(rbFormat[i], &QRadioButton::toggled, this, [this, i](bool an) {
      // This ignores the toggle-off of the old button, the programmatic setChecked made while
      // aktualisiere_ is set, and any change during a run.
      if (!an || aktualisiere_ || Laeuft()) return;
      modell_->WaehleFormat(static_cast<TFormat>(i));
      Aktualisiere();
    });
  connect(btnDateiWaehlen, &QPushButton::clicked, this, [this] {
    const std::string filter =
        "DXF-Dateien (*.DXF)|*.DXF|SHAPE Dateien (*VGG*.SHP)|*VGG*.SHP|Alle Dateien (*.*)|*.*";
    QString qf = QtFilter(filter);
    // The shapefile filter first for change-data shapefiles.
    if (modell_->Format == TFormat::ShapeVA) {
      QStringList l = qf.split(";;");
      l.move(1, 0);
      qf = l.join(";;");
    }
    auto d = FrageOeffnen("DXF-Datei wählen", qf);
    if (!d) return;
    modell_->DoDateiDazu(S(*d));
    Aktualisiere();
  });
  connect(btnOrdnerWaehlen, &QPushButton::clicked, this, [this] {
    const TFormat f = modell_->Format;
    if (f == TFormat::ShapeVA) {
      Warnung("Das gewählte Eingabeformat unterstützt keine Ordner!");
      return;
    }
    auto o = FrageOrdner(f == TFormat::ShapeSti ? "Shape-Dateien wählen" : "DXF-Dateien wählen");
    if (!o) return;
    const std::string pfad = S(*o);
    // The folder is scanned on the worker thread. The warning called from there goes through
    // ImFensterThread.
    StarteArbeit([this, pfad] {
      modell_->DoOrdnerDazu(pfad);
      if (modell_->DateiListe.empty())
        Warnung("Im Ordner \"" + pfad + "\" wurde keine Datei des gewählten Eingabeformats gefunden.");
    });
  });
  // Removal becomes possible only after an item is clicked; Aktualisiere disables it again because
  // it rebuilds the list.
  connect(lbDateien, &QListWidget::itemClicked, this, [this] { btnDateiEntfernen->setEnabled(!Laeuft()); });
  connect(btnDateiEntfernen, &QPushButton::clicked, this, [this] {
    const int r = lbDateien->currentRow();
    // currentRow is -1 when no row is current, so nothing is removed.
    if (r < 0) return;
    modell_->DateiEntfernen(static_cast<std::size_t>(r));
    Aktualisiere();
  });
  connect(btnLoeschen, &QPushButton::clicked, this, [this] {
    modell_->Loeschen();
    Aktualisiere();
  });
  connect(btnKGErmitteln, &QPushButton::clicked, this, &TfrmHaupt::KGErmitteln);
  connect(lbKG, &QListWidget::itemSelectionChanged, this,
          [this] { btnKGEntfernen->setEnabled(!Laeuft() && !lbKG->selectedItems().isEmpty()); });
  connect(btnKGEntfernen, &QPushButton::clicked, this, [this] {
    std::vector<std::string> auswahl;
    // The model removes communities by their displayed text, not by row.
    for (int i = 0; i < lbKG->count(); ++i)
      if (lbKG->item(i)->isSelected()) auswahl.push_back(S(lbKG->item(i)->text()));
    if (auswahl.empty()) return;
    modell_->KGEntfernen(auswahl);
    Aktualisiere();
  });
  connect(btnSortiere, &QPushButton::clicked, this, [this] {
    modell_->SortiereKGListe();
    Aktualisiere();
  });
  // Each index z is also the TZiel value of its check box, matching the order used when the boxes
  // were built.
  for (std::size_t z = 0; z < kAnzahlZiele; ++z)
    connect(cbZiel[z], &QCheckBox::clicked, this, [this, z](bool an) { WaehleZiel(static_cast<TZiel>(z), an); });
  connect(cbGrundstuecksdaten, &QCheckBox::clicked, this, [this](bool an) {
    modell_->WaehleGrundstuecksdaten(an);
    Aktualisiere();
  });
  connect(cbEigentuemerdaten, &QCheckBox::clicked, this, [this](bool an) {
    modell_->WaehleEigentuemerdaten(an);
    Aktualisiere();
  });
  // Check boxes that write their setting at once.
  const std::pair<QCheckBox*, bool TEinstellungen::*> sofort[] = {
      {cbStichtagsdaten, &TEinstellungen::Stichtagsdaten}, {cbGDBCSV, &TEinstellungen::GDBCSV},
      {cbGDBEigUTF8, &TEinstellungen::GDBEigUTF8},         {cbGDBEigFilterAustria, &TEinstellungen::GDBEigFilterAustria},
      {cbModifyTag, &TEinstellungen::ModifyTag},           {cbModifyMerge, &TEinstellungen::ModifyMerge},
      {cbModifyAttDat, &TEinstellungen::ModifyAttDat},     {cbModifyDatei8Z, &TEinstellungen::ModifyDatei_8_Z},
      {cbModifyDoExtend, &TEinstellungen::ModifyDoExtend}};
  for (const auto& [box, feld] : sofort) {
    // This is copied for the same capture reason. The handler writes straight into the record and
    // skips Aktualisiere, since no other control depends on these flags.
    auto f = feld;
    connect(box, &QCheckBox::clicked, this, [this, f](bool an) { modell_->E.*f = an; });
  }
  // textEdited fires only on user input, not on the setText calls in Aktualisiere, so a refresh
  // never writes back into the model.
  connect(edStichtag, &QLineEdit::textEdited, this, [this](const QString& t) { modell_->Stichtag = S(t); });
  connect(edMeridian, &QLineEdit::textEdited, this, [this](const QString& t) { modell_->Meridian = S(t); });
  connect(btnStartParzella, &QPushButton::clicked, this, &TfrmHaupt::StartParzella);
  connect(btnStartBatch, &QPushButton::clicked, this, &TfrmHaupt::StartBatch);
  connect(btnStartModify, &QPushButton::clicked, this, &TfrmHaupt::StartModify);
  connect(btnKGExport, &QPushButton::clicked, this, &TfrmHaupt::KGExportDXF);
  connect(btnExportProtokoll, &QPushButton::clicked, this, &TfrmHaupt::ExportProtokoll);
  connect(btnAbbrechen, &QPushButton::clicked, this, &TfrmHaupt::Abbrechen);
}

void TfrmHaupt::Aktualisiere() {
  // While set, the format buttons' toggled handler returns at once, because the checks below come
  // from the model.
  aktualisiere_ = true;
  THauptModell& m = *modell_;
  const int f = static_cast<int>(m.Format);
  rbFormat[f]->setChecked(true);
  const bool laeuft = Laeuft();

  // Both lists are rebuilt from the model on every call, so any selection is lost.
  lbDateien->clear();
  for (const auto& e : m.DateiEintraege) lbDateien->addItem(Q(e));
  lblAnzDateien->setText(QString::number(m.DateiEintraege.size()));
  lbKG->clear();
  for (const auto& e : m.KGListe) lbKG->addItem(Q(e));
  lblAnzKG->setText(QString::number(m.KGListe.size()));
  btnSortiere->setText(Q(m.SortierKnopfText()));

  // What each format shows.
  static const bool datei[] = {true, false, true, false, true};
  // The tables are indexed by input format in kFormatText order. For example, Shape (VA), index 4,
  // shows the file button but hides the folder button, the community buttons, the meridian field
  // and the Modify panel, and shows the reference date field. The meridian appears only for DXF
  // (VA).
  static const bool ordner[] = {true, true, true, true, false};
  static const bool kg[] = {true, true, false, true, false};
  static const bool stichtag[] = {false, false, true, true, true};
  static const bool meridian[] = {false, false, true, false, false};
  static const bool modify[] = {true, true, false, false, false};
  btnDateiWaehlen->setVisible(datei[f]);
  btnOrdnerWaehlen->setVisible(ordner[f]);
  btnKGErmitteln->setVisible(kg[f]);
  btnKGEntfernen->setVisible(kg[f]);
  lblStichtag->setVisible(stichtag[f]);
  edStichtag->setVisible(stichtag[f]);
  lblMeridian->setVisible(meridian[f]);
  edMeridian->setVisible(meridian[f]);
  gbModify->setVisible(modify[f]);
  edStichtag->setText(Q(m.Stichtag));
  edMeridian->setText(Q(m.Meridian));

  for (std::size_t z = 0; z < kAnzahlZiele; ++z) {
    const TZiel ziel = static_cast<TZiel>(z);
    cbZiel[z]->setText(ZielBeschriftung(ziel, m.Format));
    cbZiel[z]->setChecked(m.Ziele[z]);
    // A target whose writer is not available stays unchecked, disabled and explained by a tooltip.
    const bool da = m.ZielInstalliert(ziel);
    cbZiel[z]->setEnabled(da && !laeuft);
    cbZiel[z]->setToolTip(da ? QString() : "In dieser Version noch nicht verfügbar: der Schreiber für dieses Ziel "
                                           "ist noch nicht eingebaut.");
  }
  cbGrundstuecksdaten->setChecked(m.Grundstuecksdaten);
  cbEigentuemerdaten->setChecked(m.Eigentuemerdaten);
  // The owner data box also depends on the model's EigentuemerdatenAktiv, not just on the run.
  cbEigentuemerdaten->setEnabled(m.EigentuemerdatenAktiv && !laeuft);
  cbGrundstuecksdaten->setEnabled(!laeuft);
  cbStichtagsdaten->setChecked(m.E.Stichtagsdaten);
  cbGDBCSV->setChecked(m.E.GDBCSV);
  cbGDBEigUTF8->setChecked(m.E.GDBEigUTF8);
  cbGDBEigFilterAustria->setChecked(m.E.GDBEigFilterAustria);
  cbModifyTag->setChecked(m.E.ModifyTag);
  cbModifyMerge->setChecked(m.E.ModifyMerge);
  cbModifyAttDat->setChecked(m.E.ModifyAttDat);
  cbModifyDatei8Z->setChecked(m.E.ModifyDatei_8_Z);
  cbModifyDoExtend->setChecked(m.E.ModifyDoExtend);

  // Start controls; nothing starts while a run is on.
  for (auto* w : std::initializer_list<QWidget*>{rbFormat[0], rbFormat[1], rbFormat[2], rbFormat[3], rbFormat[4],
                                                 btnDateiWaehlen, btnOrdnerWaehlen, btnStartBatch,
                                                 btnExportProtokoll, btnSortiere, menuBar(), cbStichtagsdaten,
                                                 cbGDBCSV, cbGDBEigUTF8, cbGDBEigFilterAustria, edStichtag,
                                                 edMeridian, cbModifyTag, cbModifyMerge, cbModifyAttDat,
                                                 cbModifyDatei8Z, cbModifyDoExtend})
    w->setEnabled(!laeuft);
  // Clearing is offered only when the model holds files.
  btnLoeschen->setEnabled(!laeuft && !m.DateiListe.empty());
  // This stays off until the next item click, because the rebuilt list has no selection.
  btnDateiEntfernen->setEnabled(false);
  btnKGEntfernen->setEnabled(false);
  btnKGErmitteln->setEnabled(!laeuft && m.KGErmittelnAktiv());
  btnStartModify->setEnabled(!laeuft && m.StartModifyAktiv());
  btnStartParzella->setEnabled(!laeuft && m.StartParzellaAktiv());
  btnKGExport->setEnabled(!laeuft && !m.KGListe.empty());
  btnAbbrechen->setEnabled(laeuft);
  // The cancel button, the progress bar and the counter label exist on screen only during a run.
  btnAbbrechen->setVisible(laeuft);
  pbFortschritt->setVisible(laeuft);
  lblZaehler->setVisible(laeuft);
  aktualisiere_ = false;
}

void TfrmHaupt::WaehleZiel(TZiel z, bool An) {
  if (An) {
    // Turning on a target that has its own settings window opens that window. If the user cancels,
    // the target is stored as off. Turning a target off never opens a window.
    if (auto art = ZielEinstellungen(z); art && !EinstellungenBestaetigt(*art)) An = false;
  }
  modell_->WaehleZiel(z, An);
  Aktualisiere();
}

bool TfrmHaupt::EinstellungenBestaetigt(TEinstellungsArt Art) {
  // The window runs modally on the stack and edits the model's record and counters directly.
  TEinstellungsFenster f(Art, modell_->E, modell_->IDs, *this, this);
  return f.exec() == QDialog::Accepted;
}

void TfrmHaupt::ZeigeEinstellungen(TEinstellungsArt Art) {
  // The menu is disabled during a run as well. This guard also covers calls that do not come
  // through the menu.
  if (Laeuft()) return;
  EinstellungenBestaetigt(Art);
  Aktualisiere();
}

void TfrmHaupt::NeueZeile(const QString& Zeile, const QString& Zaehler) {
  memProtokoll->appendPlainText(Zeile);
  // The view follows the newest line.
  memProtokoll->verticalScrollBar()->setValue(memProtokoll->verticalScrollBar()->maximum());
  if (!Laeuft()) return;
  // "bearbeite KG: i/n": community i of n is being worked on.
  static const QRegularExpression muster(R"((\d+)/(\d+))");
  const auto treffer = muster.match(Zaehler);
  if (treffer.hasMatch()) {
    const int i = treffer.captured(1).toInt(), n = treffer.captured(2).toInt();
    pbFortschritt->setRange(0, n);
    // Community i is still in progress, so only i - 1 are finished.
    pbFortschritt->setValue(i - 1);
    pbFortschritt->setFormat(QString("%1 von %2 KG fertig").arg(i - 1).arg(n));
    lblZaehler->setText(Zaehler + "  –  " + Zeile);
  } else {
    // Without a counter the label shows the line alone, and the bar stays as it was.
    lblZaehler->setText(Zeile);
  }
}

void TfrmHaupt::ImFensterThread(const std::function<void()>& f) {
  // On the window thread f runs directly, since a blocking queued call to its own thread would
  // deadlock. From the worker, the call blocks until f has run, which is why callers capture their
  // locals by reference.
  if (QThread::currentThread() == thread())
    f();
  else
    QMetaObject::invokeMethod(this, f, Qt::BlockingQueuedConnection);
}

bool TfrmHaupt::StarteArbeit(std::function<void()> Arbeit) {
  // Only one worker exists at a time; a second request is refused with a message.
  if (arbeiter_) {
    Meldung(false, "Es läuft bereits eine Bearbeitung.\nWarten Sie, bis sie beendet ist, oder brechen Sie sie ab.");
    return false;
  }
  // A cancel request left over from an earlier run must not stop the new one.
  modell_->AbbruchZuruecksetzen();
  arbeiter_ = QThread::create([this, Arbeit] {
    // An exception from the job ends the thread normally and is shown as an error, through
    // ImFensterThread.
    try {
      Arbeit();
    } catch (const std::exception& e) {
      Fehler(e.what());
    }
  });
  // Queued, so that ArbeitFertig runs on the window thread after the thread has finished.
  connect(arbeiter_, &QThread::finished, this, &TfrmHaupt::ArbeitFertig, Qt::QueuedConnection);
  // A range of 0..0 shows a busy indicator until the first counter line sets real bounds.
  pbFortschritt->setRange(0, 0);
  pbFortschritt->setFormat(QString());
  lblZaehler->clear();
  Aktualisiere();
  QApplication::setOverrideCursor(Qt::BusyCursor);
  arbeiter_->start();
  return true;
}

void TfrmHaupt::ArbeitFertig() {
  if (!arbeiter_) return;
  // The wait makes sure the thread function has fully returned before the object is deleted.
  arbeiter_->wait();
  delete arbeiter_;
  arbeiter_ = nullptr;
  QApplication::restoreOverrideCursor();
  Aktualisiere();
  emit ArbeitBeendet();
  // In script mode the program ends after the run: exit code 1 if batchFehler_ is set, otherwise
  // 0.
  if (beendenNachArbeit_) {
    close();
    QCoreApplication::exit(batchFehler_ ? 1 : 0);
  }
}

void TfrmHaupt::StartParzella() {
  StarteArbeit([this] { modell_->StartParzella(); });
}

void TfrmHaupt::StartBatch() {
  StarteArbeit([this] { parzella::StartBatch(*modell_); });
}

void TfrmHaupt::KGErmitteln() {
  StarteArbeit([this] { modell_->DoKGAnalyse(true); });
}

void TfrmHaupt::StartModify() {
  StarteArbeit([this] { modell_->StartModify(); });
}

void TfrmHaupt::KGExportDXF() {
  StarteArbeit([this] { modell_->StartKGExportDXF(); });
}

void TfrmHaupt::Abbrechen() {
  if (!Laeuft()) return;
  modell_->BrichAb();
  // This only requests the stop; the button is disabled so the request is not repeated while the
  // run winds down.
  btnAbbrechen->setEnabled(false);
  lblZaehler->setText("Abbruch angefordert: der Lauf endet vor der nächsten KG.");
}

void TfrmHaupt::StarteBatchSkript(const std::string& Skript, const std::vector<std::string>& Parameter) {
  std::string* param[] = {&modell_->E.Param1, &modell_->E.Param2, &modell_->E.Param3, &modell_->E.Param4,
                          &modell_->E.Param5};
  // Exactly five slots are filled. For example, two parameters set Param1 and Param2 and clear
  // Param3 to Param5; any parameter after the fifth is ignored.
  for (std::size_t i = 0; i < 5; ++i) *param[i] = i < Parameter.size() ? Parameter[i] : "";
  // This is set before the run starts, so every message during the run already goes to stderr, and
  // ArbeitFertig ends the program.
  beendenNachArbeit_ = true;
  StarteArbeit([this, Skript] {
    TBatch batch(*modell_);
    batchFehler_ = batch.Ausfuehren(Skript);
  });
}

void TfrmHaupt::ExportProtokoll() {
  auto d = FrageSpeichern("wähle Datei", "Protokoll.txt", QtFilter("Textdateien (*.txt)|*.txt|alle Dateien (*.*)|*.*"));
  if (!d) return;
  try {
    // A failure to write is shown as an error and leaves the window open.
    modell_->Protokoll.Speichere(S(*d));
  } catch (const std::exception& e) {
    Meldung(true, Q(e.what()));
  }
}

void TfrmHaupt::closeEvent(QCloseEvent* e) {
  // Interactively, closing during a run is refused with a message. In script mode it is refused
  // silently, and ArbeitFertig calls close itself once the worker is gone.
  if (Laeuft() && !beendenNachArbeit_) {
    Meldung(false, "Es läuft noch eine Bearbeitung. Brechen Sie sie zuerst ab.");
    e->ignore();
    return;
  }
  if (Laeuft()) {
    e->ignore();
    return;
  }
  e->accept();
}

// --- dialogs --------------------------------------------------------------------

std::optional<std::string> TfrmHaupt::DateiSpeichern(const std::string& Titel, const std::string& Vorgabe,
                                                     const std::string& Filter) {
  std::optional<QString> r;
  // The file choice is made on the window thread and converted to std::string for the model;
  // cancelling gives nullopt.
  ImFensterThread([&] { r = FrageSpeichern(Q(Titel), Q(Vorgabe), QtFilter(Filter)); });
  if (!r) return std::nullopt;
  return S(*r);
}

std::optional<std::string> TfrmHaupt::DateiOeffnen(const std::string& Titel, const std::string& Filter) {
  std::optional<QString> r;
  ImFensterThread([&] { r = FrageOeffnen(Q(Titel), QtFilter(Filter)); });
  if (!r) return std::nullopt;
  return S(*r);
}

std::optional<std::string> TfrmHaupt::WaehleOrdner(const std::string& Titel) {
  std::optional<QString> r;
  ImFensterThread([&] { r = FrageOrdner(Q(Titel)); });
  if (!r) return std::nullopt;
  return S(*r);
}

TAntwort TfrmHaupt::Frage(const std::string& Text) {
  TAntwort a = TAntwort::Abbrechen;
  // The answer is set inside the blocking call, so the Abbrechen it starts with is always
  // replaced.
  ImFensterThread([&] { a = FrageJaNeinAbbrechen(Zeilen(Text)); });
  return a;
}

void TfrmHaupt::Warnung(const std::string& Text) {
  ImFensterThread([&] { Meldung(false, Zeilen(Text)); });
}

void TfrmHaupt::Fehler(const std::string& Text) {
  ImFensterThread([&] { Meldung(true, Zeilen(Text)); });
}

void TfrmHaupt::Piep() {
  ImFensterThread([] { QApplication::beep(); });
}

std::optional<QString> TfrmHaupt::FrageSpeichern(const QString& Titel, const QString& Vorgabe, const QString& Filter) {
  const QString d = QFileDialog::getSaveFileName(this, Titel, Vorgabe, Filter);
  if (d.isEmpty()) return std::nullopt;
  return d;
}

std::optional<QString> TfrmHaupt::FrageOeffnen(const QString& Titel, const QString& Filter) {
  const QString d = QFileDialog::getOpenFileName(this, Titel, QString(), Filter);
  if (d.isEmpty()) return std::nullopt;
  return d;
}

std::optional<QString> TfrmHaupt::FrageOrdner(const QString& Titel) {
  const QString d = QFileDialog::getExistingDirectory(this, Titel);
  if (d.isEmpty()) return std::nullopt;
  return d;
}

TAntwort TfrmHaupt::FrageJaNeinAbbrechen(const QString& Text) {
  QMessageBox box(QMessageBox::Question, "Parzella", Text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                  this);
  // The button texts are replaced by German words; the roles stay the standard ones.
  box.button(QMessageBox::Yes)->setText("Ja");
  box.button(QMessageBox::No)->setText("Nein");
  box.button(QMessageBox::Cancel)->setText("Abbrechen");
  switch (box.exec()) {
    case QMessageBox::Yes: return TAntwort::Ja;
    case QMessageBox::No: return TAntwort::Nein;
    // Escape or closing the box counts as Abbrechen.
    default: return TAntwort::Abbrechen;
  }
}

void TfrmHaupt::Meldung(bool IstFehler, const QString& Text) {
  // A script given on the command line runs without anybody at the screen: a message
  // box would hold the program, which is to end by itself.
  if (beendenNachArbeit_) {
    // Once an error is reported, batchFehler_ stays set for the rest of the run.
    batchFehler_ = batchFehler_ || IstFehler;
    // Line breaks become spaces, so each message takes one line on stderr.
    std::cerr << "parzella: " << (IstFehler ? "Fehler: " : "Warnung: ") << QString(Text).replace('\n', ' ').toStdString()
              << std::endl;
    return;
  }
  if (IstFehler)
    QMessageBox::critical(this, "Fehler", Text);
  else
    QMessageBox::warning(this, "Warnung", Text);
}

}  // namespace parzella
