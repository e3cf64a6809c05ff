#!/usr/bin/python3
"""Runs Parzella with the GeoMedia Access warehouse target over the generated delivery
(community drawings, map sheets, shapefiles; with land register and owners) and checks
the warehouse with independent readers: mdbtools (mdb-tables, mdb-schema, mdb-export)
and the npm package mdb-reader read every table alike, our index checker accepts the
file, and a decoder of the GeoMedia geometry blobs written here from the format's
description (type identifier {0FD2FFtt-8CBC-11CF-ABDE-08003601B769}, little-endian
numbers, members behind their byte counts), not from the encoder, finds the parcels and
land-use areas of the manifest with their areas and ring counts, and the number texts
with their alignment and their boundary-cadastre marks (underlined or displaced).
Further: every template opens with the tables and columns the writer expects and its
coordinate system agrees with PROJ; a second run into the kept file continues the keys
and writes no boundary point twice; a text longer than its column fails the run by file
and table and leaves the file as it was; a file that is no Access database, of the older
Jet version or locked fails by name; a full disk (a file size limit) fails by file and
community and leaves the file without that community; a later target failing in a
community takes the warehouse's rows of that community back; a writer killed in the
second community leaves a file with whole communities, the first at least.

Run by ctest:  fm0_pruefung.py PATH-TO-PARZELLA-CLI PATH-TO-JETMUSTER SOURCE-DIR
Exits 77 (skipped) when mdbtools or node with mdb-reader is missing."""
import csv
import hashlib
import io
import json
import math
import os
import resource
import shutil
import signal
import struct
import subprocess
import sys
import tempfile

CLI, JETMUSTER, QUELLE = sys.argv[1], sys.argv[2], sys.argv[3]
PROGRAMM = os.path.dirname(CLI)
BASIS = os.path.join(QUELLE, "tests", "fixtures", "dkm", "basis")
LESER = os.path.join(QUELLE, "tools", "mdbcheck", "lies.mjs")
GUID_REST = bytes([0xFF, 0xD2, 0x0F, 0xBC, 0x8C, 0xCF, 0x11, 0xAB, 0xDE, 0x08, 0x00, 0x36, 0x01, 0xB7, 0x69])
TABELLEN = {
    "PG": ["ID", "ÖSTZ", "Name", "Fläche", "Geometry"],
    "KG": ["ID", "Name", "PG", "Fläche", "Geometry"],
    "GST": ["ID", "KG", "Nummer", "GB", "EZ", "Grenzkataster", "GFN", "GFT", "Fläche", "GstNr", "EzNr",
            "GDB_Fläche", "Geometry"],
    "GST_TEXT": ["ID", "GST", "DKM_Typ", "Geometry"],
    "GST_SYMBOL": ["ID", "GST", "DKM_Layer", "DKM_Symbol", "Geometry"],
    "NUTZ_FL": ["ID", "GST", "NUTZ_AB", "Nutzungsart", "Statistik", "Fläche", "Geometry"],
    "NUTZ_AB": ["ID", "GST", "Ben_art", "Nutzung", "Fl_ind", "EMZ", "BKZ", "Fläche"],
    "SG": ["ID", "GST", "Geometry"],
    "GP": ["ID", "Typ", "Subtyp", "DKM1", "DKM2", "Geometry"],
    "FP": ["ID", "Typ", "Subtyp", "DKM1", "DKM2", "Geometry"],
    "EZ_Eigentümer": ["ID", "GB", "EZ", "EzNr", "LNR", "Zähler", "Nenner", "Name", "Vorname", "Adresse1", "Adresse2",
                      "Titel_vor", "Titel_nach", "Geburtsdatum", "ist_juristisch", "Vertretung", "Registerart",
                      "Registercode"],
    "GAliasTable": ["TableType", "TableName"],
    "GFeatures": ["FeatureName", "PrimaryGeometryFieldName"],
    "GP_INDX": [], "FP_INDX": [],
}
EPSG = {"DKM M28": 31254, "DKM M28 BMN": 31257, "DKM M31": 31255, "DKM M31 BMN": 31258, "DKM M34": 31256,
        "DKM M34 BMN": 31259, "DKM Lambert": 31287}
fehler = []


def fehlt(was):
    print(f"übersprungen: {was} fehlt (scripts/install-deps installiert es)")
    sys.exit(77)


