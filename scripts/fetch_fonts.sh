#!/usr/bin/env bash
# Fonts that Debian does not package come from the npm registry into a cache
# folder; the build copies them into data/fonts.
set -euo pipefail
cache="${PLUMWICK_FONT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/plumwick/fonts}"
mkdir -p "$cache"
need=(Nunito_400Regular.ttf Nunito_700Bold.ttf Nunito_800ExtraBold.ttf Nunito_400Regular_Italic.ttf
      Phosphor.ttf Phosphor-Bold.ttf Phosphor-Fill.ttf Phosphor-Duotone.ttf)
complete() { for f in "${need[@]}"; do [ -s "$cache/$f" ] || return 1; done; }
complete && exit 0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
npm pack --silent @expo-google-fonts/nunito@0.2 @phosphor-icons/web@2 >/dev/null
mkdir nunito phosphor
tar -xzf expo-google-fonts-nunito-*.tgz -C nunito
tar -xzf phosphor-icons-web-*.tgz -C phosphor
find nunito -name 'Nunito_*.ttf' -exec cp {} "$cache/" \;
for style in regular bold fill duotone; do
  cp phosphor/package/src/$style/*.ttf "$cache/"
done
rm -f "$cache"/Nunito-*.ttf
complete || { echo "font files missing from the npm packages" >&2; ls "$cache" >&2; exit 1; }
