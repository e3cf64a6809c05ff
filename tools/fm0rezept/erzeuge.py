#!/usr/bin/python3
"""Writes data/vorlagen/fm0_warehouse.schema, the recipe of the GeoMedia Access warehouse
templates ("FM0/DKM M28.mdb" ... "FM0/DKM Lambert.mdb"): the feature tables, the two
Punktindex tables, the catalogue (GAliasTable, GFeatures, FieldLookup,
AttributeProperties, GeometryProperties) and one coordinate-system row per template
whose parameters come from PROJ's EPSG definitions (through GDAL's osr).

Run with Debian's python3 (the one that imports GDAL) after changing a table here:
    /usr/bin/python3 tools/fm0rezept/erzeuge.py > data/vorlagen/fm0_warehouse.schema
tests/tools/fm0_pruefung.py compares the templates' coordinate systems with PROJ again."""
import sys
import uuid

from osgeo import osr

# (template, EPSG code)
VORLAGEN = [("DKM M28", 31254), ("DKM M28 BMN", 31257), ("DKM M31", 31255), ("DKM M31 BMN", 31258),
            ("DKM M34", 31256), ("DKM M34 BMN", 31259), ("DKM Lambert", 31287)]

# GeoMedia geometry types of GFeatures / GeometryProperties.
LINIE, FLAECHE, TEXT, PUNKT = 1, 2, 5, 10
# Field types of AttributeProperties (the data-access type codes).
TYPEN = {"ja/nein": 1, "byte": 2, "integer": 3, "long": 4, "single": 6, "double": 7, "datum": 8, "text": 10,
         "langbinaer": 11, "memo": 12}

# name, geometry type (None: no feature table), columns (name, recipe type, description)
TABELLEN = [
    ("PG", FLAECHE, [("ÖSTZ", "long", "Gemeindekennziffer"), ("Name", "text 100", "Name der politischen Gemeinde"),
                     ("Fläche", "double", "Fläche in m²")]),
    ("KG", FLAECHE, [("Name", "text 100", "Name der Katastralgemeinde"), ("PG", "text 10", "Gemeindekennziffer"),
                     ("Fläche", "double", "Fläche in m²")]),
    ("GST", FLAECHE, [("KG", "text 10", "Katastralgemeinde"), ("Nummer", "text 30", "Grundstücksnummer"),
                      ("GB", "long", "Grundbuch"), ("EZ", "long", "Einlagezahl"),
                      ("Grenzkataster", "text 1", "G: im Grenzkataster"), ("GFN", "text 100", "Grundstücksfläche Stand"),
                      ("GFT", "text 100", "Grundstücksfläche Text"), ("Fläche", "double", "Fläche in m²"),
                      ("GstNr", "text 40", "KG und Grundstücksnummer"), ("EzNr", "text 20", "Grundbuch und Einlagezahl"),
                      ("GDB_Fläche", "long", "Fläche laut Grundstücksdatenbank")]),
    ("GST_TEXT", TEXT, [("GST", "long", "Grundstück"), ("DKM_Typ", "text 2", "Art des Textes")]),
    ("GST_SYMBOL", PUNKT, [("GST", "long", "Grundstück"), ("DKM_Layer", "text 10", "DKM-Layer"),
                           ("DKM_Symbol", "text 10", "DKM-Symbol")]),
    ("NUTZ_FL", FLAECHE, [("GST", "long", "Grundstück"), ("NUTZ_AB", "long", "Nutzungsabschnitt"),
                          ("Nutzungsart", "text 255", "Nutzungsart"), ("Statistik", "long", "Statistikcode"),
                          ("Fläche", "double", "Fläche in m²")]),
    ("NUTZ_AB", None, [("GST", "long", "Grundstück"), ("Ben_art", "text 100", "Benützungsart"),
                       ("Nutzung", "text 100", "Nutzung"), ("Fl_ind", "text 5", "Flächenindikator"),
                       ("EMZ", "long", "Ertragsmesszahl"), ("BKZ", "double", "Bodenklimazahl"),
                       ("Fläche", "long", "Fläche in m²")]),
    ("SG", LINIE, [("GST", "long", "Grundstück")]),
    ("GP", PUNKT, [("Typ", "text 2", "Punkttyp"), ("Subtyp", "text 100", "Punktsymbol"),
                   ("DKM1", "text 100", "Punktnummer"), ("DKM2", "text 255", "Geschäftsfälle")]),
    ("FP", PUNKT, [("Typ", "text 2", "Punkttyp"), ("Subtyp", "text 100", "Punktsymbol"),
                   ("DKM1", "text 100", "Festpunktnummer"), ("DKM2", "text 255", "Festpunkttext")]),
    ("EZ_Eigentümer", None, [("GB", "text 5", "Grundbuch"), ("EZ", "text 5", "Einlagezahl"),
                             ("EzNr", "text 20", "Grundbuch und Einlagezahl"), ("LNR", "text 4", "Laufnummer"),
                             ("Zähler", "long", "Anteil Zähler"), ("Nenner", "long", "Anteil Nenner"),
                             ("Name", "text 255", "Name"), ("Vorname", "text 100", "Vorname"),
                             ("Adresse1", "text 255", "Adresse"), ("Adresse2", "text 255", "Adresse"),
                             ("Titel_vor", "text 50", "Titel"), ("Titel_nach", "text 50", "Titel"),
                             ("Geburtsdatum", "text 10", "Geburtsdatum"), ("ist_juristisch", "text 4", "juristische Person"),
                             ("Vertretung", "text 255", "Vertretung"), ("Registerart", "text 3", "Registerart"),
                             ("Registercode", "text 50", "Registercode")]),
]


