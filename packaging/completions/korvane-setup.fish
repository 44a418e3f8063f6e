# Fish completion for korvane-setup: the command-line front end's commands, options and values.
set -l commands check build status report help

complete -c korvane-setup -f
complete -c korvane-setup -n "not __fish_seen_subcommand_from $commands" -a check -d 'Check the prerequisites'
complete -c korvane-setup -n "not __fish_seen_subcommand_from $commands" -a build -d 'Check the game files and build'
complete -c korvane-setup -n "not __fish_seen_subcommand_from $commands" -a status -d 'The last run and the saved choices'
complete -c korvane-setup -n "not __fish_seen_subcommand_from $commands" -a report -d 'Print a problem report'
complete -c korvane-setup -n "not __fish_seen_subcommand_from $commands" -a help -d 'Show help for a command'
complete -c korvane-setup -n "__fish_seen_subcommand_from help" -a "$commands"

# The options of every command, then each command's own (offered after that command only).
complete -c korvane-setup -l cli -d 'Run in the terminal, without a window'
complete -c korvane-setup -n "__fish_seen_subcommand_from build" -l nsp -r -F -d 'The game dump (.nsp)'
complete -c korvane-setup -n "__fish_seen_subcommand_from build" -l keys -r -F -d 'The console keys file'
complete -c korvane-setup -n "__fish_seen_subcommand_from build" -l title-keys -r -F -d 'The title keys file'
complete -c korvane-setup -n "__fish_seen_subcommand_from build" -l fonts -x -a '(__fish_complete_directories)' -d 'The shared fonts folder'
complete -c korvane-setup -n "__fish_seen_subcommand_from build" -l out -x -a '(__fish_complete_directories)' -d 'The build folder'
complete -c korvane-setup -l kit -x -a '(__fish_complete_directories)' -d 'The kit folder'
complete -c korvane-setup -n "__fish_seen_subcommand_from build" -l render-res -x -a 'stock 1920x1080 2560x1440 3200x1800 3840x2160' -d 'The render resolution'
complete -c korvane-setup -n "__fish_seen_subcommand_from build" -l dry-run -d 'Go through the stages without writing anything'
complete -c korvane-setup -n "__fish_seen_subcommand_from check status" -l json -d 'Print one JSON document'
complete -c korvane-setup -l color -x -a 'auto always never' -d 'When to colour the output'
complete -c korvane-setup -s q -l quiet -d 'Say less'
complete -c korvane-setup -s v -l verbose -d 'Say more'
complete -c korvane-setup -s V -l version -d 'Show the version'
complete -c korvane-setup -s h -l help -d 'Show the help'
