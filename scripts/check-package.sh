#!/usr/bin/env bash
# Builds the Debian package from a build folder (default build/) and checks it as a user
# meets it: installed (apt-get as root, as in CI; otherwise unpacked with dpkg -x into a
# throw-away root), the three programs answer --version, the desktop entry, its icon and
# the AppStream metadata are valid, each manual page renders without a warning, the bash
# completion loads as bash-completion finds it and completes a command, and lintian
# reports no error (its warnings are listed).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

fail() {
  echo "package check: $*" >&2
  exit 1
}

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb="$PWD/$build/voreldrv_${version}_$(dpkg --print-architecture).deb"
rm -f "$deb"
out=$(cmake --build "$build" --target package 2>&1) || fail "cpack failed: $out"
[ -f "$deb" ] || fail "cpack made no $deb"
echo "package: $deb"

if [ "$(id -u)" -eq 0 ]; then
  # --reinstall, so that a rebuilt package of the same version replaces the installed one.
  out=$(DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --reinstall "$deb" 2>&1) ||
    fail "apt-get install $deb failed: $out"
  root=""
else
  root=$(mktemp -d)
  trap 'rm -rf "$root"' EXIT
  dpkg -x "$deb" "$root"
fi
share="$root/usr/share"

for program in voreldrv voreldrv-cli voreldrv-sim; do
  # A console without the option would open its window: the timeout ends it as a failure.
  out=$(timeout 20 "$root/usr/bin/$program" --version </dev/null 2>&1) ||
    fail "$program --version failed: $out"
  [[ $out == *"$version"* ]] || fail "$program --version printed '$out', not the version $version"
done

app=io.github.voreldrv.VorelDRV
desktop-file-validate "$share/applications/$app.desktop" || fail "the desktop entry is not valid"
icon=$(sed -n 's/^Icon=//p' "$share/applications/$app.desktop")
[ -s "$share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no icon $icon.svg for the desktop entry"
out=$(appstreamcli validate --no-net "$share/metainfo/$app.metainfo.xml" 2>&1) ||
  fail "the AppStream metadata is not valid: $out"

for program in voreldrv voreldrv-cli voreldrv-sim; do
  page="$share/man/man1/$program.1.gz"
  [ -f "$page" ] || fail "no manual page $page"
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man -l $page failed: $warnings"
  [ -z "$warnings" ] || fail "man -l $page warns: $warnings"
  MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q "^NAME" || fail "man -l $page renders no NAME section"
done

# bash-completion loads a command's script on first use from the data folders it searches;
# the script is then sourced once more, so that an error in it shows in the output.
completions=$(XDG_DATA_DIRS="$share" BASH_COMPLETION_USER_DIR=/nonexistent bash --norc --noprofile -c '
  source /usr/share/bash-completion/bash_completion
  _completion_loader voreldrv-cli
  complete -p voreldrv-cli >/dev/null 2>&1 || { echo "bash-completion does not find it"; exit 1; }
  source "$1"
  function=$(complete -p voreldrv-cli | sed -n "s/.* -F \([^ ]*\) .*/\1/p")
  COMP_LINE="voreldrv-cli reset-e" COMP_POINT=20 COMP_WORDS=(voreldrv-cli reset-e) COMP_CWORD=1
  "$function" voreldrv-cli reset-e voreldrv-cli
  printf "%s\n" "${COMPREPLY[@]}"' _ "$share/bash-completion/completions/voreldrv-cli" 2>&1) ||
  fail "the completion script did not load: $completions"
[ "$completions" = "reset-encoder" ] || fail "'voreldrv-cli reset-e<Tab>' completed to '$completions', not reset-encoder"

status=0
out=$(lintian --fail-on error "$deb" 2>&1) || status=$?
out=$(grep -v "^running with root privileges" <<<"$out" || true)
[ "$status" -eq 0 ] || fail "lintian reports errors:"$'\n'"$out"
[ -z "$out" ] || printf 'lintian:\n%s\n' "$out"
echo "package check passed"
