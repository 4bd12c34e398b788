#!/usr/bin/env bash
# Builds the Debian package into a scratch folder, checks its control fields
# and its files, unpacks it with dpkg-deb -x and runs both programs from there.
# With a lintian program as the fourth argument it runs lintian on the package
# instead, pedantic and with the informational tags shown, and fails on any
# error or warning.
# Usage: package_test.sh CPACK CPACK_CONFIG VERSION [LINTIAN]
set -euo pipefail
cpack=$1
config=$2
version=$3
lintian=${4:-}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

if ! "$cpack" -G DEB --config "$config" -B "$scratch/out" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log" >&2
  echo "FAIL: cpack -G DEB" >&2
  exit 1
fi
arch=$(dpkg --print-architecture)
deb=$scratch/out/zyn-tools_${version}_${arch}.deb
if [ ! -f "$deb" ]; then
  echo "FAIL: no zyn-tools_${version}_${arch}.deb; cpack made: $(ls "$scratch/out")" >&2
  exit 1
fi

if [ -n "$lintian" ]; then
  status=0
  tags=$("$lintian" --pedantic --display-info --fail-on error,warning "$deb" 2>&1) || status=$?
  echo "lintian --pedantic --display-info on $(basename "$deb"):"
  echo "${tags:-(no tags)}"
  # lintian's own notes (such as running as root) are no tags of the package.
  if [ "$status" -ne 0 ] || grep -q '^[EW]: ' <<<"$tags"; then
    echo "FAIL: lintian finds errors or warnings (status $status)" >&2
    exit 1
  fi
  exit 0
fi

# Control fields.
expect_field() {
  local name=$1 pattern=$2 value
  value=$(dpkg-deb -f "$deb" "$name")
  [[ $value =~ $pattern ]] || fail "$name is '$value', expected to match '$pattern'"
}
expect_field Package '^zyn-tools$'
expect_field Version "^${version//./\\.}$"
expect_field Architecture "^${arch}$"
expect_field Maintainer '^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$'
expect_field Section '^utils$'
expect_field Depends '(^|, )libc6( \(>= [0-9.]+\))?(,|$)'
# zyntest reads the screens of its explored runs through libvterm.
expect_field Depends '(^|, )libvterm0( \(>= [^)]+\))?(,|$)'
# A short description on the first line, a long one on the lines after it.
description=$(dpkg-deb -f "$deb" Description)
summary=$(head -n 1 <<<"$description")
[ -n "$summary" ] || fail "the short description is empty"
[ "$(wc -l <<<"$description")" -ge 3 ] || fail "no long description: '$description'"
# Read the whole listing first: grep -q stops early, and under pipefail the
# writer's broken pipe would count as a failure.
info=$(dpkg-deb -I "$deb")
grep -qxF " Description: $summary" <<<"$info" || fail "dpkg-deb -I does not show the description"

# Files.
root=$scratch/root
dpkg-deb -x "$deb" "$root"
for file in usr/bin/zyntest usr/bin/tintview usr/share/man/man1/zyntest.1.gz usr/share/man/man1/tintview.1.gz \
  usr/share/man/man5/zyn.5.gz usr/share/doc/zyn-tools/copyright usr/share/doc/zyn-tools/changelog.gz \
  usr/share/doc/zyn-tools/examples/demo.zyn usr/share/doc/zyn-tools/examples/tavern.zyn \
  usr/share/doc/zyn-tools/examples/news/LOGNOW.TXT usr/share/bash-completion/completions/zyntest \
  usr/share/bash-completion/completions/tintview usr/share/zsh/vendor-completions/_zyntest \
  usr/share/zsh/vendor-completions/_tintview \
  usr/share/vim/vimfiles/pack/dist-bundle/start/zyn/ftdetect/zyn.vim \
  usr/share/vim/vimfiles/pack/dist-bundle/start/zyn/syntax/zyn.vim \
  usr/share/nvim/site/pack/dist-bundle/start/zyn/ftdetect/zyn.vim \
  usr/share/nvim/site/pack/dist-bundle/start/zyn/syntax/zyn.vim; do
  [ -f "$root/$file" ] || fail "the package lacks /$file"
done
# The manual pages are the sources, gzipped.
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
for page in man1/zyntest.1 man1/tintview.1 man5/zyn.5; do
  cmp -s <(gzip -dc "$root/usr/share/man/$page.gz") "$source_dir/man/${page#*/}" ||
    fail "/usr/share/man/$page.gz is not man/${page#*/}"
done
# The changelog's latest entry is the package's version.
head -n 1 <(gzip -dc "$root/usr/share/doc/zyn-tools/changelog.gz") | grep -q "^zyn-tools (${version//./\\.}) " ||
  fail "the changelog does not start with version $version"

# The programs, run from the unpacked folder.
for program in zyntest tintview; do
  shown=$("$root/usr/bin/$program" --version) || fail "$program --version ends with status $?"
  [ "$(head -n 1 <<<"$shown")" = "$program (ZYN tools) $version Beta" ] || fail "$program --version shows '$shown'"
done

# The example script with piped keys: two blanks for the two pauses before
# its question, N for the question, a line feed for the default of its choice.
examples=$root/usr/share/doc/zyn-tools/examples
status=0
shown=$(printf '  N\n' | "$root/usr/bin/zyntest" --no-delay --color=never "$examples/demo.zyn") || status=$?
[ "$status" -eq 0 ] || fail "zyntest on demo.zyn ends with status $status"
grep -qx 'You LOSE 1 Gem!' <<<"$shown" || fail "zyntest did not take the answer N: $shown"
grep -q '^  ZYN Script ends on normal Exit\.$' <<<"$shown" || fail "zyntest showed no summary: $shown"
grep -q 'tried the .*ZYN demo' "$examples/demo.LOG" || fail "demo.LOG holds no news entry"

# The sample news through a copy, as the manual shows it.
mkdir "$scratch/news"
cp "$examples/news/LOGNOW.TXT" "$scratch/news/"
status=0
shown=$(cd "$scratch/news" && "$root/usr/bin/tintview" --no-delay --color=never lognow.txt </dev/null) || status=$?
[ "$status" -eq 0 ] || fail "tintview on the sample news ends with status $status"
grep -q 'The Daily Happenings' <<<"$shown" || fail "tintview did not show the sample news: $shown"
if grep -q '^`\.' "$scratch/news/LOGNOW.TXT"; then fail "tintview did not repair the sample news"; fi

[ "$failures" -eq 0 ] || exit 1
echo "zyn-tools_${version}_${arch}.deb: fields, files and both programs are fine"
