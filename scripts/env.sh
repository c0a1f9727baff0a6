# Shared settings of the build scripts (sourced, not run).
VELLMOX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# ccache lives outside the clone so that fresh clones and repeat CI runs reuse it.
if [ "$(id -u)" = 0 ]; then
  export CCACHE_DIR="${CCACHE_DIR:-/var/cache/vellmox-ccache}"
else
  export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/vellmox-ccache}"
fi
export CCACHE_SLOPPINESS=time_macros
# Paths below the clone are hashed relative to it, so every clone and worktree shares hits.
export CCACHE_BASEDIR="$VELLMOX_ROOT"
# Debug builds would otherwise hash the build folder's absolute path too.
export CCACHE_NOHASHDIR=true
# A full set of builds (sanitizers, release, benchmarks) takes about 1 GB of cache.
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-3G}"
mkdir -p "$CCACHE_DIR"
JOBS="${JOBS:-$(nproc)}"

# vellmox_configure <build dir> <build type> [extra cmake args...]
vellmox_configure() {
  local dir="$1" type="$2"; shift 2
  cmake -S "$VELLMOX_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache "$@"
}
