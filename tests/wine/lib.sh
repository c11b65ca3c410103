# Shared helpers for the Windows end-to-end tests under Wine: the desktop
# helpers of tests/e2e/lib.sh (private Xvfb, window search, clean-up of what
# the test started) and a private Wine prefix in the test's temporary folder,
# whose wine server is stopped before the folder is removed.
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"

wine_cleanup() {
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
    timeout 20 wineserver -k 2>/dev/null || true
    timeout 20 wineserver -w 2>/dev/null || true
  fi
  e2e_cleanup
}
trap wine_cleanup EXIT

# Starts Xvfb and makes the prefix (a few seconds); no Mono or Gecko prompts.
start_wine() {
  command -v wine >/dev/null || fail "wine is not installed (scripts/setup.sh installs it)"
  start_xvfb "${1:-1280x1024}"
  export WINEPREFIX="$E2E_TMP/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  timeout 120 wine wineboot -i >"$E2E_TMP/wineboot.log" 2>&1 || fail "wineboot failed: $(tail -3 "$E2E_TMP/wineboot.log")"
}

# Starts a Windows program under Wine in its own folder; sets WIN_PID.
# Standard output and error go to $E2E_TMP/out and $E2E_TMP/err.
start_windows_program() {
  local exe="$1"
  shift
  (cd "$(dirname "$exe")" && exec wine "./$(basename "$exe")" "$@") >"$E2E_TMP/out" 2>"$E2E_TMP/err" &
  WIN_PID=$!
  E2E_PIDS+=("$WIN_PID")
}

# The Windows path of a Linux file, through the drive Z: that every Wine
# prefix maps to /. Not winepath: it starts a Wine program of its own, which
# now and then failed and printed its error message as the path.
windows_path() {
  local p
  p=$(realpath "$1")
  printf 'Z:%s\n' "${p//\//\\}"
}

# Answers a Wine message box by its mnemonic key (y or n).
answer_box() {
  local title="$1" key="$2" box
  box=$(wait_window "$title" 30) || fail "no message box titled '$title'"
  xdotool windowfocus "$box" 2>/dev/null || true
  sleep 0.3
  xdotool key "$key"
}
