#!/usr/bin/python3
"""Runs Parzella with the personal geodatabase target ("TOPO ESRI", file from
ESRIGDBDATEI) over the generated deliveries (map sheets, community drawings, shapefiles;
with and without land register) and reads every file back independently: GDAL's PGeo
driver (through the MDB Tools ODBC driver) must read every feature class with the
manifest's counts, attributes and areas; the grid spatial-index rows must name the cells
of each feature's box, and GDB_GeomColumns' extent must hold every feature; our index
checker (jetmuster pruefe) must pass on every file, and the npm package mdb-reader must read
every table as mdbtools does (when node and the package are installed). The templates of the program folder
open in mdbtools with the tables and columns the writer expects and carry the coordinate
system PROJ gives for their EPSG code. A second run of a script appends to the file
(object IDs continue, no boundary point twice); a writer killed in the second community
leaves a file with the first one complete.

Run by ctest:  pgdb_pruefung.py PATH-TO-PARZELLA-CLI PATH-TO-JETMUSTER SOURCE-DIR
Exits 77 (skipped) when GDAL's PGeo driver or the MDB Tools ODBC driver is missing."""
import csv
import io
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile

CLI, JETMUSTER, QUELLE = sys.argv[1], sys.argv[2], sys.argv[3]
PROGRAMM = os.path.dirname(CLI)
FIXTURES = os.path.join(QUELLE, "tests", "fixtures", "dkm")
EINGABEN = {"Blätter": ("DXF", "MBL"), "KG-Zeichnungen": ("DXF_KG", "KG"), "Shape": ("SHAPE", "SHP")}
KLASSEN = ["DKM_POL_GEM", "DKM_KAT_GEM", "DKM_GST", "DKM_GST_SYMBOL", "DKM_GST_TEXT", "DKM_NUTZ_FL", "DKM_SG",
           "DKM_GRENZPUNKT", "DKM_FESTPUNKT"]
TABELLEN = {
    "DKM_POL_GEM": ["PG", "NAME", "FLAECHE"],
    "DKM_KAT_GEM": ["KG", "NAME", "PG", "FLAECHE"],
    "DKM_GST": ["GST", "KG", "NUMMER", "GB", "EZ", "G", "GFN", "GFT", "FLAECHE", "GSTNR", "EZNR"],
    "DKM_GST_SYMBOL": ["GST", "DKM_LAYER", "DKM_SYMBOL", "DREHUNG", "SYMB_TEXT"],
    "DKM_GST_TEXT": ["GST", "DKM_TYP", "DREHUNG", "TEXT_"],
    "DKM_NUTZ_FL": ["GST", "NUTZUNGSART", "STATISTIK", "FLAECHE"],
    "GB_NUTZUNGSABSCHNITT": ["GST", "BENUETZUNGSART", "NUTZUNG", "FLAECHENINDIKATOR", "EMZ", "BKZ", "FLAECHE"],
    "DKM_SG": ["GST"],
    "DKM_GRENZPUNKT": ["TYP", "SUBTYP", "NUMMER", "KG_VHW", "OFF_RECHTS", "OFF_HOCH"],
    "DKM_FESTPUNKT": ["TYP", "SUBTYP", "NUMMER", "KG", "KZ", "HOEHE"],
    "GB_EIGENTUEMER": ["GB", "EZ", "EZNR", "LNR", "ZAEHLER", "NENNER", "NAME", "VORNAME", "TITEL_VOR", "TITEL_NACH",
                       "GEBURTSDATUM", "ADRESSE1", "ADRESSE2", "IST_JURISTISCH", "VERTRETUNG", "REGISTERART",
                       "REGISTERCODE"],
    "GDB_GeomColumns": ["TableName", "FieldName", "ShapeType", "ExtentLeft", "ExtentBottom", "ExtentRight",
                        "ExtentTop", "IdxOriginX", "IdxOriginY", "IdxGridSize", "SRID"],
    "GDB_SpatialRefs": ["SRID", "SRTEXT"],
    "GDB_INDX_GP": [],
    "GDB_INDX_FP": [],
}
EPSG = {"DKM M28": 31254, "DKM M28 BMN": 31257, "DKM M31": 31255, "DKM M31 BMN": 31258, "DKM M34": 31256,
        "DKM M34 BMN": 31259, "DKM Lambert": 31287}
