# Run as `cmake -DCHECK=<CheckLayerIncludes.cmake> -DWORK=<scratch folder> -P
# CheckLayerIncludesTest.cmake`. Each case is a layer folder holding one file
# with one include, checked as the build checks it; the case fails when the
# check lets through what it should refuse, or refuses what it should let
# through.
set(cases
  "refused|#include \"../platform/gtk/gtk_host.hpp\""
  "refused|#include <shell/../platform/gtk/gtk_host.hpp>"
  "refused|#include \"gtk/gtk_host.hpp\""
  "refused|#include \"/src/apps/desktop/src/platform/gtk/gtk_host.hpp\""
  "refused|#  include </src/apps/desktop/src/platform/gtk/gtk_host.hpp>"
  "allowed|#include \"platform/desktop.hpp\""
  "allowed|#include \"own.hpp\""
  "allowed|#include <corvalen/base/error.hpp>")
set(failures "")
set(n 0)
foreach(case ${cases})
  string(REGEX REPLACE "^([a-z]+)\\|.*$" "\\1" expected "${case}")
  string(REGEX REPLACE "^[a-z]+\\|" "" line "${case}")
  math(EXPR n "${n} + 1")
  set(folder "${WORK}/case${n}/platform")
  file(REMOVE_RECURSE "${WORK}/case${n}")
  file(MAKE_DIRECTORY "${folder}/gtk")
  file(WRITE "${folder}/gtk/gtk_host.hpp" "")
  file(WRITE "${folder}/own.hpp" "")
  file(WRITE "${folder}/file.cpp" "${line}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} "-DFOLDER=${folder}" "-DSTAMP=${WORK}/case${n}/stamp"
                          -P "${CHECK}"
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(status EQUAL 0)
    set(got allowed)
  else()
    set(got refused)
  endif()
  if(NOT got STREQUAL expected)
    string(APPEND failures "${line}: ${got}, should be ${expected}\n")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
