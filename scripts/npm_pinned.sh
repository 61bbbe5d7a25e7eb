# Sourced by the fetch scripts. npm_pin NAME prints "VERSION SHA256" of a
# package in scripts/npm-packages.txt; npm_fetch NAME packs it into the
# current folder, checks its SHA-256 and prints the file name.
npm_list="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/npm-packages.txt"

npm_pin() {
  local pin
  pin=$(awk -v n="$1" '$1 == n { print $2, $3 }' "$npm_list")
  [ -n "$pin" ] || { echo "$1 is not in $npm_list" >&2; return 1; }
  echo "$pin"
}

npm_fetch() {
  local version sum file
  read -r version sum <<<"$(npm_pin "$1")"
  file=$(npm pack --silent "$1@$version" | tail -n 1)
  if ! echo "$sum  $file" | sha256sum --check --quiet --status -; then
    echo "$1@$version does not match the SHA-256 in $npm_list" >&2
    return 1
  fi
  echo "$file"
}
