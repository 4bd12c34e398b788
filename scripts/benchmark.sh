#!/usr/bin/env bash
# Measures zyntest and tintview against mawk, iconv and cat on this machine.
#
# Builds the Release type (profile-guided) in build/bench, makes the inputs in build/bench/inputs
# (a seeded generator: the same files every time), checks that every program
# runs its whole input, then prints one table: ratios from paired runs (A then
# B, repeated, medians) and the peak memory and time of both programs at three
# input sizes. Standard input and output are /dev/null in every timed run.
#
# A ratio row is one line: a pair_row call with two command makers (functions
# that fill the array `cmd` for an input file). A memory row is a size_rows call.
#
# Last, Google Benchmark's per-line costs of the hot paths (bench/hot_paths_main.cc),
# medians of 5 repetitions, with the allocations per line.
#
# BENCH_PAIRS: paired runs per ratio row (at least 5; 7 when unset); the rows
# of real-size inputs, whose runs take a few milliseconds, take 15 times as many.
# BENCH_BASE: a git revision (the build before a change) that is built too, in
# build/bench/base: the script then checks that both builds write the same
# bytes for every input and example, and adds rows of this build against it.
set -euo pipefail
cd "$(dirname "$0")/.."

pairs=${BENCH_PAIRS:-7}
if ! [[ $pairs =~ ^[0-9]+$ ]] || [ "$pairs" -lt 5 ]; then
  echo "benchmark: BENCH_PAIRS must be a whole number of at least 5" >&2
  exit 2
fi
size_runs=3  # runs per input size in the memory rows (medians)

bash scripts/install-missing.sh cmake g++ make nlohmann-json3-dev libvterm-dev mawk time libbenchmark-dev util-linux

build=build/bench
inputs=$build/inputs
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZYN_PGO=ON -DZYN_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target zyntest tintview make_bench_inputs hot_paths_bench lsp_latency >/dev/null

# The build to compare with, from the revision's own files.
base=${BENCH_BASE:-}
if [ -n "$base" ]; then
  base_commit=$(git rev-parse --verify --quiet "$base^{commit}") || {
    echo "benchmark: BENCH_BASE=$base names no commit" >&2
    exit 2
  }
  base_src=$build/base-src
  # Taken again only for another revision, so that its build is made once.
  if [ "$(cat "$base_src/.revision" 2>/dev/null)" != "$base_commit" ]; then
    rm -rf "$base_src" "$build/base"
    mkdir -p "$base_src"
    git archive "$base_commit" | tar -x -C "$base_src"
    echo "$base_commit" >"$base_src/.revision"
  fi
  cmake -S "$base_src" -B "$build/base" -DCMAKE_BUILD_TYPE=Release -DZYN_PGO=ON -DZYN_TESTS=OFF >/dev/null
  cmake --build "$build/base" -j "$(nproc)" --target zyntest tintview >/dev/null
fi

# A UTF-8 locale, as on a UTF-8 terminal: zyntest and tintview then show each
# CP437 byte as its UTF-8 glyph, the same work as iconv's.
export LC_ALL=C.UTF-8

fail() {
  echo "benchmark: $*" >&2
  exit 1
}

# --- Inputs ------------------------------------------------------------------

mkdir -p "$inputs"
declare -A lines_of bytes_of

# make_input KIND SIZE FILE: writes the file and notes its line and byte counts.
make_input() {
  local facts
  facts=$("$build/bench/make_bench_inputs" "$1" "$2" "$3") || fail "cannot make $3"
  [[ $facts =~ ^lines=([0-9]+)\ bytes=([0-9]+)$ ]] || fail "make_bench_inputs said: $facts"
  lines_of[$3]=${BASH_REMATCH[1]}
  bytes_of[$3]=${BASH_REMATCH[2]}
}

scripts=("$inputs/script-100k.zyn" "$inputs/script-500k.zyn" "$inputs/script-1m.zyn")
make_input script 100000 "${scripts[0]}"
make_input script 500000 "${scripts[1]}"
make_input script 1000000 "${scripts[2]}"
colour_files=("$inputs/colour-10mb.txt" "$inputs/colour-50mb.txt" "$inputs/colour-100mb.txt")
make_input colour 10000000 "${colour_files[0]}"
make_input colour 50000000 "${colour_files[1]}"
make_input colour 100000000 "${colour_files[2]}"
printf 'one line\r\n' >"$inputs/one-line.txt"
# Real sizes: a script larger than most add-on scripts, a colour file of a few screens.
real_script=$inputs/script-3k.zyn
make_input script 3000 "$real_script"
real_colour=$inputs/colour-50kb.txt
make_input colour 50000 "$real_colour"

