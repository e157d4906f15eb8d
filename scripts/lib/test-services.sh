# Starts and stops the outside services the test suite needs. Sourced by
# scripts/test; each service records how to stop it in ZV_STOP_ACTIONS.
ZV_STOP_ACTIONS=()

zv_start_services() {
  local build=$1
  export ZV_BUILD_DIR=$build
  export LD_LIBRARY_PATH="$build/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
}

zv_stop_services() {
  local action
  for action in "${ZV_STOP_ACTIONS[@]}"; do
    eval "$action" || true
  done
}
