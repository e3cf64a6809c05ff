#!/usr/bin/python3
"""Runs Parzella with the SQL Server target over the generated delivery (community
drawings, with land register and owners) and checks the load set: every format file
agrees with the data file it loads (field count of every line, encoding, line ends),
every geometry is well-formed hexadecimal of the serialization with the run's SRID,
the parcels agree with the manifest, "LOAD.BAT" and "load.sh" name every file written,
and the password set for the run appears in no file.

Run by ctest:  sqlserver_pruefung.py PATH-TO-PARZELLA-CLI SOURCE-DIR"""
import json
import os
import re
import struct
import subprocess
import sys
import tempfile

CLI, QUELLE = sys.argv[1], sys.argv[2]
BASIS = os.path.join(QUELLE, "tests", "fixtures", "dkm", "basis")
GEHEIM = "Geh31m-nicht-in-Dateien"


def lauf(tmp, aus=None, pfad=None):
    aus = aus or os.path.join(tmp, "aus")
    skript = os.path.join(tmp, "lauf.txt")
    g = os.path.join(BASIS, "GDB", "CSV")
    with open(skript, "w", encoding="cp1252", newline="\r\n") as f:
        f.write(f"MODUS\tDXF_KG\nPFAD\t{pfad or os.path.join(BASIS, 'KG')}\nKGANALYSE\n")
        f.write(f"PARAM\tSTICHTAGSDATEN\tTRUE\nPARAM\tGDBCSV\tTRUE\nGDB_GST\t{g}\nGDB_EIG\t{g}\n")
        f.write(f"PARAM\tSQLSERVERUSER\tladen\nPARAM\tSQLSERVERPSWD\t{GEHEIM}\n")
        f.write(f"PARAM\tSQLSERVERSERVER\tdbhost\nPARAM\tSQLSERVERDATABASE\tdkm\n")
        f.write(f"SQLSERVERPFAD\t{aus}\nTOPO\tSQLSERVER\nPROTOKOLL\t{os.path.join(tmp, 'protokoll.txt')}\n")
    umgebung = dict(os.environ, PARZELLA_REGISTRY=os.path.join(tmp, "registry.ini"))
    r = subprocess.run([CLI, skript], env=umgebung, capture_output=True, text=True)
    return r.returncode, r.stdout + r.stderr, aus


def spalten(fmt):
    zeilen = open(fmt, encoding="ascii").read().splitlines()
    n = int(zeilen[1])
    felder = [z.split() for z in zeilen[2:2 + n]]
    return [(f[1], f[4], f[6]) for f in felder]


def geometrie(hexa, fehler, wo):
    if not re.fullmatch(r"(?:[0-9A-F]{2})+", hexa):
        fehler.append(f"{wo}: geometry is no upper-case hexadecimal text")
        return None
    b = bytes.fromhex(hexa)
    if len(b) < 6:
        fehler.append(f"{wo}: geometry of {len(b)} bytes")
        return None
    srid, version, eig = struct.unpack_from("<iBB", b, 0)
    if version not in (1, 2) or not eig & 0x04:
        fehler.append(f"{wo}: version {version}, properties {eig:#x}")
    if eig & 0x08 and len(b) != 22:
        fehler.append(f"{wo}: single point of {len(b)} bytes")
    return srid


