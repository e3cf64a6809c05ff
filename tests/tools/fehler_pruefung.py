#!/usr/bin/python3
"""Runs Parzella on the generated community drawings with one injected fault each and
checks that the fault is reported where it belongs, and nothing else: the fault flags
of the protocol summary, the faulty community, and the error numbers of FEHLER.TXT.
Community 14169 carries no fault in any of the deliveries.

Run by ctest:  fehler_pruefung.py PATH-TO-PARZELLA-CLI SOURCE-DIR"""
import os
import subprocess
import sys
import tempfile

CLI, QUELLE = sys.argv[1], sys.argv[2]
FIXTURES = os.path.join(QUELLE, "tests", "fixtures", "dkm")

# Delivery -> (fault flags of the summary, communities listed as faulty, error numbers
# in FEHLER.TXT). In community drawings every position answers to the community being
# read, so a parcel without a valid number is that community's parcel fault: one
# without number is written as such (-120) and the land-use areas in it lack a parcel
# identity (-320); one with two numbers names both (-160). The gap leaves an open
# parcel ring (-111) and merges two parcels, whose numbers lose their parcel (-130);
# the community's label point falls into that merged parcel (-410). The run analyses
# the drawings first, as the program does before a run, so that the political
# community is identified.
ERWARTET = {
    "fault-gap": ({"GST", "NF"}, {"14168"}, {-111, -130, -310, -320, -330, -340, -410}),
    "fault-crossing-line": ({"GST", "NF"}, {"14168"}, {-111, -311}),
    "fault-missing-number": ({"GST"}, {"14168"}, {-120, -320}),
    "fault-two-numbers": ({"GST"}, {"14168"}, {-160}),
    "fault-stray-symbol": ({"NF"}, set(), {-330, -340}),
}


def lauf(lieferung, tmp):
    aus = os.path.join(tmp, "aus")
    protokoll = os.path.join(tmp, "protokoll.txt")
    skript = os.path.join(tmp, "lauf.txt")
    with open(skript, "w", encoding="cp1252", newline="\r\n") as f:
        f.write(f"MODUS\tDXF_KG\nPFAD\t{os.path.join(FIXTURES, lieferung, 'KG')}\nKGANALYSE\nBEGINN_KGLISTE\n14168, 14169\n"
                f"ENDE_KGLISTE\nPARAM\tDXFFEHLERDAT\tTRUE\nDXFPFAD\t{aus}\nTOPO\tDXF\nPROTOKOLL\t{protokoll}\n")
    umgebung = dict(os.environ, PARZELLA_REGISTRY=os.path.join(tmp, "registry.ini"))
    subprocess.run([CLI, skript], env=umgebung, capture_output=True, text=True, check=True)
    zeilen = open(protokoll, encoding="cp1252").read().splitlines()
    nummern = set()
    for zeile in open(os.path.join(aus, "FEHLER.TXT"), encoding="cp1252").read().splitlines():
        nummern.add(int(zeile.split("\t")[0]))
    # Files are written under temporary names and renamed when complete: none may stay.
    reste = sorted(n for n in os.listdir(aus) if ".tmp-" in n)
    return zeilen, nummern, reste


def main():
    fehler = []
    for lieferung, (soll_flags, soll_kgs, soll_nummern) in ERWARTET.items():
        with tempfile.TemporaryDirectory() as tmp:
            zeilen, nummern, reste = lauf(lieferung, tmp)
        flags = {z.split(": ", 1)[1] for z in zeilen if z.startswith("Strukturfehler: ")}
        kgs = {z.split(": ", 1)[1] for z in zeilen if z.startswith("Strukturfehler in KG: ")}
        if flags != soll_flags:
            fehler.append(f"{lieferung}: fault flags {sorted(flags)}, expected {sorted(soll_flags)}")
        if kgs != soll_kgs:
            fehler.append(f"{lieferung}: faulty communities {sorted(kgs)}, expected {sorted(soll_kgs)}")
        if reste:
            fehler.append(f"{lieferung}: temporary files left: {reste}")
        if nummern != soll_nummern:
            fehler.append(f"{lieferung}: error numbers {sorted(nummern)}, expected {sorted(soll_nummern)}")
    for f in fehler:
        print("FEHLER:", f)
    return 1 if fehler else 0


sys.exit(main())
