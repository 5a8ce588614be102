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

_voreldrv_cli()
{
    local cur prev words cword split
    _init_completion -s || return

    # The command and its second word, found after the global options and -p's value.
    local command="" word="" i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            -p | --port) ((i++)) ;;
            -*) ;;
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

    local options="-h --help" words_here=""
    case $command in
        "")
            options="-p --port --unlock --json -h --help --version"
            words_here="ports info status params unlock password move jog reset-encoder"
            ;;
        ports | info) options+=" --json" ;;
        status) options+=" --watch --interval --count --csv --json" ;;
        params)
            case $word in
                "") words_here="get set" ;;
                get) options+=" -o --output --json" ;;
                set)
                    options+=" --verify"
                    if [[ $cur != -* ]]; then
                        _filedir pa1
                        return
                    fi
                    ;;
            esac
            ;;
        password) [[ -z $word ]] && words_here="change" ;;
        move)
            if [[ -z $word ]]; then
                words_here="fwd mid rev stop"
            else
                options+=" --wait --timeout"
            fi
            ;;
        jog)
            if [[ -z $word ]]; then
                words_here="fwd rev"
            else
                options+=" --for"
            fi
            ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    else
        COMPREPLY=($(compgen -W "$words_here" -- "$cur"))
    fi
}
complete -F _voreldrv_cli voreldrv-cli
