# Fails when a manual page leaves out an option, a command, a listed word, an exit code or
# an environment variable that the program's --help names, so that the page cannot drift
# from the program.
#
#   cmake -DPROGRAM=<program> -DPAGE=<page.1.scd> -P CheckManPage.cmake
#
# The help of the program and of each command it lists (PROGRAM COMMAND --help, two levels
# deep) is read, and the page must hold:
# - each option (a word that begins with - or -- and a letter) as a word;
# - each command in bold, as *params get* or *info*: the first lowercase words of the
#   indented lines under a heading that ends in "commands:" ("Subcommands:" too), whose own
#   help is read in turn, or that begins "... commands," (commands the program reads on its
#   standard input, which have no help of their own). "lock | unlock" names two commands,
#   "silent on|off" the two "silent on" and "silent off";
# - each word of a named list such as "Faults: no-reply, bad-checksum" in bold;
# - each exit code of the paragraph that begins "Exit codes:" in bold, as *4*;
# - each environment variable (capitals with an underscore) as a word.

cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED PROGRAM OR NOT DEFINED PAGE)
  message(FATAL_ERROR "usage: cmake -DPROGRAM=<program> -DPAGE=<page.1.scd> -P CheckManPage.cmake")
endif()

file(READ "${PAGE}" page)
get_filename_component(pageName "${PAGE}" NAME)
set(missing "")

# The text of PROGRAM <words> --help in the variable named by out.
function(read_help out words)
  execute_process(COMMAND "${PROGRAM}" ${words} --help
                  RESULT_VARIABLE result OUTPUT_VARIABLE help ERROR_VARIABLE errors TIMEOUT 20)
  string(JOIN " " shown ${words} --help)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "'${PROGRAM} ${shown}' failed (${result}):\n${help}${errors}")
  endif()
  # Semicolons and brackets would split or join CMake list items; none is part of a name.
  string(REPLACE ";" " " help "${help}")
  string(REPLACE "[" " " help "${help}")
  string(REPLACE "]" " " help "${help}")
  set(${out} "${help}" PARENT_SCOPE)
endfunction()

# The commands one listed line names: "fault NAME" is fault, "lock | unlock" is lock and
# unlock, "silent on|off" is silent on and silent off.
function(named_commands out listed)
  string(REPLACE " " ";" words "${listed}")
  list(FILTER words EXCLUDE REGEX "^[A-Z]|^$")
  string(JOIN " " name ${words})
  set(names "")
  if(name MATCHES " [|] ")
    string(REPLACE " | " ";" names "${name}")
  elseif(name MATCHES "^(.* )?([^ ]*[|][^ ]*)$")
    set(prefix "${CMAKE_MATCH_1}")
    string(REPLACE "|" ";" alternatives "${CMAKE_MATCH_2}")
    foreach(alternative IN LISTS alternatives)
      list(APPEND names "${prefix}${alternative}")
    endforeach()
  else()
    set(names "${name}")
  endif()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# The commands help lists: in outSub those under a "...commands:" heading (with a help of
