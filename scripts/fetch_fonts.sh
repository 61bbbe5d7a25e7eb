#!/usr/bin/env bash
# Fonts that Debian does not package come from the npm registry, at the
# versions and SHA-256 sums of scripts/npm-packages.txt, into a cache folder;
# the build copies them into data/fonts.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/npm_pinned.sh"
cache="${PLUMWICK_FONT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/plumwick/fonts}"
mkdir -p "$cache"
need=(Nunito_400Regular.ttf Nunito_700Bold.ttf Nunito_800ExtraBold.ttf Nunito_400Regular_Italic.ttf
      Phosphor.ttf Phosphor-Bold.ttf Phosphor-Fill.ttf Phosphor-Duotone.ttf)
# The cache remembers the pins it was filled from; new pins fetch anew.
pins="$(npm_pin @expo-google-fonts/nunito) $(npm_pin @phosphor-icons/web)"
complete() {
  for f in "${need[@]}"; do [ -s "$cache/$f" ] || return 1; done
  [ "$(cat "$cache/.pins" 2>/dev/null)" = "$pins" ]
}
complete && exit 0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
nunito=$(npm_fetch @expo-google-fonts/nunito)
phosphor=$(npm_fetch @phosphor-icons/web)
mkdir nunito phosphor
tar -xzf "$nunito" -C nunito
tar -xzf "$phosphor" -C phosphor
find nunito -name 'Nunito_*.ttf' -exec cp {} "$cache/" \;
for style in regular bold fill duotone; do
  cp phosphor/package/src/$style/*.ttf "$cache/"
done
rm -f "$cache"/Nunito-*.ttf
echo "$pins" >"$cache/.pins"
complete || { echo "font files missing from the npm packages" >&2; ls "$cache" >&2; exit 1; }
