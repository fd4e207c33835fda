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

# Registers a test program with CTest, labelled <label>. The program runs whole, in one process and in a shuffled
# order, so that a test that leans on another's leftovers, or leaves the process in a state the next one trips
# over, fails in every run rather than only when a person happens to run the program alone. SHARDS splits a long
# program into that many processes (GoogleTest's own sharding: each shard is a fixed part of the list, shuffled
# within), so that CTest can spread it over the cores. The shuffle's seed is printed at the start of the output
# ("Randomizing tests' orders with a seed of N"): --gtest_random_seed=N, with the same shard variables, replays it.
# TELMORA_TEST_SEED fixes the seed (0: a new one each run, from the clock).
set(TELMORA_TEST_SEED 0 CACHE STRING "Seed of the tests' shuffled order (0: from the clock at each run)")
function(telmora_register_tests exe label)
  cmake_parse_arguments(R "" "SHARDS;COST" "" ${ARGN})
  if(NOT R_SHARDS)
    set(R_SHARDS 1)
  endif()
  if(NOT R_COST)
    set(R_COST 1)
  endif()
  math(EXPR last "${R_SHARDS} - 1")
  foreach(i RANGE 0 ${last})
    if(R_SHARDS EQUAL 1)
      set(name ${label}.${exe})
    else()
      math(EXPR n "${i} + 1")
      set(name ${label}.${exe}.${n}of${R_SHARDS})
    endif()
    add_test(NAME ${name} COMMAND ${exe} --gtest_shuffle --gtest_random_seed=${TELMORA_TEST_SEED}
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    # CTest starts the dearest tests first when it knows no times of an earlier run.
    set_tests_properties(${name} PROPERTIES LABELS ${label} COST ${R_COST}
                         ENVIRONMENT "GTEST_TOTAL_SHARDS=${R_SHARDS};GTEST_SHARD_INDEX=${i}")
  endforeach()
endfunction()

# A test program's files are compiled a few at a time, each group as one translation unit: most of what a
# test file costs the compiler is the GoogleTest and standard library templates it instantiates, with the
# sanitisers' checks, and a group makes them once instead of once per file (eight files then take about a third
# of the processor time). The files of a group share one anonymous namespace, so no two test files of one area
# may declare the same file-level name: two equal names fail to compile, two overloads of one name in different
# files may quietly call the other file's helper. A group is a generated file that includes its members by their
# paths in the tree, so that the compiler cache finds it again in another clone. A program of a single file has
# nothing to share and is compiled as it is. TELMORA_GROUP_TESTS=OFF compiles each file alone.
option(TELMORA_GROUP_TESTS "Compile the files of the test programs in groups" ON)
function(telmora_test_groups out exe)
  set(files ${ARGN})
  list(SORT files)
  set(groups "")
  set(content "")
  set(count 0)
  set(index 0)
  list(LENGTH files total)
  foreach(file IN LISTS files)
    # A file that includes the X server's headers is compiled on its own: their macros and type names (None,
    # Time, Bool, Status) would change the engine's names in the files after it.
    file(STRINGS ${file} x11 REGEX "^#include <X11/")
    if(x11)
      list(APPEND groups ${file})
      math(EXPR total "${total} - 1")
      if(NOT total EQUAL 0 OR count EQUAL 0)
        continue()
      endif()
    else()
      file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${file})
      string(APPEND content "#include \"${relative}\"\n")
      math(EXPR count "${count} + 1")
      math(EXPR total "${total} - 1")
    endif()
    if(count EQUAL 8 OR total EQUAL 0)
      set(group ${CMAKE_CURRENT_BINARY_DIR}/${exe}_groups/group${index}.cpp)
      file(GENERATE OUTPUT ${group} CONTENT "// Test files compiled together (made by the build).\n${content}")
      list(APPEND groups ${group})
      set(content "")
      set(count 0)
      math(EXPR index "${index} + 1")
    endif()
  endforeach()
  set(${out} ${groups} PARENT_SCOPE)
endfunction()

# One test program per area, labelled with the area's name so that `ctest -L <label>` runs it alone. Its files
# are compiled in groups (see telmora_test_groups).
function(telmora_tests area label)
  cmake_parse_arguments(T "" "SHARDS;COST" "SOURCES" ${ARGN})
  set(exe ${area}_tests)
  set(sources ${T_SOURCES})
  list(LENGTH T_SOURCES fileCount)
  set(grouped FALSE)
  if(TELMORA_GROUP_TESTS AND fileCount GREATER 1)
    set(grouped TRUE)
    telmora_test_groups(sources ${exe} ${T_SOURCES})
  endif()
  add_executable(${exe} ${sources})
  telmora_link(${exe} ${area})
  target_link_libraries(${exe} PRIVATE telmora_testing GTest::gtest GTest::gtest_main)
  if(grouped)
    # A fixture in a file's anonymous namespace is, to the compiler, one declared in a header of the group.
    target_compile_options(${exe} PRIVATE -Wno-subobject-linkage)
  endif()
  telmora_register_tests(${exe} ${label} SHARDS ${T_SHARDS} COST ${T_COST})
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
  cmake_parse_arguments(G "" "SHARDS;COST" "DEPS;LIBS;SOURCE_DIRS;TEST_LIBS" ${ARGN})
  set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(dir IN LISTS G_SOURCE_DIRS)
    list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  telmora_area(${name} SOURCES ${sources} DEPS ${G_DEPS} LIBS ${G_LIBS})

  if(TELMORA_TESTS)
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(tests)
      telmora_tests(${name} ${label} SHARDS ${G_SHARDS} COST ${G_COST} SOURCES ${tests})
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
