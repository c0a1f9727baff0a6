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

# Libraries built for the Windows cross build (scripts/build-windows-deps.sh), outside the clone.
if [ "$(id -u)" = 0 ]; then
  export VELLMOX_WINDOWS_DEPS="${VELLMOX_WINDOWS_DEPS:-/var/cache/vellmox-windows-deps}"
else
  export VELLMOX_WINDOWS_DEPS="${VELLMOX_WINDOWS_DEPS:-$HOME/.cache/vellmox-windows-deps}"
fi

# vellmox_configure_windows <build dir> [extra cmake args...]: the 64-bit Windows cross build
# (Release). Debian's framework config serves it from its multiarch folder.
vellmox_configure_windows() {
  local dir="$1"; shift
  PKG_CONFIG_LIBDIR=/usr/x86_64-w64-mingw32/lib/pkgconfig \
  vellmox_configure "$dir" Release -DCMAKE_TOOLCHAIN_FILE="$VELLMOX_ROOT/cmake/mingw-w64.cmake" \
    -DJUCE_DIR=/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 -DVELLMOX_BENCH=OFF "$@"
}
