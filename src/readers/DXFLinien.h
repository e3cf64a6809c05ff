// Boundary lines of a drawing: LINE, LWPOLYLINE, POLYLINE and CIRCLE read into chains of
// vertices, arcs given by bulges replaced by chords. The drawing reader passes the
// vertices into the structure set, the sheet analysis into its own network.
#pragma once

#include <cstdint>
#include <string>

#include "readers/DXFPaarLeser.h"

namespace parzella {

// Where the vertices go.
class TLinienZiel {
 public:
  virtual ~TLinienZiel() = default;
  // Appends an arc (included angle in degrees, negative clockwise); returns its number.
  virtual std::int32_t NeuerBogen(double Radius, double Winkel, double RechtsM, double HochM) = 0;
  // The next vertex; BogenIndex is the arc of the segment that starts here (0 straight).
  virtual void NeuerLinienpunkt(std::int32_t BogenIndex, bool NeueLinie, const std::string& Layer, double Rechts,
                                double Hoch) = 0;
  // Circles are taken only when both their east and west points lie in the community.
  virtual bool IstImKG(double /*Rechts*/, double /*Hoch*/) { return true; }
};

struct TLinienOptionen {
  char Komma = '.';
  double Toleranz = 0.01;            // greatest distance of a chord from its arc
  bool MindestensEinZwischenpunkt = false;
};

// Each starts at the entity's (0, name) pair and returns with the next entity's group 0
// as the current pair. Layer is the reader's last layer; the entity's group 8 sets it.
// The polylines return false when they had fewer than two vertices (nothing passed).
void LeseLINE(TDXFPaarLeser& L, TLinienZiel& Ziel, const TLinienOptionen& O, std::string& Layer);
bool LeseLWPOLYLINE(TDXFPaarLeser& L, TLinienZiel& Ziel, const TLinienOptionen& O, std::string& Layer);
bool LesePOLYLINE(TDXFPaarLeser& L, TLinienZiel& Ziel, const TLinienOptionen& O, std::string& Layer);
void LeseCIRCLE(TDXFPaarLeser& L, TLinienZiel& Ziel, const TLinienOptionen& O, std::string& Layer);

// The included angle of a bulge: 4 arctan(b) in degrees.
double BulgeZuWinkel(double Bulge);

// Passes the intermediate points of the arc about (RM, HM) from direction A1 to A2;
// false (and the rest left out) when a point would leave the coordinate range.
bool VerdichteBogen(TLinienZiel& Ziel, const TLinienOptionen& O, const std::string& Layer, double RM, double HM,
                    double Radius, double A1, double A2, bool Gegenuhrzeigersinn, std::int32_t BogenIndex,
                    double RechtsA, double HochA, double RechtsE, double HochE);

}  // namespace parzella
