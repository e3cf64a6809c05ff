/*
 * A settings dialog for one of six kinds of settings. The constructor builds that kind's page or
 * pages from lists of setting keys and labels. Each key is looked up with FindeEinstellung and
 * gets a check box for a Boolean setting or a line edit for every other type, filled from the
 * settings object the dialog holds by reference. The controls are kept in felder_ by key, so
 * Pruefe can write them back through the same key descriptions. Only the general kind also gets a
 * transformation page and a page of ID counters. Nothing reaches the settings or the counters
 * before OK: accept checks everything into copies and assigns them only when all fields pass.
 */
#include "EinstellungsFenster.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/FormatSettings.h"
#include "core/StringDatei.h"
#include "run/Dialoge.h"

namespace parzella {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// Numbers appear with five decimals in the user's format, as in the run's settings echo.
QString ZahlText(double Wert) { return Q(FloatToStrKomma(Wert, 5, FormatSettings().DecimalSeparator)); }

// Keys ending in "Pswd", such as "SDOPswd" and "SQLServerPswd", get masked input. The length test
// keeps the compare within the string for keys shorter than four characters.
bool IstPasswort(const std::string& Name) { return Name.size() >= 4 && Name.compare(Name.size() - 4, 4, "Pswd") == 0; }

}  // namespace

// Pairs each label on the primary-key page with its TIDZaehler member. The list is built once on
// first call. Its order sets the grid order, and the page, the Laden handler and Pruefe all match
// fields to members by these labels.
const std::vector<std::pair<const char*, std::int32_t TIDZaehler::*>>& IDZaehlerFelder() {
  static const std::vector<std::pair<const char*, std::int32_t TIDZaehler::*>> felder = {
      {"PG_ATT", &TIDZaehler::PG_A_ID},   {"PG_KF", &TIDZaehler::PG_G_ID},     {"KG_ATT", &TIDZaehler::KG_A_ID},
      {"KG_KF", &TIDZaehler::KG_G_ID},    {"GST", &TIDZaehler::GF_ID},         {"GST_KF", &TIDZaehler::GF_G_ID},
      {"GST_ATT", &TIDZaehler::GF_A_ID},  {"GST_TEXT", &TIDZaehler::GT_ID},    {"GST_SYMBOL", &TIDZaehler::GS_ID},
      {"NF_KF", &TIDZaehler::NF_ID},      {"NA", &TIDZaehler::NA_ID},          {"EZ", &TIDZaehler::EZ_ID},
      {"EZ_EIG", &TIDZaehler::EIG_ID},    {"TF", &TIDZaehler::TF_ID},          {"TF_KF", &TIDZaehler::TF_G_ID},
      {"TF_EIG", &TIDZaehler::TF_EIG_ID}, {"PKT", &TIDZaehler::PK_ID},         {"PKT_KP", &TIDZaehler::PK_G_ID},
      {"PKT_ATT", &TIDZaehler::PK_A_ID},  {"SG_KL", &TIDZaehler::SG_ID},       {"FP", &TIDZaehler::FP_ID},
      {"FP_ATT", &TIDZaehler::FP_A_ID},   {"FP_KP", &TIDZaehler::FP_G_ID}};
  return felder;
}

// Every enum value returns in the switch; the empty title after it is reached only for a value
// outside the enum.
QString TEinstellungsFenster::Titel(TEinstellungsArt Art) {
  switch (Art) {
    case TEinstellungsArt::Allgemein: return "allgemeine Einstellungen";
    case TEinstellungsArt::DXF: return "DXF Einstellungen";
    case TEinstellungsArt::Shape: return "Shape Einstellungen";
    case TEinstellungsArt::GeoDatabase: return "GDB-Einstellungen";
    case TEinstellungsArt::Spatial: return "SC bzw. Spatial Einstellungen";
    case TEinstellungsArt::SQLServer: return "SQLServer Einstellungen";
  }
  return {};
}

