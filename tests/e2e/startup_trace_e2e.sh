#!/usr/bin/env bash
# The GL calls of the demo's start-up and first frame, recorded with apitrace
# from csgsnap (the demo's own start-up and frame on the headless backend):
# the view, culling and light set-up in their order, the five texture loads,
# and a frame that clears the stencil buffer once rather than per cut.
BUILD="$2"
source "$(dirname "$0")/lib.sh"
cd "$BUILD/demo"
apitrace trace -o "$E2E_TMP/snap.trace" "$BUILD/tools/csgsnap/csgsnap" --out "$E2E_TMP/snap.png" --frames 1 \
  >"$E2E_TMP/trace.out" 2>&1 || fail "tracing csgsnap failed: $(cat "$E2E_TMP/trace.out")"
apitrace dump --call-nos=no "$E2E_TMP/snap.trace" 2>/dev/null | grep -v '^$' | grep -v '^//' >"$E2E_TMP/calls.txt"

# Start-up: OPENGL_INIT(100, 0, 0, 0, 0), SETGLREFRACTIVE, SETGLLIGHT(GL_LIGHT0, 0, 0, 0, 0.1),
# then the first texture load's calls up to its upload.
cat >"$E2E_TMP/want.txt" <<'CALLS'
glClearColor(red = 0, green = 0, blue = 0, alpha = 0)
glViewport(x = 0, y = 0, width = 800, height = 600)
glMatrixMode(mode = GL_PROJECTION)
glLoadIdentity()
glMultMatrixd
glMatrixMode(mode = GL_MODELVIEW)
glLoadIdentity()
glClearDepth(depth = 100)
glEnable(cap = GL_DEPTH_TEST)
glDepthFunc(func = GL_LEQUAL)
glColor4f(red = 1, green = 1, blue = 1, alpha = 0.5)
glBlendFunc(sfactor = GL_SRC_ALPHA, dfactor = GL_ONE)
glLightModeli(pname = GL_LIGHT_MODEL_LOCAL_VIEWER, param = 1)
glHint(target = GL_LINE_SMOOTH_HINT, mode = GL_NICEST)
glHint(target = GL_POLYGON_SMOOTH_HINT, mode = GL_NICEST)
glHint(target = GL_PERSPECTIVE_CORRECTION_HINT, mode = GL_NICEST)
glEnable(cap = GL_AUTO_NORMAL)
glEnable(cap = GL_NORMALIZE)
glEnable(cap = GL_CULL_FACE)
glCullFace(mode = GL_BACK)
glFrontFace(mode = GL_CCW)
glEnable(cap = GL_LIGHTING)
glLightfv(light = GL_LIGHT0, pname = GL_AMBIENT, params = {0.5, 0.5, 0.5, 1})
glLightfv(light = GL_LIGHT0, pname = GL_DIFFUSE, params = {1, 1, 1, 1})
glLightfv(light = GL_LIGHT0, pname = GL_SPECULAR, params = {1, 1, 1, 1})
glEnable(cap = GL_LIGHT0)
glLightfv(light = GL_LIGHT0, pname = GL_POSITION, params = {0, 0, 0, 0.1})
glEnable(cap = GL_TEXTURE_2D)
glGenTextures(n = 1, textures = &1)
glBindTexture(target = GL_TEXTURE_2D, texture = 1)
glPixelStorei(pname = GL_UNPACK_ALIGNMENT, param = 4)
glPixelStorei(pname = GL_UNPACK_ROW_LENGTH, param = 0)
glPixelStorei(pname = GL_UNPACK_SKIP_ROWS, param = 0)
glPixelStorei(pname = GL_UNPACK_SKIP_PIXELS, param = 0)
glTexParameteri(target = GL_TEXTURE_2D, pname = GL_TEXTURE_MIN_FILTER, param = GL_LINEAR)
glTexParameteri(target = GL_TEXTURE_2D, pname = GL_TEXTURE_MAG_FILTER, param = GL_LINEAR)
glTexParameteri(target = GL_TEXTURE_2D, pname = GL_TEXTURE_WRAP_S, param = GL_REPEAT)
glTexParameteri(target = GL_TEXTURE_2D, pname = GL_TEXTURE_WRAP_T, param = GL_REPEAT)
CALLS
n=$(wc -l <"$E2E_TMP/want.txt")
head -n "$n" "$E2E_TMP/calls.txt" | sed 's/^glMultMatrixd(.*/glMultMatrixd/' >"$E2E_TMP/got.txt"
diff -u "$E2E_TMP/want.txt" "$E2E_TMP/got.txt" >&2 || fail "start-up calls differ (- wanted, + recorded)"

# The five loads, all before the first frame: four BMP uploads of three
# components, then the TGA upload, which comes before its parameters.
startup=$(sed -n '1,/^glClear(/p' "$E2E_TMP/calls.txt")
uploads=$(grep -c '^glTexImage2D' <<<"$startup")
[ "$uploads" = 5 ] || fail "$uploads texture uploads before the first frame, wanted 5"
[ "$(grep '^glTexImage2D' <<<"$startup" | head -n 4 | grep -c 'internalformat = 3, .* format = GL_RGB,')" = 4 ] ||
  fail "the four BMP uploads are not three-component RGB"
grep -A1 '^glTexImage2D' <<<"$startup" | tail -n 1 | grep -q 'GL_TEXTURE_MIN_FILTER' ||
  fail "the TGA upload does not come before its parameters"

# The loop's clear, then the frame: clear, identity, OPENGL_I2D's orthographic view, OPENGL_INIT again.
frame=$(sed -n '/^glClear(mask = GL_COLOR_BUFFER_BIT)$/,$p' "$E2E_TMP/calls.txt")
[ "$(sed -n 2p <<<"$frame")" = "glClear(mask = GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT)" ] || fail "frame clear: $(sed -n 2p <<<"$frame")"
[ "$(sed -n 3p <<<"$frame")" = "glLoadIdentity()" ] || fail "no identity after the frame's clear"
grep -q -x 'glOrtho(left = -2, right = 2, bottom = -1.5, top = 1.5, zNear = -2, zFar = 2)' <<<"$frame" ||
  fail "no orthographic view of -2..2 by -1.5..1.5 in the frame"
stencilClears=$(grep -c -x 'glClear(mask = GL_STENCIL_BUFFER_BIT)' <<<"$frame" || true)
[ "$stencilClears" = 1 ] || fail "$stencilClears stencil clears in one frame on the fast path, wanted 1"
echo "ok: start-up calls in order, five loads, frame opening, one stencil clear per frame"
