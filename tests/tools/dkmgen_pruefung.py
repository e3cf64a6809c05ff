#!/usr/bin/python3
"""Checks the sample deliveries of dkmgen with independent readers.

ezdxf (audit) and GDAL read the drawings, GDAL the shapefiles; the land-register files
are parsed by their column layout. Run by ctest with Debian's python3, which is the one
that imports GDAL:  dkmgen_pruefung.py PATH-TO-DKMGEN SOURCE-DIR
Exits 77 (ctest: skipped) when ezdxf or GDAL is not installed.
"""
import filecmp
import json
import math
import os
import re
import subprocess
import sys
import tempfile
import unittest

try:
    import ezdxf
    from ezdxf import recover
    from osgeo import gdal, ogr
except ImportError as fehler:  # pragma: no cover - depends on the machine
    print(f"SKIP: dkmgen checks need python3-ezdxf and python3-gdal ({fehler}); run scripts/install-deps")
    sys.exit(77)

gdal.UseExceptions()
DKMGEN = sys.argv[1] if len(sys.argv) > 1 else "build/bin/dkmgen"
QUELLE = sys.argv[2] if len(sys.argv) > 2 else "."
GEMEINSAM = ["--seed", "7", "--parcels", "40", "--kg", "14168:Umbach", "--kg", "14169:Ursprung"]
# Land-register faults and the line the join reports for each.
GDB_FEHLER = {
    "gdb-missing-parcel": "Grundstück <> GDB!",
    "gdb-orphan-section": "GDB ohne eind. Grundstück!",
    "gdb-landuse": "Nutzungsfläche ohne GDB!",
    "gdb-boundary-cadastre": "Grundstück <> GDB!",
}


def erzeuge(ziel, *weitere):
    subprocess.run([DKMGEN, "--out", ziel, *GEMEINSAM, *weitere], check=True, stdout=subprocess.DEVNULL)


def dateien(ordner, endung):
    aus = []
    for wurzel, _, namen in os.walk(ordner):
        aus += [os.path.join(wurzel, n) for n in sorted(namen) if n.lower().endswith(endung)]
    return sorted(aus)


def blattnummer(meridian, trenner, rechts, hoch):
    """The sheet numbering rule, written independently of the generator."""
    r_ganz, h_ganz = round(rechts), round(hoch)  # Python rounds halves to even
    versatz = {28: 4, 31: 34, 34: 64}.get(meridian)
    spalte = (r_ganz + 120000) // 10000 + versatz if versatz is not None else 0
    zeile = h_ganz // 10000 + 1
    r, h = r_ganz % 10000, h_ganz % 10000
    blatt = (10000 - h) // 1000 * 8 + r // 1250 + 1
    viertel = 1 + (1 if r % 1250 > 625 else 0) + (2 if h % 1000 <= 500 else 0)
    if trenner:
        return f"{spalte:02d}{zeile:02d}-{blatt:02d}/{viertel}"
    return f"{spalte:02d}{zeile:02d}{blatt:02d}{viertel}"


def linien_aus_dxf(pfade, layer):
    """All lines of the given layers, arcs interpolated by GDAL, as one multi-line."""
    gdal.SetConfigOption("OGR_ARC_STEPSIZE", "0.1")
    multi = ogr.Geometry(ogr.wkbMultiLineString)
    for p in pfade:
        ds = ogr.Open(p)
        for f in ds.GetLayer(0):
            g = f.GetGeometryRef()
            if f.GetField("Layer") not in layer or g is None:
                continue
            g = g.GetLinearGeometry() if g.HasCurveGeometry() else g
            if g.GetGeometryType() in (ogr.wkbPolygon, ogr.wkbPolygon25D):
                g = g.GetGeometryRef(0)
            g.FlattenTo2D()
            # Back to millimetres: GDAL's arc interpolation ends an arc a few ulps off its vertex.
            linie = ogr.Geometry(ogr.wkbLineString)
            for i in range(g.GetPointCount()):
                x, y = g.GetPoint_2D(i)
                linie.AddPoint_2D(round(x, 3), round(y, 3))
            multi.AddGeometry(linie)
    return multi


def polygone(multi):
    # The lines of a delivery are noded at their shared vertices, so they polygonize as they are.
    ergebnis = multi.Polygonize()
    return [ergebnis.GetGeometryRef(i).Clone() for i in range(ergebnis.GetGeometryCount())]


def nutzungssymbole():
    """Land-use symbol -> (benefit kind, use) from the program's table; the first line of a name counts."""
    tabelle = {}
    with open(os.path.join(QUELLE, "data", "Nutzungssymbol.tab"), encoding="cp1252") as f:
        for z in f.read().splitlines():
            if not z or z[:3] in ("Rem", "REM"):
                continue
            felder = z.split("\t") + ["", "", ""]
            tabelle.setdefault(felder[0][:6], (felder[2].strip()[:1], felder[3].strip()[:2]))
    return tabelle


