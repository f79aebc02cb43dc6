# Helpers shared by every folder: a library or test binary takes every source file of its folders,
# so a new class needs no edit of the build files.

function(lumetra_sources out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
         ${dir}/*.cpp ${dir}/*.h ${dir}/*.qrc)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# A static library over the given folders; a folder with no code yet still gives a valid target.
function(lumetra_static_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;EXCLUDE;LINK" ${ARGN})
  lumetra_sources(files ${ARG_DIRS})
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER files EXCLUDE REGEX "^${ex}/")
  endforeach()
  list(FILTER files INCLUDE REGEX "\\.(cpp|h|qrc)$")
  set(has_cpp ${files})
  list(FILTER has_cpp INCLUDE REGEX "\\.cpp$")
  if(NOT has_cpp)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "// ${name} has no sources yet\n")
    list(APPEND files ${stub})
  endif()
  add_library(${name} STATIC ${files})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LINK})
endfunction()

# One GoogleTest binary for a tests/<folder>, with the shared main.
function(lumetra_test name)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  lumetra_sources(files ${CMAKE_CURRENT_SOURCE_DIR})
  list(FILTER files INCLUDE REGEX "\\.cpp$")
  if(NOT files)
    return()
  endif()
  add_executable(${name} ${files})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE lumetra_testmain ${ARG_LINK} GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
      LUMETRA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      LUMETRA_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data"
      LUMETRA_DIST_DIR="${LUMETRA_DIST_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()
