# Runs CheckIncludes.cmake on a small tree in FIXTURE: a window folder may include the core,
# a core folder including the window folder must fail and be named.
#
#   cmake -DFIXTURE=<scratch folder> -DCHECK=<CheckIncludes.cmake> -P CheckIncludesFixture.cmake

cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${FIXTURE}")
file(WRITE "${FIXTURE}/CMakeLists.txt" "")
file(WRITE "${FIXTURE}/core/CMakeLists.txt" "")
file(WRITE "${FIXTURE}/core/Core.h" "#pragma once\n#include <string>\n")
file(WRITE "${FIXTURE}/window/CMakeLists.txt" "")
file(WRITE "${FIXTURE}/window/Window.h" "#pragma once\n#include \"core/Core.h\"\n#include <QWidget>\n")

function(check expectFailure)
  execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${FIXTURE} -P "${CHECK}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expectFailure AND (result EQUAL 0 OR NOT out MATCHES "core/Core.cpp:2 includes from window/"))
    message(FATAL_ERROR "the wrong-way include went unnoticed:\n${out}")
  elseif(NOT expectFailure AND NOT result EQUAL 0)
    message(FATAL_ERROR "a window including the core was refused:\n${out}")
  endif()
endfunction()

check(FALSE)
file(WRITE "${FIXTURE}/core/Core.cpp" "#include \"core/Core.h\"\n#include \"window/Window.h\"\n")
check(TRUE)
file(REMOVE_RECURSE "${FIXTURE}")
