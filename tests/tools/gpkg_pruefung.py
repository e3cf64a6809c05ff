#!/usr/bin/python3
"""Runs Parzella with the GeoPackage target over the generated deliveries (map sheets,
community drawings, shapefiles; with and without land register), checks each file with
GDAL's validate_gpkg.py, reads every layer back with GDAL against the manifest, and asks
the R-tree of every feature table for a box: it must name the same features as a full
scan. The deliveries with land-register faults give files as sound, with every section of
the extract and no folio for a parcel the register lacks. A missing folder is created; a
plain file in its place fails the run by name.

Run by ctest:  gpkg_pruefung.py PATH-TO-PARZELLA-CLI SOURCE-DIR"""
import glob
import json
import os
import sqlite3
import subprocess
import sys
import tempfile

from osgeo import ogr

ogr.UseExceptions()
CLI, QUELLE = sys.argv[1], sys.argv[2]
FIXTURES = os.path.join(QUELLE, "tests", "fixtures", "dkm")
EINGABEN = {"Blätter": ("DXF", "MBL"), "KG-Zeichnungen": ("DXF_KG", "KG"), "Shape": ("SHAPE", "SHP")}
VALIDATOR = (glob.glob("/usr/lib/python3/dist-packages/osgeo_utils/samples/validate_gpkg.py")
             + glob.glob("/usr/share/doc/python3-gdal/examples/validate_gpkg.py"))
EBENEN = ["DKM_POL_GEM", "DKM_KAT_GEM", "DKM_GST", "DKM_GST_TEXT", "DKM_GST_SYMBOL", "DKM_NUTZ_FL", "DKM_SG",
          "DKM_GRENZPUNKT"]


def lauf(lieferung, eingabe, gdb, tmp, datei):
    modus, ordner = EINGABEN[eingabe]
    skript = os.path.join(tmp, "lauf.txt")
    g = os.path.join(FIXTURES, lieferung, "GDB", "CSV")
    with open(skript, "w", encoding="cp1252", newline="\r\n") as f:
        f.write(f"MODUS\t{modus}\nPFAD\t{os.path.join(FIXTURES, lieferung, ordner)}\nKGANALYSE\n")
        if gdb:
            f.write(f"PARAM\tSTICHTAGSDATEN\tTRUE\nPARAM\tGDBCSV\tTRUE\nGDB_GST\t{g}\nGDB_EIG\t{g}\n")
        f.write(f"GEOPACKAGEDATEI\t{datei}\nTOPO\tGEOPACKAGE\nPROTOKOLL\t{os.path.join(tmp, 'protokoll.txt')}\n")
    umgebung = dict(os.environ, PARZELLA_REGISTRY=os.path.join(tmp, "registry.ini"))
    r = subprocess.run([CLI, skript], env=umgebung, capture_output=True, text=True)
    return r.returncode, r.stdout + r.stderr


