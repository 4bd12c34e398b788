#!/usr/bin/env bash
# Drives the bash completion of both programs as bash does on a Tab: the line
# is split into COMP_WORDS at COMP_WORDBREAKS, COMP_CWORD, COMP_LINE and
# COMP_POINT are set for the cursor at its end, the completion function is
# called, and COMPREPLY is compared with what the line should offer. Then
# checks that every option of --help is offered, and the zsh files' syntax and
# options.
# Usage: completion_test.sh BASH_COMPLETION MADE_DIR ZYNTEST TINTVIEW [ZSH]
set -uo pipefail
bash_completion=$1
made=$2
zyntest=$3
tintview=$4
zsh=${5:-}

# bash-completion's helpers, then the two completions as bash-completion would load them.
# shellcheck disable=SC1090
source "$bash_completion"
# shellcheck disable=SC1091
source "$made/bash/zyntest"
# shellcheck disable=SC1091
source "$made/bash/tintview"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# compopt works only while readline completes; here it notes what was asked.
asked=()
compopt() { asked+=("$*"); }

# Splits the line into COMP_WORDS as readline does: blanks end a word, and
# each other character of COMP_WORDBREAKS is a word of its own; the word at
# the cursor is empty after a blank.
split_line() {
  local line=$1 word="" c i
  COMP_WORDS=()
  for ((i = 0; i < ${#line}; i++)); do
    c=${line:i:1}
    if [[ $c == " " ]]; then
      [[ -n $word ]] && COMP_WORDS+=("$word")
      word=""
    elif [[ $COMP_WORDBREAKS == *"$c"* ]]; then
      [[ -n $word ]] && COMP_WORDS+=("$word")
      word=""
      COMP_WORDS+=("$c")
    else
      word+=$c
    fi
  done
  if [[ -n $word || $line == *" " ]]; then COMP_WORDS+=("$word"); fi
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
}

# The replies for the line, sorted, blank-separated.
complete_line() {
  local line=$1 function
  split_line "$line"
  function=_${COMP_WORDS[0]}
  COMPREPLY=()
  asked=()
  "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd ' ' -
}

expect() {
  local line=$1 wanted=$2 got
  got=$(complete_line "$line")
  [ "$got" = "$wanted" ] || fail "'$line' offers '$got', expected '$wanted'"
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
touch demo.zyn TAVERN.ZYN Old.Zyn notes.txt ./-x.zyn
mkdir sub

# Options and the values of --color.
expect "zyntest --co" "--color --color="
expect "zyntest --s" "--seed= --seeds= --set="
expect "zyntest --color=ne" "never"
expect "zyntest --color=" "always auto never"
expect "tintview --color=a" "always auto"
expect "tintview --" "--color --color= --help --html --html= --no-delay --version"
expect "tintview --html=n" "notes.txt"
# The names of --set, for the last entry of the list, in any case; a value
# gets nothing.
expect "zyntest --set GO" "GOLD="
expect "zyntest --set=FAI" "FAIRY="
expect "zyntest --set gold=5,ma" "5,MAGIC= 5,MALE= 5,MARRIED="
expect "zyntest --set GOLD=5,MARRIED=true,USER" "true,USER1= true,USER2= true,USER3= true,USER4= true,USER5="
expect "zyntest --set GOLD=" ""
expect "zyntest --seed " ""
expect "zyntest --seed=" ""
# Scripts in any letter case, and folders; any file where a file is written.
expect "zyntest " "-x.zyn Old.Zyn TAVERN.ZYN demo.zyn sub"
expect "zyntest --check demo.zyn T" "TAVERN.ZYN"
expect "zyntest --color " "-x.zyn Old.Zyn TAVERN.ZYN demo.zyn sub"
expect "zyntest --report=" "-x.zyn Old.Zyn TAVERN.ZYN demo.zyn notes.txt sub"
expect "zyntest --lcov n" "notes.txt"
# The folder of the web pages: folders alone.
expect "zyntest --html=" "sub"
expect "zyntest --html s" "sub"
expect "zyntest -- -" "-x.zyn"
expect "tintview n" "notes.txt"

# An option that ends in "=" is offered without the blank after it.
complete_line "zyntest --max" >/dev/null
[[ " ${asked[*]} " == *" -o nospace "* ]] || fail "--max-steps= is offered with a blank after it"
complete_line "zyntest --set GO" >/dev/null
[[ " ${asked[*]} " == *" -o nospace "* ]] || fail "a --set name is offered with a blank after it"

# The set names cover the flag words and the variables.
names=$(complete_line "zyntest --set ")
for name in GOLD= MARRIED= USER1= VARIABLE5= FEMALE=; do
  [[ " $names " == *" $name "* ]] || fail "--set does not offer $name: $names"
done

# Every option that --help names is offered, and zsh has an _arguments entry for it.
for program in zyntest tintview; do
  path=$zyntest
  [ "$program" = tintview ] && path=$tintview
  offered=" $(complete_line "$program --") "
  while read -r option; do
    [[ $offered == *" $option "* || $offered == *" $option= "* ]] || fail "$program does not offer $option"
    grep -qE "^  '(\([^)]*\))?\*?$option[=[]" "$made/zsh/_$program" || fail "_$program has no _arguments entry for $option"
  done < <("$path" --help | grep -oE '^  --[a-z-]+' | sed 's/^  //')
done

if [ -n "$zsh" ]; then
  for file in "$made/zsh/_zyntest" "$made/zsh/_tintview"; do
    "$zsh" -n "$file" || fail "zsh reads $file with errors"
  done
fi

[ "$failures" -eq 0 ] || exit 1
echo "completion: every line offers what it should"
