#!/usr/bin/python3
"""Writes data/vorlagen/pgdb_geodatabase.schema, the recipe of the personal geodatabase
templates ("Shape/DKM M28.mdb" ... "Shape/DKM Lambert.mdb"): the feature classes with
their object ID index "FDO_OBJECTID" and their grid spatial-index tables, the land-use
sections and owners tables, the Punktindex tables GDB_INDX_GP and GDB_INDX_FP with a
unique first column, and the geodatabase catalogue (GDB_GeomColumns with one row per
feature class and an empty extent, GDB_SpatialRefs with the coordinate system as ESRI
WKT from PROJ's EPSG definitions, GDB_ObjectClasses, GDB_FeatureClasses, GDB_Release).

Run with Debian's python3 (the one that imports GDAL) after changing a table here:
    /usr/bin/python3 tools/pgdbrezept/erzeuge.py > data/vorlagen/pgdb_geodatabase.schema
tests/tools/pgdb_pruefung.py compares the templates' coordinate systems with PROJ again."""
from osgeo import osr

# (template, EPSG code)
VORLAGEN = [("DKM M28", 31254), ("DKM M28 BMN", 31257), ("DKM M31", 31255), ("DKM M31 BMN", 31258),
            ("DKM M34", 31256), ("DKM M34 BMN", 31259), ("DKM Lambert", 31287)]

# Geometry types of GDB_GeomColumns and GDB_FeatureClasses.
PUNKT, LINIE, FLAECHE = 1, 3, 4

# name, geometry type (None: a table without geometry), grid cell size (m), columns
TABELLEN = [
    ("DKM_POL_GEM", FLAECHE, 5000, [("PG", "long"), ("NAME", "text 100"), ("FLAECHE", "double")]),
    ("DKM_KAT_GEM", FLAECHE, 2000, [("KG", "long"), ("NAME", "text 100"), ("PG", "text 10"), ("FLAECHE", "double")]),
    ("DKM_GST", FLAECHE, 100, [("GST", "long"), ("KG", "text 10"), ("NUMMER", "text 30"), ("GB", "long"),
                               ("EZ", "long"), ("G", "text 1"), ("GFN", "text 100"), ("GFT", "text 100"),
                               ("FLAECHE", "double"), ("GSTNR", "text 40"), ("EZNR", "text 20")]),
    ("DKM_GST_SYMBOL", PUNKT, 100, [("GST", "long"), ("DKM_LAYER", "text 50"), ("DKM_SYMBOL", "text 50"),
                                    ("DREHUNG", "double"), ("SYMB_TEXT", "text 10")]),
    ("DKM_GST_TEXT", PUNKT, 100, [("GST", "long"), ("DKM_TYP", "text 2"), ("DREHUNG", "double"),
                                  ("TEXT_", "text 255")]),
    ("DKM_NUTZ_FL", FLAECHE, 100, [("GST", "long"), ("NUTZUNGSART", "text 255"), ("STATISTIK", "long"),
                                   ("FLAECHE", "double")]),
    ("GB_NUTZUNGSABSCHNITT", None, 0, [("GST", "long"), ("BENUETZUNGSART", "text 100"), ("NUTZUNG", "text 100"),
                                       ("FLAECHENINDIKATOR", "text 10"), ("EMZ", "long"), ("BKZ", "double"),
                                       ("FLAECHE", "long")]),
    ("DKM_SG", LINIE, 100, [("GST", "long")]),
    ("DKM_GRENZPUNKT", PUNKT, 100, [("TYP", "text 2"), ("SUBTYP", "text 100"), ("NUMMER", "text 50"),
                                    ("KG_VHW", "text 255"), ("OFF_RECHTS", "double"), ("OFF_HOCH", "double")]),
    ("DKM_FESTPUNKT", PUNKT, 100, [("TYP", "text 2"), ("SUBTYP", "text 100"), ("NUMMER", "text 50"),
                                   ("KG", "long"), ("KZ", "text 255"), ("HOEHE", "double")]),
    ("GB_EIGENTUEMER", None, 0, [("GB", "text 5"), ("EZ", "text 5"), ("EZNR", "text 20"), ("LNR", "text 4"),
                                 ("ZAEHLER", "long"), ("NENNER", "long"), ("NAME", "text 255"),
                                 ("VORNAME", "text 255"), ("TITEL_VOR", "text 100"), ("TITEL_NACH", "text 100"),
                                 ("GEBURTSDATUM", "text 20"), ("ADRESSE1", "text 255"), ("ADRESSE2", "text 255"),
                                 ("IST_JURISTISCH", "text 10"), ("VERTRETUNG", "text 255"),
                                 ("REGISTERART", "text 50"), ("REGISTERCODE", "text 50")]),
]

