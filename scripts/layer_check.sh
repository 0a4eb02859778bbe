#!/usr/bin/env bash
# The layers point one way: app/shell -> app/commands -> pos-core -> the
# SQLite layer, and tq-core stands beside pos-core on that layer. This fails
# when pos-core includes anything of app/, when app/ includes a SQLite
# header or prepares a statement outside its tests and fixtures, or when
# tq-core includes pos-core.
set -uo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 2

failed=0
report() {
  failed=1
  printf '%s\n' "$1"
  printf '  %s\n' "${@:2}"
}

sources() { find "$@" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' \) -not -path '*/node_modules/*' 2>/dev/null; }
is_test() { case "$1" in *_test.cpp | *fixture*) return 0 ;; *) return 1 ;; esac; }

# The quoted includes of a file that name a header of `tree` and not one of
# the file's own tree; with a fourth argument `angled`, its includes in
# angle brackets too.
includes_of() {
  local file=$1 own=$2 tree=$3 form='"[^"]+"'
  [ "${4:-}" = angled ] && form='("[^"]+"|<[^>]+>)'
  grep -oE "^[[:space:]]*#[[:space:]]*include[[:space:]]*$form" "$file" | sed -E 's/.*["<]([^">]+)[">]$/\1/' |
    while read -r name; do
      [ -e "$own/$name" ] || [ -e "$(dirname "$file")/$name" ] && continue
      if [ -n "$(find "$tree" -type f -path "*/$name" -not -path '*/node_modules/*' -print -quit 2>/dev/null)" ]; then
        printf '%s: #include "%s"\n' "$file" "$name"
      fi
    done
}

hits=()
while read -r f; do
  while read -r line; do [ -n "$line" ] && hits+=("$line"); done < <(includes_of "$f" pos-core app)
done < <(sources pos-core)
[ ${#hits[@]} -gt 0 ] && report "pos-core includes a header of app/ (the shop logic knows no command layer, shell or window):" "${hits[@]}"

hits=()
while read -r f; do
  is_test "$f" && continue
  while read -r line; do [ -n "$line" ] && hits+=("$line"); done < <(
    grep -nE '#[[:space:]]*include[[:space:]]*[<"](sqlite3\.h|sqlite/[^">]*)[">]|\.prepare\(' "$f" | sed "s|^|$f:|")
done < <(sources app)
[ ${#hits[@]} -gt 0 ] && report "app/ reaches SQLite itself (above pos-core nobody writes SQL; give pos-core an operation):" "${hits[@]}"

hits=()
if [ -d tq-core ]; then
  while read -r f; do
    while read -r line; do [ -n "$line" ] && hits+=("$line"); done < <(includes_of "$f" tq-core pos-core angled)
  done < <(sources tq-core)
  # Linking the shop logic would bring its headers in without an include
  # that names them.
  while read -r line; do [ -n "$line" ] && hits+=("$line"); done < <(
    find tq-core -name CMakeLists.txt -exec grep -nHE '(^|[^[:alnum:]_])pos_core([^[:alnum:]_]|$)' {} + 2>/dev/null)
fi
[ ${#hits[@]} -gt 0 ] && report "tq-core includes a header of pos-core (the Books core stands on its own):" "${hits[@]}"

if [ "$failed" -eq 0 ]; then echo "layer check: the layers point one way"; fi
exit "$failed"
