#!/usr/bin/env bash
# Fails when a C++ file of the tree is not formatted as .clang-format says.
# Run scripts/check-format.sh --fix to format them in place.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' 2>/dev/null ||
                     find src app bench tests -name '*.cpp' -o -name '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
if ! out=$(clang-format --dry-run --Werror "${files[@]}" 2>&1); then
  echo "$out" | grep -E '^[^ ].*: (error|warning):' | cut -d: -f1 | sort -u | sed 's/^/sin formato: /'
  echo "Formatee con: scripts/check-format.sh --fix"
  exit 1
fi
echo "formato correcto (${#files[@]} ficheros)"
