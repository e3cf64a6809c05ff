// The settings windows. Each shows the record's values when opened and copies them back
// only on OK, after every number has been checked; nothing is written to the settings
// file, so a change lasts until the program ends.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "run/Einstellungen.h"
#include "run/IDZaehler.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTabWidget;
class QVBoxLayout;

namespace parzella {

class TDialoge;

// Which window: the target settings windows and the general one.
enum class TEinstellungsArt { Allgemein, DXF, Shape, GeoDatabase, Spatial, SQLServer };

class TEinstellungsFenster : public QDialog {
  Q_OBJECT
 public:
  // IDs are the main window's counters: the general window shows and sets them, the
  // database windows fill them from the database.
  TEinstellungsFenster(TEinstellungsArt Art, TEinstellungen& E, TIDZaehler& IDs, TDialoge& Dialoge,
                       QWidget* Eltern = nullptr);

  // The control of a settings key (tests fill them as a user would).
  QWidget* Steuerelement(const std::string& Schluessel) const;
  QLineEdit* IDFeld(const std::string& Name) const;
  QComboBox* UmbildungAuswahl() const { return umbildung_; }

  // Checks and applies the fields; the window stays open with a message when a field
  // holds no valid value.
  void accept() override;

  static QString Titel(TEinstellungsArt Art);

 private:
  struct TFeld {
    const char* Schluessel;
    const char* Beschriftung;
  };
  QWidget* Seite(const std::vector<TFeld>& Felder, QVBoxLayout*& Layout);
  QWidget* Transformation();
  QWidget* Primaerschluessel();
  void DateiFeld(QLineEdit* Feld, const QString& Knopf, QWidget* Zeile);
  void HolePrimaerschluessel(bool SQLServer);
  // The checked record, or an error message naming the field.
  bool Pruefe(TEinstellungen& Neu, TIDZaehler& NeueIDs, QString& Meldung, QWidget*& Feld) const;

  TEinstellungsArt art_;
  TEinstellungen& e_;
  TIDZaehler& ids_;
  TDialoge& dialoge_;
  std::map<std::string, QWidget*> felder_;
  std::map<std::string, QString> beschriftung_;
  std::vector<std::pair<std::string, QLineEdit*>> idFelder_;
  QComboBox* umbildung_ = nullptr;
  QCheckBox* bmn_ = nullptr;
  QLineEdit* umbildungKomma_ = nullptr;
};

// The 23 counters by their counter-file names, in the window's order.
const std::vector<std::pair<const char*, std::int32_t TIDZaehler::*>>& IDZaehlerFelder();

}  // namespace parzella
