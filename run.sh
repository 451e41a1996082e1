#!/usr/bin/env bash
# Installs what is missing, builds Lorvane and starts it.
#
# Only what the program needs to run is built: the program, Vantrel, the
# helper programs it starts from beside itself (backup, screenShot,
# pagecheck), its camera plugin, the export templates and the phone pages.
# The build folder is its own (build-run/), with the tests and benchmarks
# off; ./test.sh builds everything in build/.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh

# The compiler cache, when there is one, keeps a second start short.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=pch_defines,time_macros
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build-run -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLORVANE_TESTS=OFF -DLORVANE_BENCH=OFF "${launcher[@]}"
cmake --build build-run -j"$(nproc)"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a ./build-run/bin/Lorvane "$@"
fi
exec ./build-run/bin/Lorvane "$@"
