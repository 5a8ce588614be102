# Runs CheckManPage.cmake on a small program and pages in FIXTURE: a page that names all
# its help lists passes; a page without an option of a command's own help, without a
# command, or with an option only as part of a longer one fails and names what it lacks.
#
#   cmake -DFIXTURE=<scratch folder> -DCHECK=<CheckManPage.cmake> -P CheckManPageFixture.cmake

cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${FIXTURE}")
file(WRITE "${FIXTURE}/fake.sh" [=[
case "$*" in
  --help) printf 'usage: fake [-q] COMMAND\n\nCommands:\n  run         run it\n  show all    show everything\n\nOptions:\n  -q, --quiet say less\n' ;;
  "run --help") printf 'usage: fake run [--fast]\n' ;;
  "show all --help") printf 'usage: fake show all\n' ;;
  *) exit 2 ;;
esac
]=])
file(CHMOD "${FIXTURE}/fake.sh" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
find_program(SH sh REQUIRED)
file(WRITE "${FIXTURE}/fake" "#!${SH}\nexec ${SH} '${FIXTURE}/fake.sh' \"$@\"\n")
file(CHMOD "${FIXTURE}/fake" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

set(complete "*fake* [*-q*, *--quiet*]\n\n*run* [*--fast*]\n\trun it\n\n*show all*\n\tshow everything\n")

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
string(REPLACE "*--fast*" "" text "${complete}")
check("${text}" "option --fast \\(.*fake run --help\\)")
string(REPLACE "*show all*" "show all" text "${complete}")
check("${text}" "command show all")
string(REPLACE "*--quiet*" "*--quieter*" text "${complete}")
check("${text}" "option --quiet ")
string(REPLACE "*-q*, " "*-qq*, " text "${complete}")
check("${text}" "option -q ")
file(REMOVE_RECURSE "${FIXTURE}")
