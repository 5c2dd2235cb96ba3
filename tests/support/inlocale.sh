#!/bin/sh
# Runs a command under a locale that need not be installed: inlocale.sh LOCALE FOLDER COMMAND...
# The locale is compiled from the system's locale sources into FOLDER once (no root needed) and
# found through LOCPATH.
set -eu
locale=$1
folder=$2
shift 2
if [ ! -e "$folder/$locale/LC_CTYPE" ]; then
  mkdir -p "$folder"
  input=${locale%%.*}
  charmap=${locale#*.}
  [ "$charmap" = "$locale" ] && charmap=UTF-8
  localedef -i "$input" -f "$charmap" "$folder/$locale" || [ -e "$folder/$locale/LC_CTYPE" ]
fi
LOCPATH=$folder LANG=$locale LC_ALL=$locale LANGUAGE= exec "$@"