# --- Commands ----------------------------------------------------------------

# Colours always: with output to /dev/null, auto would switch them off and skip
# the colour writer that every run on a terminal goes through.
zyntest_cmd() { cmd=("$build/zyntest" --no-delay --seed=1 --color=always "$1"); }
mawk_cmd() { cmd=(mawk -f bench/per_line.awk "$1"); }
tintview_cmd() { cmd=("$build/tintview" --no-delay --color=always "$1"); }
page_cmd() { cmd=("$build/tintview" --html "$1"); }
iconv_cmd() { cmd=(iconv -f CP437 -t UTF-8 "$1"); }
cat_cmd() { cmd=(cat "$1"); }
# A program's start and end alone (the file is not read).
zyntest_version_cmd() { cmd=("$build/zyntest" --version); }
tintview_version_cmd() { cmd=("$build/tintview" --version); }
base_zyntest_cmd() { cmd=("$build/base/zyntest" --no-delay --seed=1 --color=always "$1"); }
base_tintview_cmd() { cmd=("$build/base/tintview" --no-delay --color=always "$1"); }
# --check exits 1 when it finds errors; only a crash or a bad read (2) fails. Its
# closing count on standard error is left out of the table.
check_cmd() { cmd=(bash -c '"$0" --check "$1" 2>/dev/null; [ $? -le 1 ]' "$build/zyntest" "$1"); }

# --- Checks: a run that stopped early would measure nothing -------------------

# The visible text of the last line of every generated script and colour file.
script_final_text="End of the benchmark script: every line ran."
colour_final_text="End of the benchmark colour file."

