#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (ASan and UBSan) and runs
# each of them, seeded from its committed corpus and with its dictionary.
#
#   scripts/fuzz.sh                      every target for 60 seconds (CI)
#   scripts/fuzz.sh --time 600           every target for 10 minutes
#   scripts/fuzz.sh --runs 25000000 --jobs 2
#                                        a long campaign: 2 processes per
#                                        target, 25 million runs each
#   scripts/fuzz.sh --time 30 news keys  only the named targets
#   scripts/fuzz.sh text:2:30000000 keys:2:10000000 news:2:3000000 script:2:3000000 check:4:500000 report:2:1000000 lsp:3:1500000
#                                        the long campaign of 10^8 runs on 17
#                                        processes: TARGET:PROCESSES:RUNS each
#
# A finding (a crash, a sanitizer report, a broken property, a leak, a hang
# over 10 seconds) fails the run; its input is kept under
# build/fuzz/findings/TARGET/. The figures (runs, coverage) of every process
# are printed at the end. The working corpora grow in build/fuzz/corpus/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=60
runs=0
jobs=1
targets=()
while (($#)); do
  case $1 in
    --time) seconds=$2; shift 2 ;;
    --runs) runs=$2; seconds=0; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    -h|--help) sed -n '2,19p' "$0"; exit 0 ;;
    *) targets+=("$1"); shift ;;
  esac
done
((${#targets[@]})) || targets=(script check text news keys report lsp)
names=()
for entry in "${targets[@]}"; do names+=("${entry%%:*}"); done

build=${ZYN_FUZZ_BUILD:-build/fuzz}  # ZYN_FUZZ_BUILD: another build folder (a campaign beside CI)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DZYN_FUZZ=ON -DZYN_TESTS=OFF -DZYN_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${names[@]/#/fuzz_}" >/dev/null

# The dictionary of each target.
dictionary() {
  case $1 in
    keys) echo fuzz/dict/keys.dict ;;
    news) echo fuzz/dict/news.dict ;;
    lsp) echo fuzz/dict/lsp.dict ;;
    *) echo fuzz/dict/zyn.dict ;;
  esac
}

# The scratch folders of the targets live in memory when it can (/dev/shm):
# the runs write and sync files at every execution.
scratch=$(mktemp -d "$( [ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")/zyn-fuzz-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

pids=()
logs=()
for entry in "${targets[@]}"; do
  target=${entry%%:*}
  target_jobs=$jobs
  target_runs=$runs
  if [[ $entry == *:*:* ]]; then
    IFS=: read -r _ target_jobs target_runs <<<"$entry"
  fi
  corpus=$build/corpus/$target
  findings=$build/findings/$target
  mkdir -p "$corpus" "$findings"
  for ((job = 1; job <= target_jobs; job++)); do
    log=$build/logs/$target.$job.log
    mkdir -p "$(dirname "$log")"
    limit=(-max_total_time="$seconds")
    ((target_runs > 0)) && limit=(-runs="$target_runs")
    TMPDIR=$scratch "$build/fuzz/fuzz_$target" "${limit[@]}" -timeout=10 -rss_limit_mb=2048 \
      -seed="$job" -print_final_stats=1 -dict="$(dictionary "$target")" \
      -artifact_prefix="$findings/" "$corpus" "fuzz/corpus/$target" >"$log" 2>&1 &
    pids+=($!)
    logs+=("$log")
  done
done

failed=0
# A process stopped with Ctrl-C or SIGINT (status 72) keeps its figures and
# is no finding.
for i in "${!pids[@]}"; do
  status=0
  wait "${pids[$i]}" || status=$?
  if ((status == 72)); then
    echo "interrupted: ${logs[$i]}"
  elif ((status != 0)); then
    failed=1
    echo "FINDING in ${logs[$i]}:"
    grep -E "FINDING|ERROR|SUMMARY|Test unit written" "${logs[$i]}" | head -10
  fi
done

total=0
for log in "${logs[@]}"; do
  done_line=$(grep -E '^Done [0-9]+ runs' "$log" || true)
  cov=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -1 || true)
  count=$(grep -oE '^stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$' || echo 0)
  total=$((total + count))
  printf '%-28s %12s runs  %s  %s\n' "$(basename "$log" .log)" "$count" "${cov:-cov: ?}" "${done_line:+(${done_line})}"
done
echo "fuzz: $total executions in all; $( ((failed)) && echo "FINDINGS" || echo "0 findings")"
exit "$failed"
