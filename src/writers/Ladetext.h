// Text forms the load-file targets share: data files in UTF-16 for the tools that load
// them, and values quoted for the POSIX shell of "load.sh".
#pragma once

#include <string>
#include <string_view>

namespace parzella {

// UTF-8 to UTF-16 little-endian, without a byte-order mark.
std::string Utf16LE(std::string_view Text);

// A value inside single quotes of a POSIX shell: a quote in it closes, escapes and
// reopens.
std::string Sh(const std::string& Wert);

}  // namespace parzella
