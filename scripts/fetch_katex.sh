#!/usr/bin/env bash
# The formula tests check the LaTeX we write against an outside TeX-math
# parser. It comes from the npm registry, at the version and SHA-256 sum of
# scripts/npm-packages.txt, into a cache folder; outside CI the tests skip
# that check when the folder is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/npm_pinned.sh"
cache="${PLUMWICK_KATEX_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/plumwick/katex}"
read -r version _ <<<"$(npm_pin katex)"
if [ -s "$cache/package/dist/katex.js" ] && [ -s "$cache/package/dist/contrib/mhchem.js" ] &&
  grep -q "\"version\": \"$version\"" "$cache/package/package.json" 2>/dev/null; then
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
file=$(npm_fetch katex)
mkdir unpacked
tar -xzf "$file" -C unpacked
[ -s unpacked/package/dist/katex.js ] || { echo "katex.js missing from the npm package" >&2; exit 1; }
mkdir -p "$(dirname "$cache")"
rm -rf "$cache.new"
mv unpacked "$cache.new"
rm -rf "$cache"
mv "$cache.new" "$cache"
