// Start-up shared by the front ends: program folder, settings, the main window's model.
#pragma once

#include <memory>
#include <string>

#include "run/HauptModell.h"

namespace parzella {

class TRegistry;

// Loads the code tables of the program folder, reads the settings from the settings
// file (writing defaults of missing keys) and builds the model. Raises on a setting
// that does not convert or lies outside its range. Notes on the settings file go to
// Dialoge.Warnung.
std::unique_ptr<THauptModell> StarteModell(const std::string& ExePfad, TRegistry& Registry, TDialoge& Dialoge);

}  // namespace parzella