def rtree(datei):
    fehler = []
    db = sqlite3.connect(datei)
    for t in EBENEN:
        box = db.execute(f"select min(minx), max(maxx), min(miny), max(maxy) from rtree_{t}_GEOM").fetchone()
        if box[0] is None:
            continue
        # The lower left quarter of the layer.
        x, y = (box[0] + box[1]) / 2, (box[2] + box[3]) / 2
        aus_index = {r[0] for r in db.execute(
            f"select id from rtree_{t}_GEOM where maxx >= ? and minx <= ? and maxy >= ? and miny <= ?",
            (box[0], x, box[2], y))}
        ds = ogr.Open(datei)
        scan = set()
        for f in ds.GetLayerByName(t):
            e = f.GetGeometryRef().GetEnvelope()  # minx, maxx, miny, maxy
            if e[1] >= box[0] - 1e-3 and e[0] <= x + 1e-3 and e[3] >= box[2] - 1e-3 and e[2] <= y + 1e-3:
                scan.add(f.GetFID())
        # The R-tree stores single-precision boxes rounded outwards: it may name a few more.
        if not scan <= aus_index or len(aus_index - scan) > max(2, len(scan) // 20):
            fehler.append(f"{t}: R-tree {len(aus_index)} features, full scan {len(scan)}")
        n = db.execute(f"select count(*) from rtree_{t}_GEOM").fetchone()[0]
        if n != db.execute(f"select count(*) from {t}").fetchone()[0]:
            fehler.append(f"{t}: R-tree holds {n} entries")
    return fehler


def pruefe(gdb, m, datei):
    fehler = []
    v = subprocess.run(["/usr/bin/python3", VALIDATOR[0], datei], capture_output=True, text=True)
    if v.returncode != 0:
        fehler.append(f"validate_gpkg: {(v.stdout + v.stderr)[-800:]}")
    ds = ogr.Open(datei)
    gst = ds.GetLayerByName("DKM_GST")
    if gst.GetFeatureCount() != len(m["parcels"]):
        fehler.append(f"DKM_GST: {gst.GetFeatureCount()} features, manifest {len(m['parcels'])}")
    soll = {(p["kg"], p["number"]): p for p in m["parcels"]}
    fehlend = {(f["kg"], f["parcel"]) for f in m.get("faults", []) if f["kind"] == "gdb-missing-parcel"}
    for f in gst:
        key = (str(f.GetField("KG")).zfill(5), f.GetField("NUMMER"))
        p = soll.get(key)
        if p is None:
            fehler.append(f"DKM_GST: parcel {key} not in manifest")
            continue
        if abs(f.GetField("FLAECHE") - p["area"]) > 1.0 or abs(f.GetGeometryRef().GetArea() - p["area"]) > 0.01 * p["area"]:
            fehler.append(f"DKM_GST: parcel {key} area {f.GetField('FLAECHE')}, manifest {p['area']}")
        # A parcel missing from the register has no folio.
        ez = None if key in fehlend else p["ez"]
        if gdb and f.GetField("EZ") != ez:
            fehler.append(f"DKM_GST: parcel {key} EZ {f.GetField('EZ')}, expected {ez}")
    kgs = {f.GetField("KG"): f.GetGeometryRef().GetArea() for f in ds.GetLayerByName("DKM_KAT_GEM")}
    for c in m["communities"]:
        if int(c["number"]) not in kgs or abs(kgs[int(c["number"])] - c["area"]) > 1.0:
            fehler.append(f"DKM_KAT_GEM: community {c['number']} missing or area differs")
    nf = ds.GetLayerByName("DKM_NUTZ_FL").GetFeatureCount()
    if nf != sum(len(p["land_use"]) for p in m["parcels"]):
        fehler.append(f"DKM_NUTZ_FL: {nf} features")
    namen = [f.GetField("NAME") for f in ds.GetLayerByName("DKM_POL_GEM")]
    if m["political_community"]["name"] not in namen:
        fehler.append(f"DKM_POL_GEM: {namen}, manifest {m['political_community']['name']}")
    for t in EBENEN + ["GDB_NUTZUNGSAB", "GDB_EIGENTUEMER"]:
        lyr = ds.GetLayerByName(t)
        if lyr is None:
            fehler.append(f"{t}: not readable")
            continue
        n = sum(1 for _ in lyr)
        if n != lyr.GetFeatureCount():
            fehler.append(f"{t}: {n} rows read, feature count {lyr.GetFeatureCount()}")
    if gdb and ds.GetLayerByName("GDB_NUTZUNGSAB").GetFeatureCount() == 0:
        fehler.append("GDB_NUTZUNGSAB empty with land register")
    return fehler + rtree(datei)


def main():
    if not VALIDATOR:
        print("validate_gpkg.py not found")
        return 1
    fehler, laeufe = [], 0
    m = json.load(open(os.path.join(FIXTURES, "basis", "manifest.json"), encoding="utf-8"))
    for eingabe in EINGABEN:
        for gdb in (False, True):
            fall = f"basis / {eingabe} / {'GDB' if gdb else 'ohne GDB'}"
            laeufe += 1
            with tempfile.TemporaryDirectory() as tmp:
                datei = os.path.join(tmp, "Parzella.gpkg")
                rc, text = lauf("basis", eingabe, gdb, tmp, os.path.join(tmp, "Parzella"))
                if rc != 0:
                    fehler.append(f"{fall}: run failed: {text[-1500:]}")
                    continue
                fehler += [f"{fall}: {f}" for f in pruefe(gdb, m, datei)]
    # The deliveries with land-register faults: the faults are the register's, the
    # GeoPackage is as sound as with the clean one and holds every section of the extract.
    for lieferung in sorted(os.listdir(FIXTURES)):
        if not lieferung.startswith("fault-gdb-"):
            continue
        fall = f"{lieferung} / KG-Zeichnungen / GDB"
        laeufe += 1
        mf = json.load(open(os.path.join(FIXTURES, lieferung, "manifest.json"), encoding="utf-8"))
        with tempfile.TemporaryDirectory() as tmp:
            datei = os.path.join(tmp, "Parzella.gpkg")
            rc, text = lauf(lieferung, "KG-Zeichnungen", True, tmp, datei)
            if rc != 0:
                fehler.append(f"{fall}: run failed: {text[-1500:]}")
                continue
            fehler += [f"{fall}: {f}" for f in pruefe(True, mf, datei)]
            soll = 0
            for kg in ("14168", "14169"):
                zeilen = open(os.path.join(FIXTURES, lieferung, "GDB", "CSV", f"GST{kg}.CSV"),
                              encoding="cp1252").read().splitlines()[1:]
                soll += sum(1 for z in zeilen if z.strip())
            n = sqlite3.connect(datei).execute("select count(*) from GDB_NUTZUNGSAB").fetchone()[0]
            if n != soll:
                fehler.append(f"{fall}: GDB_NUTZUNGSAB {n} rows, extract {soll} sections")
    # A folder that does not exist comes into being with the file, as the other output
    # places do; a plain file where the folder should be fails the run by its name.
    with tempfile.TemporaryDirectory() as tmp:
        datei = os.path.join(tmp, "neu", "x.gpkg")
        rc, text = lauf("basis", "Blätter", False, tmp, datei)
        if rc != 0 or not os.path.exists(datei):
            fehler.append(f"new folder: rc {rc}, output {text[-500:]}")
    with tempfile.TemporaryDirectory() as tmp:
        ordner = os.path.join(tmp, "keinordner")
        open(ordner, "w").close()
        rc, text = lauf("basis", "Blätter", False, tmp, os.path.join(ordner, "x.gpkg"))
        if rc == 0 or ordner not in text or os.path.exists(os.path.join(tmp, "protokoll(fehlerfrei).txt")):
            fehler.append(f"file in place of the folder: rc {rc}, output {text[-500:]}")
    for f in fehler:
        print(f)
    print(f"{laeufe} runs, {len(fehler)} faults")
    return 1 if fehler else 0


if __name__ == "__main__":
    sys.exit(main())
