#!/usr/bin/env bash
# The libFuzzer programs of fuzz/, built with clang in build-fuzz.
#
#   scripts/fuzz.sh build             configure and build them
#   scripts/fuzz.sh replay [t...]     every corpus entry once, then a short run
#                                     with a fixed seed and run count (CI)
#   scripts/fuzz.sh run SECS [t...]   each target for SECS seconds, at most
#                                     FUZZ_JOBS (4) at a time; new inputs go to
#                                     build-fuzz/corpus/<t>, crashes to
#                                     build-fuzz/findings/<t>
#
# A finding of a long run is minimised, added to fuzz/corpus/<t>/ and gets a
# test of its own next to the reader's other tests.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out="${FUZZ_BUILD:-$here/build-fuzz}"
cc="${CC:-clang-16}"
cxx="${CXX:-clang++-16}"
jobs="${FUZZ_JOBS:-4}"
runs="${FUZZ_RUNS:-3000}"

targets_of() {
  if [ $# -gt 0 ]; then
    printf '%s\n' "$@"
  else
    sed -n 's/^plumwick_fuzz(\([a-z_]*\) .*/\1/p' "$here/fuzz/CMakeLists.txt"
  fi
}

# The seed inputs: the target's corpus folder and the fixtures its list names
# (paths from the repository root), linked so that they are read in place.
seeds() {
  local t=$1 dir=$2
  mkdir -p "$dir"
  local list="$here/fuzz/corpus/$t.fixtures"
  [ -f "$list" ] || return 0
  while IFS= read -r rel; do
    [ -z "$rel" ] || [ "${rel#\#}" != "$rel" ] && continue
    local file="$here/$rel"
    [ -f "$file" ] || { echo "missing fixture $rel for $t" >&2; return 1; }
    ln -sf "$file" "$dir/fixture-$(echo "$rel" | tr '/.' '__')"
  done <"$list"
}

# Options every run shares: memory as the readers' caps allow, and a hang is a finding.
common=(-rss_limit_mb=3072 -timeout=30 -print_final_stats=1)

case "${1:-}" in
  build)
    CC="$cc" CXX="$cxx" cmake -S "$here" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DPLUMWICK_FUZZ=ON -DPLUMWICK_SANITIZE=ON -DPLUMWICK_TESTS=OFF -DPLUMWICK_BENCH=OFF >/dev/null
    cmake --build "$out" -j "${FUZZ_BUILD_JOBS:-$(nproc)}" --target fuzz_all
    ;;
  replay)
    shift
    export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    export QT_QPA_PLATFORM=offscreen
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    failed=0
    for t in $(targets_of "$@"); do
      bin="$out/fuzz/fuzz_$t"
      seeds "$t" "$work/fixtures-$t"
      mkdir -p "$work/new-$t"
      # Every stored input exactly as it is (a folder read would cut the big ones).
      mapfile -t inputs < <(find "$here/fuzz/corpus/$t" "$work/fixtures-$t" \( -type f -o -type l \) | sort)
      if ! "$bin" "${common[@]}" "${inputs[@]}" >"$work/$t.log" 2>&1; then
        echo "fuzz $t: a corpus entry fails"; tail -40 "$work/$t.log"; failed=1; continue
      fi
      # Then a fixed number of mutations from a fixed seed.
      if ! (cd "$work" && "$bin" "${common[@]}" -seed=1 -runs="$runs" -max_len=4096 \
            "$work/new-$t" "$here/fuzz/corpus/$t" "$work/fixtures-$t" >"$work/$t.log" 2>&1); then
        echo "fuzz $t: the seeded run fails"; tail -40 "$work/$t.log"; failed=1; continue
      fi
      echo "fuzz $t: ${#inputs[@]} entries, $(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$t.log") runs"
    done
    exit $failed
    ;;
  run)
    secs=${2:?seconds}
    shift 2
    export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    export QT_QPA_PLATFORM=offscreen
    pids=()
    for t in $(targets_of "$@"); do
      while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
      mkdir -p "$out/corpus/$t" "$out/findings/$t" "$out/logs"
      seeds "$t" "$out/fixtures-$t"
      # In fork mode a finding is kept and the run goes on.
      (cd "$out/findings/$t" && "$out/fuzz/fuzz_$t" "${common[@]}" -max_total_time="$secs" \
        -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
        -artifact_prefix="$out/findings/$t/" "$out/corpus/$t" "$here/fuzz/corpus/$t" "$out/fixtures-$t" \
        >"$out/logs/$t.log" 2>&1; echo "exit $?" >>"$out/logs/$t.log") &
      pids+=($!)
    done
    wait
    for t in $(targets_of "$@"); do
      n=$(sed -n 's/^#\([0-9]*\): cov:.*/\1/p' "$out/logs/$t.log" | tail -1)
      found=$(find "$out/findings/$t" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'timeout-*' -o -name 'oom-*' -o -name 'leak-*' \) | wc -l)
      echo "$t: ${n:-?} executions, $found findings"
    done
    ;;
  *)
    sed -n '2,14p' "$0"
    exit 2
    ;;
esac
