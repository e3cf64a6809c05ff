#!/usr/bin/python3
"""Runs Parzella with the land-register extracts over the generated deliveries: the
clean one and one with each kind of register fault, as map sheets, community drawings
and shapefiles, with the extracts in the CSV and the fixed-column layout. Every run must
report exactly the register faults its manifest names, per community, and nothing on
clean data; the map itself stays fault-free, and "NUTZ_AB.TXT" lists every section of
the extract once.

Run by ctest:  gdb_pruefung.py PATH-TO-PARZELLA-CLI SOURCE-DIR"""
import json
import os
import subprocess
import sys
import tempfile

CLI, QUELLE = sys.argv[1], sys.argv[2]
FIXTURES = os.path.join(QUELLE, "tests", "fixtures", "dkm")
LIEFERUNGEN = ["basis", "fault-gdb-missing-parcel", "fault-gdb-orphan-section", "fault-gdb-landuse",
               "fault-gdb-boundary-cadastre"]
EINGABEN = {  # input kind -> (MODUS, folder)
    "Blätter": ("DXF", "MBL"),
    "KG-Zeichnungen": ("DXF_KG", "KG"),
    "Shape": ("SHAPE", "SHP"),
}
MELDUNGEN = {"Grundstück <> GDB!", "GDB ohne eind. Grundstück!", "Nutzungsfläche ohne GDB!"}


def erwartet(lieferung):
    m = json.load(open(os.path.join(FIXTURES, lieferung, "manifest.json"), encoding="utf-8"))
    return {(f["kg"], f["report"]) for f in m.get("faults", []) if f["kind"].startswith("gdb-")}


def abschnitte(lieferung, kg):
    """Sections of the community in the CSV extract (header skipped)."""
    pfad = os.path.join(FIXTURES, lieferung, "GDB", "CSV", f"GST{kg}.CSV")
    zeilen = open(pfad, encoding="cp1252").read().splitlines()[1:]
    return sum(1 for z in zeilen if z.strip())


def lauf(lieferung, eingabe, layout, tmp):
    modus, ordner = EINGABEN[eingabe]
    aus = os.path.join(tmp, "aus")
    protokoll = os.path.join(tmp, "protokoll.txt")
    skript = os.path.join(tmp, "lauf.txt")
    gdb = os.path.join(FIXTURES, lieferung, "GDB", layout)
    with open(skript, "w", encoding="cp1252", newline="\r\n") as f:
        f.write(f"MODUS\t{modus}\nPFAD\t{os.path.join(FIXTURES, lieferung, ordner)}\nKGANALYSE\n"
                f"PARAM\tSTICHTAGSDATEN\tTRUE\nPARAM\tGDBCSV\t{'TRUE' if layout == 'CSV' else 'FALSE'}\n"
                f"GDB_GST\t{gdb}\nGDB_EIG\t{gdb}\nPARAM\tDXFATTDAT\tTRUE\nDXFPFAD\t{aus}\nTOPO\tDXF\n"
                f"PROTOKOLL\t{protokoll}\n")
    umgebung = dict(os.environ, PARZELLA_REGISTRY=os.path.join(tmp, "registry.ini"))
    r = subprocess.run([CLI, skript], env=umgebung, capture_output=True, text=True)
    if r.returncode != 0:
        return None, r.stdout + r.stderr, None
    name = protokoll if os.path.exists(protokoll) else protokoll.replace(".txt", "(fehlerfrei).txt")
    zeilen = open(name, encoding="cp1252").read().splitlines()
    # The register faults of each community: the protocol names the community before
    # its stages.
    gefunden, kg = set(), None
    for i, z in enumerate(zeilen):
        if z == "bearbeite KG:":
            kg = zeilen[i + 1]
        elif z in MELDUNGEN:
            gefunden.add((kg, z))
    na = open(os.path.join(aus, "NUTZ_AB.TXT"), encoding="cp1252").read().splitlines()
    return gefunden, zeilen, na


def main():
    fehler = []
    laeufe = 0
    for lieferung in LIEFERUNGEN:
        soll = erwartet(lieferung)
        for eingabe in EINGABEN:
            if not os.path.isdir(os.path.join(FIXTURES, lieferung, EINGABEN[eingabe][1])):
                continue
            for layout in ("CSV", "ASC"):
                fall = f"{lieferung} / {eingabe} / {layout}"
                laeufe += 1
                with tempfile.TemporaryDirectory() as tmp:
                    gefunden, zeilen, na = lauf(lieferung, eingabe, layout, tmp)
                if gefunden is None:
                    fehler.append(f"{fall}: run failed: {zeilen[-2000:]}")
                    continue
                if gefunden != soll:
                    fehler.append(f"{fall}: register faults {sorted(gefunden)}, expected {sorted(soll)}")
                struktur = [z for z in zeilen if z.startswith("Strukturfehler: ")]
                if struktur:
                    fehler.append(f"{fall}: map faults {struktur}")
                if bool(soll) != ("Strukturmangel: GDB" in zeilen):
                    fehler.append(f"{fall}: summary line 'Strukturmangel: GDB' wrong")
                sollNA = abschnitte(lieferung, "14168") + abschnitte(lieferung, "14169")
                if len(na) != sollNA or len({z.split("\t")[0] for z in na}) != len(na):
                    fehler.append(f"{fall}: NUTZ_AB.TXT has {len(na)} lines, expected {sollNA} distinct")
    for f in fehler:
        print("FEHLER:", f)
    print(f"{laeufe} Läufe geprüft, {len(fehler)} Fehler")
    return 1 if fehler or laeufe == 0 else 0


sys.exit(main())
