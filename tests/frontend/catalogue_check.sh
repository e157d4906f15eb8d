#!/usr/bin/env bash
# Extracts every message id the window's sources pass to the translation
# helpers (or mark with N_) and fails on any id the Russian catalogue lacks or
# leaves untranslated or fuzzy, and on translation pieces run together.
set -euo pipefail
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mapfile -t sources < <(cd "$root" && find frontend -name '*.cpp' -o -name '*.h' | sort)
(cd "$root" && xgettext --from-code=UTF-8 --language=C++ --no-location --omit-header \
  --keyword= --keyword=translateToQString:1 --keyword=formatToQString:1 --keyword=translatePluralToQString:1,2 \
  --keyword=translateToQStringWithContext:1c,2 --keyword=N_:1 \
  -o "$work/ids.pot" "${sources[@]}")
catalogue=$root/resources/locale/ru/LC_MESSAGES/zorvana.po
msgfmt --check -o /dev/null "$catalogue"
# Catalogue merges join both sides' lines: a translation piece that follows
# one ending neither in a line break, a space nor a hyphen runs two texts
# together ("...поддержкув Службу...").
joined=$(awk '
  /^msg/ { prev = $0; next }
  /^"/ && prev != "" {
    if (prev !~ /""$/ && prev !~ /\\n"$/ && prev !~ /[ -]"$/) print NR ": " $0
    prev = $0; next
  }
  { prev = "" }' "$catalogue")
if [ -n "$joined" ]; then
  echo "translation pieces run together in $catalogue:" >&2
  echo "$joined" >&2
  exit 1
fi
[ -s "$work/ids.pot" ] || exit 0
# msgcmp reports ids missing from the catalogue; untranslated and fuzzy
# entries count as missing.
msgcmp "$catalogue" "$work/ids.pot"
