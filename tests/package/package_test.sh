#!/usr/bin/env bash
# Builds the Debian package from a configured build folder, unpacks it into a
# scratch root and checks what a user's machine would get: the program, its
# desktop entry and AppStream metadata (which appstreamcli finds valid), its
# icons, its documentation, its completions for bash, zsh and fish (which
# complete the options, the outputs and the files: bash's in bash alone and,
# where bash-completion is installed, under it; each one typed in its shell,
# where tmux and the shell are installed); lintian finds no error; apt could
# install it here; and the unpacked program prints its help within 80
# columns, starts and shows its window (under the display ctest runs under).
#
#   package_test.sh BUILD_DIR
#
# BASH_COMPLETION_MAIN names bash-completion's main script when it is not at
# /usr/share/bash-completion/bash_completion.
set -u
build="$1"
scratch="$(mktemp -d)"
pid=""
typed_pids=()
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
      for n in "${!typed_pids[@]}"; do kill "${typed_pids[n]}" 2>/dev/null; tmux -L "veltrava-package-$$-$n" kill-server 2>/dev/null; done
      rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" > "$scratch/cpack.log" 2>&1 \
    || { cat "$scratch/cpack.log"; fail "cpack failed"; }
deb=$(ls "$scratch"/out/*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no .deb was made"
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

dpkg-deb -f "$deb" Depends | grep -q "libasound2" || fail "the dependencies lack libasound2: $(dpkg-deb -f "$deb" Depends)"

root="$scratch/root"
dpkg -x "$deb" "$root" || fail "dpkg -x failed"

for f in usr/bin/veltrava-updater \
         usr/share/applications/invalid.veltrava.updater.desktop \
         usr/share/metainfo/invalid.veltrava.updater.metainfo.xml \
         usr/share/icons/hicolor/128x128/apps/veltrava-updater.png \
         usr/share/icons/hicolor/512x512/apps/veltrava-updater.png \
         usr/share/doc/veltrava-updater/copyright \
         usr/share/doc/veltrava-updater/changelog.Debian.gz \
         usr/share/man/man1/veltrava-updater.1.gz \
         usr/share/bash-completion/completions/veltrava-updater \
         usr/share/zsh/vendor-completions/_veltrava-updater \
         usr/share/fish/vendor_completions.d/veltrava-updater.fish; do
    [ -s "$root/$f" ] || fail "the package lacks $f"
done
[ -x "$root/usr/bin/veltrava-updater" ] || fail "the program is not executable"

# --help as installed: the installed name in its usage, and every line within
# an 80-column terminal.
help=$("$root/usr/bin/veltrava-updater" --help) || fail "--help ended with $?"
grep -q '^Usage: veltrava-updater \[--autoupdate' <<< "$help" || fail "--help printed: $help"
wide=$(awk 'length > 79' <<< "$help")
[ -z "$wide" ] || fail "--help printed lines wider than an 80-column terminal takes: $wide"

for size in 128 512; do
    geometry=$(identify -format '%wx%h' "$root/usr/share/icons/hicolor/${size}x${size}/apps/veltrava-updater.png")
    [ "$geometry" = "${size}x${size}" ] || fail "the ${size}px icon is $geometry"
done

desktop="$root/usr/share/applications/invalid.veltrava.updater.desktop"
desktop-file-validate "$desktop" || fail "the desktop entry is not valid"
grep -q '^Exec=veltrava-updater$' "$desktop" || fail "the desktop entry does not start the installed program"

# The AppStream metadata: valid (warnings fail too), for the desktop entry
# beside it, with the entry's name and comment, and the change log's version
# as its newest release.
metainfo="$root/usr/share/metainfo/invalid.veltrava.updater.metainfo.xml"
appstreamcli validate --no-net "$metainfo" > "$scratch/appstream.log" 2>&1 \
    || { cat "$scratch/appstream.log"; fail "the AppStream metadata is not valid"; }
appstreamcli validate-tree --no-net "$root" > "$scratch/appstream.log" 2>&1 \
    || { cat "$scratch/appstream.log"; fail "the AppStream metadata does not fit the package's tree"; }
xml_text() { sed -n "s|^ *<$1>\\(.*\\)</$1>\$|\\1|p" "$metainfo" | head -n 1; }
[ "$(xml_text name)" = "$(sed -n 's/^Name=//p' "$desktop")" ] || fail "the AppStream name is [$(xml_text name)]"
[ "$(xml_text summary)" = "$(sed -n 's/^Comment=//p' "$desktop")" ] || fail "the AppStream summary is [$(xml_text summary)]"
grep -q '<launchable type="desktop-id">invalid.veltrava.updater.desktop</launchable>' "$metainfo" \
    || fail "the AppStream metadata does not launch the desktop entry"
release=$(grep -o '<release version="[^"]*"' "$metainfo" | head -n 1 | cut -d '"' -f 2)
changelog=$(zcat "$root/usr/share/doc/veltrava-updater/changelog.Debian.gz" | sed -n '1s/^[^(]*(\([^)]*\)).*/\1/p')
[ "$release" = "$changelog" ] || fail "the newest AppStream release is [$release], the change log's [$changelog]"

# The bash completion, in a bash of its own with a stand-in for the program on
# PATH whose --list-outputs lists two outputs, one with a space in its name
# (and says something on stderr, which the completion must drop), and a
# folder of files. Each check names the answers, sorted, one a line, then the
# words after the command, the last one being completed.
completion="$root/usr/share/bash-completion/completions/veltrava-updater"
mkdir -p "$scratch/standin" "$scratch/files/sub"
cat > "$scratch/standin/veltrava-updater" <<'STANDIN'
#!/bin/sh
if [ "$1" != --list-outputs ]; then
    [ -z "${STANDIN_ARGS:-}" ] || printf '%s\n' "$@" > "$STANDIN_ARGS"
    exit 5
fi
[ -z "${STANDIN_HANGS:-}" ] || exec sleep 60
echo "a warning on stderr" >&2
[ -z "${STANDIN_LIST:-}" ] || exec cat "$STANDIN_LIST"
printf '1\tVeltrava Pedal\t24:0\thardware\n2\tMidi-Through\t14:0\tsoftware\n'
STANDIN
chmod +x "$scratch/standin/veltrava-updater"
# Names as any program may give its ports: each would run a command (touch a
# marker file) or end the quoting if it reached the command line as it is.
port=0
for name in 'A $(touch marker)' 'B `touch marker`' "C \"double\" 'single'" 'D !touch marker !!' \
            'E back\slash \$(touch marker)' "F '\$(touch marker)'" 'G "$(touch marker)"'; do
    port=$((port + 1))
    printf '%d\t%s\t128:%d\tsoftware\n' "$port" "$name" "$port"
done > "$scratch/hostile.list"
touch "$scratch/files/image.syx" "$scratch/files/OLD.SYX" "$scratch/files/notes.txt"
cat > "$scratch/completion_checks.bash" <<'CHECKS'
failures=0
check() {
    local expected=$1 got
    shift
    COMP_WORDS=(veltrava-updater "$@")
    COMP_CWORD=$#
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _veltrava_updater veltrava-updater "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    got=$( ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort)
    if [ "$got" != "$expected" ]; then
        echo "completing '$*': expected [$expected], got [$got]"
        failures=$((failures + 1))
    fi
}
complete -p veltrava-updater | grep -q -- '-F _veltrava_updater' || { echo "no completion for veltrava-updater"; exit 1; }
complete -p Veltrava | grep -q -- '-F _veltrava_updater' || { echo "no completion for Veltrava"; exit 1; }
cd "$FILES" || exit 1
check $'--output\n--outputid' --ou
check $'--autoupdate\n--check\n--file\n--help\n--json\n--list-outputs\n--log\n--no-window\n--output\n--outputid\n--quit-on-failure\n--repeat\n--version\n--wait' --
check $'Midi-Through\nVeltrava\\ Pedal' --output ''
check 'Veltrava\ Pedal' --no-window --OUTPUT vel
check 'Veltrava Pedal' --output '"Veltrava P'
check $'1\n2' --outputid ''
check $'OLD.SYX\nimage.syx\nsub' --file ''
check 'notes.txt' --file no
check '' --file image.syx ''
check '' --wait ''
check '' --repeat ''
check $'notes.txt' --log not
# A --list-outputs that never ends costs the completion its timeout, no more.
started=$SECONDS
STANDIN_HANGS=1 check '' --output ''
[ $((SECONDS - started)) -lt 20 ] \
    || { echo "a --list-outputs that hangs held the completion $((SECONDS - started)) s"; failures=$((failures + 1)); }
# Each hostile name completed after no quote, an opened " and an opened ':
# the line readline makes of the one answer (the quote closed after it) must
# pass the shell's history expansion unchanged and give the name back as one
# word of text when parsed, and nothing in it may run.
runs_as_text() {
    local name=$1 typed=$2 quote="" line expanded got
    [[ $typed == [\'\"]* ]] && quote=${typed:0:1}
    COMP_WORDS=(veltrava-updater --output "$typed")
    COMP_CWORD=2
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    STANDIN_LIST=$HOSTILE _veltrava_updater veltrava-updater "$typed" --output
    if [ ${#COMPREPLY[@]} != 1 ]; then
        echo "completing --output $typed: ${#COMPREPLY[@]} answers"
        failures=$((failures + 1))
        return
    fi
    # Readline closes the quote unless the answer ends with its character.
    line="veltrava-updater --output $quote${COMPREPLY[0]}"
    [[ ${COMPREPLY[0]} == *"$quote" ]] || line+=$quote
    expanded=$(set -o history -H; history -p "$line" 2>&1)
    got=$(eval "set -- $line" && printf '%s' "$3")
    if [ "$expanded" != "$line" ] || [ "$got" != "$name" ] || [ -e marker ]; then
        echo "completing --output $typed gave [$line]: after history expansion [$expanded], as text [$got]$([ -e marker ] && echo ', and it ran a command')"
        failures=$((failures + 1))
        rm -f marker
    fi
}
while IFS=$'\t' read -r _ name _; do
    for quote in '' '"' "'"; do
        runs_as_text "$name" "$quote${name:0:1}"
    done
done < "$HOSTILE"
exit $((failures > 0))
CHECKS
# $1: the bash that runs the checks, up to sourcing the completion.
completion_checks() {
    PATH="$scratch/standin:$PATH" FILES="$scratch/files" COMPLETION="$completion" HOSTILE="$scratch/hostile.list" \
        bash --norc --noprofile -c "$1"' || exit 1; . "$0"' "$scratch/completion_checks.bash" \
        2> "$scratch/completion.err"
    local status=$?
    [ ! -s "$scratch/completion.err" ] || { cat "$scratch/completion.err"; fail "the completion wrote on stderr ($2)"; }
    [ $status = 0 ] || fail "the completion does not complete as it should ($2)"
}
completion_checks '. "$COMPLETION" && ! declare -F _init_completion' "bash alone"
bash_completion="${BASH_COMPLETION_MAIN:-/usr/share/bash-completion/bash_completion}"
if [ -r "$bash_completion" ]; then
    # Loaded as bash-completion loads it: by the command's name, from the
    # unpacked package's completions folder.
    XDG_DATA_DIRS="$root/usr/share" completion_checks '. "'"$bash_completion"'" && declare -F _init_completion > /dev/null &&
        { __load_completion veltrava-updater 2> /dev/null || _comp_load veltrava-updater; }' "under bash-completion"
    echo "completion: checked in bash alone and under bash-completion ($bash_completion)"
else
    echo "completion: checked in bash alone; bash-completion is not installed ($bash_completion)"
fi

# The completions once more as a person types them: an interactive shell in
# tmux (bash alone, bash under bash-completion, zsh, fish) completes each case
# with Tab, and the line is entered. The stand-in, which records its
# arguments, must get the words the case names; no marker may be made, and
# nothing the program says on stderr may reach the screen. The cases: the
# words typed after the command, then the arguments, split by tabs. An option,
# a name after an option in another case, files, then each hostile name after
# no quote and after each opened quote.
{
    printf '%s\t%s\n' '--no-w' '--no-window'
    printf '%s\t%s\t%s\t%s\n' '--no-window --OUTPUT "b' '--no-window' '--OUTPUT' "$(sed -n 2p "$scratch/hostile.list" | cut -f 2)"
    printf '%s\t%s\t%s\n' '--file im' '--file' 'image.syx'
    printf '%s\t%s\t%s\n' '--log no' '--log' 'notes.txt'
    while IFS=$'\t' read -r _ name _; do
        for quote in '' '"' "'"; do
            printf '%s\t%s\t%s\n' "--output $quote${name:0:1}" '--output' "$name"
        done
    done < "$scratch/hostile.list"
} > "$scratch/typed.cases"
# $1: the shell as tmux starts it; $2: what it runs first, to load the
# completion and take '$ ' as its prompt; $3: what to call the setting; $4: a
# number, one per setting, for its tmux socket and its own folder of files
# and record of arguments (the settings run side by side).
typed_checks() {
    local tmux=(tmux -L "veltrava-package-$$-$4" -f /dev/null) files="$scratch/typed-$4" args="$scratch/typed-$4.args"
    local typed expected end line
    cp -r "$scratch/files" "$files"
    # shellcheck disable=SC2086 # $1 is the shell and its options
    "${tmux[@]}" new-session -d -x 250 -y 20 \
        env -i HOME="$scratch" TERM=xterm PATH="$scratch/standin:/usr/bin:/bin" PS1='$ ' HISTFILE=/dev/null \
            XDG_DATA_DIRS="$root/usr/share" STANDIN_LIST="$scratch/hostile.list" STANDIN_ARGS="$args" \
            $1 || fail "tmux did not start"
    # until COMMAND: waits up to 10 s for it to succeed.
    until_() { end=$((SECONDS + 10)); until eval "$1"; do [ $SECONDS -lt $end ] || return 1; sleep 0.05; done; }
    screen() { "${tmux[@]}" capture-pane -p | sed '/^$/d'; }
    prompt_shown() { [ "$(screen | tail -n 1)" = '$' ]; }
    "${tmux[@]}" send-keys -l "$2; cd \"$files\"; clear"
    "${tmux[@]}" send-keys Enter
    until_ prompt_shown || fail "$3: no prompt: $(screen)"
    while IFS=$'\t' read -r typed expected; do
        typed="veltrava-updater $typed"
        rm -f "$args" "$files/marker"
        "${tmux[@]}" send-keys -l "$typed"
        "${tmux[@]}" send-keys Tab
        until_ '[ "$("${tmux[@]}" display-message -p "#{cursor_x}")" -gt $((${#typed} + 2)) ]' \
            || fail "$3: nothing completed after [$typed]: $(screen | tail -n 3)"
        line=$(screen | tail -n 1)
        "${tmux[@]}" send-keys Enter
        until_ '[ -s "$args" ] && prompt_shown' || fail "$3: [$line] did not run the program: $(screen | tail -n 3)"
        [ "$(paste -s -d '\t' "$args")" = "$expected" ] || fail "$3: [$line] gave the arguments [$(cat "$args")]"
        [ ! -e "$files/marker" ] || fail "$3: [$line] ran a command"
        ! screen | grep -q 'warning on stderr' || fail "$3: the completion let stderr through: $(screen | tail -n 3)"
    done < "$scratch/typed.cases"
    "${tmux[@]}" kill-server
}
# Each shell that is installed (the test command installs them all): bash
# alone and under bash-completion; zsh as Debian's finds it (compinit reads
# the #compdef line of each file on fpath, the unpacked package's folder
# first); fish, which loads it by the command's name from vendor_completions.d
# under XDG_DATA_DIRS.
settings=()
if type -P tmux > /dev/null; then
    settings+=("bash --norc --noprofile -i|. \"$completion\"|bash alone")
    [ ! -r "$bash_completion" ] || settings+=("bash --norc --noprofile -i|. \"$bash_completion\"|bash under bash-completion")
    ! type -P zsh > /dev/null \
        || settings+=("zsh -f -i|PS1='\$ '; fpath=(\"$root/usr/share/zsh/vendor-completions\" \$fpath); autoload -Uz compinit; compinit -u -D|zsh")
    ! type -P fish > /dev/null || settings+=("fish -i|function fish_prompt; echo '\$ '; end|fish")
fi
typed_started=$SECONDS
typed_pids=()
for n in "${!settings[@]}"; do
    IFS='|' read -r shell setup name <<< "${settings[n]}"
    typed_checks "$shell" "$setup" "$name" "$n" > "$scratch/typed-$n.log" 2>&1 &
    typed_pids+=($!)
done
for n in "${!typed_pids[@]}"; do
    wait "${typed_pids[n]}" || { cat "$scratch/typed-$n.log"; fail "the completion does not complete as it should when typed (${settings[n]##*|})"; }
done
if [ ${#settings[@]} = 0 ]; then
    echo "completion: not checked as typed: tmux is not installed"
else
    echo "completion: options, files and hostile names completed with Tab and entered in tmux ($((SECONDS - typed_started)) s): $(printf '%s; ' "${settings[@]##*|}")"
fi

lintian --fail-on error --tag-display-limit 0 "$deb" 2>&1 | grep -v "root privileges" | tee "$scratch/lintian.log"
[ "${PIPESTATUS[0]}" = 0 ] || fail "lintian reports errors"

if [ "$(id -u)" = 0 ]; then
    apt-get install --simulate --no-download "$deb" > "$scratch/apt.log" 2>&1 \
        || { cat "$scratch/apt.log"; fail "apt could not install the package"; }
fi

"$root/usr/bin/veltrava-updater" > /dev/null 2>&1 &
pid=$!
deadline=$((SECONDS + 20))
until xdotool search --onlyvisible --name '^Veltrava version 1\.0\.01 - R473$' > /dev/null 2>&1; do
    kill -0 "$pid" 2>/dev/null || fail "the unpacked program ended at start"
    [ $SECONDS -lt $deadline ] || fail "the unpacked program showed no window"
    sleep 0.1
done

echo "PASS: package"
