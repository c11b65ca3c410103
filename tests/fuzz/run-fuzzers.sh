#!/usr/bin/env bash
# Builds the BMP, TGA, cursor-file, scene-file and CSG-file reader fuzzers (the last also builds the
# model of what it reads) with clang (libFuzzer, address and undefined sanitizers, float-cast-overflow
# among them; warnings are errors) into their own folder and runs each for a bounded time from the seed corpus
# kept in tests/fuzz/corpus (with tests/fuzz/NAME.dict, where there is one, as the dictionary of
# words mutations insert). The repository's corpus is only read; new inputs go to the
# build folder. A crash leaves its input there (crash-*): turn it into a case of the
# reader tables (tests/texture, tests/platform, tests/openscad) before fixing the reader.
#
#   FUZZ_SECONDS   time per fuzzer (default 60)
#   FUZZ_BUILD_DIR output folder (default build-fuzz)
#   FUZZ_CXX       compiler (default clang++-14, else clang++)
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds="${FUZZ_SECONDS:-60}"
out="${FUZZ_BUILD_DIR:-build-fuzz}"
cxx="${FUZZ_CXX:-}"
if [ -z "$cxx" ]; then
  if command -v clang++-14 >/dev/null; then cxx=clang++-14; else cxx=clang++; fi
fi
mkdir -p "$out"

flags=(-std=c++20 -g -O1 -I. -Wall -Wextra -Werror
       -fsanitize=fuzzer,address,undefined,float-cast-overflow -fno-sanitize-recover=undefined,float-cast-overflow
       -fno-omit-frame-pointer)

echo "Building fuzzers with $cxx into $out"
"$cxx" "${flags[@]}" tests/fuzz/bmp_fuzzer.cpp orvane/texture/bmp.cpp -o "$out/bmp_fuzzer"
"$cxx" "${flags[@]}" tests/fuzz/tga_fuzzer.cpp orvane/texture/tga.cpp -o "$out/tga_fuzzer"
"$cxx" "${flags[@]}" tests/fuzz/cursor_fuzzer.cpp orvane/platform/cursor_file.cpp -o "$out/cursor_fuzzer"
"$cxx" "${flags[@]}" tests/fuzz/scene_fuzzer.cpp tools/scene/scene.cpp -o "$out/scene_fuzzer"
"$cxx" "${flags[@]}" tests/fuzz/csg_file_fuzzer.cpp tools/openscad/csg_file.cpp tools/openscad/csg_model.cpp \
  -o "$out/csgfile_fuzzer"

export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-}:print_stacktrace=1:halt_on_error=1"

status=0
for name in bmp tga cursor scene csgfile; do
  work="$out/corpus-$name"
  mkdir -p "$work"
  echo "Fuzzing the $name reader for ${seconds}s"
  # -malloc_limit_mb: no input of at most 64 KiB may make a reader ask for more than
  # 256 MiB at once (a short file promising a huge image must be refused first).
  seeds="tests/fuzz/corpus/$name"
  [ "$name" = scene ] && seeds="scenes"  # the example scenes are the seeds
  dict=()
  [ -f "tests/fuzz/$name.dict" ] && dict=(-dict="tests/fuzz/$name.dict")
  if ! "$out/${name}_fuzzer" "$work" "$seeds" "${dict[@]}" \
      -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -malloc_limit_mb=256 \
      -timeout=10 -artifact_prefix="$out/${name}-" -print_final_stats=1 2>"$out/${name}.log"; then
    echo "The $name fuzzer failed; see $out/${name}.log and the crash input in $out/" >&2
    tail -n 40 "$out/${name}.log" >&2
    status=1
  else
    grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+ +DONE)" "$out/${name}.log" || true
  fi
done
exit "$status"