# --- the blob decoder -------------------------------------------------------------------

class Blob:
    def __init__(self, b):
        self.b, self.p = b, 0

    def nimm(self, n):
        if self.p + n > len(self.b):
            raise ValueError("blob cut off")
        self.p += n
        return self.b[self.p - n:self.p]

    def i32(self):
        return struct.unpack("<i", self.nimm(4))[0]

    def f64(self):
        return struct.unpack("<d", self.nimm(8))[0]

    def xyz(self):
        return struct.unpack("<3d", self.nimm(24))

    def glied(self):
        n = self.i32()
        return lies(self.nimm(n))


def lies(b):
    """The geometry as a tuple (kind, content); raises on any deviation from the layout."""
    r = Blob(b)
    kennung = r.nimm(16)
    if kennung[1:] != GUID_REST:
        raise ValueError("no GeoMedia type identifier")
    tt = kennung[0]
    if tt == 0xC0:
        g = ("punkt", r.xyz())
    elif tt == 0xC8:
        g = ("orientiert", r.xyz(), r.xyz())
    elif tt == 0xC9:
        p, dreh, normal, fmt = r.xyz(), r.f64(), r.xyz(), r.nimm(4)
        g = ("text", p, dreh, normal, fmt, r.nimm(r.i32()).decode("cp1252"))
    elif tt in (0xC2, 0xC3):
        n = r.i32()
        g = ("linie" if tt == 0xC2 else "polygon", [r.xyz() for _ in range(n)])
    elif tt == 0xCA:
        g = ("bogen", r.xyz(), r.xyz(), r.xyz(), r.f64())
    elif tt in (0xCC, 0xC6):
        m = r.i32()
        g = ("zusammen" if tt == 0xCC else "sammlung", [r.glied() for _ in range(m)])
    elif tt == 0xC5:
        g = ("begrenzung", r.glied(), r.glied())
    else:
        raise ValueError(f"unknown type {tt:#x}")
    if r.p != len(b):
        raise ValueError("bytes after the end")
    return g


def ringflaeche(g):
    """Signed area of a ring: shoelace over the vertices, plus the circular segment of
    every arc on the side its normal gives; segments must share their joints."""
    if g[0] == "polygon":
        segmente = [("linie", g[1])]
    elif g[0] == "zusammen":
        segmente = g[1]
    else:
        raise ValueError(f"{g[0]} is no ring")
    a, letzter = 0.0, None
    for s in segmente:
        if s[0] == "linie":
            pkt, zusatz = s[1], 0.0
        elif s[0] == "bogen":
            pkt = [s[1], s[2]]
            r = abs(s[4])
            c = math.dist(s[1][:2], s[2][:2])
            halb = math.asin(min(1.0, c / (2 * r)))
            w = 2 * math.pi - 2 * halb if s[4] > 0 else 2 * halb
            zusatz = math.copysign(r * r / 2 * (w - math.sin(w)), s[3][2])
            if s[3][:2] != (0.0, 0.0) or abs(s[3][2]) != 1.0:
                raise ValueError(f"arc normal {s[3]}")
        else:
            raise ValueError(f"{s[0]} in a ring")
        if letzter is not None and math.dist(letzter[:2], pkt[0][:2]) > 1e-9:
            raise ValueError("segments without a shared point")
        if letzter is not None:
            a += (letzter[0] * pkt[0][1] - pkt[0][0] * letzter[1]) / 2
        for p, q in zip(pkt, pkt[1:]):
            a += (p[0] * q[1] - q[0] * p[1]) / 2
        a += zusatz
        letzter = pkt[-1]
    return a


def flaeche(g):
    """(area, ring count) of an area geometry: ring, boundary with holes or collection."""
    if g[0] in ("polygon", "zusammen"):
        return abs(ringflaeche(g)), 1
    if g[0] == "begrenzung":
        if g[2][0] != "sammlung":
            raise ValueError("holes of a boundary are no collection")
        f = abs(ringflaeche(g[1])) - sum(abs(ringflaeche(h)) for h in g[2][1])
        return f, 1 + len(g[2][1])
    if g[0] == "sammlung":
        teile = [flaeche(h) for h in g[1]]
        return sum(t[0] for t in teile), sum(t[1] for t in teile)
    raise ValueError(f"{g[0]} is no area")


