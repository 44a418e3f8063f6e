# Bash completion for korvane-setup: the command-line front end's commands, options and
# values; paths for the options that take a file or a folder.
_korvane_setup() {
    local cur prev words cword
    if declare -F _init_completion >/dev/null; then
        _init_completion -s || return
    else
        cur=${COMP_WORDS[COMP_CWORD]}
        prev=${COMP_WORDS[COMP_CWORD-1]}
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
    fi

    local commands="check build status report help"
    # Each command is offered its own options beside those of every command.
    local every="--cli --kit --color --quiet --verbose --version --help -q -v -V -h"
    local build_options="--nsp --keys --title-keys --fonts --out --render-res --dry-run"
    local check_options="--json" status_options="--json" report_options="" help_options=""
    local resolutions="stock 1920x1080 2560x1440 3200x1800 3840x2160"

    # --option=value: bash splits it at "=" (COMP_WORDBREAKS), so the option is two back.
    if [[ $prev == = ]] && ((cword >= 2)); then
        prev=${words[cword-2]}
    elif [[ $cur == --*=* ]]; then
        prev=${cur%%=*}
        cur=${cur#*=}
    fi
    case $prev in
        --nsp | --keys | --title-keys)
            COMPREPLY=($(compgen -f -- "$cur"))
            compopt -o filenames 2>/dev/null
            return ;;
        --fonts | --out | --kit)
            COMPREPLY=($(compgen -d -- "$cur"))
            compopt -o filenames 2>/dev/null
            return ;;
        --render-res)
            COMPREPLY=($(compgen -W "$resolutions" -- "$cur"))
            return ;;
        --color)
            COMPREPLY=($(compgen -W "auto always never" -- "$cur"))
            return ;;
    esac

    # The command already given, if any: after "help" come the commands again.
    local i command=
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            check | build | status | report | help) command=${words[i]}; break ;;
        esac
    done
    if [[ $cur == -* ]]; then
        local own=
        [[ -n $command ]] && own=${command}_options && own=${!own}
        COMPREPLY=($(compgen -W "$every $own" -- "$cur"))
    elif [[ -z $command || $command == help ]]; then
        COMPREPLY=($(compgen -W "$commands" -- "$cur"))
    fi
}
complete -F _korvane_setup korvane-setup
