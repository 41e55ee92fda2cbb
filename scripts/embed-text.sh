#!/usr/bin/env bash
# Writes a C++ file that holds a text file as one string, for the programs
# that carry a file inside them (the default show):
#   scripts/embed-text.sh NAME INPUT OUTPUT
# defines `extern const char NAME[]` with INPUT's bytes. The output is
# rewritten only when it changes.
set -euo pipefail
case ${1:-} in
  -h|--help) sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
esac
[[ $# -eq 3 ]] || { echo "embed-text: NAME INPUT OUTPUT (--help for usage)" >&2; exit 1; }
name=$1 input=$2 output=$3
[[ -r "$input" ]] || { echo "embed-text: cannot read $input" >&2; exit 1; }
if grep -q ')embedded"' "$input"; then
  echo "embed-text: $input holds the text )embedded\" that ends the string" >&2
  exit 1
fi
tmp=$(mktemp)
{
  printf '// Made by scripts/embed-text.sh from %s.\n' "$(basename "$input")"
  printf 'extern const char %s[];\n' "$name"
  printf 'const char %s[] = R"embedded(' "$name"
  cat "$input"
  printf ')embedded";\n'
} > "$tmp"
if cmp -s "$tmp" "$output"; then rm -f "$tmp"; else mv "$tmp" "$output"; fi
