#!/usr/bin/env bash
# Prints the program folder ./run.sh lays out and starts the program from,
# made when missing: the folder given as the argument, else $TALVOWQ_FOLDER,
# else $XDG_DATA_HOME/TalvoWQ (~/.local/share/TalvoWQ). A folder inside the
# checkout's build folder is refused (exit 2): a clean would delete the
# knowledge base and every imported document with it.
set -euo pipefail
checkout="$(cd "$(dirname "$0")/.." && pwd -P)"
folder="${1:-${TALVOWQ_FOLDER:-${XDG_DATA_HOME:-$HOME/.local/share}/TalvoWQ}}"
folder="$(realpath -m "$folder")"
case "$folder/" in
  "$checkout/build/"*)
    echo "The program folder $folder is inside the build folder, which a clean deletes; choose another." >&2
    exit 2 ;;
esac
mkdir -p "$folder"
echo "$folder"
