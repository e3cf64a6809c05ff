#!/usr/bin/python3
"""Runs Parzella with the Oracle Spatial target over the generated delivery (community
drawings, with land register and owners) and checks the load set: every control file
agrees with the data file it loads (fields of every line, the geometry's header,
element triples and ordinates), every "_DIM.SQL" script holds a box around the data,
"LOAD.BAT" and "load.sh" load every data file and run every script, and the password
set for the run appears in no file.

Run by ctest:  spatial_pruefung.py PATH-TO-PARZELLA-CLI SOURCE-DIR"""
import os
import re
import subprocess
import sys
import tempfile

CLI, QUELLE = sys.argv[1], sys.argv[2]
BASIS = os.path.join(QUELLE, "tests", "fixtures", "dkm", "basis")
GEHEIM = "Geh31m-nicht-in-Dateien"


def lauf(tmp, aus=None, pfad=None, zusatz=""):
    aus = aus or os.path.join(tmp, "aus")
    skript = os.path.join(tmp, "lauf.txt")
    g = os.path.join(BASIS, "GDB", "CSV")
    with open(skript, "w", encoding="cp1252", newline="\r\n") as f:
        f.write(f"MODUS\tDXF_KG\nPFAD\t{pfad or os.path.join(BASIS, 'KG')}\nKGANALYSE\n{zusatz}")
        f.write(f"PARAM\tSTICHTAGSDATEN\tTRUE\nPARAM\tGDBCSV\tTRUE\nGDB_GST\t{g}\nGDB_EIG\t{g}\n")
        f.write(f"PARAM\tSDOUSER\tladen\nPARAM\tSDOPSWD\t{GEHEIM}\nPARAM\tSDOSERVICE\tdkm\n")
        f.write(f"SPATIALPFAD\t{aus}\nTOPO\tSPATIAL\nPROTOKOLL\t{os.path.join(tmp, 'protokoll.txt')}\n")
    umgebung = dict(os.environ, PARZELLA_REGISTRY=os.path.join(tmp, "registry.ini"))
    r = subprocess.run([CLI, skript], env=umgebung, capture_output=True, text=True)
    return r.returncode, r.stdout + r.stderr, aus


def felder(con):
    """Scalar fields before the geometry, and whether a geometry follows."""
    text = open(con, encoding="ascii").read()
    innen = text[text.index("(\n") + 2:]
    geo = "SDOGEOMETRY COLUMN OBJECT" in innen
    skalar = innen.split("SDOGEOMETRY")[0] if geo else innen
    return len([z for z in skalar.splitlines() if z.strip() and z.strip() != ")"]), geo


