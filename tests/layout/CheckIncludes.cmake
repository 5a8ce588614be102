# Fails when a folder without Qt code includes a header from a folder with Qt code, so that
# the Qt-free core, the tool and the virtual board never come to need the windows.
#
#   cmake -DROOT=<source tree> -P CheckIncludes.cmake
#
# A folder is one that holds a CMakeLists.txt; it has Qt code when one of its sources
# includes a Qt header (<QWidget>, <QtCore/...>). Includes are checked by the folder they
# name ("console/Mainform.h" names console/).

cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source tree> -P CheckIncludes.cmake")
endif()

file(GLOB_RECURSE lists RELATIVE "${ROOT}" "${ROOT}/*/CMakeLists.txt")
set(folders "")
foreach(list IN LISTS lists)
  get_filename_component(folder "${list}" DIRECTORY)
  # Build trees are no source folders.
  if(NOT folder MATCHES "(^|/)CMakeFiles(/|$)" AND NOT EXISTS "${ROOT}/${folder}/CMakeCache.txt")
    list(APPEND folders "${folder}")
  endif()
endforeach()

set(qtFolders "")
foreach(folder IN LISTS folders)
  file(GLOB sources "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" qtIncludes REGEX "^[ \t]*#[ \t]*include[ \t]*<Qt?[A-Z][A-Za-z]*(/|>)")
    if(qtIncludes)
      list(APPEND qtFolders "${folder}")
      break()
    endif()
  endforeach()
endforeach()

set(problems "")
set(qtFreeCount 0)
foreach(folder IN LISTS folders)
  if(folder IN_LIST qtFolders)
    continue()
  endif()
  math(EXPR qtFreeCount "${qtFreeCount} + 1")
  file(GLOB sources RELATIVE "${ROOT}" "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${ROOT}/${source}" lines)
    set(number 0)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"(.+)/[^/\"]+\"")
        if(CMAKE_MATCH_1 IN_LIST qtFolders)
          string(APPEND problems "\n  ${source}:${number} includes from ${CMAKE_MATCH_1}/, a folder with Qt code")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

list(LENGTH qtFolders qtCount)
if(problems)
  message(FATAL_ERROR "A folder without Qt includes from a folder with Qt code:${problems}")
endif()
list(JOIN qtFolders ", " qtNames)
message(STATUS "${qtFreeCount} folders without Qt include nothing from the ${qtCount} with Qt code (${qtNames})")
