#!/usr/bin/env bash
# The formula tests check the LaTeX we write against an outside TeX-math
# parser. It comes from the npm registry into a cache folder; the tests skip
# that check when the folder is missing.
set -euo pipefail
cache="${PLUMWICK_KATEX_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/plumwick/katex}"
[ -s "$cache/package/dist/katex.js" ] && [ -s "$cache/package/dist/contrib/mhchem.js" ] && exit 0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
npm pack --silent katex@0.16 >/dev/null
mkdir unpacked
tar -xzf katex-*.tgz -C unpacked
[ -s unpacked/package/dist/katex.js ] || { echo "katex.js missing from the npm package" >&2; exit 1; }
mkdir -p "$(dirname "$cache")"
rm -rf "$cache.new"
mv unpacked "$cache.new"
rm -rf "$cache"
mv "$cache.new" "$cache"
