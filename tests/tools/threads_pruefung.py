#!/usr/bin/python3
"""Runs the same batch scripts with one, two and three threads and compares what they
leave: every output file byte for byte (drawings, shapefiles, load files, side files,
MaxID.TAB), the GeoPackage table by table, the protocol line by line and the exit
status. A run with workers (and the sheet analysis reading ahead on as many threads)
must be indistinguishable from the serial one: on clean data, on data with structure
faults, with the land-register join, over shapefiles, and with a community without a
drawing in the middle of the selection.

Run by ctest:  threads_pruefung.py PATH-TO-PARZELLA-CLI PATH-TO-DKMGEN"""
import os
import re
import sqlite3
import subprocess
import sys
import tempfile

CLI, DKMGEN = sys.argv[1], sys.argv[2]
KGS = ["14168:Umbach", "14169:Ursprung", "14173:Gansbach", "14174:Eichberg"]
THREADS = [1, 2, 3]
fehler = []


def erzeuge(ordner, *zusatz):
    args = [DKMGEN, "--out", ordner, "--seed", "11", "--parcels", "250", "--formats", "sheets,kg,gdb,shape"]
    for kg in KGS:
        args += ["--kg", kg]
    subprocess.run(args + list(zusatz), check=True, capture_output=True)


def skript(modus, eingabe, gdb, ziele, auswahl=None):
    # THREADS before the analysis, which reads its sheets on as many threads.
    zeilen = [f"MODUS\t{modus}", f"PFAD\t{eingabe}", "PARAM\tTHREADS\t%2", "KGANALYSE",
              "PARAM\tSTICHTAGSDATEN\tTRUE", "PARAM\tDXFFEHLERDAT\tTRUE"]
    if gdb:
        zeilen += ["PARAM\tGDBCSV\tTRUE", f"GDB_GST\t{gdb}", f"GDB_EIG\t{gdb}"]
    ordner = {"DXF": "DXFPFAD\t%3/DXF/", "SHAPE": "SHAPEPFAD\t%3/SHP/", "SPATIAL": "SPATIALPFAD\t%3/SDO/",
              "SQLSERVER": "SQLSERVERPFAD\t%3/SQL/", "GEOPACKAGE": "GEOPACKAGEDATEI\t%3/Parzella.gpkg"}
    if auswahl:
        zeilen += ["BEGINN_KGLISTE", ",".join(auswahl), "ENDE_KGLISTE"]
    zeilen += [ordner[z] for z in ziele]
    zeilen += ["TOPO\t" + " ".join(ziele), "PROTOKOLL\t%3/Protokoll.txt"]
    return "\r\n".join(zeilen) + "\r\n"


def gpkg_inhalt(pfad):
    """Every table's rows in order; the time stamps of gpkg_contents say when, not what."""
    db = sqlite3.connect(pfad)
    inhalt = []
    for (name,) in db.execute("select name from sqlite_master where type = 'table' order by name"):
        if name.startswith("rtree_") or name == "sqlite_sequence":
            continue
        spalten = [r[1] for r in db.execute(f'pragma table_info("{name}")') if r[1] != "last_change"]
        liste = ", ".join(f'"{s}"' for s in spalten)
        inhalt.append((name, db.execute(f'select {liste} from "{name}" order by rowid').fetchall()))
    db.close()
    return inhalt


def ergebnis(ordner):
    """File name -> content; the GeoPackage by its tables, the protocol without the
    reading of the settings file's place."""
    r = {}
    for wurzel, _, dateien in os.walk(ordner):
        for d in dateien:
            pfad = os.path.join(wurzel, d)
            name = os.path.relpath(pfad, ordner)
            if d in (".parzella.lock", "registry.ini", "lauf.txt") or d.endswith(".log"):
                continue
            if d.endswith(".gpkg"):
                r[name] = gpkg_inhalt(pfad)
            else:
                r[name] = open(pfad, "rb").read()
    return r


