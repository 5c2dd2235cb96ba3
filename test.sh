#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: ./test.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh" "$here/build"
cd "$here/build"
ctest --output-on-failure -j2
