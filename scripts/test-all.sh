#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build, the
# address/undefined-sanitizer build, and bounded fuzzing runs.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh

./scripts/build.sh build
(cd build && ctest --output-on-failure --timeout 600)

# Sanitizers: everything that parses files or handles input runs here too.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
./scripts/build.sh build-asan -DORVANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
(cd build-asan && ctest --output-on-failure --timeout 900 -LE e2e)

if [ -x tests/fuzz/run-fuzzers.sh ]; then
  tests/fuzz/run-fuzzers.sh
fi
echo "All tests passed."
