# Registers the cases of one GoogleTest executable with CTest a group at a time.
#
# Each CTest entry is a process of its own, and under the sanitizers starting a
# process and checking it for leaks at exit costs about half a second: one
# entry per case spent more time starting processes than testing. One entry
# per test suite, and a suite of many cases split into a few entries, keeps the
# run parallel while most of that start-up goes. A failing entry's output names
# the failing case.
#
# Run after the executable is built (cmake -P), with:
#   TEST_BINARY       the executable
#   TEST_NAME         the prefix of the entries' names
#   TEST_DIRECTORY    the entries' working folder
#   ENVIRONMENT_FILE  a file that sets `environment` to the entries' environment
#   CTEST_FILE        the file of entries to write, which CTest includes
cmake_minimum_required(VERSION 3.25)

# Cases per entry at most: large enough that start-up is a small share of an
# entry's time, small enough that a long suite still spreads over the cores.
set(cases_per_entry 12)

include("${ENVIRONMENT_FILE}")
foreach(variable IN LISTS environment)
  if(variable MATCHES "^([^=]+)=(.*)$")
    set(ENV{${CMAKE_MATCH_1}} "${CMAKE_MATCH_2}")
  endif()
endforeach()

execute_process(
  COMMAND "${TEST_BINARY}" --gtest_list_tests
  WORKING_DIRECTORY "${TEST_DIRECTORY}"
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE listing_errors
  RESULT_VARIABLE listing_result
  TIMEOUT 60)
if(NOT listing_result EQUAL 0)
  message(FATAL_ERROR "${TEST_BINARY} --gtest_list_tests failed (${listing_result}):\n${listing}\n${listing_errors}")
endif()

# The listing is a suite line ("Suite." or "Prefix/Suite.  # TypeParam = ...")
# followed by its cases, indented ("  Case" or "  Case/0  # GetParam() = ...").
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
set(suite "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "[ ]*#.*$" "" line "${line}")
  if(line MATCHES "^([^ ].*)\\.$")
    set(suite "${CMAKE_MATCH_1}")
    string(MAKE_C_IDENTIFIER "${suite}" suite_id)
    set(cases_${suite_id} "")
    list(APPEND suites "${suite}")
  elseif(line MATCHES "^  ([^ ]+)$" AND NOT suite STREQUAL "")
    set(case "${CMAKE_MATCH_1}")
    # Disabled cases are not run; a suite of disabled cases only gets no entry.
    if(NOT case MATCHES "^DISABLED_" AND NOT suite MATCHES "(^|/)DISABLED_")
      list(APPEND cases_${suite_id} "${case}")
    endif()
  endif()
endforeach()

set(script "")
set(names "")
foreach(suite IN LISTS suites)
  string(MAKE_C_IDENTIFIER "${suite}" suite_id)
  list(LENGTH cases_${suite_id} count)
  if(count EQUAL 0)
    continue()
  endif()
  if(count LESS_EQUAL cases_per_entry)
    set(name "${TEST_NAME}.${suite}")
    string(APPEND script "add_test([==[${name}]==] [==[${TEST_BINARY}]==] [==[--gtest_filter=${suite}.*]==])\n")
    list(APPEND names "${name}")
    continue()
  endif()
  # Split evenly, so that no entry is left with a few cases.
  math(EXPR parts "(${count} + ${cases_per_entry} - 1) / ${cases_per_entry}")
  math(EXPR last_part "${parts} - 1")
  foreach(part RANGE ${last_part})
    math(EXPR begin "${count} * ${part} / ${parts}")
    math(EXPR end "${count} * (${part} + 1) / ${parts}")
    math(EXPR length "${end} - ${begin}")
    list(SUBLIST cases_${suite_id} ${begin} ${length} chunk)
    list(TRANSFORM chunk PREPEND "${suite}.")
    list(JOIN chunk ":" filter)
    math(EXPR number "${part} + 1")
    set(name "${TEST_NAME}.${suite}#${number}")
    string(APPEND script "add_test([==[${name}]==] [==[${TEST_BINARY}]==] [==[--gtest_filter=${filter}]==])\n")
    list(APPEND names "${name}")
  endforeach()
endforeach()

if(names STREQUAL "")
  message(FATAL_ERROR "${TEST_BINARY} lists no test.")
endif()
foreach(name IN LISTS names)
  string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${TEST_DIRECTORY}]==] "
    "ENVIRONMENT [==[${environment}]==])\n")
endforeach()
file(WRITE "${CTEST_FILE}" "${script}")
