#!/usr/bin/env bash
# Checks the library's GLSL files with Khronos' reference compiler
# (glslangValidator, Debian's glslang-tools). Whole shaders are checked as
# they stand; the bodies the code completes with "#version" and defines are
# checked with the headers of the variants the code builds. The stencil fill
# by framebuffer fetch uses an ARM extension glslang does not know, so only
# its atomic variant is checked here (the rendering tests build both).
set -euo pipefail
cd "$(dirname "$0")/.."
command -v glslangValidator >/dev/null || { echo "check-shaders: glslangValidator not found (apt-get install glslang-tools)" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0

check() {  # check NAME STAGE FILE: FILE compiled as a STAGE shader
  if ! out=$(glslangValidator -S "$2" "$3" 2>&1); then
    echo "check-shaders: $1 does not compile:" >&2
    echo "$out" >&2
    failed=1
  fi
}

# A shader whose file is a whole shader.
for f in orvane/csg/*.glsl; do
  head=$(grep -m1 -v '^//' "$f" || true)
  case "$head" in '#version'*) ;; *) continue ;; esac
  stage=${f%.glsl}; stage=${stage##*.}
  check "$f" "$stage" "$f"
done

# Bodies, completed as the code completes them.
variant() {  # variant FILE STAGE LABEL HEADER
  local out="$tmp/$(basename "$1" .glsl)-$3.$2"
  { printf '%b' "$4"; cat "$1"; } >"$out"
  check "$1 ($3)" "$2" "$out"
}
v='#version 430 compatibility\n'
variant orvane/csg/tree_fill.frag.glsl frag atomic "${v}#define STENCIL_FILL 0\n"
resolve() {  # resolve LABEL CAP DIRECT WINDOW INLINE EXPRESSION MASK_COUNT MASK_WORDS
  variant orvane/csg/tree_resolve.frag.glsl frag "$1" \
    "${v}#define CAP $2\n#define DIRECT $3\n#define STACK 8\n#define WORDS 1\n#define GROUP 16\n#define WINDOW $4\n#define STEP_BUDGET 15383u\n#define INLINE_TREE $5\n#define TREE_EXPRESSION $6\n#define MASK_COUNT $7\n#define MASK_WORDS $8\n"
}
resolve direct-inline 4 1 1 1 '(L(0u) && !(L(1u)))' 0 ''
resolve search-window 4 0 8 1 '(All(0) || L(9u))' 1 '511u'
resolve program 16 0 32 0 'false' 0 ''

[ "$failed" = 0 ] && echo "check-shaders: every shader compiles"
exit "$failed"
