# Shared helpers: every module is a static library `corvalen_<name>` (alias
# `corvalen::<name>`) with its public headers under include/corvalen/<name>/,
# its sources in src/ and its GoogleTest tests in tests/.

set(CORVALEN_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Wold-style-cast -Wcast-align -Woverloaded-virtual -Wimplicit-fallthrough
    -Wconversion -Wsign-conversion
    -Wno-missing-field-initializers)  # designated initializers leave members at their defaults
if(CORVALEN_SANITIZE)
  # GCC's flow analysis sees through the sanitizers' checks and warns about
  # values that are always set (std::regex and std::function among them), and
  # about coroutine frames freed by the operator that allocated them.
  list(APPEND CORVALEN_WARNINGS -Wno-maybe-uninitialized -Wno-mismatched-new-delete)
endif()

function(corvalen_warnings target)
  target_compile_options(${target} PRIVATE ${CORVALEN_WARNINGS})
  if(CORVALEN_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# corvalen_module(<name> [SOURCES ...] [DEPS ...] [PRIVATE_DEPS ...])
function(corvalen_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  set(target corvalen_${name})
  if(M_SOURCES)
    add_library(${target} STATIC ${M_SOURCES})
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${target} PUBLIC ${M_DEPS} PRIVATE ${M_PRIVATE_DEPS})
    corvalen_warnings(${target})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${target} INTERFACE ${M_DEPS})
  endif()
  add_library(corvalen::${name} ALIAS ${target})
  # A module sees another's headers only through the targets it depends on;
  # an include by absolute path, or one that climbs out of the module, would
  # reach any module. Before it compiles, each of its folders is checked as
  # the desktop host's layers are.
  file(GLOB_RECURSE files CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/src/*.[ch]pp"
       "${CMAKE_CURRENT_SOURCE_DIR}/include/*.hpp")
  set(folders "")
  foreach(file ${files})
    get_filename_component(folder "${file}" DIRECTORY)
    list(APPEND folders "${folder}")
  endforeach()
  list(REMOVE_DUPLICATES folders)
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}.includes")
  set(check "${PROJECT_SOURCE_DIR}/cmake/CheckLayerIncludes.cmake")
  set(commands "")
  foreach(folder ${folders})
    list(APPEND commands COMMAND ${CMAKE_COMMAND} "-DFOLDER=${folder}" "-DSTAMP=${stamp}" -P
         "${check}")
  endforeach()
  if(commands)
    add_custom_command(OUTPUT "${stamp}" ${commands} DEPENDS ${files} "${check}"
                       COMMENT "Checking the includes of the ${name} module" VERBATIM)
    add_custom_target(${target}_includes DEPENDS "${stamp}")
    add_dependencies(${target} ${target}_includes)
  endif()
endfunction()

# corvalen_register_tests(<program> TIMEOUT <s> [RUN_SERIAL] [ENVIRONMENT ...]):
# a GoogleTest program's tests in CTest, and the program in the unit_tests
# target. Each TEST is its own CTest entry, with TIMEOUT. In the sanitizer tree
# each test suite is one entry instead, its tests in one process: starting an
# instrumented program costs about half a second of processor time, which over
# a thousand tests was most of that tree's test run.
set(CORVALEN_ADD_TEST_SUITES "${CMAKE_CURRENT_LIST_DIR}/AddTestSuites.cmake")
function(corvalen_register_tests target)
  cmake_parse_arguments(R "RUN_SERIAL" "TIMEOUT" "ENVIRONMENT" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY CORVALEN_TEST_PROGRAMS ${target})
  if(NOT CORVALEN_SANITIZE)
    set(properties TIMEOUT ${R_TIMEOUT})
    if(R_RUN_SERIAL)
      list(APPEND properties RUN_SERIAL TRUE)
    endif()
    if(R_ENVIRONMENT)
      list(APPEND properties ENVIRONMENT "${R_ENVIRONMENT}")
    endif()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
    return()
  endif()
  # The suites are known once the program is built; until then CTest runs one
  # entry that fails, so an unbuilt program never passes quietly.
  set(suites "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(options "")
  if(R_RUN_SERIAL)
    list(APPEND options -DRUN_SERIAL=ON)
  endif()
  if(R_ENVIRONMENT)
    list(APPEND options "-DENVIRONMENT=${R_ENVIRONMENT}")
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} "-DPROGRAM=$<TARGET_FILE:${target}>" "-DDIR=${CMAKE_CURRENT_BINARY_DIR}"
            "-DOUT=${suites}" -DTIMEOUT=${R_TIMEOUT} ${options} -P "${CORVALEN_ADD_TEST_SUITES}"
    VERBATIM)
  set(include "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
  file(WRITE "${include}"
    "if(EXISTS [==[${suites}]==])\n  include([==[${suites}]==])\nelse()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include}")
endfunction()

# corvalen_tests(<name> SOURCES ... [DEPS ...]): one test binary per module,
# every TEST registered with CTest.
function(corvalen_tests name)
  if(NOT CORVALEN_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;DEPS" ${ARGN})
  set(target corvalen_${name}_tests)
  add_executable(${target} ${T_SOURCES})
  target_link_libraries(${target} PRIVATE corvalen::${name} ${T_DEPS} GTest::gmock GTest::gtest_main)
  corvalen_warnings(${target})
  corvalen_register_tests(${target} TIMEOUT 300)
endfunction()

# corvalen_fuzzer(<name> SOURCES ... DEPS ...): a libFuzzer target, built only in
# the clang fuzz tree (`make fuzz`), with AddressSanitizer and UBSan.
function(corvalen_fuzzer name)
  if(NOT CORVALEN_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  corvalen_warnings(${name})  # the same warnings as the modules they drive
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  add_dependencies(fuzz_targets ${name})
endfunction()

# corvalen_standard_module(<name> [DEPS ...] [PRIVATE_DEPS ...] [TEST_DEPS ...]):
# a module whose sources are every src/*.cpp and whose tests are every
# tests/*.cpp, so adding a file needs no edit here.
function(corvalen_standard_module name)
  cmake_parse_arguments(M "" "" "DEPS;PRIVATE_DEPS;TEST_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  corvalen_module(${name} SOURCES ${sources} DEPS ${M_DEPS} PRIVATE_DEPS ${M_PRIVATE_DEPS})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(tests)
    corvalen_tests(${name} SOURCES ${tests} DEPS ${M_TEST_DEPS})
  endif()
endfunction()
