#!/usr/bin/env bash
# Checks that the C++ sources are laid out as .clang-format says: scripts/check-format.sh
# With --fix, lays them out so.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
mode=(--dry-run --Werror)
[[ ${1:-} == --fix ]] && mode=(-i)
find src tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z |
  xargs -0 "${CLANG_FORMAT:-clang-format}" --style=file "${mode[@]}"
