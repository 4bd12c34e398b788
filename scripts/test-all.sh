#!/usr/bin/env bash
# Installs what the tests need, then builds and runs every test four times:
# in a normal build, under AddressSanitizer and UndefinedBehaviorSanitizer, in
# a profile-guided Release build (-O3), and built with clang++. Warnings are
# errors in all.
# Last, each libFuzzer target runs for a minute; a finding fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

# mandoc lints the manual pages and man-db's man renders them as Debian shows
# them; dpkg-dev (dpkg-shlibdeps) and file let CPack compute the Debian
# package's library dependencies; lintian checks the package; nlohmann-json
# writes the run reports; lcov renders the explorer's coverage files;
# libbenchmark-dev builds the per-line benchmark of the hot paths (so that it
# keeps compiling); libclang-rt-14-dev holds clang's libFuzzer and sanitizer
# runtimes; bash-completion runs the completion test, zsh reads the zsh
# completion files; chromium, tidy and python3 check the web pages in a real
# browser (tests/browser); neovim, emacs-nox and elpa-eglot are the real
# clients of the language server's tests (tests/lsp).
bash scripts/install-missing.sh cmake g++ clang make libgtest-dev libgmock-dev libvterm-dev \
  libclang-rt-14-dev nlohmann-json3-dev mandoc man-db dpkg-dev file lintian lcov libbenchmark-dev bash-completion zsh \
  chromium tidy python3 neovim emacs-nox elpa-eglot

jobs=$(nproc)
run_suite() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -DZYN_WERROR=ON "$@"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

run_suite build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_suite build/sanitize -DCMAKE_BUILD_TYPE=Debug -DZYN_SANITIZE=ON
run_suite build/release -DCMAKE_BUILD_TYPE=Release -DZYN_PGO=ON -DCMAKE_CXX_COMPILER=g++
run_suite build/clang -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++

# The fuzz targets side by side, one minute each (scripts/fuzz.sh names the
# command of a long campaign).
bash scripts/fuzz.sh --time 60
