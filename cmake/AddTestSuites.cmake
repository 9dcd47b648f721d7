# Run after a test program links, as
#   cmake -DPROGRAM=<file> -DDIR=<working dir> -DOUT=<file> -DTIMEOUT=<s per test>
#         [-DRUN_SERIAL=ON] [-DENVIRONMENT=<var=value;...>] -P AddTestSuites.cmake
# Writes one CTest entry per test suite of the GoogleTest program: the suite's
# tests run in one process (--gtest_filter=<suite>.*), and the entry may take
# TIMEOUT for each of them.
execute_process(COMMAND "${PROGRAM}" --gtest_list_tests WORKING_DIRECTORY "${DIR}"
                OUTPUT_VARIABLE listing RESULT_VARIABLE status ERROR_VARIABLE errors TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${status}):\n${errors}")
endif()
get_filename_component(name "${PROGRAM}" NAME)
# The "  # GetParam() = ..." notes after a name may hold any character, a
# bracket or semicolon among them, which would split or join the list below.
string(REGEX REPLACE "  #[^\n]*" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line ${lines})
  if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set("count_${suite}" 0)
  elseif(line MATCHES "^  [^ ]" AND suites)
    math(EXPR "count_${suite}" "${count_${suite}} + 1")
  endif()
endforeach()
if(NOT suites)
  message(FATAL_ERROR "${PROGRAM} lists no tests")
endif()
set(text "")
foreach(suite ${suites})
  math(EXPR timeout "${TIMEOUT} * ${count_${suite}}")
  set(test "${name}:${suite}")
  string(APPEND text "add_test([==[${test}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
         "set_tests_properties([==[${test}]==] PROPERTIES WORKING_DIRECTORY [==[${DIR}]==] TIMEOUT ${timeout}")
  if(RUN_SERIAL)
    string(APPEND text " RUN_SERIAL TRUE")
  endif()
  if(ENVIRONMENT)
    string(APPEND text " ENVIRONMENT [==[${ENVIRONMENT}]==]")
  endif()
  string(APPEND text ")\n")
endforeach()
file(WRITE "${OUT}" "${text}")
