# Starts and stops the outside services the test suite needs. Sourced by
# scripts/test; each service records how to stop it in ZV_STOP_ACTIONS.
ZV_STOP_ACTIONS=()

source "$(dirname "${BASH_SOURCE[0]}")/pcscd.sh"

# The PC/SC daemon: the start-up probe and the card checks talk to it.
zv_start_pcscd() {
  if zv_pcscd_running; then
    # One already runs (a desktop session, or an earlier run). Reader
    # drivers are loaded at its start: one started before vsmartcard-vpcd
    # was installed has no virtual reader for the card tests.
    local pid
    for pid in $(pgrep -x pcscd); do
      if [ -e /usr/lib/pcsc/drivers/serial/libifdvpcd.so ] && ! grep -q libifdvpcd "/proc/$pid/maps" 2>/dev/null; then
        echo "test: pcscd (pid $pid) was started before vsmartcard-vpcd was installed;" \
          "restart it for the virtual-card tests" >&2
      fi
    done
    return 0
  fi
  zv_ensure_pcscd
}

zv_start_services() {
  local build=$1
  export ZV_BUILD_DIR=$build
  export LD_LIBRARY_PATH="$build/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
  zv_start_pcscd
}
