#!/usr/bin/env bash
# Lists what an editor or a merge leaves beside the files it works on (its
# temporary and backup copies, patch rejects) among the project's files;
# fails when there is one.
set -euo pipefail
cd "$1"
patterns=('*.tmp' '*~' '*.swp' '*.swo' '.#*' '*.orig' '*.rej')
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  found=$(git ls-files -- "${patterns[@]/#/:(glob)**/}")
else
  args=()
  for p in "${patterns[@]}"; do args+=(-o -name "$p"); done
  found=$(find src tests scripts docs tools bench cmake -type f \( -false "${args[@]}" \) 2>/dev/null)
fi
if [ -n "$found" ]; then
  echo "left behind by an editor or a merge:"
  echo "$found"
  exit 1
fi
