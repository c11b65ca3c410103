# Starts a private Xvfb and points DISPLAY at it. The server picks the display
# number itself (-displayfd): the first one whose sockets it can bind, so a
# number another server holds (lock file, socket file or the abstract socket
# alone) is never taken, and two test runs starting at once get different
# ones. It writes the number to our descriptor once it accepts clients, so
# the display named is the one we started, never another program's. If the
# server dies or names nothing within 10 s, another is started (three tries).
# Usage: xvfb_start SIZE TMPDIR [Xvfb options...]; sets XVFB_PID and DISPLAY,
# returns 1 (with a message on standard error) when no server came up.
xvfb_start() {
  local size="$1" dir="$2" try n pid
  shift 2
  for try in 1 2 3; do
    : >"$dir/xvfb-display"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp "$@" 3>"$dir/xvfb-display" >"$dir/xvfb.log" 2>&1 &
    pid=$!
    for _ in $(seq 100); do
      [ -s "$dir/xvfb-display" ] && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    n=$(tr -dc 0-9 <"$dir/xvfb-display")
    if [ -n "$n" ] && kill -0 "$pid" 2>/dev/null && DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then
      XVFB_PID=$pid
      export DISPLAY=":$n"
      return 0
    fi
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  echo "Xvfb did not start (three tries): $(tail -3 "$dir/xvfb.log" 2>/dev/null)" >&2
  return 1
}
