#!/bin/sh
# Gathers every marked text of the game into resources/languages/vimbrel.pot
# and merges it into each language's .po file, so a translator sees what is
# new (untranslated) and what changed (marked fuzzy).
#   scripts/languages.sh            update the template and every language
#   scripts/languages.sh --check    fail when the template is not up to date
set -eu
cd "$(dirname "$0")/.."
folder=resources/languages
template=$(mktemp)
trap 'rm -f "$template"' EXIT
git ls-files 'src/*.cpp' 'src/*.h' | sort |
  xgettext --from-code=UTF-8 -k -ktr -ktrc:1c,2 -ktrn:1,2 -kN_ --add-comments=Translators: \
    --add-location=file --sort-by-file --omit-header -f - -o "$template"
if [ "${1:-}" = "--check" ]; then
  if ! cmp -s "$template" "$folder/vimbrel.pot"; then
    echo "resources/languages/vimbrel.pot is not up to date: run scripts/languages.sh" >&2
    diff "$folder/vimbrel.pot" "$template" >&2 || true
    exit 1
  fi
  exit 0
fi
cp "$template" "$folder/vimbrel.pot"
for po in "$folder"/*.po; do
  [ -e "$po" ] || continue
  msgmerge --quiet --update --backup=none --no-wrap --add-location=file --sort-by-file "$po" "$folder/vimbrel.pot"
done