# --- readers ----------------------------------------------------------------------------

def mdb_tabellen(datei):
    r = subprocess.run(["mdb-tables", "-1", datei], capture_output=True, text=True, check=True)
    return [t for t in r.stdout.splitlines() if t]


def mdb_export(datei, tabelle):
    r = subprocess.run(["mdb-export", "-b", "hex", datei, tabelle], capture_output=True, check=True)
    return list(csv.DictReader(io.StringIO(r.stdout.decode("utf-8"))))


def npm_lesen(datei):
    r = subprocess.run(["node", LESER, datei], capture_output=True, check=True)
    return json.loads(r.stdout)["tables"]


def pruefe_leser(datei, wo):
    """Both readers read every table with the same rows; our checker accepts the file."""
    r = subprocess.run([JETMUSTER, "pruefe", datei], capture_output=True, text=True)
    if r.returncode != 0:
        fehler.append(f"{wo}: jetmuster pruefe: {r.stdout}{r.stderr}")
    npm = npm_lesen(datei)
    mdb = mdb_tabellen(datei)
    if sorted(npm) != sorted(mdb):
        fehler.append(f"{wo}: mdb-reader tables {sorted(npm)}, mdbtools {sorted(mdb)}")
    daten = {}
    for t in mdb:
        zeilen = mdb_export(datei, t)
        n = npm.get(t, {"rows": []})
        if len(zeilen) != len(n["rows"]):
            fehler.append(f"{wo} {t}: mdbtools {len(zeilen)} rows, mdb-reader {len(n['rows'])}")
        spalten = [c[0] for c in n.get("columns", [])]
        if "Geometry" in spalten:
            i = spalten.index("Geometry")
            a = sorted(z["Geometry"].lower() for z in zeilen)
            b = sorted((v[i] or {"hex": ""})["hex"] for v in n["rows"])
            if a != b:
                fehler.append(f"{wo} {t}: the readers read different geometry bytes")
        daten[t] = zeilen
    return daten


def schema(datei):
    return subprocess.run(["mdb-schema", datei], capture_output=True, text=True, check=True).stdout


