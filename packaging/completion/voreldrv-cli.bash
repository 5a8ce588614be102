# bash completion for voreldrv-cli: its commands, their options and words, and for -p the
# COM names that `voreldrv-cli ports` lists now.

# The COM names the tool itself can open now; nothing when it fails, so that a missing
# port directory or an old tool never prints into the command line being typed.
_voreldrv_cli_ports()
{
    "$1" ports 2>/dev/null </dev/null | while read -r name _; do
        [[ $name == COM* ]] && printf '%s\n' "$name"
    done
}

# An option as typed (-pCOM3, --port=COM3, -o) by both its names, or by its name alone.
_voreldrv_cli_both()
{
    case $1 in
        -p* | --port | --port=*) printf '%s' "-p --port" ;;
        -o* | --output | --output=*) printf '%s' "-o --output" ;;
        -h | --help) printf '%s' "-h --help" ;;
        *) printf '%s' "${1%%=*}" ;;
    esac
}

_voreldrv_cli()
{
    local cur prev words cword split
    _init_completion -s || return

    # The command and its second word, found after the options and their values, and the
    # options already given, which are not offered again.
    local command="" word="" given=" " i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            -p | --port | -o | --output | --csv | --interval | --count | --timeout | --for)
                given+="$(_voreldrv_cli_both "${words[i]}") "
                ((i++))
                ;;
            -*) given+="$(_voreldrv_cli_both "${words[i]}") " ;;
            *)
                if [[ -z $command ]]; then
                    command=${words[i]}
                elif [[ -z $word ]]; then
                    word=${words[i]}
                fi
                ;;
        esac
    done

    case $prev in
        -p | --port)
            if [[ $cur == /* ]]; then
                _filedir
            else
                COMPREPLY=($(compgen -W "$(_voreldrv_cli_ports "${words[0]}")" -- "$cur"))
            fi
            return
            ;;
        -o | --output)
            _filedir pa1
            return
            ;;
        --csv)
            _filedir
            return
            ;;
        --interval | --count | --timeout | --for)
            return
            ;;
    esac
    $split && return

    # What each command takes, as its --help lists it: its own options in options, the
    # tool's settings it also takes in settings, and the words that may come next.
    local commands="ports info status params unlock password move jog reset-encoder help"
    local options="-h --help" settings="-p --port --unlock" words_here=""
    case $command in
        "")
            options+=" --version"
            settings+=" --json"
            words_here=$commands
            ;;
        ports) settings="--json" ;;
        info) settings+=" --json" ;;
        status)
            options+=" --watch --interval --count --csv"
            settings+=" --json"
            ;;
        params)
            case $word in
                "")
                    settings=""
                    words_here="get set"
                    ;;
                get)
                    options+=" -o --output"
                    settings+=" --json"
                    ;;
                set)
                    options+=" --verify"
                    if [[ $cur != -* ]]; then
                        _filedir pa1
                        return
                    fi
                    ;;
            esac
            ;;
        password)
            if [[ -z $word ]]; then
                settings=""
                words_here="change"
            fi
            ;;
        move)
            options+=" --wait --timeout"
            [[ -z $word ]] && words_here="fwd mid rev stop"
            ;;
        jog)
            options+=" --for"
            [[ -z $word ]] && words_here="fwd rev"
            ;;
        help)
            settings=""
            case $word in
                "") words_here=$commands ;;
                params) words_here="get set" ;;
                password) words_here="change" ;;
            esac
            ;;
        unlock | reset-encoder) ;;
        *) settings="" ;;
    esac

    if [[ $cur == -* ]]; then
        local option offered=""
        for option in $options $settings; do
            [[ $given == *" $option "* ]] || offered+=" $option"
        done
        COMPREPLY=($(compgen -W "$offered" -- "$cur"))
    else
        COMPREPLY=($(compgen -W "$words_here" -- "$cur"))
    fi
}
complete -F _voreldrv_cli voreldrv-cli