def guid(name):
    return "{" + str(uuid.uuid5(uuid.NAMESPACE_URL, "parzella:fm0:" + name)).upper() + "}"


def koordinatensystem(code):
    s = osr.SpatialReference()
    if s.ImportFromEPSG(code) != 0:
        sys.exit(f"EPSG:{code} ist in PROJ nicht bekannt")
    p = lambda n: s.GetProjParm(n)
    lambert = s.GetAttrValue("PROJECTION") == "Lambert_Conformal_Conic_2SP"
    return {
        "CSNAME": s.GetName(), "EPSG": str(code), "PROJ": s.GetAttrValue("PROJECTION"),
        "A": repr(s.GetSemiMajor()), "RF": repr(s.GetInvFlattening()),
        "LON0": repr(p("central_meridian")), "LAT0": repr(p("latitude_of_origin")),
        "X0": repr(p("false_easting")), "Y0": repr(p("false_northing")),
        "K0": repr(1.0 if lambert else p("scale_factor")),
        "SP1": repr(p("standard_parallel_1")) if lambert else "", "SP2": repr(p("standard_parallel_2")) if lambert else "",
    }


def main():
    o = []
    w = o.append
    w("# The GeoMedia Access warehouse templates of the program folder, one per coordinate")
    w("# system: the feature tables the warehouse writer appends to (keys from the ID counters,")
    w("# geometry as GeoMedia blobs in \"Geometry\"), the Punktindex tables GP_INDX and FP_INDX")
    w("# with a unique first column, and the catalogue: GAliasTable names the feature catalogue")
    w("# GFeatures (one row per feature table with its primary geometry column), FieldLookup,")
    w("# AttributeProperties and GeometryProperties describe every column, GCoordSystem the")
    w("# coordinate system (parameters from PROJ's EPSG definitions).")
    w("#")
    w("# Written by tools/fm0rezept/erzeuge.py; change the tables there.")
    w("")
    for name, code in VORLAGEN:
        k = koordinatensystem(code)
        w(f"datei FM0/{name}.mdb")
        w(f"  wert CSGUID = {guid(name)}")
        for n, v in k.items():
            w(f"  wert {n} = {v}")
    w("")
    w("tabelle GAliasTable")
    w("  spalte TableType text 255")
    w("  spalte TableName text 255")
    w("  index GAliasTable_PK primaer : TableType")
    w("ende")
    w("")
    w("tabelle GFeatures")
    w("  spalte FeatureName text 255")
    w("  spalte GeometryType long")
    w("  spalte PrimaryGeometryFieldName text 255")
    w("  spalte FeatureDescription text 255")
    w("  index GFeatures_PK primaer : FeatureName")
    w("ende")
    w("")
    w("tabelle FieldLookup")
    w("  spalte IndexID long")
    w("  spalte FeatureName text 255")
    w("  spalte FieldName text 255")
    w("  index FieldLookup_PK primaer : IndexID")
    w("  index FieldLookup_Feld eindeutig : FeatureName, FieldName")
    w("ende")
    w("")
    w("tabelle AttributeProperties")
    w("  spalte IndexID long")
    w("  spalte IsKeyField ja/nein")
    w("  spalte FieldType long")
    w("  spalte FieldPrecision long")
    w("  spalte FieldFormat text 255")
    w("  spalte IsFieldDisplayable ja/nein")
    w("  spalte FieldDescription text 255")
    w("  index AttributeProperties_PK primaer : IndexID")
    w("ende")
    w("")
    w("tabelle GeometryProperties")
    w("  spalte IndexID long")
    w("  spalte PrimaryGeometryFlag ja/nein")
    w("  spalte GeometryType long")
    w("  spalte GCoordSystemGUID text 38")
    w("  spalte FieldDescription text 255")
    w("  index GeometryProperties_PK primaer : IndexID")
    w("ende")
    w("")
    w("tabelle GCoordSystem")
    w("  spalte CSGUID text 38")
    w("  spalte Name text 255")
    w("  spalte Description text 255")
    w("  spalte EPSG long")
    w("  spalte Projection text 100")
    w("  spalte EquatorialRadius double")
    w("  spalte InverseFlattening double")
    w("  spalte LonOfOrigin double")
    w("  spalte LatOfOrigin double")
    w("  spalte FalseX double")
    w("  spalte FalseY double")
    w("  spalte ScaleReductionFact double")
    w("  spalte StandPar1 double")
    w("  spalte StandPar2 double")
    w("  index GCoordSystem_PK primaer : CSGUID")
    w("ende")
    w("")
    for t, schluessel in (("GP_INDX", "text 50"), ("FP_INDX", "text 100")):
        w(f"tabelle {t}")
        w(f"  spalte Schluessel {schluessel}")
        w(f"  index {t}_PK primaer : Schluessel")
        w("ende")
        w("")
    for name, geo, spalten in TABELLEN:
        w(f"tabelle {name}")
        # The political communities carry no key of the counters: the file numbers them.
        w("  spalte ID long" + (" autowert" if name == "PG" else ""))
        for s, typ, _ in spalten:
            w(f"  spalte {s} {typ}")
        if geo is not None:
            w("  spalte Geometry langbinaer")
            w("  spalte Geometry_SK text 255")
        w(f"  index {name}_PK primaer : ID")
        if any(s == "GST" for s, _, _ in spalten):
            w(f"  index {name}_GST : GST")
        w("ende")
        w("")
    w("zeile GAliasTable")
    w("  TableType = INGRFeatures")
    w("  TableName = GFeatures")
    w("ende")
    for typ, tab in (("INGRFieldLookup", "FieldLookup"), ("INGRAttributeProperties", "AttributeProperties"),
                     ("INGRGeometryProperties", "GeometryProperties"), ("GCoordSystemTable", "GCoordSystem")):
        w("zeile GAliasTable")
        w(f"  TableType = {typ}")
        w(f"  TableName = {tab}")
        w("ende")
    w("")
    w("zeile GCoordSystem")
    w("  CSGUID = ${CSGUID}")
    w("  Name = ${CSNAME}")
    w("  Description = EPSG:${EPSG}")
    for s, v in (("EPSG", "EPSG"), ("Projection", "PROJ"), ("EquatorialRadius", "A"), ("InverseFlattening", "RF"),
                 ("LonOfOrigin", "LON0"), ("LatOfOrigin", "LAT0"), ("FalseX", "X0"), ("FalseY", "Y0"),
                 ("ScaleReductionFact", "K0"), ("StandPar1", "SP1"), ("StandPar2", "SP2")):
        w(f"  {s} = ${{{v}}}")
    w("ende")
    w("")
    nr = 0
    for name, geo, spalten in TABELLEN:
        if geo is not None:
            w("zeile GFeatures")
            w(f"  FeatureName = {name}")
            w(f"  GeometryType = {geo}")
            w("  PrimaryGeometryFieldName = Geometry")
            w(f"  FeatureDescription = DKM {name}")
            w("ende")
        felder = [("ID", "long", "Schlüssel")] + spalten
        if geo is not None:
            felder.append(("Geometry", None, "Geometrie"))
        for s, typ, beschreibung in felder:
            nr += 1
            w("zeile FieldLookup")
            w(f"  IndexID = {nr}")
            w(f"  FeatureName = {name}")
            w(f"  FieldName = {s}")
            w("ende")
            if typ is None:
                w("zeile GeometryProperties")
                w(f"  IndexID = {nr}")
                w("  PrimaryGeometryFlag = ja")
                w(f"  GeometryType = {geo}")
                w("  GCoordSystemGUID = ${CSGUID}")
                w(f"  FieldDescription = {beschreibung}")
                w("ende")
                continue
            art = typ.split()[0]
            w("zeile AttributeProperties")
            w(f"  IndexID = {nr}")
            w(f"  IsKeyField = {'ja' if s == 'ID' else 'nein'}")
            w(f"  FieldType = {TYPEN[art]}")
            w(f"  FieldPrecision = {typ.split()[1] if art == 'text' else (2 if art in ('double', 'single') else 0)}")
            w(f"  FieldFormat = {'General Number' if art in ('double', 'single', 'long') else ''}")
            w("  IsFieldDisplayable = ja")
            w(f"  FieldDescription = {beschreibung}")
            w("ende")
    sys.stdout.write("\n".join(o) + "\n")


main()
