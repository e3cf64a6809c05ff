#!/usr/bin/env bash
# DXF Modify on a map-sheet delivery of about 300 MB (the one bench/lauf_dxf.sh
# generates and shares), per file and merged, against reading the same files with the
# line reader alone. The three run as whole processes, alternating, RUNS times each (at
# least 3), after one reading run that only warms the page cache. Reports the medians of
# wall time and peak memory and the ratio of each Modify run to the line reader (goal:
# at most 2). A failed run fails the benchmark.
#
#   bench/lauf_modify.sh [BUILD] [PARCELS-PER-COMMUNITY] [RUNS]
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
echo "Lieferung: $(ls "$lieferung/MBL" | wc -l) Blätter, $(du -sm "$lieferung/MBL" | cut -f1) MB"
aus="$arbeit/modify"
modi=(lesen modify merge)

lauf() {
  local modus=$1
  rm -rf "$aus"
  if ! /usr/bin/time -f "%e %M" -o "$arbeit/zeit-$modus" "$build/bin/bench_modify" "$modus" "$build/bin" "$aus" \
       "$lieferung"/MBL/*.DXF > "$arbeit/modify-$modus.out" 2>&1; then
    echo "lauf_modify: bench_modify $modus schlug fehl (siehe $arbeit/modify-$modus.out)" >&2
    exit 1
  fi
  tail -n 1 "$arbeit/zeit-$modus" >> "$arbeit/reihe-modify-$modus"
}

# Warms the page cache; not counted.
lauf lesen
for m in "${modi[@]}"; do rm -f "$arbeit/reihe-modify-$m"; done
for i in $(seq 1 "$laeufe"); do
  # Alternating, the order turned round in every other round.
  if [ $((i % 2)) -eq 1 ]; then reihe=(lesen modify merge); else reihe=(merge modify lesen); fi
  for m in "${reihe[@]}"; do lauf "$m"; done
done
rm -rf "$aus"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
declare -A zeit
echo "Mediane aus $laeufe Läufen je Art, abwechselnd:"
for m in "${modi[@]}"; do
  zeit[$m]=$(cut -d' ' -f1 "$arbeit/reihe-modify-$m" | median)
  rss=$(cut -d' ' -f2 "$arbeit/reihe-modify-$m" | median)
  echo "  $m: ${zeit[$m]} s, Spitzenspeicher $((rss / 1024)) MB"
done
awk -v l="${zeit[lesen]}" -v m="${zeit[modify]}" -v z="${zeit[merge]}" \
  'BEGIN { printf "Verhältnis Modify/Zeilenleser: %.2f (je Datei), %.2f (zusammengefügt)\n", m / l, z / l
           printf "VERHAELTNIS modify_je_datei_durch_zeilenleser %.3f\n", m / l
           printf "VERHAELTNIS modify_zusammengefuegt_durch_zeilenleser %.3f\n", z / l }'
