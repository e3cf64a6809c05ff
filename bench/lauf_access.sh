#!/usr/bin/env bash
# Whole-run benchmark of the Access targets: a delivery of community drawings with land
# register (two neighbouring communities of about 15,000 parcels each, generated here,
# not kept in the project) through parzella-cli with the drawing output only, and with
# the drawing output and the GeoMedia Access warehouse, and with the drawing output and
# the personal geodatabase. The variants run as whole
# processes, alternating, RUNS times each (at least 3); the medians of wall time and
# peak memory and the ratio of each Access variant to the drawing-only run are printed.
# A failed run fails the benchmark, and so does a run whose protocol reports a fault.
#
#   bench/lauf_access.sh [BUILD] [PARCELS-PER-COMMUNITY] [RUNS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case "$build" in /*) ;; *) build="$top/$build" ;; esac
parzellen=${2:-15000}
laeufe=${3:-3}
[ "$laeufe" -ge 3 ] || laeufe=3
arbeit=${PARZELLA_BENCH_DIR:-/tmp/parzella-bench-access}
lieferung="$arbeit/lieferung-$parzellen"
mkdir -p "$arbeit"

if [ ! -d "$lieferung/KG" ]; then
  echo "erzeuge Lieferung ($parzellen Grundstücke je KG) ..."
  "$build/bin/dkmgen" --out "$lieferung" --seed 7 --parcels "$parzellen" \
    --kg 14168:Umbach --kg 14169:Ursprung --formats kg,gdb > /dev/null
fi
echo "Lieferung: $(du -sm "$lieferung/KG" | cut -f1) MB Zeichnungen"
export PARZELLA_REGISTRY="$arbeit/registry.ini"

# name, TOPO argument, extra script lines
varianten=("dxf|DXF|" "fm0|DXF FM0|FM0DATEI\t%s/DKM.mdb\r\n" "gdb|DXF ESRI|ESRIGDBDATEI\t%s/DKM.mdb\r\n")

lauf() {
  local name=$1 topo=$2 extra=$3
  local aus="$arbeit/aus-$name"
  rm -rf "$aus"
  mkdir -p "$aus"
  # shellcheck disable=SC2059
  printf "MODUS\tDXF_KG\r\nPFAD\t%s\r\nKGANALYSE\r\nPARAM\tSTICHTAGSDATEN\tTRUE\r\nPARAM\tGDBCSV\tTRUE\r\nGDB_GST\t%s\r\nGDB_EIG\t%s\r\nDXFPFAD\t%s/DXF/\r\n$(printf "$extra" "$aus")TOPO\t%s\r\nPROTOKOLL\t%s/Protokoll.txt\r\n" \
    "$lieferung/KG" "$lieferung/GDB/CSV" "$lieferung/GDB/CSV" "$aus" "$topo" "$aus" > "$arbeit/$name.txt"
  if ! /usr/bin/time -f "%e %M" -o "$arbeit/zeit-$name" "$build/bin/parzella-cli" "$arbeit/$name.txt" > "$arbeit/$name.out" 2>&1; then
    echo "lauf_access: parzella-cli ($name) schlug fehl (siehe $arbeit/$name.out)" >&2
    exit 1
  fi
  if grep -q "Programmfehler\|Strukturfehler" "$arbeit/$name.out"; then
    echo "lauf_access: der Lauf ($name) meldet Fehler (siehe $arbeit/$name.out)" >&2
    exit 1
  fi
  tail -n 1 "$arbeit/zeit-$name" >> "$arbeit/reihe-$name"
}

for v in "${varianten[@]}"; do rm -f "$arbeit/reihe-${v%%|*}"; done
for i in $(seq 1 "$laeufe"); do
  # Alternating, the order turned round in every other round.
  if [ $((i % 2)) -eq 1 ]; then reihe=("${varianten[@]}"); else reihe=(); for ((k=${#varianten[@]}-1; k>=0; k--)); do reihe+=("${varianten[k]}"); done; fi
  for v in "${reihe[@]}"; do
    IFS='|' read -r name topo extra <<< "$v"
    lauf "$name" "$topo" "$extra"
  done
done

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "Mediane aus $laeufe Läufen je Variante, abwechselnd (die Maschine ist geteilt: Werte grob):"
basis=$(cut -d' ' -f1 "$arbeit/reihe-dxf" | median)
for v in "${varianten[@]}"; do
  name=${v%%|*}
  zeit=$(cut -d' ' -f1 "$arbeit/reihe-$name" | median)
  rss=$(cut -d' ' -f2 "$arbeit/reihe-$name" | median)
  echo "$name: ${zeit} s, Spitzenspeicher $((rss / 1024)) MB"
  if [ "$name" != dxf ]; then
    awk -v a="$zeit" -v b="$basis" -v n="$name" \
      'BEGIN { printf "VERHAELTNIS lauf_zeit_%s_durch_dxf %.3f\n", n, a / b }'
  fi
done
