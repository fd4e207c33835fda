# Shared by the benchmark scripts (sourced, not run): builds release targets and pins a run to one core.

# Configures the release build and builds the named targets quietly.
build_release_targets() {
  cmake --preset release >/dev/null
  cmake --build build/release --target "$@" -j3 >/dev/null
}

# Runs a command on one core when the machine can pin it.
one_core() {
  if command -v taskset >/dev/null 2>&1; then taskset -c 0 "$@"; else "$@"; fi
}
