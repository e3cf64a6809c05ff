# Shared by scripts/run-fuzz and scripts/fuzz-kampagne (sourced, not run).

# baue_fuzz_ziele BUILD TARGET...: configures BUILD with clang and builds the targets.
baue_fuzz_ziele() {
  local build="$1"
  shift
  if ! command -v clang++ >/dev/null 2>&1; then
    echo "fuzz: clang++ is missing; run scripts/install-deps" >&2
    exit 2
  fi
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPARZELLA_FUZZ=ON -DPARZELLA_TESTS=OFF -DPARZELLA_BENCH=OFF >/dev/null
  local z=()
  for ziel in "$@"; do z+=("${ziel}_fuzz"); done
  ninja -C "$build" -j "$(nproc)" "${z[@]}"
}

# lauf_fuzz_ziel BUILD TARGET [libFuzzer options...]: one run of a target. Sets
# FUZZ_AUSFUEHRUNGEN (executions) and FUZZ_FUNDE (the saved failing input, or "keine");
# returns 1 when the run found something.
lauf_fuzz_ziel() {
  local build="$1" ziel="$2"
  shift 2
  # Absolute paths: a target may change its working folder while an input runs.
  local korpus="$PWD/$build/fuzz-korpus/$ziel" funde="$PWD/$build/fuzz-funde/$ziel/" log="$build/fuzz-logs/$ziel.log"
  mkdir -p "$korpus" "$funde" "$(dirname "$log")"
  # The shapefile parser also starts from every shapefile of the sample deliveries.
  if [ "$ziel" = shape_satz ] && [ -z "$(ls -A "$korpus")" ]; then
    python3 - "$korpus" tests/fixtures/dkm/basis <<'PY'
import os, struct, sys
korpus, basis = sys.argv[1], sys.argv[2]
for wurzel, _, namen in os.walk(basis):
    for n in sorted(namen):
        if not n.lower().endswith(".shp"):
            continue
        shp = os.path.join(wurzel, n)
        with open(shp, "rb") as f:
            haupt = f.read()
        with open(shp[:-4] + ".shx", "rb") as f:
            index = f.read()
        with open(os.path.join(korpus, "seed-" + os.path.basename(wurzel) + "-" + n), "wb") as f:
            f.write(struct.pack("<I", len(index)) + index + haupt)
PY
  fi
  local maxlen=16384
  [ "$ziel" = shape_satz ] && maxlen=65536
  local vorher
  vorher="$(ls "$funde" | wc -l)"
  local status=0
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/bin/${ziel}_fuzz" -max_len="$maxlen" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$funde" \
    -print_final_stats=1 "$@" "$korpus" "$PWD/fuzz/korpus/$ziel" >"$log" 2>&1 || status=$?
  FUZZ_AUSFUEHRUNGEN="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  [ -n "$FUZZ_AUSFUEHRUNGEN" ] || FUZZ_AUSFUEHRUNGEN="$(grep -o 'DONE *[0-9]*\|#[0-9]*' "$log" | tail -1 | tr -dc 0-9 || true)"
  FUZZ_FUNDE=keine
  if [ "$status" -ne 0 ] || [ "$(ls "$funde" | wc -l)" -ne "$vorher" ]; then
    FUZZ_FUNDE="$(ls -t "$funde" | head -1)"
    FUZZ_FUNDE="${FUZZ_FUNDE:+$funde$FUZZ_FUNDE}"
    [ -n "$FUZZ_FUNDE" ] || FUZZ_FUNDE="Status $status, siehe $log"
    echo "--- $ziel: $log" >&2
    grep -E -A40 '^==[0-9]+==ERROR|^SUMMARY|runtime error|ALARM|out-of-memory|deadly signal' "$log" | head -80 >&2 || true
    return 1
  fi
  return 0
}