# zyntest must show the script's last line, end normally, and report the value
# that only the line before it sets.
check_zyntest() {
  zyntest_cmd "$1"
  "${cmd[@]}" </dev/null | mawk -v final="$script_final_text" '
    { gsub(/\033\[[0-9;]*[A-Za-z]/, "") }
    index($0, final) { shown = 1 }
    /Charm Points changed from .* to 31,337 / { value = 1 }
    /ZYN Script ends on normal Exit/ { normal = 1 }
    END { exit !(shown && value && normal) }' ||
    fail "zyntest did not run the whole of $1"
}

# tintview must show every line of the file: to a pipe it writes the lines
# straight through, so as many output lines as a one-line file gives, plus the
# other lines; and the last line must be among them. The reset of the
# attributes that follows the last line of a file with colours is no line.
tintview_lines() {
  tintview_cmd "$1"
  "${cmd[@]}" </dev/null | mawk -v final="$colour_final_text" '
    index($0, final) { shown = 1 }
    END { lines = NR; if ($0 == "\033[0m") --lines; print lines, shown + 0 }'
}

check_tintview() {
  local base n expected got
  read -r base _ < <(tintview_lines "$inputs/one-line.txt")
  n=${lines_of[$1]}
  expected="$((base + n - 1)) 1"
  got=$(tintview_lines "$1") || fail "tintview failed on $1"
  [ "$got" = "$expected" ] || fail "tintview on $1: $got (output lines, last line shown), expected $expected"
}

# The page of a colour file must hold its last line and end as a page does.
check_page() {
  local tail_text
  page_cmd "$1"
  tail_text=$("${cmd[@]}" </dev/null | tail -c 300) || fail "tintview --html failed on $1"
  [[ $tail_text == *"$colour_final_text"*"</pre>"*"</html>"* ]] || fail "tintview --html did not write the whole page of $1"
}

check_mawk() {
  local last
  mawk_cmd "$1"
  last=$("${cmd[@]}" </dev/null | tail -n 1) || fail "the awk program failed on $1"
  [[ $last == "lines ${lines_of[$1]} "* ]] || fail "the awk program did not read all of $1: $last"
}

check_iconv() {
  local got
  iconv_cmd "$1"
  got=$("${cmd[@]}" </dev/null | wc -c) || fail "iconv failed on $1"
  [ "$got" -gt "${bytes_of[$1]}" ] || fail "iconv wrote $got bytes for the ${bytes_of[$1]} of $1"
}

check_cat() {
  local got
  cat_cmd "$1"
  got=$("${cmd[@]}" </dev/null | wc -c) || fail "cat failed on $1"
  [ "$got" -eq "${bytes_of[$1]}" ] || fail "cat wrote $got bytes for the ${bytes_of[$1]} of $1"
}

for f in "$real_script" "${scripts[@]}"; do check_zyntest "$f"; done
check_mawk "${scripts[2]}"
for f in "$real_colour" "${colour_files[@]}"; do check_tintview "$f"; done
check_page "${colour_files[2]}"
check_iconv "${colour_files[2]}"
check_cat "${colour_files[2]}"

# The build to compare with writes the same bytes as this one: zyntest on
# every script (a run and its --check) and on copies of the examples (a run
# writes its captures beside its script), tintview on every colour file.
same_output() {
  local what=$1
  shift
  cmp -s <("$build/$@" </dev/null 2>&1) <("$build/base/$@" </dev/null 2>&1) ||
    fail "this build and the one of $base write different bytes for $what"
}
if [ -n "$base" ]; then
  mkdir -p "$inputs/examples"
  cp examples/*.zyn "$inputs/examples/"
  for f in "$real_script" "${scripts[@]}" "$inputs"/examples/*.zyn; do
    same_output "$f" zyntest --no-delay --seed=1 --color=always "$f"
    same_output "$f (--check)" zyntest --check --color=always "$f"
  done
  for f in "$real_colour" "${colour_files[@]}"; do same_output "$f" tintview --no-delay --color=always "$f"; done
fi

# --- Measuring ---------------------------------------------------------------

# run_us MAKER FILE: runs the command once; sets `us` to the microseconds it took.
run_us() {
  "$1" "$2"
  local start=${EPOCHREALTIME/./}
  "${cmd[@]}" </dev/null >/dev/null || fail "${cmd[*]} failed"
  local end=${EPOCHREALTIME/./}
  us=$((end - start))
}

# The median of the numbers on standard input, one a line.
median() { sort -g | mawk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# verdict VALUE GOAL: "met" when VALUE <= GOAL.
verdict() { mawk -v v="$1" -v g="$2" 'BEGIN { print v <= g ? "met" : "not met" }'; }

row_format='%-34s %10s %9s %8s   %s\n'

# A time in seconds as the table shows it: in milliseconds below 0.1 s.
time_text() { mawk -v t="$1" 'BEGIN { if (t < 0.1) printf "%.2f ms", t * 1000; else printf "%.3f s", t }'; }

# pair_row NAME GOAL MAKER_A MAKER_B FILE [PAIRS]: A/B from PAIRS (default:
# $pairs) paired runs after one warm-up run of each, A and B taking turns at
# going first (the first of two runs in a row is a little slower); the ratio
# is the median of the pairs' ratios. GOAL "-" for a row without one.
pair_row() {
  local name=$1 goal=$2 a=$3 b=$4 file=$5 count=${6:-$pairs} i ta tb times=()
  run_us "$a" "$file"
  run_us "$b" "$file"
  for ((i = 0; i < count; i++)); do
    if ((i % 2 == 0)); then
      run_us "$a" "$file"
      ta=$us
      run_us "$b" "$file"
      tb=$us
    else
      run_us "$b" "$file"
      tb=$us
      run_us "$a" "$file"
      ta=$us
    fi
    times+=("$ta $tb")
  done
  local ma mb ratio
  ma=$(printf '%s\n' "${times[@]}" | mawk '{ print $1 / 1e6 }' | median)
  mb=$(printf '%s\n' "${times[@]}" | mawk '{ print $2 / 1e6 }' | median)
  ratio=$(printf '%s\n' "${times[@]}" | mawk '{ print $1 / $2 }' | median)
  local goal_text="-"
  [ "$goal" = "-" ] || goal_text="<= $goal  $(verdict "$ratio" "$goal")"
  printf "$row_format" "$name" "$(time_text "$ma")" "$(time_text "$mb")" \
    "$(printf '%.3f' "$ratio")" "$goal_text"
}

# time_row NAME GOAL_MS MAKER FILE: the median time of the command over the
# paired-run count (after one warm-up), against a goal in milliseconds. The
# command may exit with 0 or 1 (--check with errors found).
time_row() {
  local name=$1 goal=$2 maker=$3 file=$4 i status times=()
  "$maker" "$file"
  for ((i = 0; i <= pairs; i++)); do
    local start=${EPOCHREALTIME/./}
    status=0
    "${cmd[@]}" </dev/null >/dev/null 2>&1 || status=$?
    local end=${EPOCHREALTIME/./}
    [ "$status" -le 1 ] || fail "${cmd[*]} failed with status $status"
    ((i == 0)) || times+=($((end - start)))
  done
  local ms
  ms=$(printf '%s\n' "${times[@]}" | mawk '{ print $1 / 1000 }' | median)
  printf "$row_format" "$name" "$(printf '%.2f ms' "$ms")" "" "" "<= $goal ms  $(verdict "$ms" "$goal")"
}

# size_rows NAME MAKER UNIT PER PER_LABEL FILE LABEL [FILE LABEL]...: peak
# memory (max RSS) and time at each size, medians of size_runs runs, with the
# time per PER units (UNIT: "lines" or "bytes"; PER_LABEL names PER units).
# Then the memory spread from the smallest to the largest input against the goal
# of 10 %, and how the time per unit changes (1.00: time grows linearly).
size_rows() {
  local name=$1 maker=$2 unit=$3 per=$4 unit_label=$5
  shift 5
  local rss_list=() per_unit_list=()
  while [ $# -gt 0 ]; do
    local file=$1 label=$2 i times=() rss=()
    shift 2
    for ((i = 0; i < size_runs; i++)); do
      "$maker" "$file"
      local start=${EPOCHREALTIME/./}
      /usr/bin/time -f %M -o "$inputs/max-rss" "${cmd[@]}" </dev/null >/dev/null || fail "${cmd[*]} failed"
      local end=${EPOCHREALTIME/./}
      times+=($((end - start)))
      rss+=("$(tail -n 1 "$inputs/max-rss")")
    done
    local t kb units per_unit
    t=$(printf '%s\n' "${times[@]}" | median)
    kb=$(printf '%s\n' "${rss[@]}" | median)
    if [ "$unit" = lines ]; then units=${lines_of[$file]}; else units=${bytes_of[$file]}; fi
    per_unit=$(mawk -v t="$t" -v u="$units" -v p="$per" 'BEGIN { printf "%.3f", t / 1000 / (u / p) }')
    rss_list+=("$kb")
    per_unit_list+=("$per_unit")
    printf "$row_format" "$name, $label" "$(mawk -v k="$kb" 'BEGIN { printf "%.2f MiB", k / 1024 }')" \
      "$(mawk -v t="$t" 'BEGIN { printf "%.3f s", t / 1e6 }')" "$per_unit" "ms per $unit_label"
  done
  local spread linear
  spread=$(printf '%s\n' "${rss_list[@]}" | mawk 'NR == 1 || $1 < lo { lo = $1 } NR == 1 || $1 > hi { hi = $1 }
    END { printf "%.1f", (hi - lo) / lo * 100 }')
  linear=$(mawk -v a="${per_unit_list[0]}" -v b="${per_unit_list[-1]}" 'BEGIN { printf "%.2f", b / a }')
  printf "$row_format" "$name, memory spread" "$spread %" "" "" "<= 10 %  $(verdict "$spread" 10)"
  printf "$row_format" "$name, time linearity" "" "" "$linear" "time per unit, largest / smallest input (1.00: linear)"
}

cpu=$(mawk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
commit=$(git rev-parse --short HEAD 2>/dev/null || echo "?")
git diff --quiet HEAD 2>/dev/null || commit="$commit+changes"
echo
echo "ZYN tools benchmark: Release build of $commit; $(nproc) cores, ${cpu:-unknown CPU}"
echo "Paired runs: $pairs after one warm-up each ($((pairs * 15)) at real sizes), medians; memory rows: $size_runs runs per size, medians."
[ -z "$base" ] || echo "Compared with: the Release build of $(git rev-parse --short "$base" 2>/dev/null || echo "$base"), which writes the same bytes for every input."
megabytes() { mawk -v b="$1" 'BEGIN { printf "%.1f MB", b / 1e6 }'; }
echo "Inputs: script of ${lines_of[${scripts[2]}]} lines ($(megabytes "${bytes_of[${scripts[2]}]}"))," \
  "colour file of $(megabytes "${bytes_of[${colour_files[2]}]}") in ${lines_of[${colour_files[2]}]} lines."
echo
printf "$row_format" "ratio (A / B)" "A" "B" "A/B" "goal"
pair_row "zyntest / mawk, 1M-line script" 0.15 zyntest_cmd mawk_cmd "${scripts[2]}"
pair_row "tintview / iconv, 100 MB" 1.15 tintview_cmd iconv_cmd "${colour_files[2]}"
pair_row "tintview / cat, 100 MB" - tintview_cmd cat_cmd "${colour_files[2]}"
pair_row "tintview --html / tintview, 100 MB" 2.00 page_cmd tintview_cmd "${colour_files[2]}"
echo
printf "$row_format" "time of one run" "time" "" "" "goal"
check_direct_cmd() { cmd=("$build/zyntest" --check "$1"); }
time_row "zyntest --check, ${lines_of[$real_script]}-line script" 10 check_direct_cmd "$real_script"
echo
# Real sizes, whole processes: against the programs' start and end alone, and
# against the build before a change.
real_pairs=$((pairs * 15))
printf "$row_format" "real sizes (A / B)" "A" "B" "A/B" "goal"
pair_row "zyntest 3,000 lines / --version" - zyntest_cmd zyntest_version_cmd "$real_script" "$real_pairs"
pair_row "tintview 50 KB / --version" - tintview_cmd tintview_version_cmd "$real_colour" "$real_pairs"
if [ -n "$base" ]; then
  pair_row "zyntest / before, 3,000 lines" 1.05 zyntest_cmd base_zyntest_cmd "$real_script" "$real_pairs"
  pair_row "tintview / before, 50 KB" 1.05 tintview_cmd base_tintview_cmd "$real_colour" "$real_pairs"
  pair_row "zyntest / before, 1M-line script" - zyntest_cmd base_zyntest_cmd "${scripts[2]}"
  pair_row "tintview / before, 100 MB" - tintview_cmd base_tintview_cmd "${colour_files[2]}"
fi
echo
printf "$row_format" "memory and time by size" "max RSS" "time" "per unit" ""
size_rows zyntest zyntest_cmd lines 1000 "1000 lines" \
  "${scripts[0]}" "100k lines" "${scripts[1]}" "500k lines" "${scripts[2]}" "1M lines"
size_rows "zyntest --check" check_cmd lines 1000 "1000 lines" \
  "${scripts[0]}" "100k lines" "${scripts[1]}" "500k lines" "${scripts[2]}" "1M lines"
size_rows tintview tintview_cmd bytes 1000000 MB \
  "${colour_files[0]}" "10 MB" "${colour_files[1]}" "50 MB" "${colour_files[2]}" "100 MB"
size_rows "tintview --html" page_cmd bytes 1000000 MB \
  "${colour_files[0]}" "10 MB" "${colour_files[1]}" "50 MB" "${colour_files[2]}" "100 MB"

# --- The explorer --------------------------------------------------------------

# explore_rows: zyntest --explore on examples/tavern.zyn, one run per seed, with
# 1, 2, 4 ... workers up to the cores (30,000 runs per worker): runs per second,
# per worker, and the share of the one-worker rate that each worker keeps
# (1.00: linear scaling). The worker counts take turns in rounds ($pairs
# rounds, medians), as the ratio rows pair their runs, so that a stretch in
# which the machine runs faster or slower falls on every count alike. The last
# row runs as many one-worker explorations side by side as there are cores:
# the share that each keeps is what this machine gives to independent
# processes, the ceiling for the pool's scaling.
explore_time() {
  local w=$1 runs=$2 start end report
  start=${EPOCHREALTIME/./}
  report=$(ZYNTEST_WORKERS=$w "$build/zyntest" --explore="$runs" --seeds=1-"$runs" examples/tavern.zyn </dev/null) ||
    fail "zyntest --explore with $w workers failed"
  end=${EPOCHREALTIME/./}
  grep -q "^Exploration of examples/tavern.zyn: $(sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<<"$runs") runs played" <<<"$report" ||
    fail "zyntest --explore with $w workers did not play its $runs runs"
  echo $((end - start))
}

# side_by_side_time N: microseconds until N one-worker explorations of 30,000
# runs, started together, have all ended.
side_by_side_time() {
  local n=$1 i start end pids=()
  start=${EPOCHREALTIME/./}
  for ((i = 0; i < n; i++)); do
    ZYNTEST_WORKERS=1 "$build/zyntest" --explore=30000 --seeds=1-30000 examples/tavern.zyn </dev/null >/dev/null &
    pids+=($!)
  done
  for i in "${pids[@]}"; do wait "$i" || fail "a one-worker exploration run side by side failed"; done
  end=${EPOCHREALTIME/./}
  echo $((end - start))
}

explore_rows() {
  local w r us per_core base
  local counts=(1)
  for ((w = 2; w < $(nproc); w *= 2)); do counts+=("$w"); done
  [ "$(nproc)" -gt 1 ] && counts+=("$(nproc)")
  declare -A times=()
  explore_time 1 30000 >/dev/null  # warm-up
  for ((r = 0; r < pairs; r++)); do
    for w in "${counts[@]}"; do times[$w]+="$(explore_time "$w" $((30000 * w))) "; done
    [ "$(nproc)" -gt 1 ] && times[side]+="$(side_by_side_time "$(nproc)") "
  done
  echo
  printf "$row_format" "zyntest --explore, tavern.zyn" "runs" "time" "runs/s/core" "goal"
  for w in "${counts[@]}" side; do
    [ -n "${times[$w]:-}" ] || continue
    us=$(printf '%s\n' ${times[$w]} | median)
    if [ "$w" = side ]; then
      per_core=$(mawk -v u="$us" 'BEGIN { printf "%.0f", 30000 / (u / 1e6) }')
      printf "$row_format" "$(nproc) x 1 worker, side by side" "$((30000 * $(nproc)))" \
        "$(mawk -v u="$us" 'BEGIN { printf "%.3f s", u / 1e6 }')" "$per_core" \
        "share $(mawk -v p="$per_core" -v b="$base" 'BEGIN { printf "%.2f", p / b }') (the machine's ceiling)"
      continue
    fi
    per_core=$(mawk -v r=$((30000 * w)) -v u="$us" -v w="$w" 'BEGIN { printf "%.0f", r / (u / 1e6) / w }')
    if [ "$w" -eq 1 ]; then
      base=$per_core
      printf "$row_format" "1 worker" 30000 "$(mawk -v u="$us" 'BEGIN { printf "%.3f s", u / 1e6 }')" "$per_core" \
        ">= 20000  $(verdict 20000 "$per_core")"
    else
      printf "$row_format" "$w workers" "$((30000 * w))" "$(mawk -v u="$us" 'BEGIN { printf "%.3f s", u / 1e6 }')" \
        "$per_core" "scaling $(mawk -v p="$per_core" -v b="$base" 'BEGIN { printf "%.2f", p / b }') (1.00: linear)"
    fi
  done
}
explore_rows

# explore_goal_rows: the default exploration (no option but --seed) of each
# example and of the 3,000-line script, on two cores (taskset, two workers):
# its wall time (median of $pairs), the runs it played, the lines reached and
# the condition outcomes taken, against the goal of at most 1 s. A script
# refused by its pre-check (examples/mistakes.zyn) is left out.
explore_goal_time() {
  local file=$1 start end
  start=${EPOCHREALTIME/./}
  ZYNTEST_WORKERS=2 taskset -c 0,1 "$build/zyntest" --explore --seed=1 "$file" </dev/null >"$inputs/explore-report" ||
    [ $? -eq 1 ] || fail "zyntest --explore of $file failed"
  end=${EPOCHREALTIME/./}
  echo $((end - start))
}

explore_goal_rows() {
  local file r us times summary runs lines outcomes
  echo
  printf "$row_format" "zyntest --explore, 2 cores" "runs" "time" "" "goal; lines and condition outcomes reached"
  for file in examples/demo.zyn examples/tavern.zyn "$real_script"; do
    explore_goal_time "$file" >/dev/null  # warm-up
    head -n 1 "$inputs/explore-report" | grep -q "^Exploration of" || continue
    times=()
    for ((r = 0; r < pairs; r++)); do times+=("$(explore_goal_time "$file")"); done
    us=$(printf '%s\n' "${times[@]}" | median)
    summary=$(head -n 6 "$inputs/explore-report")
    runs=$(mawk 'NR == 1 { sub(/.*: /, ""); sub(/ runs? played.*/, ""); print }' <<<"$summary")
    lines=$(mawk -F': *' '/Lines reached/ { print $2 }' <<<"$summary")
    outcomes=$(mawk -F': *' '/Condition outcomes/ { print $2 }' <<<"$summary")
    printf "$row_format" "$(basename "$file")" "$runs" "$(mawk -v u="$us" 'BEGIN { printf "%.3f s", u / 1e6 }')" "" \
      "<= 1 s  $(verdict "$(mawk -v u="$us" 'BEGIN { print u / 1e6 }')" 1); lines $lines, outcomes $outcomes"
  done
}
explore_goal_rows

