// parzella: the main window. A first argument is a batch script (further arguments are
// its parameters 1 to 5); the window runs it and the program ends.
#include <QApplication>
#include <QMessageBox>
#include <clocale>

#include "HauptFenster.h"
#include "core/FormatSettings.h"
#include "core/StringDatei.h"
#include "platform/Registry.h"

int main(int argc, char** argv) {
  using namespace parzella;
  QApplication app(argc, argv);
  // Qt sets the locale from the environment; numbers and dates follow it, as in the
  // command line.
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "");
  SetzeFormatSettings();
  app.setApplicationName("Parzella");
  app.setDesktopFileName("parzella");

  std::unique_ptr<TRegistry> registry;
  std::unique_ptr<TfrmHaupt> fenster;
  try {
    registry = std::make_unique<TRegistry>(TRegistry::StandardDatei());
    fenster = std::make_unique<TfrmHaupt>(ProgrammOrdner(), *registry);
  } catch (const std::exception& e) {
    QMessageBox::critical(nullptr, "Parzella", QString("Start nicht möglich:\n") + QString::fromStdString(e.what()));
    return 2;
  }
  fenster->show();
  const QStringList args = app.arguments();
  if (args.size() >= 2) {
    std::vector<std::string> param;
    for (int i = 2; i < args.size() && i < 7; ++i) param.push_back(args[i].toStdString());
    fenster->StarteBatchSkript(args[1].toStdString(), param);
  }
  return app.exec();
}