fehler = []
einmal = {}  # rows of one run over the map sheets with land register


def mdb_export(datei, tabelle):
    r = subprocess.run(["mdb-export", "-b", "hex", datei, tabelle], capture_output=True, text=True, check=True)
    return list(csv.DictReader(io.StringIO(r.stdout)))


def lauf(tmp, datei, lieferung="basis", eingabe="Blätter", gdb=True, topo="TOPO\tESRI\n", warten=None):
    modus, ordner = EINGABEN[eingabe]
    skript = os.path.join(tmp, "lauf.txt")
    g = os.path.join(FIXTURES, lieferung, "GDB", "CSV")
    with open(skript, "w", encoding="cp1252", newline="\r\n") as f:
        f.write(f"MODUS\t{modus}\nPFAD\t{os.path.join(FIXTURES, lieferung, ordner)}\nKGANALYSE\n")
        if gdb:
            f.write(f"PARAM\tSTICHTAGSDATEN\tTRUE\nPARAM\tGDBCSV\tTRUE\nGDB_GST\t{g}\nGDB_EIG\t{g}\n")
        f.write(f"ESRIGDBDATEI\t{datei}\n{topo}PROTOKOLL\t{os.path.join(tmp, 'protokoll.txt')}\n")
    umgebung = dict(os.environ, PARZELLA_REGISTRY=os.path.join(tmp, "registry.ini"))
    if warten is None:
        r = subprocess.run([CLI, skript], env=umgebung, capture_output=True, text=True)
        return r.returncode, r.stdout + r.stderr
    # Killed when the protocol shows the line for the given time.
    p = subprocess.Popen([CLI, skript], env=umgebung, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    zeile, mal, gesehen = warten, 2, 0
    for z in p.stdout:
        if z.strip() == zeile:
            gesehen += 1
            if gesehen == mal:
                p.send_signal(signal.SIGKILL)
                break
    p.wait()
    return p.returncode, ""


def npm_leser(datei, wo):
    """The npm package mdb-reader reads every table with mdbtools' rows and shape bytes."""
    leser = os.path.join(QUELLE, "tools", "mdbcheck", "lies.mjs")
    if not shutil.which("node") or not os.path.isdir(os.path.join(QUELLE, "tools", "mdbcheck", "node_modules",
                                                                  "mdb-reader")):
        return
    r = subprocess.run(["node", leser, datei], capture_output=True, text=True)
    if r.returncode != 0:
        fehler.append(f"{wo}: mdb-reader: {r.stderr[-400:]}")
        return
    npm = json.loads(r.stdout)["tables"]
    for t in list(TABELLEN) + [k + "_SHAPE_Index" for k in KLASSEN]:
        zeilen = mdb_export(datei, t)
        n = npm.get(t, {"rows": [], "columns": []})
        if len(zeilen) != len(n["rows"]):
            fehler.append(f"{wo} {t}: mdbtools {len(zeilen)} rows, mdb-reader {len(n['rows'])}")
        spalten = [c[0] for c in n["columns"]]
        if "SHAPE" in spalten:
            i = spalten.index("SHAPE")
            if sorted(z["SHAPE"].lower() for z in zeilen) != sorted((v[i] or {"hex": ""})["hex"] for v in n["rows"]):
                fehler.append(f"{wo} {t}: the readers read different shape bytes")


def jet_pruefung(datei, wo):
    r = subprocess.run([JETMUSTER, "pruefe", datei], capture_output=True, text=True)
    if r.returncode != 0:
        fehler.append(f"{wo}: jetmuster pruefe: {r.stdout[-600:]}{r.stderr[-300:]}")


def flaeche(g):
    # Arcs kept as arcs: GDAL's area of a curve polygon is a rough one; the arcs stroked
    # at 0.1 degrees give the area to the square metre.
    return g.GetLinearGeometry(0.1).GetArea() if g.HasCurveGeometry() else g.GetArea()


def zelle(d, g):
    t = int(d / g)  # truncated toward zero, one less when negative
    return t - 1 if t < 0 else t


def raster(datei, wo):
    """Every feature has one spatial-index row with the cells of its box, and the class
    extent in GDB_GeomColumns holds every feature."""
    from osgeo import ogr
    katalog = {z["TableName"]: z for z in mdb_export(datei, "GDB_GeomColumns")}
    ds = ogr.Open(datei)
    for t in KLASSEN:
        k = katalog[t]
        ox, oy, g = float(k["IdxOriginX"]), float(k["IdxOriginY"]), float(k["IdxGridSize"])
        index = {}
        for z in mdb_export(datei, f"{t}_SHAPE_Index"):
            index.setdefault(int(z["IndexedObjectId"]), []).append(
                (int(z["MinGX"]), int(z["MinGY"]), int(z["MaxGX"]), int(z["MaxGY"])))
        lyr = ds.GetLayerByName(t)
        n = 0
        l, b, r, o = (float(k[s]) for s in ("ExtentLeft", "ExtentBottom", "ExtentRight", "ExtentTop"))
        for f in lyr:
            n += 1
            x0, x1, y0, y1 = f.GetGeometryRef().GetEnvelope()
            soll = (zelle(x0 - ox, g), zelle(y0 - oy, g), zelle(x1 - ox, g), zelle(y1 - oy, g))
            ist = index.get(f.GetFID(), [])
            # A curve's box may reach beyond its points by a little; the entry is the
            # box of the record's points.
            if len(ist) != 1 or any(abs(a - c) > 1 for a, c in zip(ist[0], soll)):
                fehler.append(f"{wo} {t}: feature {f.GetFID()} index rows {ist}, box cells {soll}")
            if x0 < l - 1e-3 or y0 < b - 1e-3 or x1 > r + 1 or y1 > o + 1:
                fehler.append(f"{wo} {t}: feature {f.GetFID()} outside the class extent {(l, b, r, o)}")
        if sum(len(v) for v in index.values()) != n:
            fehler.append(f"{wo} {t}: {sum(len(v) for v in index.values())} index rows for {n} features")


def pruefe(datei, m, gdb, wo, kgs=None):
    from osgeo import ogr
    jet_pruefung(datei, wo)
    ds = ogr.Open(datei)
    if ds is None or ds.GetDriver().GetName() != "PGeo":
        fehler.append(f"{wo}: GDAL does not open the file with the PGeo driver")
        return
    parcels = [p for p in m["parcels"] if kgs is None or p["kg"] in kgs]
    communities = [c for c in m["communities"] if kgs is None or c["number"] in kgs]
    gst = ds.GetLayerByName("DKM_GST")
    if gst.GetFeatureCount() != len(parcels):
        fehler.append(f"{wo} DKM_GST: {gst.GetFeatureCount()} features, manifest {len(parcels)}")
    soll = {(p["kg"], p["number"]): p for p in parcels}
    fehlend = {(f["kg"], f["parcel"]) for f in m.get("faults", []) if f["kind"] == "gdb-missing-parcel"}
    for f in gst:
        key = (str(f.GetField("KG")).zfill(5), f.GetField("NUMMER"))
        p = soll.get(key)
        if p is None:
            fehler.append(f"{wo} DKM_GST: parcel {key} not in manifest")
            continue
        g = f.GetGeometryRef()
        if g is None or abs(f.GetField("FLAECHE") - p["area"]) > 1.0 or abs(flaeche(g) - p["area"]) > 0.01 * p["area"]:
            fehler.append(f"{wo} DKM_GST: parcel {key} area {f.GetField('FLAECHE')}, "
                          f"{flaeche(g) if g else None}, manifest {p['area']}")
        if f.GetField("GSTNR") != key[0] + key[1]:
            fehler.append(f"{wo} DKM_GST: parcel {key} GSTNR {f.GetField('GSTNR')}")
        ez = None if key in fehlend else p["ez"]
        if gdb and f.GetField("EZ") != ez:
            fehler.append(f"{wo} DKM_GST: parcel {key} EZ {f.GetField('EZ')}, expected {ez}")
        if not gdb and not str(f.GetField("GFN") or "").startswith("STAND "):
            fehler.append(f"{wo} DKM_GST: parcel {key} GFN {f.GetField('GFN')!r}")
    flaechen = {f.GetField("KG"): (flaeche(f.GetGeometryRef()), f.GetField("NAME"))
                for f in ds.GetLayerByName("DKM_KAT_GEM")}
    for c in communities:
        a = flaechen.get(int(c["number"]))
        if a is None or abs(a[0] - c["area"]) > 1.0 or a[1] != c["name"]:
            fehler.append(f"{wo} DKM_KAT_GEM: community {c['number']} missing or area/name differs: {a}")
    nf = ds.GetLayerByName("DKM_NUTZ_FL")
    if nf.GetFeatureCount() != sum(len(p["land_use"]) for p in parcels):
        fehler.append(f"{wo} DKM_NUTZ_FL: {nf.GetFeatureCount()} features")
    nf_flaeche = sum(flaeche(f.GetGeometryRef()) for f in nf)
    if abs(nf_flaeche - sum(c["area"] for c in communities)) > 1.0 * max(1, len(parcels)):
        fehler.append(f"{wo} DKM_NUTZ_FL: areas add up to {nf_flaeche}")
    if kgs is None:
        namen = [f.GetField("NAME") for f in ds.GetLayerByName("DKM_POL_GEM")]
        if m["political_community"]["name"] not in namen:
            fehler.append(f"{wo} DKM_POL_GEM: {namen}, manifest {m['political_community']['name']}")
    for t in KLASSEN + ["GB_NUTZUNGSABSCHNITT", "GB_EIGENTUEMER"]:
        lyr = ds.GetLayerByName(t)
        if lyr is None:
            fehler.append(f"{wo} {t}: not readable")
            continue
        n = sum(1 for _ in lyr)
        if n != lyr.GetFeatureCount() or n != len(mdb_export(datei, t)):
            fehler.append(f"{wo} {t}: {n} rows read, feature count {lyr.GetFeatureCount()}")
    if gdb and ds.GetLayerByName("GB_NUTZUNGSABSCHNITT").GetFeatureCount() == 0:
        fehler.append(f"{wo}: GB_NUTZUNGSABSCHNITT empty with land register")
    if gdb and kgs is None and ds.GetLayerByName("GB_EIGENTUEMER").GetFeatureCount() == 0:
        fehler.append(f"{wo}: GB_EIGENTUEMER empty with land register")
    texte = [f.GetField("TEXT_") for f in ds.GetLayerByName("DKM_GST_TEXT")]
    if not any(t == p["number"].split("/")[0] for t in texte for p in parcels[:1]):
        fehler.append(f"{wo} DKM_GST_TEXT: no text of the first parcel's number")
    raster(datei, wo)
    npm_leser(datei, wo)


def pruefe_vorlagen():
    from osgeo import osr
    for name, code in EPSG.items():
        datei = os.path.join(PROGRAMM, "Shape", name + ".mdb")
        if not os.path.exists(datei):
            fehler.append(f"template {datei} missing")
            continue
        schema = subprocess.run(["mdb-schema", datei], capture_output=True, text=True, check=True).stdout
        for t, spalten in TABELLEN.items():
            if f"[{t}]" not in schema:
                fehler.append(f"template {name}: table {t} missing")
                continue
            block = schema.split(f"CREATE TABLE [{t}]", 1)[1].split(");", 1)[0]
            for s in spalten + (["OBJECTID", "SHAPE"] if t in KLASSEN else []):
                if f"[{s}]" not in block:
                    fehler.append(f"template {name}: {t}.{s} missing")
            if t in KLASSEN and f"[{t}_SHAPE_Index]" not in schema:
                fehler.append(f"template {name}: spatial index table of {t} missing")
        srs = osr.SpatialReference()
        srs.ImportFromEPSG(code)
        wkt = mdb_export(datei, "GDB_SpatialRefs")[0]["SRTEXT"]
        if wkt != srs.ExportToWkt(["FORMAT=WKT1_ESRI"]):
            fehler.append(f"template {name}: SRTEXT differs from PROJ's EPSG:{code}")
        klassen = {z["TableName"] for z in mdb_export(datei, "GDB_GeomColumns")}
        if klassen != set(KLASSEN):
            fehler.append(f"template {name}: GDB_GeomColumns rows {sorted(klassen)}")
        jet_pruefung(datei, f"template {name}")


def main():
    try:
        from osgeo import gdal, ogr  # noqa: F401
    except ImportError:
        print("übersprungen: GDAL für Python fehlt (python3-gdal)")
        return 77
    if gdal.GetDriverByName("PGeo") is None or not shutil.which("mdb-export"):
        print("übersprungen: GDAL ohne PGeo-Treiber oder mdbtools fehlen")
        return 77
    if not os.path.exists("/usr/lib/x86_64-linux-gnu/odbc/libmdbodbc.so"):
        print("übersprungen: der ODBC-Treiber von mdbtools fehlt (odbc-mdbtools)")
        return 77
    gdal.UseExceptions()
    pruefe_vorlagen()
    m = json.load(open(os.path.join(FIXTURES, "basis", "manifest.json"), encoding="utf-8"))
    laeufe = 0
    for eingabe in EINGABEN:
        for gdb in (False, True):
            wo = f"basis / {eingabe} / {'GDB' if gdb else 'ohne GDB'}"
            laeufe += 1
            with tempfile.TemporaryDirectory() as tmp:
                datei = os.path.join(tmp, "DKM")  # ".mdb" is appended
                rc, text = lauf(tmp, datei, eingabe=eingabe, gdb=gdb)
                if rc != 0 or not os.path.exists(datei + ".mdb"):
                    fehler.append(f"{wo}: run failed: {text[-1500:]}")
                    continue
                pruefe(datei + ".mdb", m, gdb, wo)
                if eingabe == "Blätter" and gdb:
                    for t in KLASSEN:
                        einmal[t] = len(mdb_export(datei + ".mdb", t))
    # The deliveries with land-register faults: the file is as sound as with the clean
    # register.
    for lieferung in sorted(os.listdir(FIXTURES)):
        if not lieferung.startswith("fault-gdb-"):
            continue
        wo = f"{lieferung} / KG-Zeichnungen / GDB"
        laeufe += 1
        mf = json.load(open(os.path.join(FIXTURES, lieferung, "manifest.json"), encoding="utf-8"))
        with tempfile.TemporaryDirectory() as tmp:
            datei = os.path.join(tmp, "DKM.mdb")
            rc, text = lauf(tmp, datei, lieferung=lieferung, eingabe="KG-Zeichnungen")
            if rc != 0:
                fehler.append(f"{wo}: run failed: {text[-1500:]}")
                continue
            pruefe(datei, mf, True, wo)
    with tempfile.TemporaryDirectory() as tmp:
        # A second run of the script appends: twice the areas, object IDs continuing, no
        # boundary or fixed point twice.
        datei = os.path.join(tmp, "zwei", "DKM.mdb")
        rc, text = lauf(tmp, datei, topo="TOPO\tESRI\nTOPO\tESRI\n")
        laeufe += 2
        if rc != 0:
            fehler.append(f"two runs: {text[-1500:]}")
        else:
            jet_pruefung(datei, "two runs")
            for t in KLASSEN:
                zeilen = mdb_export(datei, t)
                ids = [int(z["OBJECTID"]) for z in zeilen]
                # points on the border of two communities are written once per file
                mal = 1 if t in ("DKM_GRENZPUNKT", "DKM_FESTPUNKT") else 2
                if t != "DKM_POL_GEM" and len(zeilen) != mal * einmal.get(t, -1):
                    fehler.append(f"two runs {t}: {len(zeilen)} rows, one run {einmal.get(t)}")
                if sorted(ids) != list(range(1, len(ids) + 1)):
                    fehler.append(f"two runs {t}: object IDs {ids[:5]}... do not continue")
            raster(datei, "two runs")

        # A writer killed when it starts its second community leaves the first one
        # committed and a file every reader opens.
        tot = os.path.join(tmp, "tot", "DKM.mdb")
        rc, _ = lauf(tmp, tot, warten="*** ESRI Geodatabase ***")
        laeufe += 1
        if rc != -signal.SIGKILL:
            fehler.append(f"killed run: exit {rc}")
        if not os.path.exists(tot):
            fehler.append("killed run: no file")
        else:
            erste = mdb_export(tot, "DKM_KAT_GEM")
            if len(erste) != 1:
                fehler.append(f"killed run: {len(erste)} communities, expected the first")
            else:
                pruefe(tot, m, True, "killed run", kgs={erste[0]["KG"].zfill(5)})
            # A kill during the commit leaves the journal; the first reader of our layer
            # (the index check above) plays it back for every other reader.
            if os.path.exists(tot + "-journal"):
                fehler.append("killed run: the journal is still there after our reader opened the file")
    for f in fehler[:60]:
        print("FEHLER:", f)
    print(f"{laeufe} Läufe, {len(fehler)} Fehler")
    return 1 if fehler else 0


if __name__ == "__main__":
    sys.exit(main())
