#!/usr/bin/env python3
"""Cuts the fuzz targets' seed corpora (fuzz/korpus/<target>/) from the test fixtures.

Each seed is a few KB: drawings keep a short header and a spread of entity kinds, so
that every handler of the readers is reached from the start. A seed begins with the
option byte of its target (see the targets' sources). Run from the repository root;
the corpora are committed, so this is needed only when the fixtures change.
"""
import os
import struct

BASIS = "tests/fixtures/dkm/basis"
KORPUS = "fuzz/korpus"
GRENZE = 4096


EINSTELLUNGEN = """[SOFTWARE\\Orvanto\\Parzella\\Allgemein]
TextTab=TEXTKONVERTIERUNG.TAB
nurMSDOS=TRUE
DezTrennerImp=.
[SOFTWARE\\Orvanto\\Parzella\\Topologie]
MinAbstand=0,01
SnapToleranz=0,0005
KommaExp=3
[SOFTWARE\\Orvanto\\Koordinatensystem]
VERSION_3=TRUE
SRID_28=31254
SRID_131=31258
"""

KOORDINATEN_ALT = """; older file without a version mark
[SOFTWARE\\Orvanto\\Koordinatensystem]
SRID_34=abc
[SOFTWARE\\Orvanto\\Parzella\\Allgemein]
nurMSDOS=vielleicht
KommaExp=99
"""

SKRIPTE = {
    "modus-param": "MODUS\tDXF_KG\r\nPARAM\tKOMMAEXP\t2\r\nPARAM\tMINABSTAND\t0,5\r\nPARAM\tnurmsdos\tfalse\r\nRem Kommentar\r\n",
    "kgliste-topo": "BEGINN_KGLISTE\r\n  123 , 4711 ,, 999\r\n14168\r\nENDE_KGLISTE\r\nTOPO\tdxf,shape\r\nPROTOKOLL\tprot_DDMMYY.txt\r\n",
    "dateien": "PFAD\t%1\r\nSHAPEPFAD\tda\r\nLÖSCHE_DATEILISTE\r\nMODUS\tSHAPE\r\nKGANALYSE\r\nTOPO\r\n",
    "maxid": "PARAM\tALLE_ID\t7\r\nSCHREIBE_MAXID\tids\r\nLADE_MAXID\tids\r\nLÖSCHE_PRIMÄRSCHLÜSSEL\r\nMASTERLOAD\tml.txt\r\n",
}


def paare(pfad):
    zeilen = open(pfad, "rb").read().split(b"\r\n")
    return [(zeilen[i], zeilen[i + 1]) for i in range(0, len(zeilen) - 1, 2)]


def zeichnung(pfad, grenze=GRENZE, lf=False, alle=False):
    """HEADER with its extents only, then ENTITIES: one entity of each kind and layer,
    with its attributes or vertices, in file order, until the size limit."""
    p = paare(pfad)
    kopf = []
    gruppen = []
    abschnitt = None
    i = 0
    while i < len(p):
        code, wert = p[i][0].strip(), p[i][1]
        if code == b"2" and i > 0 and p[i - 1][1] == b"SECTION":
            abschnitt = wert
        if abschnitt == b"HEADER" and code == b"9" and wert in (b"$ACADVER", b"$EXTMIN", b"$EXTMAX"):
            j = i + 1
            while j < len(p) and p[j][0].strip() not in (b"9", b"0"):
                j += 1
            kopf += p[i:j]
            i = j
            continue
        if abschnitt == b"ENTITIES" and code == b"0" and wert not in (b"ENDSEC", b"ATTRIB", b"VERTEX", b"SEQEND"):
            j = i + 1
            while j < len(p) and not (p[j][0].strip() == b"0" and p[j][1] not in (b"ATTRIB", b"VERTEX", b"SEQEND")):
                j += 1
            gruppen.append(p[i:j])
            i = j
            continue
        i += 1
    gesehen = set()
    gewaehlt = []
    groesse = 0
    for g in gruppen:
        layer = next((w for c, w in g if c.strip() == b"8"), b"")
        block = next((w for c, w in g if c.strip() == b"2"), b"")
        art = (g[0][1], layer, block)
        laenge = sum(len(c) + len(w) + 4 for c, w in g)
        if (art in gesehen and not alle) or groesse + laenge > grenze:
            continue
        gesehen.add(art)
        gewaehlt += g
        groesse += laenge
    alle = [(b"  0", b"SECTION"), (b"  2", b"HEADER")] + kopf + [(b"  0", b"ENDSEC"), (b"  0", b"SECTION"),
                                                              (b"  2", b"ENTITIES")] + gewaehlt
    alle += [(b"  0", b"ENDSEC"), (b"  0", b"EOF")]
    ende = b"\n" if lf else b"\r\n"
    return b"".join(c + ende + w + ende for c, w in alle)


