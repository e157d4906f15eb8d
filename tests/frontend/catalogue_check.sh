#!/usr/bin/env bash
# Extracts every message id the window's sources pass to the translation
# helpers (or mark with N_) and fails on any id the Russian catalogue lacks or
# leaves untranslated or fuzzy.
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
[ -s "$work/ids.pot" ] || exit 0
# msgcmp reports ids missing from the catalogue; untranslated and fuzzy
# entries count as missing.
msgcmp "$catalogue" "$work/ids.pot"
