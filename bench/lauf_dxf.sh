#!/usr/bin/env bash
# Whole-run benchmark: a map-sheet delivery of about 300 MB (five neighbouring communities
# of about 28,000 parcels each, generated here, not kept in the project) through
# parzella-cli with the sheet analysis and the drawing output, against GDAL's ogr2ogr
# converting the same drawings into one GeoPackage without any topology. The two run as
# whole processes, alternating, RUNS times each (at least 3); the medians of wall time
# and peak memory and their ratios are printed. A failed run of either side fails the
# benchmark, and so does a run of ours whose protocol reports a fault: the generated
# delivery is clean, so a fault is a fault of the generator or of the engine.
#
#   bench/lauf_dxf.sh [BUILD] [PARCELS-PER-COMMUNITY] [RUNS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case "$build" in /*) ;; *) build="$top/$build" ;; esac
parzellen=${2:-32000}
laeufe=${3:-3}
[ "$laeufe" -ge 3 ] || laeufe=3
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

skript="$arbeit/lauf.txt"
aus="$arbeit/aus"
export PARZELLA_REGISTRY="$arbeit/registry.ini"

# GDAL reads all drawings as one layer through a union VRT, so that one ogr2ogr process
# does the whole conversion.
vrt="$arbeit/alle.vrt"
{
  echo '<OGRVRTDataSource><OGRVRTUnionLayer name="entities">'
  for f in "$lieferung"/MBL/*.DXF; do
    echo "<OGRVRTLayer name=\"entities\"><SrcDataSource>$f</SrcDataSource><SrcLayer>entities</SrcLayer></OGRVRTLayer>"
  done
  echo '</OGRVRTUnionLayer></OGRVRTDataSource>'
} > "$vrt"

parzella() {
  rm -rf "$aus"
  mkdir -p "$aus"
  printf 'MODUS\tDXF\r\nPFAD\t%s\r\nKGANALYSE\r\nDXFPFAD\t%s/DXF/\r\nTOPO\tDXF\r\nPROTOKOLL\t%s/Protokoll.txt\r\n' \
    "$lieferung/MBL" "$aus" "$aus" > "$skript"
  if ! /usr/bin/time -f "%e %M" -o "$arbeit/zeit-parzella" "$build/bin/parzella-cli" "$skript" > "$arbeit/parzella.out" 2>&1; then
    echo "lauf_dxf: parzella-cli schlug fehl (siehe $arbeit/parzella.out)" >&2
    exit 1
  fi
  # The protocol carries "(fehlerfrei)" in its name only when the run found no fault.
  if [ ! -f "$aus/Protokoll(fehlerfrei).txt" ]; then
    echo "lauf_dxf: der Lauf meldet Fehler in der erzeugten Lieferung:" >&2
    grep -a -h "Strukturfehler\|Strukturmangel\|^[1-9][0-9]* falsche" "$aus"/Protokoll*.txt | sort | uniq -c >&2
    exit 1
  fi
  tail -n 1 "$arbeit/zeit-parzella" >> "$arbeit/reihe-parzella"
}

ogr() {
  rm -f "$arbeit/ogr2ogr.gpkg"
  if ! /usr/bin/time -f "%e %M" -o "$arbeit/zeit-ogr" ogr2ogr -f GPKG "$arbeit/ogr2ogr.gpkg" "$vrt" > "$arbeit/ogr.out" 2>&1; then
    echo "lauf_dxf: ogr2ogr schlug fehl (siehe $arbeit/ogr.out)" >&2
    exit 1
  fi
  tail -n 1 "$arbeit/zeit-ogr" >> "$arbeit/reihe-ogr"
}

rm -f "$arbeit/reihe-parzella" "$arbeit/reihe-ogr"
for i in $(seq 1 "$laeufe"); do
  # Alternating, and each side first in every other round.
  if [ $((i % 2)) -eq 1 ]; then parzella; ogr; else ogr; parzella; fi
done

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
p_zeit=$(cut -d' ' -f1 "$arbeit/reihe-parzella" | median)
p_rss=$(cut -d' ' -f2 "$arbeit/reihe-parzella" | median)
o_zeit=$(cut -d' ' -f1 "$arbeit/reihe-ogr" | median)
o_rss=$(cut -d' ' -f2 "$arbeit/reihe-ogr" | median)
echo "Mediane aus $laeufe Läufen je Seite, abwechselnd:"
echo "parzella-cli: ${p_zeit} s, Spitzenspeicher $((p_rss / 1024)) MB (fehlerfrei)"
echo "ogr2ogr:      ${o_zeit} s, Spitzenspeicher $((o_rss / 1024)) MB"
awk -v a="$p_zeit" -v b="$o_zeit" -v m="$p_rss" -v g="$groesse" \
  'BEGIN { printf "Verhältnis Zeit parzella/ogr2ogr: %.2f; Spitzenspeicher/Eingabe: %.2f\n", a / b, m / 1024 / g
           printf "VERHAELTNIS lauf_zeit_parzella_durch_ogr2ogr %.3f\n", a / b
           printf "VERHAELTNIS lauf_spitzenspeicher_durch_eingabe %.3f\n", m / 1024 / g }'
