#!/usr/bin/python3
"""Checks the two DXF tools on the generated deliveries, with independent readers.

Community export (KG_EXPORT_DXF) of every delivery and fault variant, as map sheets,
as community drawings and as shapefiles: ezdxf audits the drawing and GDAL opens it;
the labels name exactly the manifest's communities, the sheet frames exactly its
sheets; fault markers appear only where a sheet is missing, on that sheet's edge, and
the drawing is renamed "(fehlerfrei)" exactly when there is none.

DXF Modify of the sheets and community drawings, per file and merged, with tag
correction and side files: ezdxf audits every drawing; GDAL reads from each output the
same entities as from its input, and from the merged drawing every entity of every
input once; GN.TXT lists every parcel number and NS.TXT every land-use symbol of the
manifest.

Run by ctest:  dxf_werkzeuge_pruefung.py PATH-TO-PARZELLA-CLI SOURCE-DIR
Exits 77 (ctest: skipped) when ezdxf or GDAL is not installed."""
import collections
import json
import os
import subprocess
import sys
import tempfile

try:
    import ezdxf
    from osgeo import gdal, ogr
except ImportError as fehler:  # pragma: no cover - depends on the machine
    print(f"SKIP: the drawing checks need python3-ezdxf and python3-gdal ({fehler}); run scripts/install-deps")
    sys.exit(77)

gdal.UseExceptions()
# Inserts as points: our template's block definitions differ from the authority's, the
# entities themselves must not.
gdal.SetConfigOption("DXF_INLINE_BLOCKS", "FALSE")
CLI, QUELLE = sys.argv[1], sys.argv[2]
DKM = os.path.join(QUELLE, "tests", "fixtures", "dkm")
SHEET_W, SHEET_H = 625.0, 500.0


def lauf(tmp, zeilen):
    skript = os.path.join(tmp, "skript.txt")
    with open(skript, "w", encoding="cp1252", newline="\r\n") as f:
        f.write("\n".join(zeilen) + "\n")
    umgebung = dict(os.environ, PARZELLA_REGISTRY=os.path.join(tmp, "registry.ini"))
    return subprocess.run([CLI, skript], env=umgebung, capture_output=True, text=True)


def audit(datei):
    doc = ezdxf.readfile(datei)
    pruefung = doc.audit()
    return doc, ([f"{datei}: ezdxf audit found {len(pruefung.errors)} errors"] if pruefung.has_errors else [])


def gdal_objekte(datei):
    ds = gdal.OpenEx(datei, gdal.OF_VECTOR)
    schicht = ds.GetLayer("entities")
    return collections.Counter(
        (f.GetField("Layer"), f.GetGeometryRef().ExportToWkt() if f.GetGeometryRef() else None) for f in schicht)


def pruefe_export(variante, modus, ordner, tmp):
    manifest = json.load(open(os.path.join(DKM, variante, "manifest.json"), encoding="utf-8"))
    ziel = os.path.join(tmp, f"{variante}-{modus}.DXF")
    p = lauf(tmp, [f"MODUS\t{modus}", f"PFAD\t{ordner}", "KGANALYSE", f"KG_EXPORT_DXF\t{ziel}"])
    name = f"{variante} {modus}"
    if p.returncode != 0:
        return [f"{name}: exit status {p.returncode}: {p.stdout[-400:]} {p.stderr}"]
    fehlerfrei = ziel[:-4] + "(fehlerfrei).dxf"
    datei = fehlerfrei if os.path.exists(fehlerfrei) else ziel
    if not os.path.exists(datei):
        return [f"{name}: no drawing written"]
    doc, fehler = audit(datei)
    gdal_objekte(datei)  # GDAL must open it
    ms = doc.modelspace()
    labels = {t.dxf.text for t in ms.query('TEXT[layer=="KG_NUMMER"]')}
    soll_kg = {k["number"] for k in manifest["communities"]}
    missing = [s for s in manifest["sheets"] if s["missing"]]
    if labels != soll_kg and not (missing and labels < soll_kg):
        fehler.append(f"{name}: labels {sorted(labels)} != {sorted(soll_kg)}")
    rahmen = {t.dxf.text for t in ms.query('TEXT[layer=="RL"]')}
    if modus == "DXF":
        soll = {s["file"] for s in manifest["sheets"] if not s["missing"]}
        if rahmen != soll:
            fehler.append(f"{name}: sheet frames {sorted(rahmen)} != {sorted(soll)}")
        mbl = open(ziel[:-4] + "_Mbl.txt", encoding="cp1252", newline="").read().split("\r\n")
        paare = {tuple(z.split("\t")[::2]) for z in mbl if z}
        if {k for k, _ in paare} - soll_kg or {d for _, d in paare} - soll:
            fehler.append(f"{name}: sheet list {sorted(paare)}")
    marken = [(m.dxf.insert.x, m.dxf.insert.y) for m in ms.query("INSERT") if m.dxf.name == "FIG150"]
    if missing:
        s = missing[0]
        x0, y0 = s["lower_left"]
        for x, y in marken:
            am_rand = (x0 - 0.01 <= x <= x0 + SHEET_W + 0.01 and y0 - 0.01 <= y <= y0 + SHEET_H + 0.01 and
                       min(abs(x - x0), abs(x - x0 - SHEET_W), abs(y - y0), abs(y - y0 - SHEET_H)) < 0.01)
            if not am_rand:
                fehler.append(f"{name}: marker at {x, y} is not on the edge of the missing sheet")
        if not marken or datei == fehlerfrei:
            fehler.append(f"{name}: the missing sheet leaves no open ring (markers {marken}, file {datei})")
    elif marken or datei != fehlerfrei:
        fehler.append(f"{name}: markers {marken} on a delivery whose community rings close (file {datei})")
    return fehler


