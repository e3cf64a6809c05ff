#!/usr/bin/env bash
# Growth of the stages inside a whole run: the same five communities at 3,200 and at
# 32,000 parcels each (the delivery of bench/lauf_dxf.sh), run serially with the stage
# times the run writes on request (PARZELLA_STUFENZEITEN), alternating, RUNS times each
# (at least 3). Prints the median seconds of every stage at both sizes and their ratio;
# land-use formation and identification must grow at most 11x for 10x the parcels.
#
#   bench/lauf_wachstum.sh [BUILD] [RUNS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case "$build" in /*) ;; *) build="$top/$build" ;; esac
laeufe=${2:-3}
[ "$laeufe" -ge 3 ] || laeufe=3
arbeit=${PARZELLA_BENCH_DIR:-/tmp/parzella-bench-lauf}
export PARZELLA_REGISTRY="$arbeit/registry.ini"

for parzellen in 3200 32000; do
  lieferung="$arbeit/lieferung-$parzellen"
  if [ ! -d "$lieferung/MBL" ]; then
    echo "erzeuge Lieferung ($parzellen Grundstücke je KG) ..."
    "$build/bin/dkmgen" --out "$lieferung" --seed 7 --parcels "$parzellen" \
      --kg 14168:Umbach --kg 14169:Ursprung --kg 14173:Gansbach --kg 14174:Eichberg --kg 14175:Hessendorf \
      --formats sheets > /dev/null
  fi
done

lauf() {
  local parzellen=$1 runde=$2 aus="$arbeit/wachstum-aus"
  rm -rf "$aus"
  mkdir -p "$aus"
  printf 'MODUS\tDXF\r\nPFAD\t%s\r\nPARAM\tTHREADS\t1\r\nKGANALYSE\r\nDXFPFAD\t%s/DXF/\r\nTOPO\tDXF\r\nPROTOKOLL\t%s/Protokoll.txt\r\n' \
    "$arbeit/lieferung-$parzellen/MBL" "$aus" "$aus" > "$arbeit/wachstum.txt"
  if ! PARZELLA_STUFENZEITEN="$arbeit/stufen-$parzellen-$runde.tsv" "$build/bin/parzella-cli" "$arbeit/wachstum.txt" \
       > "$arbeit/wachstum.out" 2>&1 || [ ! -f "$aus/Protokoll(fehlerfrei).txt" ]; then
    echo "lauf_wachstum: der Lauf mit $parzellen Grundstücken je KG schlug fehl oder meldet Fehler" >&2
    exit 1
  fi
}

rm -f "$arbeit"/stufen-*.tsv
for i in $(seq 1 "$laeufe"); do
  if [ $((i % 2)) -eq 1 ]; then lauf 3200 "$i"; lauf 32000 "$i"; else lauf 32000 "$i"; lauf 3200 "$i"; fi
done

echo "Stufen im ganzen Lauf (Summe über die KG, Median aus $laeufe Läufen, 1 Thread):"
awk -F'\t' '
  { split(FILENAME, t, "-"); n = t[length(t) - 1]; wert[$1, n, ++k[$1, n]] = $2; stufen[$1] = 1 }
  function median(s, n,   i, j, a, m, x) {
    m = k[s, n]
    for (i = 1; i <= m; ++i) a[i] = wert[s, n, i]
    for (i = 1; i <= m; ++i) for (j = i + 1; j <= m; ++j) if (a[j] < a[i]) { x = a[i]; a[i] = a[j]; a[j] = x }
    return a[int((m + 1) / 2)]
  }
  END {
    for (s in stufen) {
      klein = median(s, 3200); gross = median(s, 32000)
      printf "  %-24s %8.3f s %8.3f s  %6.1fx\n", s, klein, gross, (klein > 0 ? gross / klein : 0)
      if (s == "BildeNF") printf "VERHAELTNIS wachstum_nutzungsflaechen_bilden %.3f\n", gross / klein
      if (s == "ErmittleNFID") printf "VERHAELTNIS wachstum_nutzungsflaechen_ermitteln %.3f\n", gross / klein
      if (s == "BildeGST") printf "VERHAELTNIS wachstum_grundstuecke_bilden %.3f\n", gross / klein
    }
  }' "$arbeit"/stufen-*.tsv
