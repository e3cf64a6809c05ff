// The largest easting or northing (metres) an input file may hold. Austrian projected
// coordinates stay far below; the bound keeps absurd values out of the spatial
// structures, which size their boxes and grids by the extent of the data.
#pragma once

namespace parzella {

inline constexpr double kMaxKoordinate = 1e7;

}  // namespace parzella
