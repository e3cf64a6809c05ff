#!/usr/bin/env bash
# Whole-run benchmark: a map-sheet delivery of about 300 MB (five neighbouring communities
# of about 28,000 parcels each, generated here, not kept in the project) through
# parzella-cli with the sheet analysis and the drawing output, against GDAL's ogr2ogr
# converting the same drawings into one GeoPackage without any topology. Reports wall
# time and peak memory of both.
#
#   bench/lauf_dxf.sh [BUILD] [PARCELS-PER-COMMUNITY]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case "$build" in /*) ;; *) build="$top/$build" ;; esac
parzellen=${2:-32000}
arbeit=${PARZELLA_BENCH_DIR:-/tmp/parzella-bench-lauf}
lieferung="$arbeit/lieferung-$parzellen"

if [ ! -d "$lieferung/MBL" ]; then
  echo "erzeuge Lieferung ($parzellen Grundstücke je KG) ..."
  "$build/bin/dkmgen" --out "$lieferung" --seed 7 --parcels "$parzellen" \
    --kg 14168:Umbach --kg 14169:Ursprung --kg 14173:Gansbach --kg 14174:Eichberg --kg 14175:Hessendorf \
    --formats sheets
fi
blaetter=$(ls "$lieferung/MBL" | wc -l)
groesse=$(du -sm "$lieferung/MBL" | cut -f1)
echo "Lieferung: $blaetter Blätter, $groesse MB"

aus="$arbeit/aus"
rm -rf "$aus"
mkdir -p "$aus"
skript="$arbeit/lauf.txt"
printf 'MODUS\tDXF\r\nPFAD\t%s\r\nKGANALYSE\r\nDXFPFAD\t%s/DXF/\r\nTOPO\tDXF\r\nPROTOKOLL\t%s/Protokoll.txt\r\n' \
  "$lieferung/MBL" "$aus" "$aus" > "$skript"
export PARZELLA_REGISTRY="$arbeit/registry.ini"
/usr/bin/time -f "%e %M" -o "$arbeit/zeit-parzella" "$build/bin/parzella-cli" "$skript" > /dev/null || true
read -r p_zeit p_rss < "$arbeit/zeit-parzella"

# GDAL reads all drawings as one layer through a union VRT, so that one ogr2ogr process
# does the whole conversion.
gpkg="$aus/ogr2ogr.gpkg"
vrt="$arbeit/alle.vrt"
{
  echo '<OGRVRTDataSource><OGRVRTUnionLayer name="entities">'
  for f in "$lieferung"/MBL/*.DXF; do
    echo "<OGRVRTLayer name=\"entities\"><SrcDataSource>$f</SrcDataSource><SrcLayer>entities</SrcLayer></OGRVRTLayer>"
  done
  echo '</OGRVRTUnionLayer></OGRVRTDataSource>'
} > "$vrt"
/usr/bin/time -f "%e %M" -o "$arbeit/zeit-ogr" ogr2ogr -f GPKG "$gpkg" "$vrt" > /dev/null 2>&1
read -r o_zeit o_rss < "$arbeit/zeit-ogr"

echo "parzella-cli: ${p_zeit} s, Spitzenspeicher $((p_rss / 1024)) MB ($(grep -c . "$aus/Protokoll"*.txt) Protokollzeilen)"
echo "ogr2ogr:      ${o_zeit} s, Spitzenspeicher $((o_rss / 1024)) MB "
awk -v a="$p_zeit" -v b="$o_zeit" -v m="$p_rss" -v g="$groesse" \
  'BEGIN { printf "Verhältnis Zeit parzella/ogr2ogr: %.2f; Spitzenspeicher/Eingabe: %.2f\n", a / b, m / 1024 / g }'
