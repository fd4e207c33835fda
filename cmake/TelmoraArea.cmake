# Every area is an object library, so that registrations made by static initialisers (services, symbols,
# types) are never dropped by the linker. A program or test links the objects of its area and of every area
# below it; TELMORA_CLOSURE_<area> records that list.

function(telmora_area name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;LIBS" ${ARGN})
  if(NOT A_SOURCES)
    # An area whose first sources are still being written stays a valid target.
    set(empty ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${empty} "")
    set(A_SOURCES ${empty})
  endif()
  add_library(${name} OBJECT ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS} ${A_LIBS})
  set(closure ${name})
  foreach(dep IN LISTS A_DEPS)
    get_property(depClosure GLOBAL PROPERTY TELMORA_CLOSURE_${dep})
    list(APPEND closure ${depClosure})
  endforeach()
  list(REMOVE_DUPLICATES closure)
  set_property(GLOBAL PROPERTY TELMORA_CLOSURE_${name} "${closure}")
endfunction()

# Links a program or test with the objects of an area and of everything it stands on.
function(telmora_link target area)
  get_property(closure GLOBAL PROPERTY TELMORA_CLOSURE_${area})
  target_link_libraries(${target} PRIVATE ${closure})
endfunction()

set(TELMORA_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/TelmoraSuites.cmake)

# Registers the tests of a test program with CTest, labelled <label>. By default each suite is one CTest test,
# run in one process: starting a sanitised program costs far more than most tests take, so a process per test
# would spend the run starting programs. EACH_TEST gives every test its own process instead, for programs
# whose tests are long enough to be spread over the cores one by one. The list is made when CTest starts, from
# the built program.
function(telmora_register_tests exe label)
  cmake_parse_arguments(R "EACH_TEST" "" "" ${ARGN})
  if(R_EACH_TEST)
    # Discovery runs each test program once before its tests; on a busy machine the default 5 s is too short.
    gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 PROPERTIES LABELS ${label})
    return()
  endif()
  set(ctestFile ${CMAKE_CURRENT_BINARY_DIR}/${exe}_suites.cmake)
  set(includeFile ${CMAKE_CURRENT_BINARY_DIR}/${exe}_suites_include.cmake)
  file(GENERATE OUTPUT ${includeFile} CONTENT
"set(TEST_EXECUTABLE [==[$<TARGET_FILE:${exe}>]==])
if(EXISTS \"\${TEST_EXECUTABLE}\")
  if(NOT EXISTS [==[${ctestFile}]==] OR \"\${TEST_EXECUTABLE}\" IS_NEWER_THAN [==[${ctestFile}]==])
    set(TEST_WORKDIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
    set(TEST_LABEL [==[${label}]==])
    set(CTEST_FILE [==[${ctestFile}]==])
    include([==[${TELMORA_SUITES_SCRIPT}]==])
  endif()
  include([==[${ctestFile}]==])
else()
  add_test([==[${exe}_NOT_BUILT]==] [==[${exe}_NOT_BUILT]==])
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${includeFile})
endfunction()

# One test program per area, labelled with the area's name so that `ctest -L <label>` runs it alone.
function(telmora_tests area label)
  cmake_parse_arguments(T "EACH_TEST" "" "SOURCES" ${ARGN})
  set(exe ${area}_tests)
  add_executable(${exe} ${T_SOURCES})
  telmora_link(${exe} ${area})
  target_link_libraries(${exe} PRIVATE telmora_testing GTest::gtest GTest::gtest_main)
  set(each "")
  if(T_EACH_TEST)
    set(each EACH_TEST)
  endif()
  telmora_register_tests(${exe} ${label} ${each})
endfunction()

# Benchmarks of an area, built only in the release preset.
function(telmora_benchmarks area)
  cmake_parse_arguments(B "" "" "SOURCES" ${ARGN})
  if(NOT TELMORA_BENCHMARKS)
    return()
  endif()
  set(exe ${area}_bench)
  add_executable(${exe} ${B_SOURCES})
  telmora_link(${exe} ${area})
  target_link_libraries(${exe} PRIVATE benchmark::benchmark benchmark::benchmark_main)
endfunction()

# An area whose sources, tests and benchmarks are the .cpp files of its directory, of tests/ and of bench/.
# SOURCE_DIRS names further source subdirectories; TEST_LIBS are linked into the test program only.
function(telmora_globbed_area name label)
  cmake_parse_arguments(G "" "" "DEPS;LIBS;SOURCE_DIRS;TEST_LIBS" ${ARGN})
  set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(dir IN LISTS G_SOURCE_DIRS)
    list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  telmora_area(${name} SOURCES ${sources} DEPS ${G_DEPS} LIBS ${G_LIBS})

  if(TELMORA_TESTS)
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(tests)
      telmora_tests(${name} ${label} SOURCES ${tests})
      if(G_TEST_LIBS)
        target_link_libraries(${name}_tests PRIVATE ${G_TEST_LIBS})
      endif()
    endif()
  endif()
  file(GLOB bench CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bench/*.cpp)
  if(bench)
    telmora_benchmarks(${name} SOURCES ${bench})
  endif()
endfunction()