def gdb_abschnitte(ordner, layout):
    """The land-use sections of a delivery's parcel files as the register import keeps
    them: key, boundary-cadastre marker, benefit kind, use (benefit kind and two digits).
    Lines without GB or EZ are not kept."""
    def zahl(t):
        return int(t.strip()) if t.strip() else -1
    aus = []
    for p in dateien(os.path.join(ordner, "GDB", layout), "." + layout.lower()):
        if not os.path.basename(p).upper().startswith("GST"):
            continue
        with open(p, encoding="cp1252", newline="") as f:
            zeilen = f.read().split("\r\n")[:-1]
        for z in (zeilen if layout == "ASC" else zeilen[1:]):
            if layout == "ASC":
                assert z[20] == " ", f"{p}: not the 2012 layout: {z}"
                unter = z[11:16].strip()
                a = {"key": (z[0:5] + z[5].strip() + z[6:11].strip() + ("/" + unter if unter else ""))[:20],
                     "g": z[17].strip(), "ba": z[19].strip(), "nutzung": (z[19] + z[21:23]).strip(),
                     "flaeche": zahl(z[25:34]), "gb": zahl(z[61:66]), "ez": zahl(z[67:72])}
            else:
                f = [t.strip('"') for t in z.split(";")]
                a = {"key": (f[0] + f[1])[:20], "g": f[2], "ba": f[3], "nutzung": (f[3] + f[4])[:3],
                     "flaeche": zahl(f[7]), "gb": zahl(f[11]), "ez": zahl(f[12])}
            if a["gb"] > 0 and a["ez"] > 0:
                aus.append(a)
    return aus


def karten_grenzkataster(ordner):
    """Boundary-cadastre marker of every parcel number as the map draws it: the "G"
    block variants of the community drawings, RSTATUS of the shapefiles."""
    aus = {}
    for p in dateien(os.path.join(ordner, "KG"), ".dxf"):
        for e in ezdxf.readfile(p).modelspace().query("INSERT"):
            name = e.dxf.name
            if name.rstrip("G") not in ("GN1", "GN2", "GNP"):
                continue
            werte = [a.dxf.text for a in e.attribs]
            nummer = werte[0] + ("/" + werte[1] if name.startswith("GN2") else "")
            aus.setdefault(("dxf", e.attribs[0].dxf.tag + nummer), set()).add(name.endswith("G"))
    for p in dateien(os.path.join(ordner, "SHP"), "gnr_v2.shp"):
        ds = ogr.Open(p)
        for f in ds.GetLayer(0):
            aus.setdefault(("shp", f.GetField("KG") + f.GetField("GNR")), set()).add(f.GetField("RSTATUS") == "G")
    return aus


def gdb_abgleich(parzellen, abschnitte, symbole, voller_code, erweitert=False):
    """The join of map and register by its three rules: every parcel against its
    sections, every section against its parcel, every land-use symbol against the
    sections of its parcel. Returns what the run reports, as (line, kg, parcel).

    voller_code: a symbol's use is compared as benefit kind and use ("201") instead of
    the use alone ("01", which never equals a three-character register use)."""
    abschnitte = sorted(abschnitte, key=lambda a: a["key"])
    bereich = {}
    for i, a in enumerate(abschnitte):
        bereich.setdefault(a["key"], [i, i])[1] = i + 1
    polygon = [-1] * len(abschnitte)
    meldungen = set()
    for nr, p in enumerate(parzellen, start=1):
        schluessel = p["kg"] + p["number"]
        if schluessel not in bereich:
            meldungen.add(("Grundstück <> GDB!", p["kg"], p["number"]))
            continue
        von, bis = bereich[schluessel]
        for i in range(von, bis):
            polygon[i] = nr if polygon[i] == -1 else -2
        if abschnitte[von]["g"] != ("G" if p["boundary_cadastre"] else ""):
            meldungen.add(("Grundstück <> GDB!", p["kg"], p["number"]))
    for i, a in enumerate(abschnitte):
        if polygon[i] < 1:
            meldungen.add(("GDB ohne eind. Grundstück!", a["key"][:5], a["key"][5:]))
    for p in parzellen:
        if p["kg"] + p["number"] not in bereich:
            continue
        von, bis = bereich[p["kg"] + p["number"]]
        eigene = abschnitte[von:bis]
        for nf in p["land_use"]:
            if nf["symbol_point"] == [0.0, 0.0]:  # an area too small to hold its symbol
                continue
            b, n = symbole.get(nf["symbol"], ("", ""))
            treffer = [a for a in eigene if a["nutzung"] == (b + n if voller_code else n)] if n else []
            if not treffer and not (erweitert and n and b == "0"):
                treffer = [a for a in eigene if a["ba"] == b]
            if not treffer:
                meldungen.add(("Nutzungsfläche ohne GDB!", p["kg"], p["number"]))
    return meldungen


