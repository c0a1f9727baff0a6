#!/usr/bin/env bash
# Fetches the fonts that the plug-in embeds and puts them where resources/CMakeLists.txt looks:
# IBM Plex Mono Regular and Medium from the npm package @ibm/plex-mono (WOFF, converted to TTF)
# and League Spartan Black from Debian's fonts-league-spartan. Nothing lands in the clone's
# committed files. Safe to run again; returns at once when everything is in place.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PLEX_VERSION="2.5.0"
CACHE="${VELLMOX_RESOURCE_CACHE:-$ROOT/build/npm}"
FONTS="$CACHE/fonts"
STAMP="$FONTS/.complete"
SPARTAN="/usr/share/fonts/opentype/league-spartan/LeagueSpartan-Black.otf"
WANT="plex-mono $PLEX_VERSION"

if [ -f "$STAMP" ] && [ "$(cat "$STAMP")" = "$WANT" ] \
   && [ -s "$FONTS/IBMPlexMono-Regular.ttf" ] && [ -s "$FONTS/IBMPlexMono-Medium.ttf" ] \
   && [ -s "$FONTS/LeagueSpartan-Black.otf" ]; then
  exit 0
fi

# Debian's python has fonttools; a python on the PATH from elsewhere may not.
PYTHON=/usr/bin/python3
[ -x "$PYTHON" ] || PYTHON="$(command -v python3)"
"$PYTHON" -c "import fontTools" 2>/dev/null || { echo "fetch-resources: python3-fonttools is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
command -v npm >/dev/null 2>&1 || { echo "fetch-resources: npm is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
[ -s "$SPARTAN" ] || { echo "fetch-resources: $SPARTAN is missing (package fonts-league-spartan)" >&2; exit 1; }

mkdir -p "$CACHE" "$FONTS"
work="$(mktemp -d "$CACHE/fetch.XXXXXX")"
trap 'rm -rf "$work"' EXIT

tarball="$CACHE/ibm-plex-mono-$PLEX_VERSION.tgz"
if [ ! -s "$tarball" ]; then
  (cd "$work" && npm pack "@ibm/plex-mono@$PLEX_VERSION" --silent >/dev/null)
  mv "$work/ibm-plex-mono-$PLEX_VERSION.tgz" "$tarball"
fi

tar -xzf "$tarball" -C "$work" \
  package/fonts/complete/woff/IBMPlexMono-Regular.woff \
  package/fonts/complete/woff/IBMPlexMono-Medium.woff \
  package/LICENSE.txt 2>/dev/null || \
tar -xzf "$tarball" -C "$work" \
  package/fonts/complete/woff/IBMPlexMono-Regular.woff \
  package/fonts/complete/woff/IBMPlexMono-Medium.woff

"$PYTHON" - "$work/package/fonts/complete/woff" "$work" <<'PY'
import sys
from fontTools.ttLib import TTFont
src, dst = sys.argv[1], sys.argv[2]
for style in ("Regular", "Medium"):
    font = TTFont(f"{src}/IBMPlexMono-{style}.woff")
    font.flavor = None
    font.save(f"{dst}/IBMPlexMono-{style}.ttf")
PY

mv "$work/IBMPlexMono-Regular.ttf" "$FONTS/IBMPlexMono-Regular.ttf"
mv "$work/IBMPlexMono-Medium.ttf" "$FONTS/IBMPlexMono-Medium.ttf"
[ -f "$work/package/LICENSE.txt" ] && cp "$work/package/LICENSE.txt" "$FONTS/IBMPlexMono-LICENSE.txt"
cp "$SPARTAN" "$FONTS/LeagueSpartan-Black.otf"
echo "$WANT" > "$STAMP"
echo "fetch-resources: fonts ready in $FONTS"
