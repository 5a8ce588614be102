#!/usr/bin/env bash
# The bash completion of voreldrv-cli as a user meets it at the Tab key: commands, their
# words and options, and for -p the COM names that the tool's own `ports` lists while a
# virtual board publishes one; every command and every option that the tool's --help
# lists is offered; a tool that fails completes nothing and prints nothing.
#
#   CompletionTest.sh <voreldrv-cli> <voreldrv-sim> <completion script>
set -uo pipefail
cli=$1 sim=$2 script=$3

source /usr/share/bash-completion/bash_completion || exit 1
source "$script" || exit 1

failures=0
work=$(mktemp -d)
simPid=""
trap '[ -n "$simPid" ] && kill "$simPid" 2>/dev/null; wait; rm -rf "$work"' EXIT

# The sorted candidates for a command line typed up to the cursor at its end, with what
# the completion wrote to standard error after them.
complete_line() {
    local line=$1
    read -r -a COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    _voreldrv_cli 2>"$work/stderr"
    printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd ' '
    cat "$work/stderr"
}

expect() {
    local line=$1 want=$2 got
    got=$(complete_line "$line")
    if [ "$got" != "$want" ]; then
        echo "FAIL: '$line<Tab>' gave '$got', expected '$want'"
        failures=$((failures + 1))
    fi
}

# Commands, their words and options.
expect "$cli " "help info jog move params password ports reset-encoder status unlock"
expect "$cli -" "--help --json --port --unlock --version -h -p"
expect "$cli --unlock re" "reset-encoder"
expect "$cli params " "get set"
expect "$cli -p COM7 --unlock params get -" "--help --json --output -h -o"
expect "$cli -p COM7 params set --v" "--verify"
expect "$cli password " "change"
expect "$cli move " "fwd mid rev stop"
expect "$cli -p COM7 move fwd --" "--help --timeout --unlock --wait"
expect "$cli move --wait --unlock --" "--help --port --timeout"
expect "$cli info --" "--help --json --port --unlock"
expect "$cli --json -pCOM7 info --" "--help --unlock"
expect "$cli ports -" "--help --json -h"
expect "$cli help " "help info jog move params password ports reset-encoder status unlock"
expect "$cli help params " "get set"
expect "$cli jog rev --f" "--for"
expect "$cli jog --for 2 f" "fwd"
expect "$cli -p COM7 status --csv run.csv --watch --" "--count --help --interval --json --unlock"
expect "$cli status --w" "--watch"
expect "$cli status --watch --interval " ""

# The commands that the help of the tool or of one command lists.
listed_commands() {
    "$cli" "$@" --help | awk '/^[A-Za-z ]*[Cc]ommands:[ \t]*$/ { s = 1; next }
                              s && /^[ \t]+[a-z]/ { print $1; next } { s = 0 }' | sort -u
}

# The options that the help of the tool or of one command lists in its table of options
# and in its line of the tool's settings it also takes.
named_options() {
    "$cli" "$@" --help | awk '/^[ \t]+-/ || /^Also takes/' |
        grep -oE '(^|[^A-Za-z0-9_-])--?[A-Za-z][A-Za-z0-9-]*' | grep -oE -- '-.*' | sort -u
}

# Fails for each of the words that the completion of line does not offer.
expect_offered() {
    local line=$1 what=$2 offered word
    shift 2
    offered=" $(complete_line "$line") "
    for word in "$@"; do
        if [[ $offered != *" $word "* ]]; then
            echo "FAIL: '$line<Tab>' does not offer '$word', which $what lists"
            failures=$((failures + 1))
        fi
    done
}

# Every command, and every option that a command's help names (its own and the tool's
# settings it also takes), is offered, so the completion cannot fall behind the tool.
expect_offered "$cli " "--help" $(listed_commands)
expect_offered "$cli -" "--help" $(named_options)
for command in $(listed_commands); do
    expect_offered "$cli $command -" "$command --help" $(named_options "$command")
    for subcommand in $(listed_commands "$command"); do
        expect_offered "$cli $command $subcommand -" "$command $subcommand --help" \
            $(named_options "$command" "$subcommand")
    done
done

# COM names from the tool's port list, with a virtual board published as COM7.
export VORELDRV_PORT_DIR="$work/ports"
mkdir -m 700 "$VORELDRV_PORT_DIR"
"$sim" COM7 </dev/null >"$work/sim.out" 2>&1 &
simPid=$!
for _ in $(seq 100); do
    grep -q "published COM7" "$work/sim.out" && break
    sleep 0.1
done
grep -q "published COM7" "$work/sim.out" || { echo "FAIL: the virtual board did not publish COM7"; cat "$work/sim.out"; exit 1; }
for line in "$cli -p " "$cli --port=CO" "$cli --json -p COM"; do
    got=" $(complete_line "$line") "
    if [[ $got != *" COM7 "* ]]; then
        echo "FAIL: '$line<Tab>' gave '$got', expected COM7 among the names"
        failures=$((failures + 1))
    fi
done
expect "$cli -p COM7 i" "info"

# A tool that is missing or fails offers no name and writes nothing on the command line.
printf '#!/bin/sh\necho "No COM port can be opened now."\necho "voreldrv-cli: the port directory is refused" >&2\nexit 3\n' >"$work/failing-cli"
chmod +x "$work/failing-cli"
expect "$work/failing-cli -p " ""
expect "$work/no-such-cli -p " ""

[ "$failures" -eq 0 ] || exit 1
echo "completion: all cases passed"
