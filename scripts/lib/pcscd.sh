# Starts the PC/SC daemon when none runs. Sourced by the test and run
# commands, which set ZV_STOP_ACTIONS=() first; zv_stop_services stops what
# was started.

zv_pcscd_running() {
  [ -S /run/pcscd/pcscd.comm ] && pgrep -x pcscd >/dev/null 2>&1
}

zv_ensure_pcscd() {
  local socket=/run/pcscd/pcscd.comm
  zv_pcscd_running && return 0
  mkdir -p /run/pcscd
  local log=/tmp/zv-pcscd.log
  pcscd --foreground >"$log" 2>&1 &
  local pid=$!
  ZV_STOP_ACTIONS+=("kill $pid; wait $pid 2>/dev/null")
  for _ in $(seq 1 100); do
    [ -S "$socket" ] && return 0
    sleep 0.1
  done
  echo "pcscd did not start; see $log" >&2
  return 1
}

zv_stop_services() {
  local action
  for action in "${ZV_STOP_ACTIONS[@]}"; do
    eval "$action" || true
  done
}
