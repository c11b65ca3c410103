#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build, the
# Windows build under Wine, the address/undefined-sanitizer build, and bounded
# fuzzing runs.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/check-docs.sh

# The GLSL files, by Khronos' reference compiler.
./scripts/check-shaders.sh

# Every build here fails on a warning (ORVANE_WERROR, and in the Windows
# stage and the fuzzers' flags too).
./scripts/build.sh build -DORVANE_WERROR=ON
(cd build && ctest --output-on-failure --timeout 600)

# Windows: the cross build (MinGW-w64), its suites and end-to-end tests under
# Wine, and the zip's library used by an out-of-tree client.
./scripts/test-windows.sh

# Sanitizers: everything that parses files or handles input runs here too.
# LeakSanitizer's tracer can crash at exit reading the thread-local storage of
# the GL driver's libraries (glibc 2.36, GCC 12), so the suite runs without the
# leak check, and the file readers, which touch no GL, run again with it.
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
./scripts/build.sh build-asan -DORVANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DORVANE_WERROR=ON
(cd build-asan && ASAN_OPTIONS="detect_leaks=0:abort_on_error=1" ctest --output-on-failure --timeout 900 -LE e2e)
for t in tests/texture/texture_bmp_reader_tests tests/texture/texture_tga_reader_tests tests/platform/cursor_file_tests; do
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" \
    "build-asan/$t" --gtest_brief=1
done
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" \
  build-asan/tests/imagebutton/imagebutton_tests --gtest_brief=1 --gtest_filter='Regions.*:BitmapToRegion.*:LoadBmpFromFile.*'
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" \
  build-asan/tests/scene/scene_tests --gtest_brief=1 --gtest_filter='SceneParse.*'
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" \
  build-asan/tests/openscad/csg_file_tests --gtest_brief=1
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" \
  build-asan/tests/openscad/csg_model_tests --gtest_brief=1

if [ -x tests/fuzz/run-fuzzers.sh ]; then
  tests/fuzz/run-fuzzers.sh
fi
echo "All tests passed."
