#!/usr/bin/python3
"""Grundolin against the main program and independent readers.

1. Parzella runs the generated delivery (community drawings, CSV land register with
   owners) with the shapefile, Oracle Spatial and SQL Server targets; grundolin-cli
   converts the same owner files. The Oracle and SQL Server owner files must equal the
   main program's byte for byte, and the dBASE table must hold the main program's owner
   rows (plus the folio rows of line number 0, which only Grundolin writes), read by GDAL
   and by shapelib's dbfdump.
2. A generated register file of several communities in random order is split: every
   line lands in its community's file or in "Fehler.txt", in input order, none lost.
3. A generated folder tree of owner files is merged: the result is the concatenation.

Run by ctest:  grundolin_pruefung.py PARZELLA-CLI GRUNDOLIN-CLI SOURCE-DIR"""
import os
import random
import shutil
import subprocess
import sys
import tempfile

CLI, GCLI, QUELLE = sys.argv[1], sys.argv[2], sys.argv[3]
BASIS = os.path.join(QUELLE, "tests", "fixtures", "dkm", "basis")
EIG = os.path.join(BASIS, "GDB", "CSV")
fehler = []


def parzella(tmp, ziel, pfad_befehl, aus):
    skript = os.path.join(tmp, f"lauf_{ziel}.txt")
    with open(skript, "w", encoding="cp1252", newline="\r\n") as f:
        f.write(f"MODUS\tDXF_KG\nPFAD\t{os.path.join(BASIS, 'KG')}\nKGANALYSE\n")
        f.write(f"PARAM\tSTICHTAGSDATEN\tTRUE\nPARAM\tGDBCSV\tTRUE\nGDB_GST\t{EIG}\nGDB_EIG\t{EIG}\n")
        f.write(f"{pfad_befehl}\t{aus}\nTOPO\t{ziel}\nPROTOKOLL\t{os.path.join(tmp, 'protokoll_' + ziel + '.txt')}\n")
    umgebung = dict(os.environ, PARZELLA_REGISTRY=os.path.join(tmp, "registry.ini"))
    r = subprocess.run([CLI, skript], env=umgebung, capture_output=True, text=True)
    if r.returncode != 0:
        print(r.stdout + r.stderr)
        sys.exit(f"parzella-cli ({ziel}) ended with {r.returncode}")


def grundolin(*args, erwartet=0):
    r = subprocess.run([GCLI, *args], capture_output=True, text=True)
    if r.returncode != erwartet:
        fehler.append(f"grundolin-cli {' '.join(args)}: exit {r.returncode}, expected {erwartet}: {r.stderr}")
    return r


def dbf_zeilen(pfad):
    from osgeo import ogr
    ds = ogr.Open(pfad)
    lage = ds.GetLayer(0)
    d = lage.GetLayerDefn()
    namen = [d.GetFieldDefn(i).GetName() for i in range(d.GetFieldCount())]
    zeilen = []
    for f in lage:
        zeilen.append(tuple(f.GetField(n) for n in namen))
    return namen, zeilen


