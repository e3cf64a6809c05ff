#!/usr/bin/env bash
# DXF Modify on a map-sheet delivery of about 300 MB (the one bench/lauf_dxf.sh
# generates and shares), per file and merged, against reading the same files with the
# line reader alone. Reports wall time, throughput, the ratio to the line reader (goal:
# at most 2) and peak memory of each.
#
#   bench/lauf_modify.sh [BUILD] [PARCELS-PER-COMMUNITY]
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
echo "Lieferung: $(ls "$lieferung/MBL" | wc -l) Blätter, $(du -sm "$lieferung/MBL" | cut -f1) MB"
aus="$arbeit/modify"
declare -A zeit rss
for modus in lesen lesen modify merge; do
  rm -rf "$aus"
  /usr/bin/time -f "%e %M" -o "$arbeit/zeit-$modus" "$build/bin/bench_modify" "$modus" "$build/bin" "$aus" "$lieferung"/MBL/*.DXF
  read -r zeit[$modus] rss[$modus] < "$arbeit/zeit-$modus"
  echo "  $modus: Spitzenspeicher $((rss[$modus] / 1024)) MB"
done
rm -rf "$aus"
awk -v l="${zeit[lesen]}" -v m="${zeit[modify]}" -v z="${zeit[merge]}" \
  'BEGIN { printf "Verhältnis Modify/Zeilenleser: %.2f (je Datei), %.2f (zusammengefügt)\n", m / l, z / l
           printf "VERHAELTNIS modify_je_datei_durch_zeilenleser %.3f\n", m / l
           printf "VERHAELTNIS modify_zusammengefuegt_durch_zeilenleser %.3f\n", z / l }'
