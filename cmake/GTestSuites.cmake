# Run by ctest before the tests, for one GoogleTest binary (lumetra_gtest_suites in cmake/Lumetra.cmake): lists its
# suites and writes to ${tests_file} one test per suite, labelled `locale` unless the suite is in ${one_locale}.
# Inputs: exe, tests_file, one_locale, timeout. A binary that cannot list its tests gets no file; ctest then runs
# the listing as a test of its own, which fails with the binary's output.
cmake_policy(VERSION 3.25)
execute_process(COMMAND "${exe}" --gtest_list_tests OUTPUT_VARIABLE listing RESULT_VARIABLE rc TIMEOUT 120
                ERROR_QUIET)
file(REMOVE "${tests_file}")
if(NOT rc EQUAL 0)
  return()
endif()
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
# A suite's line is its name and a dot, then perhaps a comment naming its type parameter; its cases follow,
# indented. A suite costs as many as its cases, so that ctest starts the long ones first.
set(suites)
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( .*)?$")
    set(suite ${CMAKE_MATCH_1})
    list(APPEND suites ${suite})
    set(cases_${suite} 0)
  elseif(line MATCHES "^  " AND suite)
    math(EXPR cases_${suite} "${cases_${suite}} + 1")
  endif()
endforeach()
set(content)
foreach(suite IN LISTS suites)
  set(labels "")
  if(NOT suite IN_LIST one_locale)
    set(labels " LABELS locale")
  endif()
  string(APPEND content "add_test([==[${suite}]==] [==[${exe}]==] [==[--gtest_filter=${suite}.*]==])\n"
         "set_tests_properties([==[${suite}]==] PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT ${timeout}"
         " COST ${cases_${suite}}${labels})\n")
endforeach()
file(WRITE "${tests_file}" "${content}")
