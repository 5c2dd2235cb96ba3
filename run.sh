#!/usr/bin/env bash
# Installs what is missing, builds, and starts the editor: ./run.sh [document]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh" "$here/build"
if [[ -z ${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-} ]]; then
  echo "No display is available (DISPLAY is not set). Start the editor on a virtual display:" >&2
  echo "  xvfb-run -a ./run.sh [document]" >&2
  exit 1
fi
exec "$here/build/quillora" "$@"
