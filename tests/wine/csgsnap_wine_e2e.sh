#!/usr/bin/env bash
# The Windows build of csgsnap under Wine: every example scene, and the castle,
# drawn into a PNG of the size asked for that is not blank and matches the
# Linux csgsnap's picture of the same state; the castle without its textures
# naming them as on Linux; and the refusals (a missing file,
# a folder, a file with errors, one over 16 MiB, bad arguments) answered with
# the Linux program's words and exit codes, leaving no picture behind.
#
# Pictures are compared as in the desktop tests: fewer than 0.5 % of the pixels
# may differ by more than 8 % (compare -metric AE -fuzz 8%).
# Arguments: csgsnap.exe, the Linux csgsnap, the example scenes' folder, the
# folder of the castle's textures.
SNAPEXE="$(realpath "$1")"
SNAP="$(realpath "$2")"
SCENES="$(realpath "$3")"
ASSETS="$(realpath "$4")"
source "$(dirname "$0")/lib.sh"
[ -x "$SNAP" ] || fail "no Linux csgsnap at $SNAP"
W=400 H=300
LIMIT=$((W * H / 200))

WORK="$E2E_TMP/work"
mkdir -p "$WORK"
cp "$SCENES"/*.scene "$WORK/"

# Runs csgsnap.exe ($@) in $WORK under Wine; sets RC, output in $E2E_TMP/win.txt
# (standard output and error, without the carriage returns of Windows text).
run_win() {
  RC=0
  (cd "$WORK" && timeout 120 wine "$SNAPEXE" "$@") >"$E2E_TMP/win.raw" 2>&1 || RC=$?
  tr -d '\r' <"$E2E_TMP/win.raw" >"$E2E_TMP/win.txt"
}
# The same with the Linux csgsnap; sets LRC, output in $E2E_TMP/linux.txt.
run_linux() {
  LRC=0
  (cd "$WORK" && timeout 120 "$SNAP" "$@") >"$E2E_TMP/linux.txt" 2>&1 || LRC=$?
}

# Fails unless $1 is a W x H picture with at least 10 % of its pixels away
# from the colour of its corner (the background); sets AWAY to their count.
not_blank() {
  local size bg
  size=$(identify -format "%w %h" "$1") || fail "$1 is no picture"
  [ "$size" = "$W $H" ] || fail "$1 is ${size/ /x}, not ${W}x${H}"
  bg=$(convert "$1" -format "%[pixel:p{0,0}]" info:)
  convert -size "${W}x${H}" "xc:$bg" "$E2E_TMP/flat.png"
  AWAY=$(differing "$1" "$E2E_TMP/flat.png")
  [ "$AWAY" -gt $((W * H / 10)) ] || fail "$1 is nearly blank ($AWAY pixels away from the background $bg)"
}

start_wine 1280x1024  # the headless windows of Windows are hidden windows on a desktop

# ---- pictures ----
check_picture() {
  local name="$1" d
  shift
  run_win --out "win-$name.png" --size "${W}x${H}" "$@"
  [ "$RC" = 0 ] || fail "$name: csgsnap.exe exit $RC: $(cat "$E2E_TMP/win.txt")"
  run_linux --out "linux-$name.png" --size "${W}x${H}" "$@"
  [ "$LRC" = 0 ] || fail "$name: the Linux csgsnap exit $LRC: $(cat "$E2E_TMP/linux.txt")"
  not_blank "$WORK/win-$name.png"
  d=$(differing "$WORK/win-$name.png" "$WORK/linux-$name.png")
  echo "$name: ${W}x${H}, $AWAY pixels off the background, $d differ from the Linux picture by more than 8%"
  [ "$d" -lt "$LIMIT" ] || fail "$name: the Windows picture does not match the Linux one ($d pixels differ)"
}
for scene in "$WORK"/*.scene; do
  name=$(basename "$scene" .scene)
  check_picture "$name" --scene "$name.scene" --yrot 30 --csg exact
done
check_picture tower-fast --scene tower.scene --xrot 15 --depth 3
mkdir -p "$WORK/assets"
cp "$ASSETS"/{stoneblocks.bmp,pietre.bmp,Floor04.bmp,TILE_RED.bmp,rock.tga} "$WORK/assets/"
check_picture castle --yrot 40 --assets assets

# The castle without its textures: each missing file is named once, in the
# Linux program's words, and the picture is drawn all the same (no message box
# waits for an answer).
mkdir -p "$WORK/empty"
run_win --out bare.png --size 64x48 --assets empty
run_linux --out bare-linux.png --size 64x48 --assets empty
[ "$RC" = 0 ] && [ -s "$WORK/bare.png" ] || fail "the castle without textures: exit $RC: $(cat "$E2E_TMP/win.txt")"
[ "$(grep -c "texture file .* not found" "$E2E_TMP/win.txt")" = 5 ] || fail "missing textures: $(cat "$E2E_TMP/win.txt")"
cmp -s "$E2E_TMP/win.txt" "$E2E_TMP/linux.txt" ||
  fail "missing textures: the answer differs from Linux's: $(diff "$E2E_TMP/linux.txt" "$E2E_TMP/win.txt")"
echo "ok: the castle without textures names the 5 files as on Linux and draws"

# ---- refusals: the same words and exit codes as on Linux ----
mkdir -p "$WORK/folder.scene"
printf 'A box 0 0 0 1 1 1\nB cylinder 0 0 0 1\nC cube 1\n' >"$WORK/bad.scene"
printf 'A box 0 0 0 1 1 1\n' >"$WORK/big.scene"
truncate -s $(((16 << 20) + 1)) "$WORK/big.scene"
cases=(
  "--scene missing.scene --out never.png|1|missing.scene: cannot read the file: No such file or directory"
  "--scene folder.scene --out never.png|1|folder.scene: not a regular file"
  "--scene bad.scene --out never.png|1|bad.scene:3: expected box, cylinder or cone after C, got \"cube\""
  "--scene big.scene --out never.png|1|big.scene: larger than 16 MiB; not a scene file"
  "--scene tower.scene --texture off --out never.png|2|csgsnap: --texture is for the castle, not with --scene"
  "--scene tower.scene --size 0x300 --out never.png|2|csgsnap: bad --size 0x300"
  "--out never.png --assets no-such-folder|1|csgsnap: cannot enter the assets folder no-such-folder"
)
for c in "${cases[@]}"; do
  IFS='|' read -r args code says <<<"$c"
  # shellcheck disable=SC2086
  run_win $args
  # shellcheck disable=SC2086
  run_linux $args
  [ "$RC" = "$code" ] || fail "$args: exit $RC, not $code: $(cat "$E2E_TMP/win.txt")"
  grep -qF -- "$says" "$E2E_TMP/win.txt" || fail "$args: no '$says' in: $(cat "$E2E_TMP/win.txt")"
  cmp -s "$E2E_TMP/win.txt" "$E2E_TMP/linux.txt" ||
    fail "$args: the answer differs from Linux's: $(diff "$E2E_TMP/linux.txt" "$E2E_TMP/win.txt")"
  [ ! -e "$WORK/never.png" ] || fail "$args: a picture was left behind"
  echo "refused as on Linux (exit $RC): $args -> $(head -1 "$E2E_TMP/win.txt")"
done

# An output folder that does not exist: refused before drawing; the path is
# written the system's way, so only the words around it are compared.
run_win --scene tower.scene --out no-such-folder/x.png
[ "$RC" = 1 ] && grep -q "^csgsnap: cannot write .*no-such-folder.x\.png: No such file or directory$" "$E2E_TMP/win.txt" ||
  fail "an unwritable --out: exit $RC, $(cat "$E2E_TMP/win.txt")"
echo "ok: $(cat "$E2E_TMP/win.txt")"
