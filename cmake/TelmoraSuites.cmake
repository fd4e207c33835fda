# Run by CTest when it starts (not at configure time): lists the tests of one test program and writes a CTest
# file with one test per suite, named <label>.<suite>, which runs the suite's tests in one process.
# In: TEST_EXECUTABLE, TEST_WORKDIR, TEST_LABEL, CTEST_FILE.

execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
                WORKING_DIRECTORY "${TEST_WORKDIR}"
                TIMEOUT 120
                OUTPUT_VARIABLE listing
                ERROR_VARIABLE listingErrors
                RESULT_VARIABLE listingResult)
if(NOT listingResult EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${listingResult}):\n${listing}\n${listingErrors}")
endif()

# Parameter comments may hold characters that mean something to CMake's lists.
string(REGEX REPLACE "[][;\\\\]" "_" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")

set(script "")
set(count 0)
foreach(line IN LISTS lines)
  # A suite's line starts at the margin and ends its name with a full stop; its tests are indented below it.
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    set(name "${TEST_LABEL}.${suite}")
    string(APPEND script
      "add_test([=[${name}]=] [==[${TEST_EXECUTABLE}]==] [=[--gtest_filter=${suite}.*]=])\n"
      "set_tests_properties([=[${name}]=] PROPERTIES LABELS [=[${TEST_LABEL}]=] "
      "WORKING_DIRECTORY [==[${TEST_WORKDIR}]==])\n")
    math(EXPR count "${count} + 1")
  endif()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} lists no test suites")
endif()
file(WRITE "${CTEST_FILE}" "${script}")
