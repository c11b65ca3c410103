#!/usr/bin/env bash
# The robust path's stencil copy on a context without GL 4.3 (Mesa told to
# offer 3.3): the layer buffer is a renderbuffer and its stencil is blitted
# instead of copied by a shader. Models with several kept solids must come
# out byte for byte as they do with the shader copy, and the trace must show
# the stencil blits, so that the check cannot pass on the shader path.
BUILD="$2"
source "$(dirname "$0")/lib.sh"
SNAP="$BUILD/tools/csgsnap/csgsnap"
MODELS="$(cd "$(dirname "$0")/../openscad/pictures" && pwd)"
for model in many-leaves colours; do
  "$SNAP" --scene "$MODELS/$model.csg" --out "$E2E_TMP/$model-shader.png" >"$E2E_TMP/out.txt" 2>&1 ||
    fail "$model with the copy shader: $(cat "$E2E_TMP/out.txt")"
  MESA_GL_VERSION_OVERRIDE=3.3COMPAT MESA_GLSL_VERSION_OVERRIDE=330 \
    apitrace trace --api egl -o "$E2E_TMP/$model.trace" \
    "$SNAP" --scene "$MODELS/$model.csg" --out "$E2E_TMP/$model-blit.png" >"$E2E_TMP/out.txt" 2>&1 ||
    fail "$model on GL 3.3: $(cat "$E2E_TMP/out.txt")"
  blits=$(apitrace dump "$E2E_TMP/$model.trace" 2>/dev/null | grep -c 'glBlitFramebuffer(.*mask = GL_STENCIL_BUFFER_BIT' || true)
  [ "$blits" -gt 0 ] || fail "$model on GL 3.3: no stencil blit in the trace"
  cmp -s "$E2E_TMP/$model-shader.png" "$E2E_TMP/$model-blit.png" ||
    fail "$model: the blitted stencil gives another picture than the copy shader"
  echo "ok: $model, $blits stencil blits, the same picture"
done