def vergleiche(fall, tmp, text, erwartet_status):
    with open(os.path.join(tmp, "lauf.txt"), "w", encoding="cp1252", newline="") as f:
        f.write(text)
    ergebnisse = {}
    for t in THREADS:
        aus = os.path.join(tmp, f"aus{t}")
        os.makedirs(aus)
        umgebung = dict(os.environ, PARZELLA_REGISTRY=os.path.join(tmp, f"registry{t}.ini"))
        r = subprocess.run([CLI, os.path.join(tmp, "lauf.txt"), "_x", str(t), aus], env=umgebung,
                           capture_output=True, text=True, timeout=300)
        if r.returncode != erwartet_status:
            fehler.append(f"{fall}, {t} Threads: Status {r.returncode} statt {erwartet_status}\n{r.stdout}{r.stderr}")
        ergebnisse[t] = ergebnis(aus)
    basis = ergebnisse[THREADS[0]]
    if not any(n.startswith("DXF") for n in basis):
        fehler.append(f"{fall}: der serielle Lauf schrieb keine Zeichnungen: {sorted(basis)}")
    for t in THREADS[1:]:
        e = ergebnisse[t]
        if sorted(e) != sorted(basis):
            fehler.append(f"{fall}, {t} Threads: andere Dateien: {sorted(set(e) ^ set(basis))}")
        for name in sorted(set(e) & set(basis)):
            if e[name] != basis[name]:
                fehler.append(f"{fall}, {t} Threads: {name} weicht vom seriellen Lauf ab")
    return basis


def main():
    with tempfile.TemporaryDirectory() as tmp:
        sauber = os.path.join(tmp, "sauber")
        erzeuge(sauber)
        fehlerhaft = os.path.join(tmp, "fehlerhaft")
        erzeuge(fehlerhaft, "--fault", "gap,missing-number,crossing-line")
        # A damaged drawing fails the analysis already; a community of the selection
        # without its drawing fails when its turn to be read comes.
        ohne = "14170"
        auswahl = ["14168", "14169", ohne, "14173", "14174"]

        faelle = [
            ("Blätter mit Grundbuch", sauber, skript("DXF", "%1/MBL", "%1/GDB/CSV",
                                                     ["DXF", "SHAPE", "SPATIAL", "SQLSERVER", "GEOPACKAGE"]), 0),
            ("KG-Zeichnungen", sauber, skript("DXF_KG", "%1/KG", None, ["DXF", "SHAPE", "GEOPACKAGE"]), 0),
            ("Shapedateien mit Grundbuch", sauber, skript("SHAPE", "%1/SHP", "%1/GDB/CSV", ["DXF", "SHAPE"]), 0),
            ("Blätter mit Strukturfehlern", fehlerhaft, skript("DXF", "%1/MBL", None, ["DXF", "SHAPE"]), 0),
            ("KG ohne Zeichnung", sauber, skript("DXF_KG", "%1/KG", None, ["DXF", "SHAPE"], auswahl), 1),
        ]
        for i, (fall, lieferung, text, status) in enumerate(faelle):
            ordner = os.path.join(tmp, f"fall{i}")
            os.makedirs(ordner)
            basis = vergleiche(fall, ordner, text.replace("%1", lieferung), status)
            protokoll = next((basis[n] for n in basis if n.startswith("Protokoll")), b"")
            if status == 0 and b"bearbeite KG:" not in protokoll:
                fehler.append(f"{fall}: kein Protokoll des Laufs")
            if fall == "Blätter mit Strukturfehlern" and b"Strukturfehler" not in protokoll:
                fehler.append(f"{fall}: die eingebauten Fehler fehlen im Protokoll")
            if fall == "KG ohne Zeichnung":
                if f"nicht gelesen: {ohne}".encode() not in protokoll:
                    fehler.append(f"{fall}: die KG {ohne} fehlt unter \"nicht gelesen\"")
                if sum(1 for n in basis if n.endswith(".DXF")) != 4:
                    fehler.append(f"{fall}: nicht die Zeichnungen der vier anderen KG: {sorted(basis)}")
    for f in fehler:
        print(f)
    print(f"{len(fehler)} Abweichungen")
    return 1 if fehler else 0


if __name__ == "__main__":
    sys.exit(main())
