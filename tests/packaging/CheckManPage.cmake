# Fails when a manual page leaves out an option or a command that the program's --help
# lists, so that the page cannot drift from the program.
#
#   cmake -DPROGRAM=<program> -DPAGE=<page.1.scd> -P CheckManPage.cmake
#
# The help of the program and of each command it lists (PROGRAM COMMAND --help, two levels
# deep) is read. Options are the words that begin with - or -- and a letter; the page must
# hold each as a word. Commands are the first words of the indented lines under a heading
# that ends in "commands:" ("Subcommands:" too); the page must name each in bold, as
# *params get* or *info*.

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

# The commands listed under a "...commands:" heading of help, each as one string.
function(listed_commands out help)
  string(REPLACE "\n" ";" lines "${help}")
  set(commands "")
  set(inSection FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[A-Za-z ]*[Cc][Oo][Mm][Mm][Aa][Nn][Dd][Ss]:[ \t]*$")
      set(inSection TRUE)
    elseif(inSection AND line MATCHES "^[ \t]+([a-z][a-z0-9-]*( [a-z][a-z0-9-]*)*)([ \t][ \t]|[ \t]*$)")
      list(APPEND commands "${CMAKE_MATCH_1}")
    elseif(inSection AND NOT line MATCHES "^[ \t]")
      set(inSection FALSE)
    endif()
  endforeach()
  set(${out} "${commands}" PARENT_SCOPE)
endfunction()

# Adds to missing what help lists and the page leaves out; recurses into listed commands.
function(check_help words depth)
  read_help(help "${words}")
  string(JOIN " " where ${PROGRAM} ${words})
  string(REGEX MATCHALL "(^|[^A-Za-z0-9_-])--?[A-Za-z][A-Za-z0-9-]*" options "${help}")
  list(TRANSFORM options REPLACE "^[^-]" "")
  list(REMOVE_DUPLICATES options)
  foreach(option IN LISTS options)
    if(NOT page MATCHES "(^|[^A-Za-z0-9_-])${option}([^A-Za-z0-9_-]|$)")
      list(APPEND missing "option ${option} (${where} --help)")
    endif()
  endforeach()

  listed_commands(commands "${help}")
  foreach(command IN LISTS commands)
    string(JOIN " " full ${words} ${command})
    if(NOT page MATCHES "\\*${full}\\*")
      list(APPEND missing "command ${full} (${where} --help)")
    endif()
    if(depth LESS 2)
      string(REPLACE " " ";" next "${full}")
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