# explore_html_rows: the default exploration (no option but --seed) of each
# example with its web pages (--html), on two cores as above, against the
# goal of well under a second (at most 250 ms), after a check that the pages
# were written whole; then the same exploration with pages against it
# without them, paired: what reading the screens through libvterm and
# writing the pages costs.
html_dir=$inputs/explore-html
explore_html_cmd() { cmd=(env ZYNTEST_WORKERS=2 taskset -c 0,1 "$build/zyntest" --explore --seed=1 --html="$html_dir" "$1"); }
explore_plain_cmd() { cmd=(env ZYNTEST_WORKERS=2 taskset -c 0,1 "$build/zyntest" --explore --seed=1 "$1"); }
explore_html_rows() {
  local file screens
  echo
  printf "$row_format" "zyntest --explore --html, 2 cores" "time" "" "" "goal"
  for file in examples/tavern.zyn examples/demo.zyn; do
    rm -rf "$html_dir"
    run_us explore_html_cmd "$file"
    [[ $(tail -c 20 "$html_dir/index.html") == *"</html>"* && -f "$html_dir/screen-1.html" ]] ||
      fail "zyntest --explore --html did not write the pages of $file"
    screens=$(find "$html_dir" -name 'screen-*.html' | wc -l)
    time_row "$(basename "$file"), $screens screens" 250 explore_html_cmd "$file"
  done
  printf "$row_format" "ratio (A / B)" "A" "B" "A/B" "goal"
  pair_row "--explore --html / --explore" - explore_html_cmd explore_plain_cmd examples/tavern.zyn
}
explore_html_rows

