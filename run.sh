#!/usr/bin/env bash
# Builds the release program, lays out its program folder and starts it.
#
# The program folder (the program, TalvoWQ.ini, Lang/, Data/ with the
# knowledge base, Doc/, Templates/, Documents/, Print/, Update/) lives where
# a rebuild or a clean of the build folder never touches it:
#   ./run.sh --program-folder DIR [program arguments]   that folder;
#   TALVOWQ_FOLDER=DIR ./run.sh                          that folder;
#   otherwise $XDG_DATA_HOME/TalvoWQ (~/.local/share/TalvoWQ).
# Laying it out again adds what is missing and puts the new program in:
# the knowledge base, the ini file and every other file already there are
# kept as they are.
set -euo pipefail
cd "$(dirname "$0")"

requested=""
if [ "${1:-}" = "--program-folder" ]; then
  [ $# -ge 2 ] || { echo "run.sh: --program-folder needs a folder" >&2; exit 2; }
  requested="$2"
  shift 2
fi
folder="$(scripts/program_folder.sh "$requested")"

scripts/ensure_deps.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target TalvoWQ TalvoWQInstall TalvoWQDocFiles

# A new executable goes in beside a running one by a rename, never over it.
if ! cmp -s "$build/TalvoWQ/TalvoWQ" "$folder/TalvoWQ"; then
  cp "$build/TalvoWQ/TalvoWQ" "$folder/.TalvoWQ.new"
  mv -f "$folder/.TalvoWQ.new" "$folder/TalvoWQ"
fi
"$build/app/TalvoWQInstall" data "$folder" "$build/generated" >/dev/null
echo "Program folder: $folder"
exec "$folder/TalvoWQ" "$@"
