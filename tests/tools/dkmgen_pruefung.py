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
                             "stray-symbol", "missing-sheet", "crossing-line"}:
            self.assertIn(o, hilfe)

    def test_unbekannte_option_und_falsche_werte_scheitern_mit_meldung(self):
        for argumente in (["--bogus"], ["--out", self.tmp.name, "--kg", "123"], ["--out", self.tmp.name, "--fault", "x"],
                          ["--out", self.tmp.name, "--parcels", "200000"], []):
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
        self.assertEqual(arten, {"gap", "missing-number", "two-numbers", "stray-symbol", "missing-sheet", "crossing-line"})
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