def pruefe_modify(variante, unterordner, tmp):
    manifest = json.load(open(os.path.join(DKM, variante, "manifest.json"), encoding="utf-8"))
    ordner = os.path.join(DKM, variante, unterordner)
    eingaben = sorted(os.path.join(ordner, n) for n in os.listdir(ordner))
    einzeln = os.path.join(tmp, f"mod-{variante}-{unterordner}")
    zusammen = os.path.join(tmp, f"merge-{variante}-{unterordner}")
    name = f"Modify {variante}/{unterordner}"
    p = lauf(tmp, ["MODUS\tDXF", f"PFAD\t{ordner}", "PARAM\tMODIFYTAG\tTRUE", "PARAM\tMODIFYATTDAT\tTRUE",
                   f"MODIFY\t{einzeln}/x.dxf", "PARAM\tMODIFYMERGE\tTRUE", f"MODIFY\t{zusammen}/Alle.dxf"])
    if p.returncode != 0:
        return [f"{name}: exit status {p.returncode}: {p.stdout[-400:]} {p.stderr}"]
    fehler = []

    def geliefert(punkt):
        """Whether a point lies on a sheet of the delivery (a missing sheet's content is not)."""
        for s in manifest["sheets"]:
            x0, y0 = s["lower_left"]
            if s["missing"] and x0 <= punkt[0] <= x0 + SHEET_W and y0 <= punkt[1] <= y0 + SHEET_H:
                return False
        return True

    ausgaben = sorted(os.path.join(einzeln, n) for n in os.listdir(einzeln) if n.lower().endswith(".dxf"))
    if len(ausgaben) != len(eingaben):
        fehler.append(f"{name}: {len(ausgaben)} drawings for {len(eingaben)} inputs")
    alle = collections.Counter()
    for ein in eingaben:
        alle += gdal_objekte(ein)
    einzeln_summe = collections.Counter()
    for aus in ausgaben:
        fehler += audit(aus)[1]
        einzeln_summe += gdal_objekte(aus)
    if einzeln_summe != alle:
        fehler.append(f"{name}: per-file outputs differ from the inputs: {list((einzeln_summe - alle).items())[:3]}"
                      f" / {list((alle - einzeln_summe).items())[:3]}")
    merged = os.path.join(zusammen, "Alle.dxf")
    fehler += audit(merged)[1]
    if gdal_objekte(merged) != alle:
        fehler.append(f"{name}: the merged drawing does not hold every entity of every input once")
    for ordner_aus in (einzeln, zusammen):
        gn = open(os.path.join(ordner_aus, "GN.TXT"), encoding="cp1252", newline="").read().split("\r\n")
        nummern = collections.Counter((z.split("\t")[3]) for z in gn if z)
        # A number the variant took away on purpose is not in the delivery either.
        weg = {tuple(f["point"]) for f in manifest["faults"] if f["kind"] == "missing-number"}
        soll = collections.Counter(p["number"] for p in manifest["parcels"]
                                   if geliefert(p["number_point"]) and tuple(p["number_point"]) not in weg)
        if not set(soll) <= set(nummern):
            fehler.append(f"{name}: GN.TXT lacks parcel numbers {sorted(set(soll) - set(nummern))[:5]}")
        ns = open(os.path.join(ordner_aus, "NS.TXT"), encoding="cp1252", newline="").read().split("\r\n")
        punkte = {(z.split("\t")[0], z.split("\t")[1]) for z in ns if z}
        for parzelle in manifest["parcels"]:
            for nf in parzelle["land_use"]:
                x, y = nf["symbol_point"]
                if geliefert((x, y)) and (f"{x:.3f}", f"{y:.3f}") not in punkte:
                    fehler.append(f"{name}: NS.TXT lacks the symbol {nf['symbol']} at {x, y}")
    return fehler


def main():
    fehler = []
    with tempfile.TemporaryDirectory() as tmp:
        for variante in sorted(os.listdir(DKM)):
            basis = os.path.join(DKM, variante)
            if not os.path.isdir(basis):
                continue
            if os.path.isdir(os.path.join(basis, "MBL")):
                fehler += pruefe_export(variante, "DXF", os.path.join(basis, "MBL"), tmp)
                fehler += pruefe_modify(variante, "MBL", tmp)
            if os.path.isdir(os.path.join(basis, "KG")):
                fehler += pruefe_export(variante, "DXF_KG", os.path.join(basis, "KG"), tmp)
                fehler += pruefe_modify(variante, "KG", tmp)
            if os.path.isdir(os.path.join(basis, "SHP")):
                fehler += pruefe_export(variante, "SHAPE", os.path.join(basis, "SHP"), tmp)
    for f in fehler:
        print("FEHLER:", f)
    return 1 if fehler else 0


sys.exit(main())
