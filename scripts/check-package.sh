#!/usr/bin/env bash
# Builds the Debian package from a build folder (default build/) and checks it as a user
# meets it: installed (apt-get as root, as in CI; otherwise unpacked with dpkg -x into a
# throw-away root), the three programs answer --version, the console loads its SVG window
# icon through Qt's plugin that the package depends on, the desktop entry, its icon and
# the AppStream metadata are valid, each manual page renders without a warning, the bash
# completion loads as bash-completion finds it and completes a command, and lintian
# reports no error (its warnings are listed) and no program built without hardening.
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

work=$(mktemp -d)
console=""
trap '[ -n "$console" ] && kill "$console" 2>/dev/null; rm -rf "$work"' EXIT

if [ "$(id -u)" -eq 0 ]; then
  # --reinstall, so that a rebuilt package of the same version replaces the installed one.
  out=$(DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --reinstall "$deb" 2>&1) ||
    fail "apt-get install $deb failed: $out"
  root=""
else
  root="$work/root"
  dpkg -x "$deb" "$root"
fi
share="$root/usr/share"

for program in voreldrv voreldrv-cli voreldrv-sim; do
  # A console without the option would open its window: the timeout ends it as a failure.
  out=$(timeout 20 "$root/usr/bin/$program" --version </dev/null 2>&1) ||
    fail "$program --version failed: $out"
  [[ $out == *"$version"* ]] || fail "$program --version printed '$out', not the version $version"
done

# Qt draws the console's SVG window icon through an icon engine plugin that it loads at
# run time, unseen by dpkg-shlibdeps: the package must name it, and the installed console
# must load it. The console runs without a display until it has, then closes on SIGTERM.
depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends == *libqt6svg6* ]] || fail "the package does not depend on libqt6svg6, Qt's SVG plugins: $depends"
mkdir -m 700 "$work/ports"
# Made here, so that the first look for the plugin line does not race the console's start.
: >"$work/console.log"
QT_QPA_PLATFORM=offscreen QT_DEBUG_PLUGINS=1 VORELDRV_PORT_DIR="$work/ports" \
  "$root/usr/bin/voreldrv" </dev/null >"$work/console.log" 2>&1 &
console=$!
loaded='iconengines/libqsvgicon\.so" loaded library'
for _ in $(seq 300); do
  grep -q "$loaded" "$work/console.log" && break
  kill -0 "$console" 2>/dev/null || break
  sleep 0.1
done
kill -TERM "$console" 2>/dev/null || true
status=0
wait "$console" || status=$?
console=""
grep -q "$loaded" "$work/console.log" ||
  fail "the console did not load Qt's SVG icon engine for its window icon:"$'\n'"$(grep -iE 'svg|iconengines|error' "$work/console.log")"
[ "$status" -eq 0 ] || fail "the console ended with exit code $status on SIGTERM: $(tail -5 "$work/console.log")"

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
# Lintian tells about missing hardening only among its informational tags.
hardening=$(lintian -I --tags hardening-no-bindnow,hardening-no-fortify-functions,hardening-no-relro,hardening-no-pie \
  "$deb" 2>&1 | grep -v "^running with root privileges" || true)
[ -z "$hardening" ] || fail "programs built without hardening:"$'\n'"$hardening"
echo "package check passed"