def schreibe(ziel, name, optionen, daten):
    os.makedirs(os.path.join(KORPUS, ziel), exist_ok=True)
    with open(os.path.join(KORPUS, ziel, name), "wb") as f:
        f.write(bytes([optionen]) + daten)


def main():
    mbl = os.path.join(BASIS, "MBL")
    kg = os.path.join(BASIS, "KG", "14168.dxf")
    blatt_klein = os.path.join(mbl, "G6936612.DXF")
    blatt_gross = os.path.join(mbl, "G6936614.DXF")
    # Pair reader: CR LF and LF line ends, both line readers, "," as decimal character.
    schreibe("dxf_paar", "blatt", 0, zeichnung(blatt_klein, 2048))
    schreibe("dxf_paar", "kg-msdos", 1, zeichnung(kg, 2048))
    schreibe("dxf_paar", "kg-lf", 0, zeichnung(kg, 2048, lf=True))
    schreibe("dxf_paar", "komma", 2, zeichnung(blatt_klein, 1024).replace(b"000.", b"000,"))
    # Drawing reader: copy to the writer, clean-up, edge as community data, change data.
    schreibe("dxf_leser", "kg", 0x04, zeichnung(kg))
    schreibe("dxf_leser", "kg-bereinigen-rand", 0x1C, zeichnung(kg, 3000))
    schreibe("dxf_leser", "blatt-va", 0x20, zeichnung(blatt_gross))
    schreibe("dxf_leser", "blatt", 0x00, zeichnung(blatt_klein))
    # Sheet analysis: header only, and with the community polygons built.
    schreibe("blatt_analyse", "blatt", 0x00, zeichnung(blatt_klein))
    schreibe("blatt_analyse", "blatt-polygone", 0x04, zeichnung(blatt_klein, 8192, alle=True))
    schreibe("blatt_analyse", "blatt-gross-rand", 0x0C, zeichnung(blatt_gross))
    schreibe("blatt_analyse", "kg", 0x04, zeichnung(kg))
    # Settings files and batch scripts, written by hand.
    schreibe("registry", "einstellungen", 0, EINSTELLUNGEN.encode("utf-8"))
    schreibe("registry", "koordinaten-alt", 0, KOORDINATEN_ALT.encode("utf-8"))
    for name, skript in SKRIPTE.items():
        schreibe("batch", name, 0, skript.encode("cp1252"))
    # dBASE tables of the shapefile delivery.
    shp = os.path.join(BASIS, "SHP")
    for n in ("14168FPT_V2.dbf", "14168GST_V2.dbf", "14168NSY_V2.dbf", "14168VGG_V2.dbf"):
        schreibe("dbf_tabelle", n[:-4], 0, open(os.path.join(shp, n), "rb").read())
    # Shapefile records: index length, index, main file (the option byte is the first
    # byte of that length).
    for n in ("14168FPT_V2", "14168GST_V2", "14168NSL_V2"):
        haupt = open(os.path.join(shp, n + ".shp"), "rb").read()
        index = open(os.path.join(shp, n + ".shx"), "rb").read()
        daten = struct.pack("<I", len(index)) + index + haupt
        if len(daten) <= 3 * GRENZE:
            os.makedirs(os.path.join(KORPUS, "shape_satz"), exist_ok=True)
            with open(os.path.join(KORPUS, "shape_satz", n), "wb") as f:
                f.write(daten)


if __name__ == "__main__":
    main()
