# Runs CheckManPage.cmake on a small program and pages in FIXTURE: a page that names all
# its help lists passes; a page without an option of a command's own help, a command, a
# command read on standard input, a word of a named list, an exit code or an environment
# variable, or with an option only as part of a longer one, fails and names what it lacks.
#
#   cmake -DFIXTURE=<scratch folder> -DCHECK=<CheckManPage.cmake> -P CheckManPageFixture.cmake

cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${FIXTURE}")
file(WRITE "${FIXTURE}/fake.sh" [=[
case "$*" in
  --help) cat <<'EOF'
usage: fake [-q] COMMAND

Commands:
  run         run it
  show all    show everything

Options:
  -q, --quiet say less

Control commands, one a line on standard input; each answers one line.
Input that ends leaves it running.
  pause on|off       pause or go on
  reset | halt       start over, or stop
  say TEXT [COUNT]   say TEXT

Modes: slow, fast

Exit codes: 0 done, 1 failed,
7 busy.
Environment: FAKE_HOME, the folder.
EOF
  ;;
  "run --help") printf 'usage: fake run [--fast]\n\nExit codes:\n  0    ran\n  5    stuck\n' ;;
  "show all --help") printf 'usage: fake show all\n' ;;
  *) exit 2 ;;
esac
]=])
file(CHMOD "${FIXTURE}/fake.sh" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
find_program(SH sh REQUIRED)
file(WRITE "${FIXTURE}/fake" "#!${SH}\nexec ${SH} '${FIXTURE}/fake.sh' \"$@\"\n")
file(CHMOD "${FIXTURE}/fake" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

set(complete [=[
*fake* [*-q*, *--quiet*]

*run* [*--fast*]
	run it

*show all*
	show everything

*pause on*, *pause off*, *reset*, *halt*, *say* _TEXT_

Modes *slow* and *fast*. Exit codes *0*, *1*, *5*, *7*. Environment: FAKE_HOME.
]=])

# The check on a page of text: expected is empty for a pass, else what the failure must name.
function(check text expected)
  file(WRITE "${FIXTURE}/fake.1.scd" "${text}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -DPROGRAM=${FIXTURE}/fake -DPAGE=${FIXTURE}/fake.1.scd -P "${CHECK}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expected STREQUAL "" AND NOT result EQUAL 0)
    message(FATAL_ERROR "a page that names everything was refused:\n${out}")
  elseif(NOT expected STREQUAL "" AND (result EQUAL 0 OR NOT out MATCHES "${expected}"))
    message(FATAL_ERROR "expected a failure naming '${expected}', got (${result}):\n${out}")
  endif()
endfunction()

check("${complete}" "")

# Each case: what the complete page has, what the faulty page has instead, what the
# failure must name.
set(cases
  "*--fast*" "" "option --fast \\(.*fake run --help\\)"
  "*show all*" "show all" "command show all"
  "*--quiet*" "*--quieter*" "option --quiet "
  "*-q*, " "*-qq*, " "option -q "
  "*pause off*" "pause off" "command pause off"
  "*halt*" "halt" "command halt "
  "*say*" "say" "command say "
  "*fast*." "fast." "modes fast "
  "*7*" "7" "exit code 7 \\(.*fake --help\\)"
  "*5*" "5" "exit code 5 \\(.*fake run --help\\)"
  "FAKE_HOME" "FAKE_HOMES" "environment variable FAKE_HOME "
)
list(LENGTH cases length)
math(EXPR last "${length} - 1")
foreach(i RANGE 0 ${last} 3)
  math(EXPR j "${i} + 1")
  math(EXPR k "${i} + 2")
  list(GET cases ${i} from)
  list(GET cases ${j} to)
  list(GET cases ${k} expected)
  string(REPLACE "${from}" "${to}" text "${complete}")
  check("${text}" "${expected}")
endforeach()
file(REMOVE_RECURSE "${FIXTURE}")