def gdb_befunde(ordner, manifest):
    """What the join reports for a delivery, the same for both layouts and every reading
    of the rules; fails when layouts or readings disagree."""
    symbole = nutzungssymbole()
    ergebnisse = {}
    for layout in ("ASC", "CSV"):
        abschnitte = gdb_abschnitte(ordner, layout)
        for voller_code in (False, True):
            for erweitert in (False, True):
                ergebnisse[(layout, voller_code, erweitert)] = gdb_abgleich(manifest["parcels"], abschnitte, symbole,
                                                                            voller_code, erweitert)
    verschieden = {frozenset(e) for e in ergebnisse.values()}
    assert len(verschieden) == 1, f"{ordner}: layouts or readings disagree: {ergebnisse}"
    return next(iter(ergebnisse.values()))

class Generator(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.a = os.path.join(cls.tmp.name, "a")
        cls.b = os.path.join(cls.tmp.name, "b")
        cls.f = os.path.join(cls.tmp.name, "f")
        erzeuge(cls.a)
        erzeuge(cls.b)
        erzeuge(cls.f, "--fault", "all")
        with open(os.path.join(cls.a, "manifest.json"), encoding="utf-8") as m:
            cls.manifest = json.load(m)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def parzellen(self, kg):
        return [p for p in self.manifest["parcels"] if p["kg"] == kg]

    def test_regeneriert_byteidentisch(self):
        vergleich = filecmp.dircmp(self.a, self.b)
        stapel = [vergleich]
        while stapel:
            v = stapel.pop()
            self.assertFalse(v.left_only or v.right_only, f"files differ in {v.left}")
            gleich, anders, fehler = filecmp.cmpfiles(v.left, v.right, v.common_files, shallow=False)
            self.assertFalse(anders or fehler, f"{anders} {fehler} differ in {v.left}")
            stapel += v.subdirs.values()

    def test_hilfe_erklaert_jede_option(self):
        hilfe = subprocess.run([DKMGEN, "--help"], check=True, capture_output=True, text=True).stdout
        with open(os.path.join(QUELLE, "tools/dkmgen/main.cpp"), encoding="utf-8") as f:
            optionen = set(re.findall(r'a == "(--[a-z-]+)"', f.read()))
        self.assertGreater(len(optionen), 10)
        for o in optionen | {"sheets", "kg", "va", "shape-vgg", "shape-va", "gdb", "gap", "missing-number", "two-numbers",
                             "stray-symbol", "missing-sheet", "crossing-line"} | set(GDB_FEHLER):
            self.assertIn(o, hilfe)

    def test_unbekannte_option_und_falsche_werte_scheitern_mit_meldung(self):
        for argumente in (["--bogus"], ["--out", self.tmp.name, "--kg", "123"], ["--out", self.tmp.name, "--fault", "x"],
                          ["--out", self.tmp.name, "--parcels", "200000"],
                          ["--out", self.tmp.name, "--formats", "kg", "--fault", "gdb-landuse"], []):
            r = subprocess.run([DKMGEN, *argumente], capture_output=True, text=True)
            self.assertEqual(r.returncode, 2, argumente)
            self.assertIn("dkmgen:", r.stderr)

    def test_dxf_bestehen_ezdxf_audit(self):
        pfade = dateien(self.a, ".dxf")
        self.assertGreater(len(pfade), 5)
        for p in pfade:
            doc, auditor = recover.readfile(p)
            self.assertFalse(auditor.has_errors, f"{p}: {[e.message for e in auditor.errors]}")
            self.assertFalse(doc.audit().has_errors, p)
            self.assertEqual(doc.dxfversion, "AC1009")
            self.assertEqual(doc.encoding, "cp1252")

    def test_dxf_schreibweise(self):
        for p in dateien(self.a, ".dxf"):
            with open(p, "rb") as f:
                daten = f.read()
            self.assertTrue(daten.startswith(b"  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$ACADVER\r\n  1\r\nAC1009\r\n"), p)
            self.assertTrue(daten.endswith(b"  0\r\nENDSEC\r\n  0\r\nEOF\r\n"), p)
            self.assertNotIn(b"\n", daten.replace(b"\r\n", b""), p)
            zeilen = daten.split(b"\r\n")[:-1]
            codes = zeilen[0::2]
            self.assertTrue(all(re.fullmatch(rb"[ \d]{2}\d", c) for c in codes), p)
            self.assertNotIn(b"330", codes, p)
        with open(os.path.join(self.a, "KG", "14168.dxf"), "rb") as f:
            text = f.read()
        # Street and field names with umlauts, in Windows-1252.
        self.assertRegex(text, rb"\r\n  1\r\n[^\r]*[\xe4\xf6\xfc\xdf][^\r]*\r\n")

    def test_dxf_oeffnen_in_gdal_ohne_warnung(self):
        for p in dateien(self.a, ".dxf"):
            gdal.ErrorReset()
            gdal.PushErrorHandler("CPLQuietErrorHandler")
            try:
                ds = ogr.Open(p)
                anzahl = ds.GetLayer(0).GetFeatureCount()
            finally:
                gdal.PopErrorHandler()
            self.assertGreater(anzahl, 0, p)
            self.assertEqual(gdal.GetLastErrorMsg(), "", p)

    def test_grundstuecksgrenzen_bilden_die_parzellen_des_manifests(self):
        for kg in ("14168", "14169"):
            flaechen = polygone(linien_aus_dxf([os.path.join(self.a, "KG", kg + ".dxf")], {"GG", "KG", "PG", "BG"}))
            parzellen = self.parzellen(kg)
            self.assertEqual(len(flaechen), len(parzellen), kg)
            for p in parzellen:
                punkt = ogr.Geometry(ogr.wkbPoint)
                punkt.AddPoint_2D(*p["number_point"])
                treffer = [f for f in flaechen if f.Contains(punkt)]
                self.assertEqual(len(treffer), 1, p["number"])
                self.assertAlmostEqual(treffer[0].GetArea(), p["area"], delta=max(0.5, p["area"] * 1e-3), msg=p["number"])
                nutzung = sum(n["area"] for n in p["land_use"])
                self.assertAlmostEqual(nutzung, p["area"], delta=0.05)

    def test_nutzungssymbole_liegen_frei_in_ihrer_flaeche(self):
        # Symbols are placed by a search over their area. Long thin strips running
        # diagonally once got a point on their edge, so that the neighbouring area held two
        # symbols and the strip none; five communities of a few thousand parcels have such
        # strips.
        ordner = os.path.join(self.tmp.name, "gross")
        gemeinden = ["14168:Umbach", "14169:Ursprung", "14173:Gansbach", "14174:Eichberg", "14175:Hessendorf"]
        subprocess.run([DKMGEN, "--out", ordner, "--seed", "7", "--parcels", "3000", "--formats", "kg"]
                       + [a for g in gemeinden for a in ("--kg", g)], check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(ordner, "manifest.json"), encoding="utf-8") as m:
            manifest = json.load(m)
        zelle = 100.0
        for kg in (g[:5] for g in gemeinden):
            flaechen = polygone(linien_aus_dxf([os.path.join(ordner, "KG", kg + ".dxf")],
                                               {"GG", "KG", "PG", "BG", "NG", "HG", "HL"}))
            raster = {}
            for i, f in enumerate(flaechen):
                x0, x1, y0, y1 = f.GetEnvelope()
                for cx in range(int(x0 // zelle), int(x1 // zelle) + 1):
                    for cy in range(int(y0 // zelle), int(y1 // zelle) + 1):
                        raster.setdefault((cx, cy), []).append(i)
            belegt = {}
            for p in manifest["parcels"]:
                if p["kg"] != kg:
                    continue
                for n in p["land_use"]:
                    x, y = n["symbol_point"]
                    punkt = ogr.Geometry(ogr.wkbPoint)
                    punkt.AddPoint_2D(x, y)
                    treffer = [i for i in raster.get((int(x // zelle), int(y // zelle)), [])
                               if flaechen[i].Contains(punkt)]
                    wo = (kg, p["number"], n["symbol"], x, y)
                    self.assertEqual(len(treffer), 1, wo)
                    self.assertGreater(flaechen[treffer[0]].Boundary().Distance(punkt), 0.05, wo)
                    self.assertNotIn(treffer[0], belegt, (wo, belegt.get(treffer[0])))
                    belegt[treffer[0]] = wo

    def test_veraenderungsdaten_umschliessen_ihre_parzellen(self):
        va = dateien(os.path.join(self.a, "VA"), ".dxf")
        self.assertEqual([os.path.basename(p) for p in va], ["14168_VA_20240401.dxf"])
        flaechen = polygone(linien_aus_dxf(va, {"GG", "KG", "PG", "BG"}))
        geaendert = [p for p in self.manifest["parcels"] if p["kg"] + " " + p["number"] in self.manifest["change_data"]]
        self.assertEqual(len(geaendert), 12)
        for p in geaendert:
            punkt = ogr.Geometry(ogr.wkbPoint)
            punkt.AddPoint_2D(*p["number_point"])
            treffer = [f for f in flaechen if f.Contains(punkt)]
            self.assertEqual(len(treffer), 1, p["number"])
            self.assertAlmostEqual(treffer[0].GetArea(), p["area"], delta=max(0.5, p["area"] * 1e-3))
        doc = ezdxf.readfile(va[0])
        self.assertEqual(len(doc.modelspace().query('INSERT[name ? "GN.*"]')), 12)

    def test_veraenderungsdaten_als_shapes_tragen_ihre_parzellen(self):
        geaendert = {p["number"]: p["area"] for p in self.manifest["parcels"]
                     if p["kg"] + " " + p["number"] in self.manifest["change_data"]}
        gst_ds = ogr.Open(os.path.join(self.a, "SHP_VA", "14168GST_V2.shp"))
        flaechen = {f.GetField("GNR"): f.GetGeometryRef().GetArea() for f in gst_ds.GetLayer(0)}
        self.assertEqual(set(flaechen), set(geaendert))
        for nummer, soll in geaendert.items():
            self.assertAlmostEqual(flaechen[nummer], soll, delta=max(0.5, soll * 1e-3), msg=nummer)
        gnr_ds = ogr.Open(os.path.join(self.a, "SHP_VA", "14168GNR_V2.shp"))
        self.assertEqual(sorted(f.GetField("GNR") for f in gnr_ds.GetLayer(0)), sorted(geaendert))
        ssb_ds = ogr.Open(os.path.join(self.a, "SHP_VA", "14168SSB_V2.shp"))
        self.assertTrue(all(f.GetField("TYP") == 400 for f in ssb_ds.GetLayer(0)))

    def test_blaetter_liegen_im_blattschnitt_und_ergeben_die_gemeinden(self):
        self.assertEqual(blattnummer(31, True, 5000, 235600), "4624-37/1")
        pfade = dateien(os.path.join(self.a, "MBL"), ".dxf")
        self.assertEqual(len(pfade), len(self.manifest["sheets"]))
        etiketten = []
        for p in pfade:
            doc = ezdxf.readfile(p)
            kopf = doc.modelspace().query('INSERT[name=="MBNR"]')
            self.assertEqual(len(kopf), 1, p)
            mbnr = kopf[0]
            x0 = round(mbnr.dxf.insert.x - 0.1)
            y0 = round(mbnr.dxf.insert.y - 0.1)
            attrib = mbnr.attribs[0]
            nummer, datum, fertig = attrib.dxf.text.split("*")
            massstab, meridian, praefix, _, pruefung = attrib.dxf.tag.split("*")
            self.assertEqual(os.path.basename(p), "G" + blattnummer(int(meridian), False, x0 + 312.5, y0 + 250) + ".DXF")
            self.assertEqual(nummer, os.path.basename(p)[1:-4])
            self.assertRegex(datum, r"^\d{8}$")
            self.assertEqual((massstab, fertig, pruefung[:2]), ("1", "V", "11"))
            for e in doc.modelspace().query("POLYLINE"):
                for v in e.vertices:
                    self.assertTrue(x0 <= v.dxf.location.x <= x0 + 625 and y0 <= v.dxf.location.y <= y0 + 500, p)
            for k in doc.modelspace().query('INSERT[name=="KGN"]'):
                wert = k.attribs[0].dxf.text
                etiketten.append((praefix + wert if len(wert) <= 3 else wert, k.dxf.insert))
        # The community boundaries of all sheets close to one polygon per community, and
        # each label lies in the polygon of its community.
        gemeinden = polygone(linien_aus_dxf(pfade, {"KG", "PG", "BG"}))
        self.assertEqual(len(gemeinden), 2)
        for kg, ort in etiketten:
            punkt = ogr.Geometry(ogr.wkbPoint)
            punkt.AddPoint_2D(ort.x, ort.y)
            drin = [i for i, g in enumerate(gemeinden) if g.Contains(punkt)]
            self.assertEqual(len(drin), 1)
            parzellen = self.parzellen(kg)
            self.assertTrue(parzellen, kg)
            beispiel = ogr.Geometry(ogr.wkbPoint)
            beispiel.AddPoint_2D(*parzellen[0]["number_point"])
            self.assertTrue(gemeinden[drin[0]].Contains(beispiel), kg)

    def test_gemeindezeichnungen_tragen_ihre_kg_nummer_in_der_gemeinde(self):
        # Without a sheet header there is no prefix: the label carries all five digits and
        # must lie inside the area that the drawing's community boundaries enclose.
        for kg in ("14168", "14169"):
            pfad = os.path.join(self.a, "KG", kg + ".dxf")
            etiketten = ezdxf.readfile(pfad).modelspace().query('INSERT[name=="KGN"]')
            self.assertEqual(len(etiketten), 1, kg)
            k = etiketten[0]
            self.assertEqual(k.dxf.layer, "KN")
            self.assertEqual([(a.dxf.tag, a.dxf.text) for a in k.attribs], [("KGNR", kg)])
            gemeinde = polygone(linien_aus_dxf([pfad], {"KG", "PG", "BG"}))
            self.assertEqual(len(gemeinde), 1, kg)
            punkt = ogr.Geometry(ogr.wkbPoint)
            punkt.AddPoint_2D(k.dxf.insert.x, k.dxf.insert.y)
            self.assertTrue(gemeinde[0].Contains(punkt), kg)

    def test_shapefiles_feldtypen_und_windows_1252(self):
        erwartet = {
            "GNR": {"TYP": ogr.OFTInteger, "KG": ogr.OFTString, "GNR": ogr.OFTString, "RSTATUS": ogr.OFTString,
                    "ROT_GNR": ogr.OFTReal, "RW_PFNR": ogr.OFTReal, "HW_PFNR": ogr.OFTReal, "ROT_PF": ogr.OFTReal},
            "VGG": {"VGG": ogr.OFTInteger, "BOGEN_ID": ogr.OFTInteger},
            "NSL": {"NSL": ogr.OFTInteger, "TYP": ogr.OFTInteger, "BOGEN_ID": ogr.OFTInteger},
            "NSY": {"KG": ogr.OFTString, "NS": ogr.OFTInteger, "NS_RECHT": ogr.OFTInteger, "MST_NS": ogr.OFTInteger,
                    "ROT_NS": ogr.OFTReal},
            "SGG": {"TYP": ogr.OFTInteger, "PNR": ogr.OFTString, "GFN": ogr.OFTString, "RW_PNR": ogr.OFTReal},
            "SSB": {"TYP": ogr.OFTInteger, "TEXT": ogr.OFTString, "TEXTGR": ogr.OFTReal},
            "FPT": {"TYP": ogr.OFTString, "PNR": ogr.OFTString, "HOEHE": ogr.OFTString},
            "GST": {"KG": ogr.OFTString, "GNR": ogr.OFTString, "FLAECHE": ogr.OFTReal},
            "NFL": {"KG": ogr.OFTString, "NS": ogr.OFTInteger, "NS_RECHT": ogr.OFTInteger},
        }
        for kg in ("14168", "14169"):
            for schicht, felder in erwartet.items():
                for ordner, name in (("SHP", f"{kg}{schicht}_V2.shp"), ("SHP_VGG", f"{kg}{schicht}.shp")):
                    ds = ogr.Open(os.path.join(self.a, ordner, name))
                    self.assertIsNotNone(ds, name)
                    lyr = ds.GetLayer(0)
                    # Language driver 87 (ANSI, Windows-1252) in the dBASE header; GDAL names it ISO-8859-1.
                    with open(os.path.join(self.a, ordner, name[:-4] + ".dbf"), "rb") as dbf:
                        self.assertEqual(dbf.read(30)[29], 0x57, name)
                    self.assertIn(lyr.GetMetadataItem("SOURCE_ENCODING", "SHAPEFILE"), ("CP1252", "ISO-8859-1"), name)
                    defn = lyr.GetLayerDefn()
                    for feld, typ in felder.items():
                        if ordner == "SHP_VGG" and feld == "GFN":
                            feld = "VHW"
                        i = defn.GetFieldIndex(feld)
                        self.assertGreaterEqual(i, 0, f"{name}: {feld}")
                        self.assertEqual(defn.GetFieldDefn(i).GetType(), typ, f"{name}: {feld}")
            # Keep each data source referenced while its layer is read: GDAL frees the layer with it.
            ssb_ds = ogr.Open(os.path.join(self.a, "SHP", f"{kg}SSB_V2.shp"))
            ssb = ssb_ds.GetLayer(0)
            texte = {f.GetField("TEXT") for f in ssb if f.GetField("TYP") == 200}
            self.assertTrue(any(re.search("[äöüß]", t) for t in texte), texte)
            gst_ds = ogr.Open(os.path.join(self.a, "SHP", f"{kg}GST_V2.shp"))
            gst = gst_ds.GetLayer(0)
            flaechen = {f.GetField("GNR"): f.GetGeometryRef().GetArea() for f in gst}
            for p in self.parzellen(kg):
                self.assertAlmostEqual(flaechen[p["number"]], p["area"], delta=max(0.5, p["area"] * 1e-3))
            vgg_ds = ogr.Open(os.path.join(self.a, "SHP", f"{kg}VGG_V2.shp"))
            vgg = vgg_ds.GetLayer(0)
            boegen = [f.GetGeometryRef().GetPointCount() for f in vgg if f.GetField("BOGEN_ID") != 0]
            self.assertTrue(all(n % 2 == 1 and n >= 3 for n in boegen), boegen)

    def test_grundbuchauszuege_passen_zu_den_parzellen(self):
        for kg in ("14168", "14169"):
            soll = {kg + p["number"]: p["area"] for p in self.parzellen(kg)}
            fest = {}
            with open(os.path.join(self.a, "GDB", "ASC", f"GST{kg}.ASC"), encoding="cp1252", newline="") as f:
                for z in f.read().split("\r\n")[:-1]:
                    self.assertEqual(z[20], " ")  # the 2012 layout
                    schluessel = z[0:5] + z[5].strip() + z[6:11].strip() + ("/" + z[11:16].strip() if z[11:16].strip() else "")
                    fest[schluessel] = fest.get(schluessel, 0) + int(z[25:34])
                    self.assertEqual(int(z[61:66]), int(kg))
                    self.assertGreater(int(z[67:72]), 0)
            csv = {}
            with open(os.path.join(self.a, "GDB", "CSV", f"GST{kg}.CSV"), encoding="cp1252", newline="") as f:
                zeilen = f.read().split("\r\n")[1:-1]
            for z in zeilen:
                felder = z.split(";")
                self.assertEqual(len(felder), 13)
                csv[felder[0] + felder[1]] = csv.get(felder[0] + felder[1], 0) + int(felder[7])
            for ergebnis in (fest, csv):
                self.assertEqual(set(ergebnis), set(soll))
                for k, a in soll.items():
                    self.assertAlmostEqual(ergebnis[k], a, delta=3)
            with open(os.path.join(self.a, "GDB", "ASC", f"EIG{kg}.ASC"), encoding="utf-8", newline="") as f:
                eig = f.read().split("\r\n")[:-1]
            self.assertTrue(eig and all(len(z) <= 120 and z[5:10] == kg and z[46] != " " for z in eig))
            with open(os.path.join(self.a, "GDB", "CSV", f"EIG{kg}.CSV"), encoding="utf-8", newline="") as f:
                eig = f.read().split("\r\n")[1:-1]
            self.assertTrue(eig and all(len(z.split(";")) == 17 for z in eig))

    def test_fehler_stehen_im_manifest_und_in_den_dateien(self):
        with open(os.path.join(self.f, "manifest.json"), encoding="utf-8") as m:
            manifest = json.load(m)
        arten = {f["kind"] for f in manifest["faults"]}
        self.assertEqual(arten, {"gap", "missing-number", "two-numbers", "stray-symbol", "missing-sheet", "crossing-line"} |
                         set(GDB_FEHLER))
        fehlend = [s["file"] for s in manifest["sheets"] if s["missing"]]
        self.assertEqual(len(fehlend), 1)
        self.assertFalse(os.path.exists(os.path.join(self.f, "MBL", fehlend[0])))
        nummern = 0
        for kg in ("14168", "14169"):
            doc = ezdxf.readfile(os.path.join(self.f, "KG", kg + ".dxf"))
            nummern += len(doc.modelspace().query('INSERT[name ? "G.*"]'))
        # One number missing, one added: as many numbers as parcels, one parcel without.
        self.assertEqual(nummern, len(manifest["parcels"]))
        # The gap opens a boundary: the parcel network of the faulty delivery has fewer faces.
        kg = [os.path.join("KG", k + ".dxf") for k in ("14168", "14169")]
        flaechen = polygone(linien_aus_dxf([os.path.join(self.a, k) for k in kg], {"GG", "KG", "PG", "BG"}))
        gestoert = polygone(linien_aus_dxf([os.path.join(self.f, k) for k in kg], {"GG", "KG", "PG", "BG"}))
        self.assertLess(len(gestoert), len(flaechen))

    def test_grundbuch_sauberer_lieferungen_passt_zur_karte(self):
        # The clean deliveries give the join nothing to report, and hold more than the
        # rules need: every symbol finds its full code, not just its benefit kind.
        symbole = nutzungssymbole()
        lieferungen = [self.a, os.path.join(QUELLE, "tests", "fixtures", "dkm", "basis"),
                       os.path.join(QUELLE, "examples", "dunkelsteinerwald")]
        for ordner in lieferungen:
            with open(os.path.join(ordner, "manifest.json"), encoding="utf-8") as m:
                manifest = json.load(m)
            self.assertFalse([f for f in manifest["faults"] if f["kind"] in GDB_FEHLER], ordner)
            self.assertEqual(gdb_befunde(ordner, manifest), set(), ordner)
            fest, csv = gdb_abschnitte(ordner, "ASC"), gdb_abschnitte(ordner, "CSV")
            self.assertEqual(fest, csv, ordner)
            je_parzelle = {}
            for a in fest:
                je_parzelle.setdefault(a["key"], []).append(a)
            schluessel = [p["kg"] + p["number"] for p in manifest["parcels"]]
            self.assertEqual(len(schluessel), len(set(schluessel)), ordner)
            self.assertEqual(set(je_parzelle), set(schluessel), ordner)
            for p in manifest["parcels"]:
                eigene = je_parzelle[p["kg"] + p["number"]]
                self.assertEqual({a["g"] for a in eigene}, {"G" if p["boundary_cadastre"] else ""}, p["number"])
                codes = {a["nutzung"] for a in eigene}
                for nf in p["land_use"]:
                    self.assertIn("".join(symbole[nf["symbol"]]), codes, (p["kg"], p["number"], nf["symbol"]))
            # The map draws the markers that the manifest lists.
            karte = {(p["kg"] + p["number"]): p["boundary_cadastre"] for p in manifest["parcels"]}
            gezeichnet = karten_grenzkataster(ordner)
            if os.path.isdir(os.path.join(ordner, "KG")):
                self.assertEqual({n for q, n in gezeichnet if q == "dxf"}, set(karte), ordner)
            for (quelle, nummer), g in gezeichnet.items():
                self.assertEqual(g, {karte[nummer]}, (ordner, quelle, nummer))

    def test_grundbuchfehler_der_fixtures_melden_genau_ihre_zeile(self):
        dkm = os.path.join(QUELLE, "tests", "fixtures", "dkm")
        basis = os.path.join(dkm, "basis")
        gefunden = set()
        for art, zeile in GDB_FEHLER.items():
            ordner = os.path.join(dkm, "fault-" + art)
            gefunden.add(art)
            with open(os.path.join(ordner, "manifest.json"), encoding="utf-8") as m:
                manifest = json.load(m)
            fehler = manifest["faults"]
            self.assertTrue(fehler and all(f["kind"] == art and f["report"] == zeile for f in fehler), art)
            self.assertEqual(gdb_befunde(ordner, manifest), {(f["report"], f["kg"], f["parcel"]) for f in fehler}, art)
            # The map is the clean one, in every format the run can read.
            for teil in ("MBL", "KG", "SHP"):
                v = filecmp.dircmp(os.path.join(ordner, teil), os.path.join(basis, teil))
                self.assertTrue(v.common_files and not (v.left_only or v.right_only or v.diff_files), (art, teil))
                self.assertFalse(filecmp.cmpfiles(v.left, v.right, v.common_files, shallow=False)[1], (art, teil))
            parzellen = {(p["kg"], p["number"]): p for p in manifest["parcels"]}
            for f in fehler:
                p = parzellen.get((f["kg"], f["parcel"]))
                if art == "gdb-orphan-section":
                    self.assertIsNone(p)
                    self.assertIsNone(f["point"])
                elif art == "gdb-landuse":
                    self.assertIn(f["point"], [nf["symbol_point"] for nf in p["land_use"] if nf["symbol"] == f["symbol"]])
                else:
                    self.assertEqual(f["point"], p["number_point"])
            if art == "gdb-boundary-cadastre":
                # Both directions, one in each community.
                self.assertEqual({(f["kg"], parzellen[(f["kg"], f["parcel"])]["boundary_cadastre"]) for f in fehler},
                                 {("14168", True), ("14169", False)})
        self.assertEqual(gefunden, {os.path.basename(p)[6:] for p in os.listdir(dkm) if p.startswith("fault-gdb-")})

    def test_grundbuchfehler_in_einer_gemeinde_bleiben_unterscheidbar(self):
        # All four in one community of another layout: each one still reported for its
        # own parcel, the boundary-cadastre marker in both directions.
        ziel = os.path.join(self.tmp.name, "gdb")
        subprocess.run([DKMGEN, "--out", ziel, "--seed", "23", "--parcels", "60", "--kg", "30104:Ort", "--formats", "kg,gdb",
                        "--fault", ",".join(GDB_FEHLER)], check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(ziel, "manifest.json"), encoding="utf-8") as m:
            manifest = json.load(m)
        fehler = manifest["faults"]
        self.assertEqual(sorted(f["kind"] for f in fehler), sorted(list(GDB_FEHLER) + ["gdb-boundary-cadastre"]))
        erwartet = {(f["report"], f["kg"], f["parcel"]) for f in fehler}
        self.assertEqual(len(erwartet), 5)
        self.assertEqual(gdb_befunde(ziel, manifest), erwartet)

    def test_fixtures_regenerieren_byteidentisch(self):
        fixtures = os.path.join(QUELLE, "tests", "fixtures")
        groesse = sum(os.path.getsize(p) for p in dateien(fixtures, ""))
        self.assertLess(groesse, 5 * 1024 * 1024)
        ziel = os.path.join(self.tmp.name, "fixtures")
        os.makedirs(ziel)
        subprocess.run(["bash", os.path.join(fixtures, "dkm", "REGENERATE.sh"), DKMGEN, ziel], check=True, stdout=subprocess.DEVNULL)
        for p in dateien(ziel, ""):
            relativ = os.path.relpath(p, ziel)
            self.assertTrue(filecmp.cmp(p, os.path.join(fixtures, "dkm", relativ), shallow=False), relativ)
        neu = {os.path.relpath(p, ziel) for p in dateien(ziel, "")}
        alt = {os.path.relpath(p, os.path.join(fixtures, "dkm")) for p in dateien(os.path.join(fixtures, "dkm"), "")}
        self.assertEqual(alt - {"REGENERATE.sh", ".gitattributes"}, neu)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