# their own), in outRead those under a "... commands," heading (read on standard input).
function(listed_commands outSub outRead help)
  string(REPLACE "\n" ";" lines "${help}")
  set(sub "")
  set(read "")
  set(section "")
  set(found FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[A-Za-z ]*[Cc][Oo][Mm][Mm][Aa][Nn][Dd][Ss]:[ \t]*$")
      set(section sub)
      set(found FALSE)
    elseif(line MATCHES "^[A-Za-z ]* commands,")
      set(section read)
      set(found FALSE)
    elseif(section AND line MATCHES "^[ \t]+([a-z][^ \t]*( [^ \t]+)*)")
      named_commands(names "${CMAKE_MATCH_1}")
      list(APPEND ${section} ${names})
      set(found TRUE)
    elseif(found)
      # A blank or unindented line after the list ends it; before it, it explains it.
      set(section "")
    endif()
  endforeach()
  set(${outSub} "${sub}" PARENT_SCOPE)
  set(${outRead} "${read}" PARENT_SCOPE)
endfunction()

# The exit codes of the paragraph that begins "Exit codes:", as a table or as a sentence.
function(listed_exit_codes out help)
  set(codes "")
  if(help MATCHES "(^|\n)Exit codes:([^\n]|\n[^\n])*")
    string(REPLACE "\n" ";" lines "${CMAKE_MATCH_0}")
    foreach(line IN LISTS lines)
      string(REGEX MATCHALL "(^Exit codes:|^|, )[ \t]*[0-9]+[ \t]" found "${line}")
      foreach(code IN LISTS found)
        string(REGEX REPLACE "[^0-9]" "" code "${code}")
        list(APPEND codes ${code})
      endforeach()
    endforeach()
  endif()
  set(${out} "${codes}" PARENT_SCOPE)
endfunction()

# Adds "<kind> <name> (<where> --help)" to missing for each of names that pattern, with
# @ for the name, does not find on the page.
function(require kind names pattern)
  foreach(name IN LISTS names)
    string(REGEX REPLACE "([][.*+?^$|()])" "\\\\\\1" quoted "${name}")
    string(REPLACE "@" "${quoted}" regex "${pattern}")
    if(NOT page MATCHES "${regex}")
      list(APPEND missing "${kind} ${name} (${where} --help)")
    endif()
  endforeach()
  set(missing "${missing}" PARENT_SCOPE)
endfunction()

# Adds to missing what help lists and the page leaves out; recurses into listed commands.
function(check_help words depth)
  read_help(help "${words}")
  string(JOIN " " where ${PROGRAM} ${words})
  set(word "(^|[^A-Za-z0-9_-])@([^A-Za-z0-9_-]|$)")

  string(REGEX MATCHALL "(^|[^A-Za-z0-9_-])--?[A-Za-z][A-Za-z0-9-]*" options "${help}")
  list(TRANSFORM options REPLACE "^[^-]" "")
  list(REMOVE_DUPLICATES options)
  require(option "${options}" "${word}")

  listed_commands(commands readCommands "${help}")
  string(JOIN " " prefix ${words} "")
  list(TRANSFORM commands PREPEND "${prefix}")
  require(command "${commands}" "\\*@\\*")
  require(command "${readCommands}" "\\*@\\*")

  string(REGEX MATCHALL "\n[A-Z][A-Za-z ]*: [a-z][a-z0-9-]*(, [a-z][a-z0-9-]*)+[ \t]*\n" lists "\n${help}\n")
  foreach(list IN LISTS lists)
    string(REGEX REPLACE "^\n([^:]*): (.*[^ \t])[ \t]*\n$" "\\1;\\2" parts "${list}")
    list(GET parts 0 listName)
    list(GET parts 1 items)
    string(REPLACE ", " ";" items "${items}")
    string(TOLOWER "${listName}" listName)
    require("${listName}" "${items}" "\\*@\\*")
  endforeach()

  listed_exit_codes(codes "${help}")
  require("exit code" "${codes}" "\\*@\\*")

  string(REGEX MATCHALL "[A-Z][A-Z0-9]*_[A-Z0-9_]*[A-Z0-9]" variables "${help}")
  list(REMOVE_DUPLICATES variables)
  require("environment variable" "${variables}" "${word}")

  foreach(command IN LISTS commands)
    if(depth LESS 2)
      string(REPLACE " " ";" next "${command}")
      math(EXPR deeper "${depth} + 1")
      check_help("${next}" ${deeper})
    endif()
  endforeach()
  set(missing "${missing}" PARENT_SCOPE)
endfunction()

check_help("" 0)
if(missing)
  list(REMOVE_DUPLICATES missing)
  list(JOIN missing "\n  " text)
  message(FATAL_ERROR "${pageName} leaves out what --help lists:\n  ${text}")
endif()
