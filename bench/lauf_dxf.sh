#!/usr/bin/env bash
# Whole-run benchmark: a map-sheet delivery of about 300 MB (five neighbouring communities
# of about 28,000 parcels each, generated here, not kept in the project) through
# parzella-cli with the sheet analysis and the drawing output, against GDAL's ogr2ogr
# converting the same drawings into one GeoPackage without any topology. Parzella runs
# with one thread (serial) and with one per core (the default); all three run as whole
# processes, alternating, RUNS times each (at least 3); the medians of wall time and
# peak memory and their ratios are printed. The drawings of the serial and the parallel
# run must be byte-identical. A failed run of either side fails the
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
  local threads=$1 aus="$arbeit/aus$1"
  rm -rf "$aus"
  mkdir -p "$aus"
  printf 'MODUS\tDXF\r\nPFAD\t%s\r\nPARAM\tTHREADS\t%s\r\nKGANALYSE\r\nDXFPFAD\t%s/DXF/\r\nTOPO\tDXF\r\nPROTOKOLL\t%s/Protokoll.txt\r\n' \
    "$lieferung/MBL" "$threads" "$aus" "$aus" > "$skript"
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
  tail -n 1 "$arbeit/zeit-parzella" >> "$arbeit/reihe-parzella$threads"
}

ogr() {
  rm -f "$arbeit/ogr2ogr.gpkg"
  if ! /usr/bin/time -f "%e %M" -o "$arbeit/zeit-ogr" ogr2ogr -f GPKG "$arbeit/ogr2ogr.gpkg" "$vrt" > "$arbeit/ogr.out" 2>&1; then
    echo "lauf_dxf: ogr2ogr schlug fehl (siehe $arbeit/ogr.out)" >&2
    exit 1
  fi
  tail -n 1 "$arbeit/zeit-ogr" >> "$arbeit/reihe-ogr"
}

kerne=$(nproc)
rm -f "$arbeit/reihe-parzella1" "$arbeit/reihe-parzella$kerne" "$arbeit/reihe-ogr"
for i in $(seq 1 "$laeufe"); do
  # Alternating, each side first in turn.
  case $((i % 3)) in
    1) parzella 1; parzella "$kerne"; ogr ;;
    2) parzella "$kerne"; ogr; parzella 1 ;;
    0) ogr; parzella 1; parzella "$kerne" ;;
  esac
done
if ! diff -r -x 'Protokoll*' "$arbeit/aus1/DXF" "$arbeit/aus$kerne/DXF" > /dev/null ||
   ! cmp -s "$arbeit/aus1/Protokoll(fehlerfrei).txt" "$arbeit/aus$kerne/Protokoll(fehlerfrei).txt"; then
  echo "lauf_dxf: der Lauf mit $kerne Threads schrieb anderes als der serielle" >&2
  exit 1
fi

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
s_zeit=$(cut -d' ' -f1 "$arbeit/reihe-parzella1" | median)
s_rss=$(cut -d' ' -f2 "$arbeit/reihe-parzella1" | median)
p_zeit=$(cut -d' ' -f1 "$arbeit/reihe-parzella$kerne" | median)
p_rss=$(cut -d' ' -f2 "$arbeit/reihe-parzella$kerne" | median)
o_zeit=$(cut -d' ' -f1 "$arbeit/reihe-ogr" | median)
o_rss=$(cut -d' ' -f2 "$arbeit/reihe-ogr" | median)
echo "Mediane aus $laeufe Läufen je Seite, abwechselnd (alle fehlerfrei, Zeichnungen gleich):"
echo "parzella-cli, 1 Thread:       ${s_zeit} s, Spitzenspeicher $((s_rss / 1024)) MB"
echo "parzella-cli, $kerne Threads:      ${p_zeit} s, Spitzenspeicher $((p_rss / 1024)) MB"
echo "ogr2ogr:                      ${o_zeit} s, Spitzenspeicher $((o_rss / 1024)) MB"
awk -v s="$s_zeit" -v a="$p_zeit" -v b="$o_zeit" -v sm="$s_rss" -v m="$p_rss" -v g="$groesse" -v k="$kerne" \
  'BEGIN { printf "Verhältnis Zeit parzella/ogr2ogr: %.2f (1 Thread %.2f); Spitzenspeicher/Eingabe: %.2f (1 Thread %.2f)\n", a / b, s / b, m / 1024 / g, sm / 1024 / g
           printf "VERHAELTNIS lauf_zeit_parzella_durch_ogr2ogr %.3f\n", a / b
           printf "VERHAELTNIS lauf_zeit_parzella_1thread_durch_ogr2ogr %.3f\n", s / b
           printf "VERHAELTNIS lauf_beschleunigung_%dthreads %.3f\n", k, s / a
           printf "VERHAELTNIS lauf_spitzenspeicher_durch_eingabe %.3f\n", m / 1024 / g
           printf "VERHAELTNIS lauf_spitzenspeicher_1thread_durch_eingabe %.3f\n", sm / 1024 / g }'