# Against the build before a change: the time of 30,000 runs of tavern.zyn in
# one worker, paired; runs per second per core stay within 10 % of that
# build's when the ratio is at most 1 / 0.9.
explore_cmd() { cmd=(env ZYNTEST_WORKERS=1 "$build/zyntest" --explore=30000 --seeds=1-30000 "$1"); }
base_explore_cmd() { cmd=(env ZYNTEST_WORKERS=1 "$build/base/zyntest" --explore=30000 --seeds=1-30000 "$1"); }
if [ -n "$base" ]; then
  echo
  printf "$row_format" "ratio (A / B)" "A" "B" "A/B" "goal"
  pair_row "--explore / before, tavern.zyn" 1.11 explore_cmd base_explore_cmd examples/tavern.zyn
fi

# --- The language server -------------------------------------------------------

# zyntest --lsp driven as an editor drives it (bench/lsp_latency_main.cc) on a
# 3,000-line script: a change to the diagnostics of its version, hover,
# definition and completion (medians and 90th percentiles of 50 and 200 runs
# against the goals of 20 ms and 5 ms), and the resident memory after 1,000
# and after 10,000 edits (flat: at most 10 % more).
echo
"$build/bench/lsp_latency" "$build/zyntest" "$real_script" || fail "the language server's benchmark failed"
echo
echo "Per-line costs of the hot paths (Google Benchmark, medians of 5 repetitions; allocs: allocations per line):"
"$build/bench/hot_paths_bench" --benchmark_repetitions=5 --benchmark_display_aggregates_only=true 2>/dev/null |
  mawk '/^Benchmark/ || /_median/ { sub(/_median/, ""); print }'