def vergleich_hauptprogramm(tmp):
    haupt = {z: os.path.join(tmp, "haupt_" + z) for z in ("SPATIAL", "SQLSERVER", "SHAPE")}
    parzella(tmp, "SPATIAL", "SPATIALPFAD", haupt["SPATIAL"])
    parzella(tmp, "SQLSERVER", "SQLSERVERPFAD", haupt["SQLSERVER"])
    parzella(tmp, "SHAPE", "SHAPEPFAD", haupt["SHAPE"])
    g = os.path.join(tmp, "grundolin")
    os.makedirs(g)
    # The main program's settings: no VON_AZ, no country filter.
    for befehl in ("oracle", "sqlserver", "dbase"):
        grundolin(befehl, "--ordner", "--von-az", "", "--kein-filter-austria", EIG, g)
    for ordner, dateien in (("SPATIAL", ("EZ_EIG.TXT", "EZ_EIG_EZ.TXT")),
                            ("SQLSERVER", ("EL_EIG_IMP.TXT", "EL_EIG_EL.TXT"))):
        for d in dateien:
            a = open(os.path.join(haupt[ordner], d), "rb").read()
            b = open(os.path.join(g, d), "rb").read()
            if a != b:
                fehler.append(f"{d}: differs from the main program's ({len(a)} / {len(b)} bytes)")
            elif len(a) < 200:
                fehler.append(f"{d}: hardly any owners ({len(a)} bytes)")
    namen_h, zeilen_h = dbf_zeilen(os.path.join(haupt["SHAPE"], "ez_eigentuemer.dbf"))
    namen_g, zeilen_g = dbf_zeilen(os.path.join(g, "ez_eigentuemer.dbf"))
    if namen_h != namen_g:
        fehler.append(f"dBASE fields differ: {namen_h} / {namen_g}")
    lnr = namen_g.index("LNR")
    mit_lnr = [z for z in zeilen_g if z[lnr] != 0]
    if mit_lnr != zeilen_h:
        fehler.append(f"dBASE rows differ from the main program's: {len(mit_lnr)} / {len(zeilen_h)}")
    if open(os.path.join(g, "ez_eigentuemer.cpg"), "rb").read() != b"UTF-8":
        fehler.append("ez_eigentuemer.cpg does not say UTF-8")
    # shapelib reads the same number of records with the names of the input.
    if shutil.which("dbfdump"):
        r = subprocess.run(["dbfdump", os.path.join(g, "ez_eigentuemer.dbf")], capture_output=True)
        text = r.stdout.decode("utf-8", "replace")
        saetze = [z for z in text.splitlines()[1:] if z.strip()]
        if r.returncode != 0 or len(saetze) != len(zeilen_g):
            fehler.append(f"dbfdump: exit {r.returncode}, {len(saetze)} records, GDAL {len(zeilen_g)}")
        name = namen_g.index("NAME")
        for z in zeilen_g[:20]:
            if z[name] and z[name] not in text:
                fehler.append(f"dbfdump does not show the name {z[name]!r}")
    # Every owner of the input is in the table, by key.
    schluessel = set()
    for d in sorted(os.listdir(EIG)):
        if d.startswith("EIG"):
            for z in open(os.path.join(EIG, d), encoding="utf-8-sig").read().splitlines()[1:]:
                f = z.split(";")
                schluessel.add((int(f[1]), int(f[2]), int(f[3] or 0)))
    gb, ez = namen_g.index("GB"), namen_g.index("EZ")
    if {(z[gb], z[ez], z[lnr]) for z in zeilen_g} != schluessel:
        fehler.append("dBASE table: the owners' keys are not those of the input")


def teilen(tmp):
    random.seed(21)
    kg = ["14168", "14169", "14173", "14174", "14175", "99999", "00001"]
    namen = {"14168": "Umbach", "14169": "Ursprung", "14173": "Gansbach", "14174": "Eichberg",
             "14175": "Hessendorf"}
    zeilen = []
    for i in range(5000):
        k = random.choice(kg)
        zeilen.append(f"{k}{i:>8} Zeile {i} Grünland".encode("cp1252"))
    ein = os.path.join(tmp, "register.txt")
    open(ein, "wb").write(b"\r\n".join(zeilen) + b"\r\n")
    aus = os.path.join(tmp, "teil")
    os.makedirs(aus)
    grundolin("split", ein, aus)
    summe = 0
    for k in kg:
        datei = os.path.join(aus, namen.get(k, "Fehler") + ".txt")
        erwartet = [z for z in zeilen if z[:5].decode() == k] if k in namen else \
            [z for z in zeilen if z[:5].decode() not in namen]
        if k not in namen and k != "99999":
            continue
        inhalt = open(datei, "rb").read().split(b"\r\n")[:-1]
        if inhalt != erwartet:
            fehler.append(f"split: {datei} does not hold the lines of {k} in input order")
        summe += len(inhalt)
    if summe != len(zeilen):
        fehler.append(f"split: {summe} lines written of {len(zeilen)}")
    if sorted(os.listdir(aus)) != sorted([v + ".txt" for v in namen.values()] + ["Fehler.txt"]):
        fehler.append(f"split: files {sorted(os.listdir(aus))}")


