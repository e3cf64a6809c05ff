/*
 * Turns boundary networks into polygon arrays: each kind of area takes the vectors whose class
 * reaches its threshold, and ring formation traces them. Every build first rewrites the sides of
 * all vectors, so builds of different kinds can follow one another on the same network.
 * NimmKGKopie and KopiereKG carry a unit's vectors of class 4 and up, with their points and arcs,
 * into the run-wide network, from which BildePG and BildePGausKG build the political communities.
 */
#include "topology/Flaechenbildung.h"

#include "topology/Struktur.h"

namespace parzella {

namespace {

// Selects the segments of class Schwelle and up for ring formation.
void Waehle(TVektorArray& v, std::int32_t Schwelle) {
  for (std::int32_t i = 1; i <= v.ArrayGr(); ++i) v.SetzeSeiten(i, v.Item(i).UserFlag >= Schwelle ? 3 : -1, -1, -1);
}

bool Bilde(TVektorArray& v, TPolyArray& p, bool OpenGIS) {
  v.BildePolygon(&p, false, false, OpenGIS, 0, true);
  return p.Fehler() != 0;
}

void MarkiereAenderungen(TStruktur& S, TPolyArray& p) {
  for (std::int32_t i = 1; i <= S.Vektoren.ArrayGr(); ++i) {
    const TVektorArrayVektor& v = S.Vektoren.Item(i);
    if (v.UserFlag < 256) continue;
    for (std::int32_t seite : {v.Links, v.Rechts})
      if (seite > 0 && seite <= p.ArrayGr()) {
        TPolyArrayPoly poly = p.Item(seite);
        poly.GeomMod = true;
        p.SetItem(poly, seite);
      }
  }
}

// Marking reads each vector's Links and Rechts as this formation left them, so it must come after
// it.
bool BildeArt(TStruktur& S, TPolyArray& p, std::int32_t Schwelle, bool OpenGIS, bool Markiere) {
  const bool fehler = BildeFlaechen(S.Vektoren, p, Schwelle, OpenGIS);
  if (Markiere) MarkiereAenderungen(S, p);
  return fehler;
}

}  // namespace

bool BildeFlaechen(TVektorArray& Vektoren, TPolyArray& Polygone, std::int32_t Schwelle, bool OpenGIS) {
  Waehle(Vektoren, Schwelle);
  return Bilde(Vektoren, Polygone, OpenGIS);
}

// With these thresholds a vector of class 2 takes part in GST and NF rings but not in KG rings.
bool BildeKG(TStruktur& S, bool OpenGIS, bool M) { return BildeArt(S, S.KGPolygone, 4, OpenGIS, M); }
bool BildeGST(TStruktur& S, bool OpenGIS, bool M) { return BildeArt(S, S.GSTPolygone, 2, OpenGIS, M); }
bool BildeNF(TStruktur& S, bool OpenGIS, bool M) { return BildeArt(S, S.NFPolygone, 1, OpenGIS, M); }

bool BildePG(TKGStruktur& K, bool OpenGIS) { return BildeFlaechen(K.KGVektoren, K.PGPolygone, 8, OpenGIS); }

bool BildePGausKG(TKGStruktur& K, bool OpenGIS) {
  TVektorArray& v = K.KGVektoren;
  {
    TPolyArray zwischen(2);
    zwischen.SetPunktArray(&K.KGPunkte);
    zwischen.SetBogenTab(&v.BogenTab());
    Waehle(v, 4);
    // The fault result is ignored here; this pass is needed for the Links and Rechts values that
    // the loop below reads.
    Bilde(v, zwischen, OpenGIS);
    v.BereinigeLinksRechts();
    // The outline of the union: segments with the exterior on one side.
    for (std::int32_t i = 1; i <= v.ArrayGr(); ++i) {
      const TVektorArrayVektor& vek = v.Item(i);
      // A segment between two communities has both sides nonzero and drops out, while one with a
      // zero side stays on the outline.
      v.SetzeSeiten(i, (vek.UserFlag < 4 || (vek.Links != 0 && vek.Rechts != 0)) ? -1 : 3, -1, -1);
    }
  }
  // A fresh polygon array; emptying it must not empty the shared points and arcs.
  K.PGPolygone.SetPunktArray(nullptr);
  K.PGPolygone.SetBogenTab(nullptr);
  K.PGPolygone.Clear();
  K.PGPolygone.SetPunktArray(&K.KGPunkte);
  K.PGPolygone.SetBogenTab(&v.BogenTab());
  return Bilde(v, K.PGPolygone, OpenGIS);
}

void KopiereKG(TStruktur& S, TKGStruktur& K, std::int32_t Koordinatensystem) {
  KopiereKG(NimmKGKopie(S), K, Koordinatensystem);
}

TKGKopie NimmKGKopie(TStruktur& S) {
  TKGKopie kopie;
  for (std::int32_t i = 1; i <= S.Vektoren.ArrayGr(); ++i) {
    const TVektorArrayVektor v = S.Vektoren.Item(i);
    if (v.UserFlag < 4) continue;
    TKGKopie::Vektor k{v, S.Punkte.Item(v.Pkt1), S.Punkte.Item(v.Pkt2), {}};
    if (v.BogenIndex != 0) k.Bogen = S.Boegen().Item(std::abs(v.BogenIndex));
    kopie.Vektoren.push_back(k);
  }
  return kopie;
}

void KopiereKG(const TKGKopie& Kopie, TKGStruktur& K, std::int32_t Koordinatensystem) {
  for (const TKGKopie::Vektor& v : Kopie.Vektoren) {
    auto kopiere = [&](TPunktArrayPunkt p) {
      p.UserFlag = Koordinatensystem;
      // The absolute value gives the point's index whatever the sign of InsertItem's result.
      return std::abs(K.KGPunkte.InsertItem(p));
    };
    const std::int32_t p1 = kopiere(v.P1);
    const std::int32_t p2 = kopiere(v.P2);
    // A vector already present in either direction is skipped, so a boundary shared by two units
    // goes in only once.
    if (K.KGVektoren.SucheUnd(p1, p2) > 0 || K.KGVektoren.SucheUnd(p2, p1) > 0) continue;
    TVektorArrayVektor neu = v.V;
    neu.Pkt1 = p1;
    neu.Pkt2 = p2;
    if (v.V.BogenIndex != 0) {
      K.KGVektoren.BogenTab().Insert(v.Bogen);
      const std::int32_t nr = K.KGVektoren.BogenTab().NumItems();
      // The arc was just appended, so its index is the new count, and the sign is kept: -3 with 10
      // arcs afterwards becomes -10.
      neu.BogenIndex = v.V.BogenIndex < 0 ? -nr : nr;
    }
    K.KGVektoren.InsertItem(neu);
  }
}

}  // namespace parzella