def main():
    fehler = []
    with tempfile.TemporaryDirectory() as tmp:
        rc, ausgabe, aus = lauf(tmp)
        if rc != 0:
            print(ausgabe)
            sys.exit(f"parzella-cli ended with {rc}")
        dateien = sorted(os.listdir(aus))
        bat = open(os.path.join(aus, "LOAD.BAT"), "rb").read().decode("cp1252")
        sh = open(os.path.join(aus, "load.sh"), encoding="utf-8").read()
        for d in dateien:
            if GEHEIM.encode() in open(os.path.join(aus, d), "rb").read():
                fehler.append(f"{d}: holds the password")
        if "UserID=laden/%PARZELLA_SDO_PSWD%@dkm " not in bat:
            fehler.append("LOAD.BAT does not take the password from the environment")
        for d in [d for d in dateien if d.endswith(".TXT")]:
            t = d[:-4]
            if f" Control=L{t}.con log=L{t}.log bad=L{t}.bad" not in bat or f" Control=L{t}.con " not in sh:
                fehler.append(f"the load scripts do not load {d}")
            con = os.path.join(aus, f"L{t}.con")
            if not os.path.exists(con):
                fehler.append(f"{d}: no control file")
                continue
            n, geo = felder(con)
            roh = open(os.path.join(aus, d), "rb").read()
            utf16 = roh.startswith(b"\xff\xfe")
            text = roh[2:].decode("utf-16-le") if utf16 else roh.decode("cp1252")
            if text and not text.endswith("\r\n"):
                fehler.append(f"{d}: last line without CR LF")
            for i, z in enumerate(text.split("\r\n")[:-1], 1):
                if not geo:
                    if len(z.split("|")) != n:
                        fehler.append(f"{d} line {i}: {len(z.split('|'))} fields, control file {n}")
                        break
                    continue
                m = re.fullmatch(r"(.*);((?:[-0-9.]+\|)+):", z)
                kopf = m.group(1).split("|") if m else []
                if not m or kopf[-1] != "" or (len(kopf) - 1 - n - 6) % 3 or len(kopf) - 1 - n - 6 < 3:
                    fehler.append(f"{d} line {i}: fields and geometry do not match the control file")
                    break
                g = kopf[n:n + 6]
                if g[0] not in ("2001", "2002", "2003", "2007") or g[2] not in ("LEER", "voll"):
                    fehler.append(f"{d} line {i}: geometry header {g}")
                    break
                elemente = [int(e) for e in kopf[n + 6:-1]]
                ordinaten = [float(o) for o in m.group(2).split("|")[:-1]]
                anzahl = len(ordinaten)
                if max(elemente[0::3]) > anzahl:
                    fehler.append(f"{d} line {i}: an element starts beyond the {anzahl} ordinates")
                    break
                # Oracle wants outer rings counterclockwise and holes clockwise.
                for k in range(0, len(elemente), 3):
                    if elemente[k + 1] not in (1003, 2003):
                        continue
                    bis = elemente[k + 3] - 1 if k + 3 < len(elemente) else anzahl
                    xy = ordinaten[elemente[k] - 1:bis]
                    flaeche = sum(xy[j] * xy[j + 3] - xy[j + 2] * xy[j + 1] for j in range(0, len(xy) - 2, 2))
                    if (flaeche > 0) != (elemente[k + 1] == 1003):
                        fehler.append(f"{d} line {i}: ring {k // 3 + 1} ({elemente[k + 1]}) runs the wrong way")
        for t in re.findall(r"Control=L(\w+)\.con", bat):
            if t + ".TXT" not in dateien:
                fehler.append(f"LOAD.BAT loads {t}.TXT, which was not written")
        for s in re.findall(r"@(\w+_DIM\.SQL)", bat):
            pfad = os.path.join(aus, s)
            if not os.path.exists(pfad):
                fehler.append(f"LOAD.BAT runs {s}, which was not written")
                continue
            z = open(pfad, encoding="cp1252", newline="").read().split("\r\n")
            if [x[:4] for x in z[:4]] != ["Rem "] * 4 or not z[4].startswith("execute ") or z[5:7] != ["commit;", "exit;"]:
                fehler.append(f"{s}: not the metadata script")
        for s in sorted(d for d in dateien if d.endswith("_DIM.SQL")):
            if f"@{s}" not in bat:
                fehler.append(f"LOAD.BAT does not run {s}")
        # A second run into the same folder appends to every data file but those of the
        # points, which the Punktindex of the first run already holds; the metadata
        # scripts keep the same box instead of growing by the margin again.
        vorher = {d: open(os.path.join(aus, d), "rb").read() for d in os.listdir(aus)}
        for d in ("gp_indx.dbf", "fp_indx.dbf", "PKT.TXT", "FP.TXT"):
            if not vorher.get(d):
                fehler.append(f"{d} missing or empty after the first run")
        rc, ausgabe, _ = lauf(tmp, aus, None, "PARAM\tSDOERSETZEN\tFALSE\n")
        if rc != 0:
            fehler.append(f"second run ended with {rc}")
        for d, alt in vorher.items():
            neu_ = open(os.path.join(aus, d), "rb").read()
            punkte = d.startswith(("PKT", "FP"))
            if d.endswith(".TXT") and alt and neu_ != (alt if punkte else alt + (alt[2:] if alt.startswith(b"\xff\xfe") else alt)):
                fehler.append(f"{d}: the second run did not append exactly its lines")
            if d.endswith("_DIM.SQL") and neu_ != alt:
                fehler.append(f"{d}: the box changed on a second run over the same data")
        # With "," as decimal character every number of the data files uses it: the
        # ordinates, rotations and heights, and no "." is left in a number.
        komma = os.path.join(tmp, "komma")
        rc, ausgabe, _ = lauf(tmp, komma, None, "PARAM\tSDODEZTRENNER\t,\n")
        if rc != 0:
            fehler.append(f"run with decimal comma ended with {rc}")
        for z in open(os.path.join(komma, "FP_ATT.TXT"), encoding="cp1252").read().splitlines():
            if "." in z.split("|")[7]:
                fehler.append(f"FP_ATT.TXT: height {z.split('|')[7]} not written with the decimal comma")
                break
        for d in ("GST_KF.TXT", "GST_SYMBOL.TXT"):
            text = open(os.path.join(komma, d), encoding="cp1252").read()
            # Dates keep their points: a number is a run of digits with one separator.
            if re.search(r"(?<![\d.])-?\d+\.\d+(?![\d.])", text) or not re.search(r"\d,\d", text):
                fehler.append(f"{d}: numbers not written with the decimal comma")
        # Part areas are not built: asking for them fails the run before it writes.
        tf = os.path.join(tmp, "tf")
        rc, ausgabe, _ = lauf(tmp, tf, None, "PARAM\tSDOTF\tTRUE\n")
        if rc == 0 or "Teilflächen" not in ausgabe or os.path.exists(os.path.join(tf, "GST_KF.TXT")):
            fehler.append(f"run with part areas: exit {rc}")
        # A map text holding the field separator fails the run by the file's name and
        # leaves no line of its community that could shift the columns.
        kg = os.path.join(tmp, "kg")
        os.makedirs(kg, exist_ok=True)
        for n in os.listdir(os.path.join(BASIS, "KG")):
            inhalt = open(os.path.join(BASIS, "KG", n), "rb").read()
            open(os.path.join(kg, n), "wb").write(inhalt.replace(b"Hauptstra\xdfe", b"Haupt|stra\xdfe"))
        schlecht = os.path.join(tmp, "schlecht")
        rc, ausgabe, _ = lauf(tmp, schlecht, kg)
        protokoll = "".join(open(os.path.join(tmp, n), encoding="cp1252", errors="replace").read()
                            for n in os.listdir(tmp) if n.startswith("protokoll"))
        if rc == 0 or "GST_TEXT.TXT" not in ausgabe + protokoll:
            fehler.append(f"separator in a text: exit {rc}, file not named")
        if os.path.exists(os.path.join(schlecht, "GST_TEXT.TXT")) and b"Haupt" in open(
                os.path.join(schlecht, "GST_TEXT.TXT"), "rb").read():
            fehler.append("separator in a text: its line was written")
    for f in fehler:
        print(f)
    sys.exit(1 if fehler else 0)


main()
