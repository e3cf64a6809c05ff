#!/usr/bin/python3
"""Runs Parzella with the shapefile target over the generated deliveries (map sheets,
community drawings, shapefiles; with and without land register) and reads every layer
back with GDAL: feature counts, parcel numbers, communities and areas agree with the
manifest, and the projection file is recognised as the EPSG code of the data's meridian.

Run by ctest:  shape_pruefung.py PATH-TO-PARZELLA-CLI SOURCE-DIR"""
import json
import os
import subprocess
import sys
import tempfile

from osgeo import ogr, osr

ogr.UseExceptions()
CLI, QUELLE = sys.argv[1], sys.argv[2]
FIXTURES = os.path.join(QUELLE, "tests", "fixtures", "dkm")
EINGABEN = {"Blätter": ("DXF", "MBL"), "KG-Zeichnungen": ("DXF_KG", "KG"), "Shape": ("SHAPE", "SHP")}
EPSG = {28: 31254, 31: 31255, 34: 31256}


def lauf(lieferung, eingabe, gdb, tmp):
    modus, ordner = EINGABEN[eingabe]
    aus = os.path.join(tmp, "aus")
    skript = os.path.join(tmp, "lauf.txt")
    g = os.path.join(FIXTURES, lieferung, "GDB", "CSV")
    with open(skript, "w", encoding="cp1252", newline="\r\n") as f:
        f.write(f"MODUS\t{modus}\nPFAD\t{os.path.join(FIXTURES, lieferung, ordner)}\nKGANALYSE\n")
        if gdb:
            f.write(f"PARAM\tSTICHTAGSDATEN\tTRUE\nPARAM\tGDBCSV\tTRUE\nGDB_GST\t{g}\nGDB_EIG\t{g}\n")
        f.write(f"SHAPEPFAD\t{aus}\nTOPO\tSHAPE\nPROTOKOLL\t{os.path.join(tmp, 'protokoll.txt')}\n")
    umgebung = dict(os.environ, PARZELLA_REGISTRY=os.path.join(tmp, "registry.ini"))
    r = subprocess.run([CLI, skript], env=umgebung, capture_output=True, text=True)
    return r.returncode, r.stdout + r.stderr, aus


def lies(pfad):
    ds = ogr.Open(pfad)
    return ds, ds.GetLayer(0)


def pruefe(lieferung, eingabe, gdb, m, aus):
    fehler = []
    ds, gst = lies(os.path.join(aus, "gst.shp"))
    if gst.GetFeatureCount() != len(m["parcels"]):
        fehler.append(f"gst: {gst.GetFeatureCount()} features, manifest {len(m['parcels'])}")
    soll = {(p["kg"], p["number"]): p for p in m["parcels"]}
    ids = set()
    for f in gst:
        key = (str(f.GetField("KG")).zfill(5), f.GetField("NUMMER"))
        ids.add(f.GetField("ID"))
        p = soll.get(key)
        if p is None:
            fehler.append(f"gst: parcel {key} not in manifest")
            continue
        if abs(f.GetField("FLAECHE") - p["area"]) > 1.0 or abs(f.GetGeometryRef().GetArea() - p["area"]) > 0.01 * p["area"]:
            fehler.append(f"gst: parcel {key} area {f.GetField('FLAECHE')}, manifest {p['area']}")
        if gdb and f.GetField("EZ") != p["ez"]:
            fehler.append(f"gst: parcel {key} EZ {f.GetField('EZ')}, manifest {p['ez']}")
        if not gdb and (f.GetField("GB") != -1 or not (f.GetField("GFN") or "").startswith("STAND ")):
            fehler.append(f"gst: parcel {key} without register has GB {f.GetField('GB')} GFN {f.GetField('GFN')}")
    if len(ids) != gst.GetFeatureCount():
        fehler.append("gst: IDs not unique")
    srs = gst.GetSpatialRef()
    srs.AutoIdentifyEPSG()
    # Community drawings carry no meridian: their files are in the default system.
    erwartet = "31287" if eingabe == "KG-Zeichnungen" else str(EPSG[m["meridian"]])
    if srs.GetAuthorityCode(None) != erwartet:
        fehler.append(f"gst.prj: EPSG {srs.GetAuthorityCode(None)}, expected {erwartet}")
    _, kg = lies(os.path.join(aus, "kg.shp"))
    kgs = {str(f.GetField("ID")): f.GetGeometryRef().GetArea() for f in kg}
    for c in m["communities"]:
        if c["number"].lstrip("0") not in kgs or abs(kgs[c["number"].lstrip("0")] - c["area"]) > 1.0:
            fehler.append(f"kg: community {c['number']} missing or area differs")
    _, nf = lies(os.path.join(aus, "nutz_fl.shp"))
    nutz = sum(len(p["land_use"]) for p in m["parcels"])
    if nf.GetFeatureCount() != nutz:
        fehler.append(f"nutz_fl: {nf.GetFeatureCount()} features, manifest {nutz}")
    _, geb = lies(os.path.join(aus, "gebäude.shp"))
    g = sum(1 for p in m["parcels"] for u in p["land_use"] if u["symbol"] == "FIG041")
    if geb.GetFeatureCount() != g:
        fehler.append(f"gebäude: {geb.GetFeatureCount()} features, manifest {g}")
    _, pg = lies(os.path.join(aus, "pg.shp"))
    namen = [f.GetField("NAME") for f in pg]
    if m["political_community"]["name"] not in namen:
        fehler.append(f"pg: {namen}, manifest {m['political_community']['name']}")
    # Every layer readable, records agreeing with the table.
    for datei in sorted(os.listdir(aus)):
        if datei.endswith(".shp") or datei in ("nutz_ab.dbf", "ez_eigentuemer.dbf", "gp_indx.dbf"):
            d = ogr.Open(os.path.join(aus, datei))
            n = sum(1 for _ in d.GetLayer(0))
            if n != d.GetLayer(0).GetFeatureCount():
                fehler.append(f"{datei}: {n} records read, header says {d.GetLayer(0).GetFeatureCount()}")
    if gdb and not os.path.exists(os.path.join(aus, "nutz_ab.dbf")):
        fehler.append("nutz_ab.dbf missing")
    return fehler


def main():
    fehler, laeufe = [], 0
    for lieferung in ("basis",):
        m = json.load(open(os.path.join(FIXTURES, lieferung, "manifest.json"), encoding="utf-8"))
        for eingabe in EINGABEN:
            if not os.path.isdir(os.path.join(FIXTURES, lieferung, EINGABEN[eingabe][1])):
                continue
            for gdb in (False, True):
                fall = f"{lieferung} / {eingabe} / {'GDB' if gdb else 'ohne GDB'}"
                laeufe += 1
                with tempfile.TemporaryDirectory() as tmp:
                    rc, text, aus = lauf(lieferung, eingabe, gdb, tmp)
                    if rc != 0:
                        fehler.append(f"{fall}: run failed: {text[-1500:]}")
                        continue
                    fehler += [f"{fall}: {f}" for f in pruefe(lieferung, eingabe, gdb, m, aus)]
    for f in fehler:
        print(f)
    print(f"{laeufe} runs, {len(fehler)} faults")
    return 1 if fehler else 0


if __name__ == "__main__":
    sys.exit(main())
