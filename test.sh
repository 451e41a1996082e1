#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite
# (build/), then builds the tests again under AddressSanitizer and UBSan and
# runs them there (build-asan/). Any sanitizer report fails the run. With
# CI=true a compiler warning in the project's own code fails the build.
# Arguments are handed to both ctest runs.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh

jobs="$(nproc)"
werror=OFF
# CI builds without debug information: the same code and checks, built in
# less time (the ci folder is its own, so a developer's build/ keeps -g).
build=build
flags=()
if [ "${CI:-}" = "true" ]; then
  werror=ON
  build=build-ci
  flags=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG")
fi
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8

# The compiler cache, when there is one, keeps a second run (and the
# sanitizer build's unchanged files) short. Paths below this folder are
# hashed relative to it, so another clone of the tree hits the same entries.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  # The precompiled headers (cmake/Pch.cmake) are cached too only when
  # ccache may take them as they are.
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=pch_defines,time_macros
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLORVANE_WERROR="$werror" "${flags[@]}" "${launcher[@]}"
cmake --build "$build" -j"$jobs"
(cd "$build" && ctest --output-on-failure -j"$jobs" --timeout 600 "$@")

# ctest runs every test in a process of its own; a developer runs a suite
# whole, and again. So every suite also runs here whole, twice in one
# process, in a shuffled order: a test that leaves something behind (a file,
# a FIFO, a setting, a row, a loaded library) or that counts on running
# first fails or hangs here. Only in this build: under the sanitizers the
# runs would take several times as long, past CI's budget (ctest there runs
# each test once). Each suite's two runs are bounded; a failing suite's output
# is shown with its shuffle's seed. The suites run two at a time, except
# that those binding UDP port 10001 (pictures, screencapture) run one after
# the other. test_export_office is left to ctest: each of its tests starts
# LibreOffice with a profile of its own, and two runs of it whole take over
# ten minutes.
whole="$PWD/$build/whole"
rm -rf "$whole"
mkdir -p "$whole"
runWhole() {
  local suite seed status=0
  for suite in "$@"; do
    seed=$((RANDOM % 99999 + 1))
    if ! timeout -k 10 900 "./bin/$suite" --gtest_repeat=2 --gtest_shuffle --gtest_random_seed="$seed" \
        --gtest_brief=1 >"$WHOLE/$suite.log" 2>&1; then
      cat "$WHOLE/$suite.log"
      echo "$suite failed when run whole twice in one process (--gtest_random_seed=$seed)"
      status=1
    fi
  done
  return "$status"
}
export -f runWhole
lanes=()
udp=()
for program in "$build"/bin/test_*; do
  suite="$(basename "$program")"
  case "$suite" in
    test_pictures | test_screencapture) udp+=("$suite") ;;
    test_export_office) ;;
    *) lanes+=("$suite") ;;
  esac
done
lanes+=("${udp[*]}")
wholeJobs=$(( jobs < 2 ? jobs : 2 ))
(cd "$build" && printf '%s\n' "${lanes[@]}" |
  WHOLE="$whole" xargs -d '\n' -P "$wholeJobs" -I{} bash -c 'runWhole {}') || {
  echo "a suite failed when run whole twice in one process"
  exit 1
}

# The sanitizer run. Leak detection is off (Qt keeps allocations for the
# whole process). An allocation too large to make returns null as it does
# without the sanitizer (the start-up check of a settings file that Qt cannot
# load relies on its reader failing that way in a child process). UBSan stops the program at its first report (shown in the
# test's output); AddressSanitizer's reports are written to
# build-asan/sanitizer/, so one from a program that a test starts is not lost
# even when the test does not look at that program's exit status.
# -O1 -g1 keeps the build quick and the reports' stacks readable.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLORVANE_WERROR="$werror" \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
      -DLORVANE_SANITIZE=ON -DLORVANE_BENCH=OFF "${launcher[@]}"
cmake --build build-asan -j"$jobs"
reports="$PWD/build-asan/sanitizer"
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS="detect_leaks=0:allocator_may_return_null=1:log_path=$reports/asan"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
status=0
(cd build-asan && ctest --output-on-failure -j"$jobs" --timeout 900 "$@") || status=$?
# A file holding only the warning that an allocation returned null (see
# allocator_may_return_null above) is no report.
found=()
for report in "$reports"/*; do
  if [ -f "$report" ] && grep -qE 'ERROR: |SUMMARY: |runtime error' "$report"; then
    found+=("$report")
  fi
done
if [ "${#found[@]}" -gt 0 ]; then
  echo "Sanitizer reports:"
  for report in "${found[@]}"; do
    echo "== $report"
    cat "$report"
  done
  status=1
fi
exit "$status"