# Class identifiers the geodatabase catalogue gives feature classes and plain tables.
CLSID_FEATURE = "{52353152-891A-11D0-BEC6-00805F7C4268}"
CLSID_TABELLE = "{7A566981-C114-11D2-8A28-006097AFF44E}"

# The storage domain of every class: origin and resolution (1/10 mm).
FALSE_X, FALSE_Y, XY_UNITS = -5623200, -10002100, 10000


def esri_wkt(epsg):
    srs = osr.SpatialReference()
    if srs.ImportFromEPSG(epsg) != 0:
        raise SystemExit(f"EPSG:{epsg} ist in PROJ nicht bekannt")
    return srs.ExportToWkt(["FORMAT=WKT1_ESRI"])


def main():
    out = []
    w = out.append
    w("# The personal geodatabase templates of the program folder, one per coordinate system:")
    w("# every feature class the geodatabase writer appends to (object ID, shape column SHAPE,")
    w("# index FDO_OBJECTID, grid spatial-index table <class>_SHAPE_Index), the land-use")
    w("# sections and owners tables, the Punktindex tables GDB_INDX_GP and GDB_INDX_FP, and the")
    w("# catalogue: GDB_GeomColumns (one row per class, extent empty: least above greatest),")
    w("# GDB_SpatialRefs (the coordinate system as ESRI WKT from PROJ's EPSG definitions),")
    w("# GDB_ObjectClasses, GDB_FeatureClasses and GDB_Release.")
    w("#")
    w("# Written by tools/pgdbrezept/erzeuge.py; change the tables there.")
    w("")
    for name, epsg in VORLAGEN:
        w(f"datei Shape/{name}.mdb")
        w(f"  wert EPSG = {epsg}")
        w(f"  wert SRTEXT = {esri_wkt(epsg)}")
    w("")
    w("tabelle GDB_GeomColumns")
    for s, t in [("TableName", "text 255"), ("FieldName", "text 255"), ("ShapeType", "long"),
                 ("ExtentLeft", "double"), ("ExtentBottom", "double"), ("ExtentRight", "double"),
                 ("ExtentTop", "double"), ("IdxOriginX", "double"), ("IdxOriginY", "double"),
                 ("IdxGridSize", "double"), ("SRID", "long"), ("HasZ", "ja/nein"), ("HasM", "ja/nein")]:
        w(f"  spalte {s} {t}")
    w("  index GDBGeomColumns_PK primaer : TableName, FieldName")
    w("ende")
    w("")
    w("tabelle GDB_SpatialRefs")
    w("  spalte SRID long autowert")
    w("  spalte SRTEXT memo")
    for s in ["FalseX", "FalseY", "XYUnits", "FalseZ", "ZUnits", "FalseM", "MUnits"]:
        w(f"  spalte {s} double")
    w("  index GDBSpatialRefs_PK primaer : SRID")
    w("ende")
    w("")
    w("tabelle GDB_ObjectClasses")
    for s, t in [("ID", "long autowert"), ("DatasetID", "long"), ("Name", "text 160"), ("Owner", "text 160"),
                 ("DatabaseName", "text 32"), ("CLSID", "text 38"), ("EXTCLSID", "text 38"),
                 ("EXTPROPS", "langbinaer"), ("AliasName", "text 160"), ("SubtypeField", "text 255")]:
        w(f"  spalte {s} {t}")
    w("  index GDBObjectClasses_PK primaer : ID")
    w("  index GDBObjectClasses_Name eindeutig : Name")
    w("ende")
    w("")
    w("tabelle GDB_FeatureClasses")
    for s, t in [("ObjectClassID", "long"), ("FeatureType", "long"), ("GeometryType", "long"),
                 ("ShapeField", "text 255"), ("GeomNetworkID", "long"), ("GraphID", "long")]:
        w(f"  spalte {s} {t}")
    w("  index GDBFeatureClasses_PK primaer : ObjectClassID")
    w("ende")
    w("")
    w("tabelle GDB_Release")
    w("  spalte Major long")
    w("  spalte Minor long")
    w("  spalte Bugfix long")
    w("ende")
    w("")
    w("zeile GDB_Release")
    w("  Major = 3")
    w("  Minor = 0")
    w("  Bugfix = 0")
    w("ende")
    w("")
    w("zeile GDB_SpatialRefs")
    w("  SRTEXT = ${SRTEXT}")
    w(f"  FalseX = {FALSE_X}")
    w(f"  FalseY = {FALSE_Y}")
    w(f"  XYUnits = {XY_UNITS}")
    w("  FalseZ = -100000")
    w("  ZUnits = 10000")
    w("  FalseM = -100000")
    w("  MUnits = 10000")
    w("ende")
    for klasse, (name, geom, zelle, spalten) in enumerate(TABELLEN, start=1):
        w("")
        w(f"tabelle {name}")
        w("  spalte OBJECTID long autowert")
        if geom is not None:
            w("  spalte SHAPE langbinaer")
        for s, t in spalten:
            w(f"  spalte {s} {t}")
        w("  index FDO_OBJECTID primaer : OBJECTID")
        w("ende")
        w("")
        w("zeile GDB_ObjectClasses")
        w("  DatasetID = -1")
        w(f"  Name = {name}")
        w(f"  CLSID = {CLSID_FEATURE if geom is not None else CLSID_TABELLE}")
        w(f"  AliasName = {name}")
        w("ende")
        if geom is None:
            continue
        w("")
        w(f"tabelle {name}_SHAPE_Index")
        for s in ["IndexedObjectId", "MinGX", "MinGY", "MaxGX", "MaxGY"]:
            w(f"  spalte {s} long")
        w("  index FDO_IndexedObjectId : IndexedObjectId")
        w("  index FDO_Raster : MinGX, MinGY")
        w("ende")
        w("")
        w("zeile GDB_FeatureClasses")
        w(f"  ObjectClassID = {klasse}")
        w("  FeatureType = 1")
        w(f"  GeometryType = {geom}")
        w("  ShapeField = SHAPE")
        w("  GeomNetworkID = 0")
        w("  GraphID = 0")
        w("ende")
        w("")
        w("# the extent starts empty (least above greatest); the writer widens it")
        w("zeile GDB_GeomColumns")
        w(f"  TableName = {name}")
        w("  FieldName = SHAPE")
        w(f"  ShapeType = {geom}")
        w("  ExtentLeft = 1")
        w("  ExtentBottom = 1")
        w("  ExtentRight = 0")
        w("  ExtentTop = 0")
        w(f"  IdxOriginX = {FALSE_X}")
        w(f"  IdxOriginY = {FALSE_Y}")
        w(f"  IdxGridSize = {zelle}")
        w("  SRID = 1")
        w("  HasZ = nein")
        w("  HasM = nein")
        w("ende")
    for name, laenge in [("GDB_INDX_GP", 50), ("GDB_INDX_FP", 255)]:
        w("")
        w(f"tabelle {name}")
        w(f"  spalte SCHLUESSEL text {laenge}")
        w(f"  index {name}_PK primaer : SCHLUESSEL")
        w("ende")
    print("\n".join(out))


if __name__ == "__main__":
    main()
