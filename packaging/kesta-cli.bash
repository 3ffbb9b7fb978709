# bash completion for kesta-cli                                  -*- shell-script -*-
# The program itself says what may stand under the cursor (`kesta-cli __complete WORD...`):
# commands, options, port numbers from its port table, parameter names from its catalogue, the
# values of list-like parameters after NAME=, or "@files" for a file name. This script only
# hands the words over and fits the answer to readline.

_kesta_cli() {
    local cur prev words cword
    # NAME=VALUE and --option=VALUE reach the program as one word.
    _init_completion -n = || return

    # The word as the program will see it, the quoting typed taken off (without eval: a "$(...)"
    # typed is not run by pressing Tab).
    local word="" i
    for ((i = 0; i < ${#cur}; i++)); do
        case ${cur:i:1} in
            \\) word+=${cur:++i:1} ;;
            \"|\') ;;
            *) word+=${cur:i:1} ;;
        esac
    done
    local -a answer
    mapfile -t answer < <("$1" __complete "${words[@]:1:cword-1}" "$word" 2>/dev/null)

    # Readline replaces only what follows the last "=" when "=" breaks words.
    local head=""
    [[ $cur == *=* && $COMP_WORDBREAKS == *=* ]] && head=${cur%"${cur##*=}"}

    COMPREPLY=()
    if [[ ${answer[0]-} == @files ]]; then
        cur=${cur#"$head"}
        _filedir
        return
    fi
    local line quoted
    for line in "${answer[@]}"; do
        printf -v quoted %q "${line#"$head"}"
        COMPREPLY+=("$quoted")
    done
    # A parameter name ends in "=": its value follows without a blank.
    [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace
} &&
    complete -F _kesta_cli kesta-cli

# ex: filetype=sh