TEinstellungsFenster::TEinstellungsFenster(TEinstellungsArt Art, TEinstellungen& E, TIDZaehler& IDs,
                                           TDialoge& Dialoge, QWidget* Eltern) :
    QDialog(Eltern), art_(Art), e_(E), ids_(IDs), dialoge_(Dialoge) {
  setWindowTitle(Titel(Art));
  auto* haupt = new QVBoxLayout(this);
  // Seite sets l through its reference parameter to the page's vertical layout, so the Spatial and
  // SQL Server cases can add their key button to it.
  QVBoxLayout* l = nullptr;
  switch (Art) {
    case TEinstellungsArt::Allgemein: {
      auto* tabs = new QTabWidget;
      tabs->addTab(Seite({{"DezTrennerImp", "Dezimaltrenner Import"},
                          {"MinAbstand", "Abstand Sehne/Kreisbogen"},
                          {"MinSG", "minimale Länge sonst. Grenzen"},
                          {"SnapToleranz", "SnapToleranz"},
                          {"MinKnick", "Grenze für autom. Bereinigung"},
                          {"MaxKnickMBR", "Grenze Fehleranzeige Mb-Rand"},
                          {"MaxKnickL", "Grenze Fehleranzeige Linie"},
                          {"MaxKnickNG", "Grenze Fehleranzeige abg. NG"},
                          {"KommaExp", "Nachkommast. Export"},
                          {"Threads", "Threads (0: einer je Kern)"},
                          {"TextTab", "Tabelle Textkonvertierung"},
                          {"nurMSDOS", "DXF-Files im MS-DOS Format (CR+LF)"},
                          {"GKKennungUnterstrich", "GK Kennung als Unterstriche"},
                          {"SDETopologie", "SDE Topologie (nicht OGC konform)"},
                          {"DoppelteMBLIgnorieren", "doppelte Mappenblätter ingorieren"},
                          {"PGausKG", "äußere KG-Grenzen als PG"},
                          {"RandAlsKG", "äußeren MBl-Rand als KG behandeln"},
                          {"FehlerProtVereinfacht", "vereinfachtes Fehlerprotokoll"},
                          {"GDBErweitert", "erweiterte GDB-Prüfung"},
                          {"KGFehlerIgnorieren", "KG-Strukturfehler ignorieren"},
                          {"ShapeLadenIgnoreArc", "Shape Laden Kreisbögen ignorieren"}},
                         l),
                   "Allgemein");
      tabs->addTab(Transformation(), "Transformation");
      tabs->addTab(Primaerschluessel(), "Primärschlüssel");
      haupt->addWidget(tabs);
      // Relies on Seite having made a check box for "RandAlsKG"; felder_.at throws when the key
      // has no control.
      auto* rand = qobject_cast<QCheckBox*>(felder_.at("RandAlsKG"));
      // clicked fires only on user clicks, and the warning appears only when the box is switched
      // on; the CR in the text are its line breaks.
      connect(rand, &QCheckBox::clicked, this, [this](bool an) {
        if (an)
          dialoge_.Warnung("Achtung:\rEs können unvollständige Objekte entstehen!\rBeachten Sie dies bei Analysen!");
      });
      break;
    }
    case TEinstellungsArt::DXF:
      haupt->addWidget(Seite({{"DXFLayerTab", "Tabelle Layer-Aufteil."},
                              {"DXFBogen", "Kreisbögen auflösen"},
                              {"DXFGeb", "zusätzl. Layer (HG) für Gebäude"},
                              {"DXFErsetzen", "vorhanden Dateien ersetzen"},
                              {"DXFTag", "Attribute-TAG berichtigen"},
                              {"DXFAttTe", "Struktur-Attribute als Texte"},
                              {"DXFAttDat", "Struktur-Attribute in Zusatzdatei"},
                              {"DXFFehlerDat", "Fehlerprotokoll erzeugen"},
                              {"DXFTeilen", "nach Layer teilen"},
                              {"DXFMSBereinigen", "Texte und Symbole auf M 1:1000"}},
                             l));
      break;
    case TEinstellungsArt::Shape:
      haupt->addWidget(Seite({{"ShapeErsetzen", "vorhanden Dateien ersetzen"},
                              {"ShapeVis", "Visualisierungdaten erzeugen"},
                              {"ShapeZusatz", "Zusatzdateien erzeugen"},
                              {"ShapeGDBFlaeche", "Datenfeld GDB-Flaeche bei Grundstücken"},
                              {"ShapeUTF8", "Export Daten in UTF-8"}},
                             l));
      break;
    case TEinstellungsArt::GeoDatabase:
      haupt->addWidget(Seite({{"GDBBogenAufl", "Kreisbögen auflösen"}}, l));
      break;
    case TEinstellungsArt::Spatial: {
      haupt->addWidget(Seite({{"SDOUser", "Username"},
                              {"SDOPswd", "Password"},
                              {"SDOService", "Service"},
                              {"SQLLdr", "SQL Loader"},
                              {"SQLPlus", "SQL Plus"},
                              {"SDODezTenner", "Dezimaltrenner Export"},
                              {"SDOBreite", "Recordbreite"},
                              {"SDOVonDatum", "von_Datum"},
                              {"SDOBisDatum", "bis_Datum"},
                              {"SDOKennung", "Kennung"},
                              {"SDOVonAZ", "von_AZ"},
                              {"SDOBisAZ", "bis_AZ"},
                              {"SDOProjekt", "Projekt"},
                              {"SDOEigTab", "Tabelle Eigenschaften"},
                              {"SDOTFBlockTab", "Tabelle Blöcke f. TF"},
                              {"SDOBogen", "Kreisbögen auflösen"},
                              {"SDODirekt", "direct path"},
                              {"SDOPkt", "Punkte exportieren"},
                              {"SDOTF", "Teilflächen exportieren"},
                              {"SDOErsetzen", "vorhandene Dateien ersetzen"},
                              {"SDOPoint", "SDO_Point befüllen"},
                              {"SDOProjektGemNr", "Projekt aus GemNr"}},
                             l));
      // Partial areas are keyed by their points: no partial areas without points.
      auto* pkt = qobject_cast<QCheckBox*>(felder_.at("SDOPkt"));
      auto* tf = qobject_cast<QCheckBox*>(felder_.at("SDOTF"));
      // Together with the next connection, this keeps partial areas only with points: clearing
      // points clears partial areas, and checking partial areas checks points. Each reaction moves
      // the other box only toward a state that already agrees, so the two do not bounce. For
      // example, checking TF with Pkt off turns Pkt on, and Pkt's toggled(true) then does nothing.
      connect(pkt, &QCheckBox::toggled, tf, [tf](bool an) {
        if (!an) tf->setChecked(false);
      });
      connect(tf, &QCheckBox::toggled, pkt, [pkt](bool an) {
        if (an) pkt->setChecked(true);
      });
      auto* hole = new QPushButton("hole Primärschlüssel...");
      connect(hole, &QPushButton::clicked, this, [this] { HolePrimaerschluessel(false); });
      // Added after the stretch that Seite put in, so the button sits at the bottom of the page,
      // left-aligned.
      l->addWidget(hole, 0, Qt::AlignLeft);
      break;
    }
    case TEinstellungsArt::SQLServer: {
      haupt->addWidget(Seite({{"SQLServerUser", "Username"},
                              {"SQLServerPswd", "Password"},
                              {"SQLServerServer", "Server"},
                              {"SQLServerDatabase", "Database"},
                              {"SQLServerSchema", "Schema"},
                              {"BCP", "SQL BCP"},
                              {"SQLServerVonDatum", "von_Datum"},
                              {"SQLServerBisDatum", "bis_Datum"},
                              {"SQLServerKennung", "Kennung"},
                              {"SQLServerVonAZ", "von_AZ"},
                              {"SQLServerBisAZ", "bis_AZ"},
                              {"SQLServerProjekt", "Projekt"},
                              {"SQLServerBogen", "Kreisbögen auflösen"},
                              {"SQLServerErsetzen", "vorhandene Dateien ersetzen"},
                              {"SQLServerProjektGemNr", "Projekt aus GemNr"}},
                             l));
      auto* hole = new QPushButton("hole Primärschlüssel...");
      connect(hole, &QPushButton::clicked, this, [this] { HolePrimaerschluessel(true); });
      l->addWidget(hole, 0, Qt::AlignLeft);
      break;
    }
  }
  // The captions are set explicitly so that they do not depend on Qt's translations.
  auto* knoepfe = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  knoepfe->button(QDialogButtonBox::Ok)->setText("OK");
  knoepfe->button(QDialogButtonBox::Cancel)->setText("Abbrechen");
  connect(knoepfe, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(knoepfe, &QDialogButtonBox::rejected, this, &QDialog::reject);
  haupt->addWidget(knoepfe);
}

// Keys that FindeEinstellung does not know are skipped, with no control and no label. Check boxes
// fill a two-column grid: box number nBox goes to row nBox/2 and column nBox%2, so the fifth box
// (nBox 4) lands at row 2, column 0. The other fields go into the form in list order.
QWidget* TEinstellungsFenster::Seite(const std::vector<TFeld>& Felder, QVBoxLayout*& Layout) {
  auto* seite = new QWidget;
  Layout = new QVBoxLayout(seite);
  auto* form = new QFormLayout;
  form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
  auto* boxen = new QGridLayout;
  int nBox = 0;
  for (const auto& f : Felder) {
    const TEinstellungsSchluessel* s = FindeEinstellung(f.Schluessel);
    if (!s) continue;
    beschriftung_[f.Schluessel] = f.Beschriftung;
    if (s->Art == TWertArt::Boolean) {
      auto* box = new QCheckBox(f.Beschriftung);
      // A Boolean setting must hold a bool member in its variant; std::get throws
      // std::bad_variant_access otherwise.
      box->setChecked(e_.*std::get<bool TEinstellungen::*>(s->Feld));
      boxen->addWidget(box, nBox / 2, nBox % 2);
      ++nBox;
      felder_[f.Schluessel] = box;
      continue;
    }
    auto* feld = new QLineEdit;
    // Shows the value by member type: integers in decimal, doubles through ZahlText, a char as
    // one-character text and strings as they are. Any other member type leaves the field empty.
    std::visit(
        [&](auto m) {
          using T = std::remove_reference_t<decltype(e_.*m)>;
          if constexpr (std::is_same_v<T, std::int32_t>) feld->setText(QString::number(e_.*m));
          else if constexpr (std::is_same_v<T, double>) feld->setText(ZahlText(e_.*m));
          else if constexpr (std::is_same_v<T, char>) feld->setText(Q(std::string(1, e_.*m)));
          else if constexpr (std::is_same_v<T, std::string>) feld->setText(Q(e_.*m));
        },
        s->Feld);
    // Character settings take one character. Text settings take up to 255, except keys that
    // contain "Datum", which get no limit here.
    if (s->Art == TWertArt::Zeichen) feld->setMaxLength(1);
    if (s->Art == TWertArt::Text && std::string(f.Schluessel).find("Datum") == std::string::npos) feld->setMaxLength(255);
    if (IstPasswort(f.Schluessel)) feld->setEchoMode(QLineEdit::Password);
    felder_[f.Schluessel] = feld;
    // File settings get a browse button: "Browse..." on the general page, "Browse" elsewhere.
    if (s->Art == TWertArt::Datei) {
      auto* zeile = new QWidget;
      DateiFeld(feld, art_ == TEinstellungsArt::Allgemein ? "Browse..." : "Browse", zeile);
      form->addRow(f.Beschriftung, zeile);
    } else {
      form->addRow(f.Beschriftung, feld);
    }
  }
  Layout->addLayout(form);
  Layout->addLayout(boxen);
  Layout->addStretch();
  return seite;
}

void TEinstellungsFenster::DateiFeld(QLineEdit* Feld, const QString& Knopf, QWidget* Zeile) {
  auto* l = new QHBoxLayout(Zeile);
  l->setContentsMargins(0, 0, 0, 0);
  // Stretch factor 1 gives the text field the width that the button does not need.
  l->addWidget(Feld, 1);
  auto* browse = new QPushButton(Knopf);
  l->addWidget(browse);
  // A cancelled file dialog leaves the field's text unchanged.
  connect(browse, &QPushButton::clicked, this, [this, Feld] {
    if (auto d = dialoge_.DateiOeffnen("Tabelle wählen", "Tabellen (*.TAB)|*.TAB|alle Dateien (*.*)|*.*"))
      Feld->setText(Q(*d));
  });
}

QWidget* TEinstellungsFenster::Transformation() {
  auto* seite = new QWidget;
  auto* form = new QFormLayout(seite);
  umbildung_ = new QComboBox;
  umbildung_->addItems({"keine", "M 28", "M 31", "M 34", "Lambert (47°30'')"});
  // Maps the stored value to the combo index: 28→1, 31→2, 34→3, 47→4. Any other value, 0 included,
  // shows "keine". Pruefe maps the index back in the same order, so an unknown stored value
  // becomes 0 on OK.
  const int pos = e_.Umbildung == 28 ? 1 : e_.Umbildung == 31 ? 2 : e_.Umbildung == 34 ? 3 : e_.Umbildung == 47 ? 4 : 0;
  umbildung_->setCurrentIndex(pos);
  bmn_ = new QCheckBox("Bundesmeldenetz");
  bmn_->setChecked(e_.Bundesmeldenetz);
  umbildungKomma_ = new QLineEdit(QString::number(e_.UmbildungKomma));
  auto* flaeche = new QCheckBox("Flächen neu berechnen");
  flaeche->setChecked(e_.UmbildungFlaecheNeu);
  // Registered under their setting keys so that Pruefe writes them back like the fields of Seite.
  // The combo box is not in felder_; Pruefe handles it through umbildung_.
  felder_["Bundesmeldenetz"] = bmn_;
  felder_["UmbildungKomma"] = umbildungKomma_;
  felder_["UmbildungFlaecheNeu"] = flaeche;
  // Gives the decimals field a label for Pruefe's error message; the other fields of this page get
  // none here.
  beschriftung_["UmbildungKomma"] = "Nachkommastellen:";
  form->addRow("Umbildung", umbildung_);
  form->addRow(bmn_);
  form->addRow("Nachkommastellen:", umbildungKomma_);
  form->addRow(flaeche);
  // Lambert (index 4) clears and disables Bundesmeldenetz, and "keine" (index 0) disables the
  // decimals field.
  auto folge = [this](int p) {
    // Lambert has no Bundesmeldenetz variant.
    if (p == 4) bmn_->setChecked(false);
    bmn_->setEnabled(p != 4);
    umbildungKomma_->setEnabled(p != 0);
  };
  connect(umbildung_, &QComboBox::currentIndexChanged, this, folge);
  // Applied once with the starting index so the controls match the stored value before any change.
  folge(pos);
  return seite;
}

QWidget* TEinstellungsFenster::Primaerschluessel() {
  auto* seite = new QWidget;
  auto* l = new QVBoxLayout(seite);
  l->addWidget(new QLabel("Maximalwerte der Primärschlüssel in der Datenbank:"));
  auto* gitter = new QGridLayout;
  int i = 0;
  for (const auto& [name, feld] : IDZaehlerFelder()) {
    auto* edit = new QLineEdit(QString::number(ids_.*feld));
    idFelder_.emplace_back(name, edit);
    // Twelve rows per column pair: i = 13 goes to row 1, columns 2 and 3. The 23 counters fill 12
    // rows in columns 0/1 and 11 rows in columns 2/3.
    gitter->addWidget(new QLabel(name), i % 12, (i / 12) * 2);
    gitter->addWidget(edit, i % 12, (i / 12) * 2 + 1);
    ++i;
  }
  l->addLayout(gitter);
  auto* laden = new QPushButton("Laden...");
  // Starts from the current counters and overlays every field that holds an integer, so edits on
  // the page are kept, then loads the file onto that copy. On failure the fields stay as they
  // were. ids_ itself changes only on OK.
  connect(laden, &QPushButton::clicked, this, [this] {
    const auto datei = dialoge_.DateiOeffnen("Laden...", "Tabellen (*.TAB)|*.TAB|alle Dateien (*.*)|*.*");
    if (!datei) return;
    // Into the fields only; OK applies them to the counters.
    TIDZaehler z = ids_;
    for (const auto& [name, edit] : idFelder_)
      for (const auto& [n, feld] : IDZaehlerFelder())
        if (name == n && IstInteger(S(edit->text().trimmed()))) z.*feld = StrToInt(S(edit->text().trimmed()));
    try {
      z.LadeDatei(*datei);
    } catch (const std::exception& e) {
      dialoge_.Fehler(e.what());
      return;
    }
    for (const auto& [name, edit] : idFelder_)
      for (const auto& [n, feld] : IDZaehlerFelder())
        if (name == n) edit->setText(QString::number(z.*feld));
  });
  l->addWidget(laden, 0, Qt::AlignLeft);
  l->addStretch();
  return seite;
}

void TEinstellungsFenster::HolePrimaerschluessel(bool SQLServer) {
  // Reads the texts now in the fields, not e_, so connection data can be tried before OK;
  // felder_.at throws for a key without a control.
  auto text = [this](const char* n) { return S(qobject_cast<QLineEdit*>(felder_.at(n))->text()); };
  TDatenbankZugang z;
  z.SQLServer = SQLServer;
  bool mitTF = false;
  if (SQLServer) {
    z.Verbindung = e_.SQLServerODBC;
    z.UserName = text("SQLServerUser");
    z.Password = text("SQLServerPswd");
    z.Host = text("SQLServerServer");
    z.Database = text("SQLServerDatabase");
    z.Schema = text("SQLServerSchema");
    // For SQL Server, the partial-area flag comes from the stored settings; for Spatial, it comes
    // from the check box on the page.
    mitTF = e_.SDOTF;
  } else {
    z.Verbindung = e_.SDOODBC;
    z.UserName = text("SDOUser");
    z.Password = text("SDOPswd");
    z.Host = text("SDOService");
    mitTF = qobject_cast<QCheckBox*>(felder_.at("SDOTF"))->isChecked();
  }
  // The wait cursor is set on the dialog and unset on both paths, before any error box.
  setCursor(Qt::WaitCursor);
  try {
    // Writes straight into the counters that the dialog holds by reference; this page has no
    // counter fields to update.
    ids_.DoLoadPrimKeyValues(z, mitTF);
  } catch (const std::exception& e) {
    unsetCursor();
    dialoge_.Fehler(e.what());
    return;
  }
  unsetCursor();
}

// Returns the control for a setting key, or null when the current kind made none for that key.
QWidget* TEinstellungsFenster::Steuerelement(const std::string& Schluessel) const {
  auto it = felder_.find(Schluessel);
  return it == felder_.end() ? nullptr : it->second;
}

// A linear search over the counter fields by label; it returns null for every label when the kind
// has no primary-key page.
QLineEdit* TEinstellungsFenster::IDFeld(const std::string& Name) const {
  for (const auto& [n, edit] : idFelder_)
    if (n == Name) return edit;
  return nullptr;
}

// Takes each control's value into Neu and NeueIDs. Check boxes are copied directly, and texts are
// trimmed first. An Integer must pass IstInteger and a Real must not be empty, then
// SetzeEinstellung converts the text and may throw. The first failure stops the check, fills
// Meldung with the field's label and the reason, and sets Feld. Neu may already be partly written
// by then, which is why accept hands in copies.
bool TEinstellungsFenster::Pruefe(TEinstellungen& Neu, TIDZaehler& NeueIDs, QString& Meldung, QWidget*& Feld) const {
  for (const auto& [name, w] : felder_) {
    const TEinstellungsSchluessel* s = FindeEinstellung(name);
    if (!s) continue;
    try {
      if (auto* box = qobject_cast<QCheckBox*>(w)) {
        Neu.*std::get<bool TEinstellungen::*>(s->Feld) = box->isChecked();
        continue;
      }
      const std::string text = S(qobject_cast<QLineEdit*>(w)->text().trimmed());
      if (s->Art == TWertArt::Integer && !IstInteger(text))
        throw std::runtime_error("\"" + text + "\" ist keine ganze Zahl.");
      if (s->Art == TWertArt::Real && text.empty()) throw std::runtime_error("Das Feld ist leer.");
      SetzeEinstellung(Neu, *s, text);
    } catch (const std::exception& e) {
      Meldung = "Ungültiger Wert im Feld \"" + beschriftung_.at(name) + "\":\n" + Q(e.what());
      Feld = w;
      return false;
    }
  }
  // umbildung_ exists only for the general page. The index is mapped back through the same order
  // as in Transformation: index 2 gives 31.
  if (umbildung_) {
    static const std::int32_t werte[] = {0, 28, 31, 34, 47};
    Neu.Umbildung = werte[umbildung_->currentIndex()];
  }
  for (const auto& [name, edit] : idFelder_) {
    const std::string text = S(edit->text().trimmed());
    // Every counter field must hold a whole number; the first one that does not names its label
    // and stops the check.
    if (!IstInteger(text)) {
      Meldung = QString("Ungültiger Wert im Feld \"%1\":\n\"%2\" ist keine ganze Zahl.").arg(Q(name), Q(text));
      Feld = edit;
      return false;
    }
    for (const auto& [n, feld] : IDZaehlerFelder())
      if (name == n) NeueIDs.*feld = StrToInt(text);
  }
  return true;
}

void TEinstellungsFenster::accept() {
  // Works on copies, so a failed check leaves e_ and ids_ untouched and the dialog open.
  TEinstellungen neu = e_;
  TIDZaehler neueIDs = ids_;
  QString meldung;
  QWidget* feld = nullptr;
  if (!Pruefe(neu, neueIDs, meldung, feld)) {
    dialoge_.Fehler(S(meldung));
    if (feld) {
      // The page that holds the field comes to the front.
      for (QWidget* w = feld->parentWidget(); w; w = w->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr))
          tabs->setCurrentWidget(w);
      feld->setFocus();
    }
    return;
  }
  e_ = neu;
  // Only the general kind has counter fields. For the other kinds, ids_ keeps whatever
  // HolePrimaerschluessel loaded into it.
  if (!idFelder_.empty()) ids_ = neueIDs;
  // Closes with Accepted only after every field passed and was assigned.
  QDialog::accept();
}

}  // namespace parzella
