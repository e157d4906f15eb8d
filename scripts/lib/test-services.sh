# Starts and stops the outside services the test suite needs. Sourced by
# scripts/test; each service records how to stop it in ZV_STOP_ACTIONS.
ZV_STOP_ACTIONS=()

source "$(dirname "${BASH_SOURCE[0]}")/pcscd.sh"

# The reader of vsmartcard-vpcd that the virtual-card tests put their card in.
ZV_VIRTUAL_READER="Virtual PCD 00 00"
# Why the virtual-card tests cannot run here, when they cannot.
ZV_NO_VIRTUAL_READER=""

# The PC/SC daemon: the start-up probe and the card checks talk to it.
zv_start_pcscd() {
  if zv_pcscd_running; then
    # One already runs (a desktop session, or an earlier run). Reader
    # drivers are loaded at its start: one started before vsmartcard-vpcd
    # was installed has no virtual reader for the card tests. Asked through
    # PC/SC, which any user may, unlike the daemon's memory map.
    local readers
    readers=$(opensc-tool --list-readers 2>/dev/null || true)
    if ! grep -qF "$ZV_VIRTUAL_READER" <<<"$readers"; then
      ZV_NO_VIRTUAL_READER="test: pcscd (pid $(pgrep -d ' ' -x pcscd)) was started before vsmartcard-vpcd was installed;"
      ZV_NO_VIRTUAL_READER+=" restart it for the virtual-card tests"
    fi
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