def lauf(tmp, datei, kg=None, extra="", warten=None, topo="FM0", grenze=None, modus="DXF_KG"):
    skript = os.path.join(tmp, "lauf.txt")
    g = os.path.join(BASIS, "GDB", "CSV")
    with open(skript, "w", encoding="cp1252", newline="\r\n") as f:
        ordner = {"DXF_KG": "KG", "DXF": "MBL", "SHAPE": "SHP"}[modus]
        f.write(f"MODUS\t{modus}\nPFAD\t{kg or os.path.join(BASIS, ordner)}\nKGANALYSE\n")
        f.write(f"PARAM\tSTICHTAGSDATEN\tTRUE\nPARAM\tGDBCSV\tTRUE\nGDB_GST\t{g}\nGDB_EIG\t{g}\n{extra}")
        f.write(f"FM0DATEI\t{datei}\nTOPO\t{topo}\nPROTOKOLL\t{os.path.join(tmp, 'protokoll.txt')}\n")
    umgebung = dict(os.environ, PARZELLA_REGISTRY=os.path.join(tmp, "registry.ini"))
    def begrenze():
        if grenze:
            # Writes past the limit fail with EFBIG instead of ending the process.
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (grenze, grenze))

    if warten is None:
        r = subprocess.run([CLI, skript], env=umgebung, capture_output=True, text=True, preexec_fn=begrenze)
        return r.returncode, r.stdout + r.stderr
    # Killed when the protocol shows the given line for the given time.
    p = subprocess.Popen([CLI, skript], env=umgebung, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    zeile, mal, gesehen = warten
    for z in p.stdout:
        if z.strip() == zeile:
            gesehen += 1
            if gesehen == mal:
                p.send_signal(signal.SIGKILL)
                break
    p.wait()
    return p.returncode, ""


def md5(datei):
    return hashlib.md5(open(datei, "rb").read()).hexdigest()


# --- checks -----------------------------------------------------------------------------

def pruefe_vorlagen():
    from osgeo import osr
    for name, code in EPSG.items():
        datei = os.path.join(PROGRAMM, "FM0", name + ".mdb")
        if not os.path.exists(datei):
            fehler.append(f"template {datei} missing")
            continue
        s = schema(datei)
        for t, spalten in TABELLEN.items():
            if f"CREATE TABLE [{t}]" not in s:
                fehler.append(f"{name}: table {t} missing")
            for c in spalten:
                if f"[{c}]" not in s:
                    fehler.append(f"{name}: column {t}.{c} missing")
        alias = mdb_export(datei, "GAliasTable")
        if {"TableType": "INGRFeatures", "TableName": "GFeatures"} not in [dict(z) for z in alias]:
            fehler.append(f"{name}: GAliasTable names no feature catalogue")
        katalog = {z["FeatureName"]: z for z in mdb_export(datei, "GFeatures")}
        for t in TABELLEN:
            if "Geometry" in TABELLEN[t] and katalog.get(t, {}).get("PrimaryGeometryFieldName") != "Geometry":
                fehler.append(f"{name}: GFeatures has no row for {t}")
        cs = mdb_export(datei, "GCoordSystem")
        srs = osr.SpatialReference()
        srs.ImportFromEPSG(code)
        soll = {"EquatorialRadius": srs.GetSemiMajor(), "InverseFlattening": srs.GetInvFlattening(),
                "LonOfOrigin": srs.GetProjParm("central_meridian"), "LatOfOrigin": srs.GetProjParm("latitude_of_origin"),
                "FalseX": srs.GetProjParm("false_easting"), "FalseY": srs.GetProjParm("false_northing")}
        if len(cs) != 1 or int(cs[0]["EPSG"]) != code or any(
                abs(float(cs[0][k]) - v) > 1e-9 * max(1, abs(v)) for k, v in soll.items()):
            fehler.append(f"{name}: GCoordSystem {cs} does not agree with PROJ's EPSG:{code}")
        geo = {z["GCoordSystemGUID"] for z in mdb_export(datei, "GeometryProperties")}
        if cs and geo != {cs[0]["CSGUID"]}:
            fehler.append(f"{name}: geometry columns name coordinate systems {geo}")


def pruefe_inhalt(d, manifest, wo, pg=1, meridian=False):
    # Every geometry decodes; areas and ring counts of parcels and land-use areas.
    geo = {}
    for t, zeilen in d.items():
        if zeilen and "Geometry" in zeilen[0]:
            for z in zeilen:
                try:
                    geo[(t, int(z["ID"]))] = lies(bytes.fromhex(z["Geometry"]))
                except ValueError as e:
                    fehler.append(f"{wo} {t} ID {z['ID']}: {e}")
    arten = {"GST": {"polygon", "zusammen", "begrenzung"}, "NUTZ_FL": {"polygon", "zusammen", "begrenzung"},
             "KG": {"polygon", "zusammen", "begrenzung"}, "PG": {"polygon", "zusammen", "begrenzung", "sammlung"},
             "GST_TEXT": {"text"}, "GST_SYMBOL": {"orientiert"}, "SG": {"linie"}, "GP": {"punkt"}, "FP": {"punkt"}}
    for (t, i), g in geo.items():
        if g[0] not in arten[t]:
            fehler.append(f"{wo} {t} ID {i}: geometry {g[0]}")
    gst = {}
    for z in d["GST"]:
        g = geo.get(("GST", int(z["ID"])))
        if g:
            f, ringe = flaeche(g)
            if abs(f - float(z["Fläche"])) > 0.51:
                fehler.append(f"{wo} GST {z['GstNr']}: decoded area {f:.2f}, column {z['Fläche']}")
            gst[(z["KG"], z["Nummer"])] = (f, ringe, int(z["ID"]))
    soll = {(p["kg"], p["number"]): p for p in manifest["parcels"]}
    if sorted(gst) != sorted(soll):
        fehler.append(f"{wo} GST: {len(gst)} parcels, manifest {len(soll)}")
    for k, (f, ringe, _) in gst.items():
        p = soll.get(k)
        if p and abs(f - p["area"]) > 0.01 * p["area"]:
            fehler.append(f"{wo} GST {k}: area {f:.2f}, manifest {p['area']}")
    if not any(g[0] == "begrenzung" for g in geo.values()):
        fehler.append(f"{wo}: no parcel with a hole decoded (the delivery has one)")
    if not any(s[0] == "bogen" for g in geo.values() if g[0] == "zusammen" for s in g[1]) and not any(
            g[0] == "begrenzung" for g in geo.values()):
        fehler.append(f"{wo}: no arc kept as an arc")
    nf = sorted(round(flaeche(geo[("NUTZ_FL", int(z["ID"]))])[0], 0) for z in d["NUTZ_FL"])
    nf_soll = sorted(round(u["area"], 0) for p in manifest["parcels"] for u in p["land_use"])
    if len(nf) != len(nf_soll) or any(abs(a - b) > 1.0 + 0.01 * b for a, b in zip(nf, nf_soll)):
        fehler.append(f"{wo} NUTZ_FL: {len(nf)} areas, manifest {len(nf_soll)}")
    # Keys unique, references resolve.
    for t, zeilen in d.items():
        if zeilen and "ID" in zeilen[0]:
            ids = [z["ID"] for z in zeilen]
            if len(ids) != len(set(ids)):
                fehler.append(f"{wo} {t}: keys not unique")
    gst_ids = {str(v[2]) for v in gst.values()}
    for t in ("GST_TEXT", "GST_SYMBOL", "NUTZ_FL", "NUTZ_AB", "SG"):
        for z in d[t]:
            if z["GST"] and z["GST"] not in gst_ids:
                fehler.append(f"{wo} {t} ID {z['ID']}: parcel {z['GST']} not in GST")
                break
    na = {z["ID"] for z in d["NUTZ_AB"]}
    if not d["NUTZ_AB"] or any(z["NUTZ_AB"] and z["NUTZ_AB"] not in na for z in d["NUTZ_FL"]):
        fehler.append(f"{wo} NUTZ_FL: a section link names no NUTZ_AB row")
    # Texts: "S" aligned 8, "U" 4, "G" 0.
    for z in d["GST_TEXT"]:
        g = geo[("GST_TEXT", int(z["ID"]))]
        erwartet = {"S": 8, "U": 4, "K2": 4, "G": 0, "K1": 0, "GK": 0}.get(z["DKM_Typ"])
        if g[4][:3] != b"\x00\x00\x01" or (erwartet is not None and g[4][3] != erwartet):
            fehler.append(f"{wo} GST_TEXT ID {z['ID']} ({z['DKM_Typ']}): format bytes {g[4].hex()}")
            break
    # The boundary-cadastre marks: right after the number's rows, with consecutive keys;
    # "K1"/"K2" "_ _ _" at the number's point, "GK" "---" 1.8 (whole number) or 3.0
    # (split number) from it.
    texte = {int(z["ID"]): (z, geo[("GST_TEXT", int(z["ID"]))]) for z in d["GST_TEXT"]}
    marken = 0
    for i, (z, g) in texte.items():
        if z["DKM_Typ"] not in ("K1", "K2", "GK"):
            continue
        marken += 1
        vor = texte.get(i - 1)
        erwartet = {"K1": ("G",), "K2": ("U",), "GK": ("G", "U")}[z["DKM_Typ"]]
        if not vor or vor[0]["DKM_Typ"] not in erwartet or vor[0]["GST"] != z["GST"]:
            fehler.append(f"{wo} GST_TEXT ID {i} ({z['DKM_Typ']}): not after the number's row")
            continue
        abstand = math.dist(g[1][:2], vor[1][1][:2])
        soll_abstand = 0.0 if z["DKM_Typ"] != "GK" else (3.0 if vor[0]["DKM_Typ"] == "U" else 1.8)
        text = "---" if z["DKM_Typ"] == "GK" else "_ _ _"
        if abs(abstand - soll_abstand) > 1e-6 or g[5] != text:
            fehler.append(f"{wo} GST_TEXT ID {i} ({z['DKM_Typ']}): {g[5]!r} {abstand:.3f} from the number")
    if marken == 0:
        fehler.append(f"{wo} GST_TEXT: no boundary-cadastre mark (the delivery has such parcels)")
    kgs = {int(z["ID"]): flaeche(geo[("KG", int(z["ID"]))])[0] for z in d["KG"]}
    for c in manifest["communities"]:
        if int(c["number"]) not in kgs or abs(kgs[int(c["number"])] - c["area"]) > 1.0:
            fehler.append(f"{wo} KG {c['number']}: missing or area differs")
    if pg and (len(d["PG"]) != pg or d["PG"][0]["ÖSTZ"] != manifest["political_community"]["number"].lstrip("0")
               or d["PG"][0]["Name"] != manifest["political_community"]["name"]):
        fehler.append(f"{wo} PG: {d['PG'][:1]}")
    # The template of the run's coordinate system, known only once a unit is read: the
    # meridian of the map sheets or shapefiles; community drawings carry none, which
    # gives the template of any other code (Lambert).
    epsg = {28: "31254", 31: "31255", 34: "31256"}[manifest["meridian"]] if meridian else "31287"
    if [z["EPSG"] for z in d["GCoordSystem"]] != [epsg]:
        fehler.append(f"{wo}: coordinate system {[z['EPSG'] for z in d['GCoordSystem']]}, delivery EPSG:{epsg}")
    eig = [z for z in d["EZ_Eigentümer"]]
    if not eig or any(z["LNR"] == "0000" for z in eig):
        fehler.append(f"{wo} EZ_Eigentümer: {len(eig)} rows")
    return gst


def main():
    if not shutil.which("mdb-export") or not shutil.which("mdb-schema"):
        fehlt("mdbtools")
    if not shutil.which("node") or not os.path.isdir(os.path.join(QUELLE, "tools", "mdbcheck", "node_modules",
                                                                   "mdb-reader")):
        fehlt("node mit dem npm-Paket mdb-reader (tools/mdbcheck)")
    manifest = json.load(open(os.path.join(BASIS, "manifest.json"), encoding="utf-8"))
    pruefe_vorlagen()
    with tempfile.TemporaryDirectory() as tmp:
        datei = os.path.join(tmp, "aus", "DKM.mdb")
        rc, ausgabe = lauf(tmp, datei)
        if rc != 0:
            print(ausgabe)
            sys.exit(f"parzella-cli ended with {rc}")
        d = pruefe_leser(datei, "run")
        pruefe_inhalt(d, manifest, "run")
        anzahl = {t: len(z) for t, z in d.items()}

        # The other input kinds give the same warehouse.
        for modus in ("DXF", "SHAPE"):
            andere = os.path.join(tmp, modus, "DKM.mdb")
            rc, ausgabe = lauf(tmp, andere, modus=modus)
            if rc != 0:
                fehler.append(f"{modus}: exit {rc}\n{ausgabe[-800:]}")
                continue
            d_andere = pruefe_leser(andere, modus)
            pruefe_inhalt(d_andere, manifest, modus, meridian=True)
            for t in ("GST", "NUTZ_FL", "KG", "NUTZ_AB", "GP"):
                if len(d_andere[t]) != anzahl[t]:
                    fehler.append(f"{modus} {t}: {len(d_andere[t])} rows, from the community drawings {anzahl[t]}")

        # The communities one by one, the second run appending to the kept file with the
        # counters of the first (MaxID.TAB in the file's folder): the same rows as one
        # run, keys above the first run's, the points of the common border once.
        zwei = os.path.join(tmp, "zwei", "DKM.mdb")
        rc, ausgabe = lauf(tmp, zwei, extra="PARAM\tGKKENNUNGUNTERSTRICH\tFALSE\nBEGINN_KGLISTE\n14168\nENDE_KGLISTE\n")
        erste = {t: len(z) for t, z in pruefe_leser(zwei, "first of two runs").items()}
        # These with the marks displaced instead of underlined.
        rc2, ausgabe2 = lauf(tmp, zwei, extra=f"PARAM\tGKKENNUNGUNTERSTRICH\tFALSE\nLADE_MAXID\t{os.path.dirname(zwei)}/\nBEGINN_KGLISTE\n14169\nENDE_KGLISTE\n")
        if rc != 0 or rc2 != 0:
            fehler.append(f"two runs: exit {rc}, {rc2}\n{(ausgabe + ausgabe2)[-1500:]}")
        d2 = pruefe_leser(zwei, "two runs")
        # A community alone forms no political community of the two.
        pruefe_inhalt(d2, manifest, "two runs", pg=None)
        for t, n in anzahl.items():
            if t != "PG" and len(d2[t]) != n:
                fehler.append(f"two runs {t}: {len(d2[t])} rows, one run {n}")
        for t in ("GST", "GST_TEXT", "GST_SYMBOL", "NUTZ_FL", "SG", "GP"):
            alt = max((int(z["ID"]) for z in d2[t][:erste[t]]), default=0)
            if any(int(z["ID"]) <= alt for z in d2[t][erste[t]:]):
                fehler.append(f"two runs {t}: keys of the second run do not continue above the first's")

        # A text longer than its column: the run fails by file and table, the file stays.
        kurz = os.path.join(tmp, "kurz")
        rezept = open(os.path.join(QUELLE, "data", "vorlagen", "fm0_warehouse.schema"), encoding="utf-8").read()
        rezept = rezept.replace("spalte Nummer text 30", "spalte Nummer text 2")
        open(os.path.join(tmp, "kurz.schema"), "w", encoding="utf-8").write(rezept)
        subprocess.run([os.path.join(PROGRAMM, "mdbvorlage"), "-o", kurz, os.path.join(tmp, "kurz.schema")],
                       check=True, capture_output=True)
        kurzdatei = os.path.join(kurz, "FM0", "DKM M34.mdb")
        vorher = md5(kurzdatei)
        rc, ausgabe = lauf(tmp, kurzdatei)
        if rc == 0 or kurzdatei not in ausgabe or "GST" not in ausgabe:
            fehler.append(f"text longer than its column: exit {rc}, file or table not named:\n{ausgabe[-600:]}")
        if md5(kurzdatei) != vorher:
            # The communities before the failing one stay; here the first fails.
            fehler.append("text longer than its column: the file was changed")

        # A later target failing in the second community (a parcel number too long for
        # the shapefile's field) takes back the warehouse's rows of that community too:
        # their keys are not counted.
        kg = os.path.join(tmp, "kg")
        shutil.copytree(os.path.join(BASIS, "KG"), kg)
        zweite = open(os.path.join(kg, "14169.dxf"), "rb").read()
        haupt = zweite.index(b"\r\n  1\r\n202\r\n")
        zweite = zweite[:haupt] + b"\r\n  1\r\n123456789012345\r\n" + zweite[haupt + 14:]
        unter = zweite.index(b"\r\n  1\r\n2\r\n", haupt)
        zweite = zweite[:unter] + b"\r\n  1\r\n123456\r\n" + zweite[unter + 12:]
        open(os.path.join(kg, "14169.dxf"), "wb").write(zweite)
        spaeter = os.path.join(tmp, "spaeter", "DKM.mdb")
        rc, ausgabe = lauf(tmp, spaeter, kg=kg, extra=f"SHAPEPFAD\t{os.path.join(tmp, 'shp')}\n", topo="FM0 SHAPE")
        if rc == 0 or ausgabe[:max(0, ausgabe.find("Programmfehler"))].count("*** FM0 ***") != 2:
            fehler.append(f"later target failing: exit {rc}\n{ausgabe[-600:]}")
        d4 = pruefe_leser(spaeter, "later target failing")
        if sorted({z["KG"] for z in d4["GST"]}) != ["14168"] or any(z["Nummer"].startswith("123456") for z in d4["GST"]):
            fehler.append(f"later target failing: the warehouse kept parcels of {sorted({z['KG'] for z in d4['GST']})}")

        # A catalogue whose feature column is "Name" (older warehouses): the geometry
        # column is found through it all the same; the columns are found in any case.
        rezept = open(os.path.join(QUELLE, "data", "vorlagen", "fm0_warehouse.schema"), encoding="utf-8").read()
        zeilen, block = [], None
        for z in rezept.splitlines():
            if z.startswith(("tabelle ", "zeile ")):
                block = z
            if block in ("tabelle GFeatures", "zeile GFeatures"):
                z = z.replace("spalte FeatureName ", "spalte Name ").replace(": FeatureName", ": Name")
                z = z.replace("  FeatureName = ", "  Name = ")
            zeilen.append(z)
        # Column names in another letter case, umlauts included.
        rezept = "\n".join(zeilen).replace("spalte Fläche ", "spalte FLÄCHE ") + "\n"
        open(os.path.join(tmp, "alt.schema"), "w", encoding="utf-8").write(rezept)
        subprocess.run([os.path.join(PROGRAMM, "mdbvorlage"), "-o", os.path.join(tmp, "alt"),
                        os.path.join(tmp, "alt.schema")], check=True, capture_output=True)
        alt = os.path.join(tmp, "alt", "FM0", "DKM M34.mdb")
        rc, ausgabe = lauf(tmp, alt)
        if rc != 0 or len(mdb_export(alt, "GST")) != anzahl["GST"]:
            fehler.append(f"catalogue with a Name column: exit {rc}\n{ausgabe[-600:]}")

        # A file another program holds locked: the run fails by the file's name.
        import fcntl
        gesperrt = os.path.join(tmp, "gesperrt.mdb")
        shutil.copy(os.path.join(PROGRAMM, "FM0", "DKM M34.mdb"), gesperrt)
        with open(gesperrt, "rb") as f:
            fcntl.flock(f, fcntl.LOCK_EX)
            rc, ausgabe = lauf(tmp, gesperrt)
        if rc == 0 or gesperrt not in ausgabe or "anderen Programm" not in ausgabe:
            fehler.append(f"locked file: exit {rc}\n{ausgabe[-400:]}")

        # A full disk, as a file size limit: the commit of the first community fails,
        # the run names the file and the community, and the file is whole without it.
        voll = os.path.join(tmp, "voll", "DKM.mdb")
        rc, ausgabe = lauf(tmp, voll, grenze=400 * 1024)
        if rc == 0 or voll not in ausgabe or "14168 konnte nicht gesichert werden" not in ausgabe:
            fehler.append(f"full disk: exit {rc}, file or community not named:\n{ausgabe[-600:]}")
        if os.path.exists(voll):
            d5 = pruefe_leser(voll, "full disk")
            if d5["GST"] or d5["KG"]:
                fehler.append(f"full disk: {len(d5['GST'])} parcels of a community that was not committed")

        # A file that is no Access database.
        keine = os.path.join(tmp, "keine.mdb")
        open(keine, "w").write("keine Datenbank\n")
        rc, ausgabe = lauf(tmp, keine)
        if rc == 0 or keine not in ausgabe or open(keine).read() != "keine Datenbank\n":
            fehler.append(f"no Access file: exit {rc}, not named or changed:\n{ausgabe[-400:]}")
        # An Access file of the older Jet version (Access 97).
        jet3 = os.path.join(tmp, "jet3.mdb")
        shutil.copy(os.path.join(PROGRAMM, "FM0", "DKM M34.mdb"), jet3)
        with open(jet3, "r+b") as f:
            f.seek(0x14)
            f.write(b"\x00")
        vorher = md5(jet3)
        rc, ausgabe = lauf(tmp, jet3)
        if rc == 0 or jet3 not in ausgabe or "Jet 4" not in ausgabe or md5(jet3) != vorher:
            fehler.append(f"Jet 3 file: exit {rc}, not named or changed:\n{ausgabe[-400:]}")

        # A writer killed when it starts its second community leaves the first one
        # committed and a file every reader opens.
        tot = os.path.join(tmp, "tot", "DKM.mdb")
        rc, _ = lauf(tmp, tot, warten=("*** FM0 ***", 2, 0))
        if rc not in (-signal.SIGKILL, 0):
            fehler.append(f"killed run: exit {rc}")
        if os.path.exists(tot):
            d3 = pruefe_leser(tot, "killed run")
            # Whole communities only: the first, or (when the kill came after the last
            # commit on a busy machine) both.
            je_kg = {}
            for z in d3["GST"]:
                je_kg[z["KG"]] = je_kg.get(z["KG"], 0) + 1
            soll = {}
            for p in manifest["parcels"]:
                soll[p["kg"]] = soll.get(p["kg"], 0) + 1
            erste_kg = manifest["communities"][0]["number"]
            if erste_kg not in je_kg or any(n != soll[k] for k, n in je_kg.items()):
                fehler.append(f"killed run: parcels per community {je_kg}, expected whole communities of {soll}")
            if rc == -signal.SIGKILL and len(je_kg) > 1:
                print("Hinweis: der Schreiber wurde erst nach dem letzten Bestätigen beendet")
        else:
            fehler.append("killed run: no file")
    for f in fehler:
        print(f)
    sys.exit(1 if fehler else 0)


main()
