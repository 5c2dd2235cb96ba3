#!/usr/bin/env bash
# Installs the Debian 12 packages the editor and its tests need, when any is missing.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config clang-format
  qt6-base-dev qt6-base-dev-tools qt6-base-private-dev qt6-svg-dev qt6-image-formats-plugins libgl-dev libxcb1-dev libfontconfig-dev locales
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-translations-l10n qt6-wayland
  fonts-ipafont xvfb xauth xdotool x11-utils x11-apps xclip openbox dbus-daemon weston
  ibus ibus-anthy dconf-cli dconf-service
  desktop-file-utils appstream
  libicu-dev poppler-utils
)
# Installed without what they merely recommend: the RTF tests need only LibreOffice's
# "soffice --convert-to", not the Python bridge, AppArmor and the rest it would bring.
# fluxbox, xfwm4 and metacity are the other window managers of the desktop tests; Mozc the input
# method most Japanese desktops use (it recommends its Qt settings tool, which no test opens);
# AbiWord and pandoc write the files of other programs that the RTF tests open and save.
lean_packages=(libreoffice-writer-nogui fluxbox xfwm4 metacity ibus-mozc mozc-server abiword pandoc)
missing=()
missing_lean=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
for p in "${lean_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing_lean+=("$p")
done
if ((${#missing[@]} + ${#missing_lean[@]})); then
  echo "Installing: ${missing[*]} ${missing_lean[*]}"
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  $sudo apt-get update -qq
  if ((${#missing[@]})); then
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
  fi
  if ((${#missing_lean[@]})); then
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing_lean[@]}"
  fi
fi
