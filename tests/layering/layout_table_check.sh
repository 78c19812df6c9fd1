#!/usr/bin/env bash
# Compares the "builds on" column of the layout table in DEVELOPERS.md with
# the libraries each library links, as the build wrote them:
#   layout_table_check.sh DEVELOPERS.md LAYERS.txt
# LAYERS.txt holds a line "folder: dep dep ..." per library (sorted).  Every
# library there must have a row `folder/` whose column names exactly those.
set -euo pipefail
notes=$1 layers=$2
status=0
while IFS= read -r line; do
  folder=${line%%:*}
  want=${line#*: }
  row=$(grep -E "^\| \`${folder}/\` \|" "$notes" || true)
  if [[ -z $row ]]; then
    echo "DEVELOPERS.md has no row for ${folder}/ (it links: ${want:-nothing})"
    status=1
    continue
  fi
  column=$(awk -F'|' '{print $4}' <<<"$row")
  have=$(tr ',' '\n' <<<"$column" | sed 's/^ *//; s/ *$//' | { grep -v -e '^—$' -e '^$' || true; } | sort | tr '\n' ' ' | sed 's/ $//')
  if [[ $have != "$want" ]]; then
    echo "${folder}/: DEVELOPERS.md says it builds on '${have}', the build links '${want}'"
    status=1
  fi
done <"$layers"
exit $status