def vereinigen(tmp):
    random.seed(22)
    baum = os.path.join(tmp, "baum")
    erwartet = b"\xef\xbb\xbf"
    # The search takes the folder, then its subfolders in name order.
    for ordner, n in (("", 2), ("a", 3), ("a/x", 1), ("b", 2)):
        o = os.path.join(baum, ordner)
        os.makedirs(o, exist_ok=True)
        for i in range(n):
            z = [f"{14168 + i}{random.randint(1, 99999):>5}{j:>5}   1 Ölberger_Ä_{ordner}".encode()
                 for j in range(random.randint(1, 50))]
            open(os.path.join(o, f"EIG{i}.ASC"), "wb").write(b"\r\n".join(z) + b"\r\n")
    # In the order of the search: breadth-first, each folder's files and subfolders by name.
    def liste(wurzel):
        r, ordner = [], [wurzel]
        while ordner:
            o = ordner.pop(0)
            eintraege = sorted(os.listdir(o))
            r += [os.path.join(o, e) for e in eintraege if os.path.isfile(os.path.join(o, e))]
            ordner += [os.path.join(o, e) for e in eintraege if os.path.isdir(os.path.join(o, e))]
        return r
    for d in liste(baum):
        erwartet += open(d, "rb").read()
    ziel = os.path.join(tmp, "Eig.txt")
    grundolin("merge-eig", baum, ziel)
    if open(ziel, "rb").read() != erwartet:
        fehler.append("merge-eig: the result is not the concatenation of the files")
    # An output inside the tree that the search finds is refused, and nothing is written.
    innen = os.path.join(baum, "EIG_alle.ASC")
    open(innen, "wb").write(b"")
    r = grundolin("merge-eig", baum, innen, erwartet=1)
    if "zugleich" not in r.stderr or open(innen, "rb").read() != b"":
        fehler.append(f"merge-eig onto one of its inputs not refused: {r.stderr}")


def aufruf(tmp):
    """Exit status as parzella-cli: 0 done, 1 failed, 2 usage or missing input."""
    grundolin("--help")
    grundolin(erwartet=2)
    grundolin("teile", "a", "b", erwartet=2)
    grundolin("dbase", "--unbekannt", EIG, tmp, erwartet=2)
    grundolin("dbase", os.path.join(tmp, "fehlt.CSV"), tmp, erwartet=2)
    grundolin("oracle", "--ordner", os.path.join(tmp, "fehlt"), tmp, erwartet=2)
    # A fixed-column line that does not convert fails the command by file and line.
    schlecht = os.path.join(tmp, "EIGschlecht.ASC")
    open(schlecht, "w", encoding="utf-8", newline="").write("14168141681234   1            1x           2Name_\r\n")
    r = grundolin("sqlserver", "--fest", schlecht, tmp, erwartet=1)
    if "EIGschlecht.ASC, Zeile 1" not in r.stderr or "fehlerhafte Zeile" not in r.stderr:
        fehler.append(f"a damaged fixed-column line is not named: {r.stderr}")
    if os.path.exists(os.path.join(tmp, "EL_EIG_IMP.TXT")):
        fehler.append("a failed conversion left EL_EIG_IMP.TXT")


def main():
    try:
        from osgeo import ogr  # noqa: F401
    except ImportError:
        print("GDAL's Python module is missing")
        sys.exit(77)
    with tempfile.TemporaryDirectory() as tmp:
        vergleich_hauptprogramm(tmp)
        teilen(tmp)
        vereinigen(tmp)
        aufruf(tmp)
    if fehler:
        print("\n".join(fehler))
        sys.exit(1)
    print("Grundolin agrees with the main program and the readers")


main()