def main():
    fehler = []
    with tempfile.TemporaryDirectory() as tmp:
        rc, ausgabe, aus = lauf(tmp)
        if rc != 0:
            print(ausgabe)
            print(open(os.path.join(tmp, "protokoll.txt"), encoding="cp1252", errors="replace").read()
                  if os.path.exists(os.path.join(tmp, "protokoll.txt")) else "")
            sys.exit(f"parzella-cli ended with {rc}")
        dateien = sorted(os.listdir(aus))
        daten = [d for d in dateien if d.endswith(".TXT")]
        bat = open(os.path.join(aus, "LOAD.BAT"), "rb").read().decode("cp1252")
        sh = open(os.path.join(aus, "load.sh"), encoding="utf-8").read()
        for d in dateien:
            if GEHEIM.encode() in open(os.path.join(aus, d), "rb").read():
                fehler.append(f"{d}: holds the password")
        if not bat.endswith("PAUSE\r\n"):
            fehler.append("LOAD.BAT does not end with PAUSE")
        srids = set()
        for d in daten:
            t = d[:-4]
            fmt = os.path.join(aus, t + ".fmt")
            if f".{t} in {t}.txt " not in bat or f" -f {t}.fmt " not in bat:
                fehler.append(f"LOAD.BAT does not load {d}")
            if f"in '{t}.TXT'" not in sh:
                fehler.append(f"load.sh does not load {d}")
            if not os.path.exists(fmt):
                fehler.append(f"{d}: no format file")
                continue
            sp = spalten(fmt)
            roh = open(os.path.join(aus, d), "rb").read()
            utf16 = sp[0][0] == "SQLNCHAR"
            text = roh.decode("utf-16-le" if utf16 else "cp1252")
            if text and not text.endswith("\r\n"):
                fehler.append(f"{d}: last line without CR LF")
            zeilen = text.split("\r\n")[:-1]
            for i, z in enumerate(zeilen, 1):
                f = z.split("\t")
                if len(f) != len(sp) or "\n" in z or "\r" in z:
                    fehler.append(f"{d} line {i}: {len(f)} fields, format file {len(sp)}")
                    break
                for (typ, term, name), wert in zip(sp, f):
                    if name == "GEOMETRY":
                        s = geometrie(wert, fehler, f"{d} line {i}")
                        if s is not None:
                            srids.add(s)
        for t in re.findall(r" ([\w.]+) in (\w+)\.txt ", bat):
            if t[0].split(".")[-1] != t[1] or t[1] + ".TXT" not in daten:
                fehler.append(f"LOAD.BAT loads {t[1]}.txt, which was not written")
        if '-P "%PARZELLA_SQLSERVER_PSWD%"' not in bat or "-U laden" not in bat:
            fehler.append("LOAD.BAT does not take the password from the environment")
        if len(srids) != 1:
            fehler.append(f"geometries with SRIDs {sorted(srids)}")
        manifest = json.load(open(os.path.join(BASIS, "manifest.json"), encoding="utf-8"))
        gst = open(os.path.join(aus, "GST_ATT.TXT"), encoding="cp1252").read().splitlines()
        nummern = sorted((z.split("\t")[3].zfill(5), z.split("\t")[2]) for z in gst)
        soll = sorted((p["kg"], p["number"]) for p in manifest["parcels"])
        if nummern != soll:
            fehler.append(f"GST_ATT: {len(nummern)} parcels, manifest {len(soll)}")
        # A folder that cannot be written fails the run, by name, before anything is written.
        datei = os.path.join(tmp, "datei")
        open(datei, "w").close()
        rc, ausgabe, _ = lauf(tmp, os.path.join(datei, "aus"))
        protokoll = ""
        for n in os.listdir(tmp):
            if n.startswith("protokoll"):
                protokoll += open(os.path.join(tmp, n), encoding="cp1252", errors="replace").read()
        if rc == 0 or os.path.join(datei, "aus") not in ausgabe + protokoll:
            fehler.append(f"unwritable folder: exit {rc}, folder not named")
        # A map text holding the field separator fails the run by the file's name and
        # leaves no line of its community that could shift the columns.
        kg = os.path.join(tmp, "kg")
        os.makedirs(kg, exist_ok=True)
        for n in os.listdir(os.path.join(BASIS, "KG")):
            inhalt = open(os.path.join(BASIS, "KG", n), "rb").read()
            open(os.path.join(kg, n), "wb").write(inhalt.replace(b"Hauptstra\xdfe", b"Haupt\tstra\xdfe"))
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
