// grundolin: the window of the land-register companion. With arguments 1 to 5 it
// converts owner files to the dBASE table without a dialog and ends when that went
// through (see FormHaupt.h); arguments 6 and 7 set two check boxes.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <clocale>

#include "FormHaupt.h"
#include "core/FormatSettings.h"
#include "core/StringDatei.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "");
  parzella::SetzeFormatSettings();
  app.setApplicationName("Grundolin");
  app.setDesktopFileName("grundolin");

  grundolin::TfrmHaupt fenster(parzella::ProgrammOrdner());
  fenster.show();
  if (!fenster.FehlerBeimStart().isEmpty())
    QMessageBox::critical(&fenster, fenster.windowTitle(), fenster.FehlerBeimStart());
  const QStringList args = app.arguments().mid(1);
  int status = 0;
  if (!args.isEmpty()) {
    // Once the window is shown: a conversion that goes through ends the program.
    QTimer::singleShot(0, &fenster, [&] {
      if (fenster.Kommandozeile(args)) fenster.close();
      else if (args.size() >= 5) status = 1;
    });
  }
  const int r = app.exec();
  return r != 0 ? r : status;
}
