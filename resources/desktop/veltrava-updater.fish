# fish completion for veltrava-updater
#
# Installed as vendor_completions.d/veltrava-updater.fish, which fish loads the
# first time the command's arguments are completed.
#
# Completes what the bash completion does: the option names; after --output
# (in any case, as the program reads it) the outputs' names and after
# --outputid their numbers, both as `--list-outputs` prints them (number,
# name, identifier, kind, split by tabs); after --file and --log a file.
# Everything after --file's path is part of that path, so nothing more is
# offered there. A name comes from outside (any device or program names its
# own ports): fish takes each printed line as the text of one value and
# escapes it for the quote the word opened.

# The program's --list-outputs, run as the command line names it (a copy in
# the build folder lists its own), bounded by a short timeout, errors dropped.
function __veltrava_updater_list_outputs
    set -l program (commandline -opc)[1]
    string match -q -- '~/*' $program
    and set program $HOME/(string sub -s 3 -- $program)
    if command -q timeout
        timeout 3 $program --list-outputs 2>/dev/null </dev/null
    else
        $program --list-outputs 2>/dev/null </dev/null
    end
end

# The outputs, one a line: with "names" each name with its kind (hardware or
# software) after a tab, else each number with its name.
function __veltrava_updater_outputs
    __veltrava_updater_list_outputs | while read -l -d \t number name identifier kind rest
        if test "$argv[1]" = names
            printf '%s\t%s\n' $name $kind
        else
            printf '%s\t%s\n' $number $name
        end
    end
end

# Whether the word being completed is the value of one of these options (any
# case), before any --file's path.
function __veltrava_updater_value_of
    set -l words (string lower -- (commandline -opc))
    contains -- --file $words[2..-2]
    and return 1
    contains -- $words[-1] $argv
end

# Whether an option may come here: not where a value belongs, nor in --file's
# path.
function __veltrava_updater_option_may_come
    set -l words (string lower -- (commandline -opc))
    contains -- --file $words[2..-2]
    and return 1
    switch $words[-1]
        case --output --outputid --wait --repeat --log --file
            return 1
    end
    return 0
end

# The program takes no other arguments than its options and their values.
complete -c veltrava-updater -f

set -l option -c veltrava-updater -n __veltrava_updater_option_may_come
complete $option -l autoupdate -d 'update unattended, and end when done'
complete $option -l no-window -d 'update with no window, from a terminal'
complete $option -l output -d 'the MIDI output to update on, by name'
complete $option -l outputid -d 'the MIDI output to update on, by number'
complete $option -l wait -d 'seconds to wait for the output to appear'
complete $option -l repeat -d 'update pedal after pedal, this many'
complete $option -l log -d 'append a record of each update to this file'
complete $option -l quit-on-failure -d 'end when the unattended update fails'
complete $option -l file -d 'send this image; the rest of the line is its path'
complete $option -l check -d 'check the image without a pedal'
complete $option -l json -d 'also write JSON lines on standard output'
complete $option -l list-outputs -d 'list the MIDI outputs'
complete $option -l version -d 'print the version'
complete $option -l help -d 'print a summary of the options'
complete $option -s h -d 'print a summary of the options'
complete $option -s V -d 'print the version'

# The values: fish takes each line as one, a tab before its description.
complete -c veltrava-updater -n '__veltrava_updater_value_of --output' -a '(__veltrava_updater_outputs names)'
complete -c veltrava-updater -n '__veltrava_updater_value_of --outputid' -a '(__veltrava_updater_outputs numbers)'
complete -c veltrava-updater -n '__veltrava_updater_value_of --file --log' -F
