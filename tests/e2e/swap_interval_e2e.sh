#!/usr/bin/env bash
# A desktop window keeps the driver's default swap interval (on a real display
# it paces the frames at the refresh rate): the window layer asks SDL for no
# other interval. A spy preloaded into the input probe, which sets up its window
# and context as the library's window does, records any such request.
BUILD="$2"
source "$(dirname "$0")/lib.sh"
SPY="$BUILD/tests/e2e/libswap_interval_spy.so"
[ -f "$SPY" ] || fail "no spy library at $SPY"
start_xvfb 640x480
LOG="$E2E_TMP/probe.log"
export SWAP_SPY_LOG="$E2E_TMP/swap.log"
: >"$SWAP_SPY_LOG"
LD_PRELOAD="$SPY" "$BUILD/tests/e2e/input_probe" >"$LOG" 2>&1 &
PROBE=$!
E2E_PIDS+=("$PROBE")
win=$(wait_window "Input probe" 10) || fail "no probe window"
for _ in $(seq 50); do grep -q READY "$LOG" && break; sleep 0.1; done
grep -q READY "$LOG" || fail "the probe made no context: $(cat "$LOG")"
# The spy works: a request made on purpose is seen.
LD_PRELOAD="$SPY" SWAP_SPY_LOG="$E2E_TMP/self.log" "$BUILD/tests/e2e/input_probe" --set-swap-interval 0 \
  >"$E2E_TMP/self.out" 2>&1 || true
grep -q "SetSwapInterval 0" "$E2E_TMP/self.log" 2>/dev/null || fail "the spy saw no request from a probe that makes one"
"$BUILD/tests/e2e/x11_close" "$win"
wait_exit "$PROBE" 10
[ "$EXIT_CODE" = 0 ] || fail "probe ended with $EXIT_CODE"
[ ! -s "$SWAP_SPY_LOG" ] || fail "the window layer changed the swap interval: $(cat "$SWAP_SPY_LOG")"
echo "ok: the desktop context keeps the driver's swap interval"
