# Helpers shared by every folder: a library or test binary takes every source file of its folders,
# so a new class needs no edit of the build files.

# Headers that most units include, precompiled once for the layers without widgets (platform, engine, core,
# repository), once for the layers with widgets and once for the tests. Only <...> names: the generated header
# then holds no path of this clone, and ccache can share its work between clones.
set(LUMETRA_PCH_CORE_HEADERS
    <algorithm> <cmath> <cstdint> <cstring> <functional> <limits> <memory> <optional> <vector>
    <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QLocale> <QMap> <QObject>
    <QPointer> <QRegularExpression> <QSet> <QString> <QStringList> <QTimer> <QVariant>
    <QSqlDatabase> <QSqlError> <QSqlQuery>)
set(LUMETRA_PCH_HEADERS ${LUMETRA_PCH_CORE_HEADERS}
    <QAction> <QApplication> <QColor> <QComboBox> <QDialog> <QImage> <QKeyEvent> <QLabel> <QLineEdit>
    <QMenu> <QMouseEvent> <QPainter> <QPushButton> <QScrollBar> <QToolButton> <QWidget>)
set(LUMETRA_TEST_PCH_HEADERS ${LUMETRA_PCH_HEADERS} <QSignalSpy> <QTemporaryDir> <gtest/gtest.h>)

function(lumetra_sources out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
         ${dir}/*.cpp ${dir}/*.h ${dir}/*.qrc)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# The names a source file keeps to itself: declared at the top level of its anonymous namespaces, or static at
# file scope. Two files that share one cannot be compiled in the same unity batch. The code's layout is relied
# on: top-level declarations start in column 0 and an anonymous namespace ends with "} // namespace".
function(lumetra_local_names out file)
  file(STRINGS ${file} lines REGEX "^[A-Za-z_}]|^\\[\\[" ENCODING UTF-8)
  set(names)
  set(anonymous FALSE)
  foreach(line IN LISTS lines)
    # An attribute before a declaration ([[noreturn]] void refuse(...)) is no part of its name.
    string(REGEX REPLACE "^(\\[\\[[^]]*\\]\\] *)+" "" line "${line}")
    if(line MATCHES "^namespace *{")
      set(anonymous TRUE)
    elseif(line MATCHES "^} *// *(anonymous )?namespace *$")
      set(anonymous FALSE)
    elseif(anonymous OR line MATCHES "^static ")
      set(name)
      if(line MATCHES "^(template|namespace|using namespace|}|public:|private:|protected:)")
      elseif(line MATCHES "^(enum class|enum struct|enum|struct|class|union) +([A-Za-z_][A-Za-z0-9_]*)")
        set(name ${CMAKE_MATCH_2})
      elseif(line MATCHES "^using +([A-Za-z_][A-Za-z0-9_]*) *=")
        set(name ${CMAKE_MATCH_1})
      # A declaration has a type before its name; a line that starts with the name is a macro call (TEST_F ...).
      elseif(line MATCHES "^([^(={[]*[^A-Za-z0-9_:(={[])([A-Za-z_][A-Za-z0-9_]*) *[(={[]")
        set(name ${CMAKE_MATCH_2})
      elseif(NOT line MATCHES "[(={[]" AND line MATCHES "[^A-Za-z0-9_:]([A-Za-z_][A-Za-z0-9_]*) *$")
        set(name ${CMAKE_MATCH_1})
      endif()
      if(name AND NOT name STREQUAL "operator")
        list(APPEND names ${name})
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES names)
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# Unity build of a target's own sources: the .cpp files of each folder are compiled in batches of at most
# LUMETRA_UNITY_BATCH_SIZE, a file going into the first batch whose files keep none of its own local names.
# CMake's own unity build names the sources by absolute path, which would tie every object to this clone's
# folder; these batch files name them relative to the batch file, so that another clone hits the compiler
# cache. A source with the SKIP_UNITY_BUILD_INCLUSION property is compiled alone.
function(lumetra_unity target)
  if(NOT LUMETRA_UNITY)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "^${CMAKE_SOURCE_DIR}/.*\\.cpp$")
  list(SORT sources)
  set(unity_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_unity)
  set(folders)
  foreach(src IN LISTS sources)
    get_source_file_property(skip ${src} SKIP_UNITY_BUILD_INCLUSION)
    if(NOT skip)
      get_filename_component(folder ${src} DIRECTORY)
      string(MAKE_C_IDENTIFIER "${folder}" key)
      list(APPEND folders ${key})
      list(APPEND files_${key} ${src})
      set(path_${key} ${folder})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES folders)
  set(written)
  foreach(key IN LISTS folders)
    list(LENGTH files_${key} count)
    if(count LESS 2)
      continue()
    endif()
    set(batches 0)
    foreach(src IN LISTS files_${key})
      lumetra_local_names(names ${src})
      set(chosen -1)
      set(i 0)
      while(i LESS batches AND chosen EQUAL -1)
        list(LENGTH batch_${i}_files size)
        set(clash FALSE)
        foreach(name IN LISTS names)
          if(name IN_LIST batch_${i}_names)
            set(clash TRUE)
            break()
          endif()
        endforeach()
        if(size LESS LUMETRA_UNITY_BATCH_SIZE AND NOT clash)
          set(chosen ${i})
        endif()
        math(EXPR i "${i} + 1")
      endwhile()
      if(chosen EQUAL -1)
        set(chosen ${batches})
        math(EXPR batches "${batches} + 1")
        set(batch_${chosen}_files)
        set(batch_${chosen}_names)
      endif()
      list(APPEND batch_${chosen}_files ${src})
      list(APPEND batch_${chosen}_names ${names})
    endforeach()
    file(RELATIVE_PATH name ${CMAKE_SOURCE_DIR} ${path_${key}})
    string(MAKE_C_IDENTIFIER "${name}" name)
    math(EXPR last "${batches} - 1")
    foreach(i RANGE ${last})
      list(LENGTH batch_${i}_files size)
      if(size LESS 2)
        continue()
      endif()
      set(content)
      foreach(src IN LISTS batch_${i}_files)
        file(RELATIVE_PATH rel ${unity_dir} ${src})
        string(APPEND content "#include \"${rel}\"\n")
      endforeach()
      set_source_files_properties(${batch_${i}_files} PROPERTIES HEADER_FILE_ONLY ON)
      file(CONFIGURE OUTPUT ${unity_dir}/${name}_${i}.cpp CONTENT "${content}")
      target_sources(${target} PRIVATE ${unity_dir}/${name}_${i}.cpp)
      list(APPEND written ${unity_dir}/${name}_${i}.cpp)
    endforeach()
  endforeach()
  # Batches of an earlier layout are removed.
  file(GLOB stale ${unity_dir}/*.cpp)
  if(written)
    list(REMOVE_ITEM stale ${written})
  endif()
  if(stale)
    file(REMOVE ${stale})
  endif()
endfunction()

# The precompiled headers of the libraries are built by two small targets of their own, one without widgets
# (CORE) and one with them (WIDGETS), and reused by every library of that kind; the tests' is built with the
# test main. A precompiled header is only taken where every definition it was built with is made the same way,
# so its owner links the fewest modules of its kind: each library adds definitions, none takes one away.
function(lumetra_pch_owners)
  if(NOT LUMETRA_PCH)
    return()
  endif()
  set(stub ${CMAKE_CURRENT_BINARY_DIR}/lumetra_pch.cpp)
  file(WRITE ${stub} "// the precompiled headers are built beside this empty unit\n")
  add_library(lumetra_pch_core OBJECT ${stub})
  target_link_libraries(lumetra_pch_core PRIVATE Qt6::Core Qt6::Sql)
  target_precompile_headers(lumetra_pch_core PRIVATE ${LUMETRA_PCH_CORE_HEADERS})
  add_library(lumetra_pch_widgets OBJECT ${stub})
  target_link_libraries(lumetra_pch_widgets PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Sql)
  target_precompile_headers(lumetra_pch_widgets PRIVATE ${LUMETRA_PCH_HEADERS})
  set_target_properties(lumetra_pch_core lumetra_pch_widgets PROPERTIES AUTOMOC OFF AUTORCC OFF)
endfunction()

# kind: CORE or WIDGETS for a library, TEST for a test binary.
function(lumetra_precompile target kind)
  if(NOT LUMETRA_PCH)
    return()
  endif()
  # The tests and the benchmarks declare no meta-object, so the unit AUTOMOC gives each of them is empty: compiled
  # without the precompiled header it costs nothing, while loading the header alone takes seconds.
  get_target_property(type ${target} TYPE)
  if(kind STREQUAL "TEST" OR type STREQUAL "EXECUTABLE")
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
                                PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
  # A shared library's <name>_EXPORTS definition would make the header of one library unusable in another.
  set_target_properties(${target} PROPERTIES DEFINE_SYMBOL "")
  if(kind STREQUAL "CORE")
    target_precompile_headers(${target} REUSE_FROM lumetra_pch_core)
  elseif(kind STREQUAL "WIDGETS")
    target_precompile_headers(${target} REUSE_FROM lumetra_pch_widgets)
  else()
    get_property(pch_owner GLOBAL PROPERTY LUMETRA_TEST_PCH_OWNER)
    if(pch_owner)
      target_precompile_headers(${target} REUSE_FROM ${pch_owner})
    else()
      target_precompile_headers(${target} PRIVATE ${LUMETRA_TEST_PCH_HEADERS})
      set_property(GLOBAL PROPERTY LUMETRA_TEST_PCH_OWNER ${target})
    endif()
  endif()
endfunction()

# Every header of a library compiled alone, twice over, in a unit of its own: without the precompiled header
# and outside any unity batch, with only what the library gives its users. A header that leans on what its
# includer happened to include before it fails here. Compiled without debug information or sanitizers: the
# units hold no code worth checking at run time.
function(lumetra_check_headers target)
  if(NOT LUMETRA_HEADER_CHECK)
    return()
  endif()
  set(headers ${ARGN})
  list(FILTER headers INCLUDE REGEX "\\.h$")
  if(NOT headers)
    return()
  endif()
  set(units)
  foreach(header IN LISTS headers)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/src ${header})
    set(unit ${CMAKE_BINARY_DIR}/header_check/${rel}.cpp)
    file(CONFIGURE OUTPUT ${unit} CONTENT "#include \"${rel}\"\n#include \"${rel}\"\n")
    list(APPEND units ${unit})
  endforeach()
  add_library(${target}_headers OBJECT ${units})
  target_link_libraries(${target}_headers PRIVATE ${target})
  set_target_properties(${target}_headers PROPERTIES AUTOMOC OFF AUTORCC OFF)
  target_compile_options(${target}_headers PRIVATE -g0
                         $<$<OR:$<BOOL:${LUMETRA_SANITIZE}>,$<BOOL:${LUMETRA_FUZZ}>>:-fno-sanitize=all>)
endfunction()

# The layers of src/ for the include-graph check (scripts/check_layers.py): each target with its folders and
# the project targets it links. A layer marked WINDOWS holds windows and their controllers, which may not
# include each other in a loop. JOINS names the files of the target that join its parts: the folders below the
# target's whose files they include, which include no other part's and which no other target includes.
# NAMES are words that only the parts and the REGISTRY files of the target may write in their code, in no other
# file of it or of a target that links it.
function(lumetra_layer name)
  cmake_parse_arguments(ARG "WINDOWS" "" "DIRS;USES;JOINS;NAMES;REGISTRY" ${ARGN})
  set(uses)
  foreach(used IN LISTS ARG_USES)
    if(TARGET ${used})
      get_target_property(imported ${used} IMPORTED)
      if(NOT imported)
        list(APPEND uses ${used})
      endif()
    endif()
  endforeach()
  set(kind layer)
  if(ARG_WINDOWS)
    set(kind windows)
  endif()
  list(JOIN ARG_DIRS "," dirs)
  list(JOIN uses "," uses)
  set(line "${kind} ${name} dirs=${dirs} uses=${uses}")
  if(ARG_JOINS)
    list(JOIN ARG_JOINS "," joins)
    string(APPEND line " joins=${joins}")
  endif()
  if(ARG_NAMES)
    list(JOIN ARG_NAMES "," names)
    list(JOIN ARG_REGISTRY "," registry)
    string(APPEND line " names=${names} registry=${registry}")
  endif()
  set_property(GLOBAL APPEND PROPERTY LUMETRA_LAYERS "${line}")
endfunction()

function(lumetra_write_layers file)
  get_property(layers GLOBAL PROPERTY LUMETRA_LAYERS)
  list(JOIN layers "\n" content)
  file(CONFIGURE OUTPUT ${file} CONTENT "${content}\n")
endfunction()

# A library over the given folders: static in the program's build, shared where the test binaries link it
# (LUMETRA_SHARED_LIBS), so that each of them does not carry its own copy. LINK names what its headers expose
# (PUBLIC), PRIVATE what only its sources use; PCH is CORE for a library without widgets, WIDGETS otherwise;
# JOINS, NAMES and REGISTRY go to its layer (lumetra_layer).
# NO_WIDGETS makes any Qt Widgets header an error in the library's sources and headers, whatever path names it.
# A shared library must find every symbol it uses in what it links, so an include against the layers fails to
# link there. A folder with no code yet still gives a valid target.
function(lumetra_static_library name)
  cmake_parse_arguments(ARG "WINDOWS;NO_WIDGETS" "PCH" "DIRS;EXCLUDE;LINK;PRIVATE;JOINS;NAMES;REGISTRY" ${ARGN})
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
  if(LUMETRA_SHARED_LIBS)
    add_library(${name} SHARED ${files})
    lumetra_no_undefined(${name})
  else()
    add_library(${name} STATIC ${files})
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LINK} PRIVATE ${ARG_PRIVATE})
  lumetra_unity(${name})
  if(NOT ARG_PCH)
    set(ARG_PCH WIDGETS)
  endif()
  lumetra_precompile(${name} ${ARG_PCH})
  lumetra_check_headers(${name} ${files})
  if(ARG_NO_WIDGETS)
    lumetra_no_widgets(${name})
  endif()
  set(windows)
  if(ARG_WINDOWS)
    set(windows WINDOWS)
  endif()
  lumetra_layer(${name} ${windows} DIRS ${ARG_DIRS} USES ${ARG_LINK} ${ARG_PRIVATE} JOINS ${ARG_JOINS}
                NAMES ${ARG_NAMES} REGISTRY ${ARG_REGISTRY})
endfunction()

# Qt Widgets is out of reach of a layer without windows: <QWidget> is not on its include path, since it does not
# link Qt6::Widgets, and <QtWidgets/QWidget>, which Qt's base include folder would find, meets the #error of
# cmake/no-widgets, searched before Qt's folders. The check of its headers gets the same folder.
set(LUMETRA_NO_WIDGETS_DIR ${CMAKE_CURRENT_LIST_DIR}/no-widgets)
function(lumetra_no_widgets target)
  foreach(t IN ITEMS ${target} ${target}_headers)
    if(TARGET ${t})
      target_include_directories(${t} BEFORE PRIVATE ${LUMETRA_NO_WIDGETS_DIR})
    endif()
  endforeach()
endfunction()

# A shared library of ours links only when every symbol it uses is found in what it links.
function(lumetra_no_undefined target)
  # Clang leaves the sanitizer runtimes out of shared libraries, whose symbols then stay undefined there.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR NOT (LUMETRA_SANITIZE OR LUMETRA_FUZZ))
    target_link_options(${target} PRIVATE LINKER:-z,defs)
  endif()
endfunction()

# One GoogleTest binary for a tests/<folder>, with the shared main. The tests find the source tree and the build
# folder at run time (tests/common/TestPaths.h), so that no object holds this clone's path.
# Every suite carries the label `locale`, which scripts/test.sh runs again under its second locale, but those named
# in ONE_LOCALE: suites that read or write no number, date, file or statement (hit tests, mouse and keys, layout,
# threads, the engine's arithmetic, the bounds and waits of a hostile server), where a locale changes nothing.
function(lumetra_test name)
  cmake_parse_arguments(ARG "" "" "LINK;ONE_LOCALE" ${ARGN})
  lumetra_sources(files ${CMAKE_CURRENT_SOURCE_DIR})
  list(FILTER files INCLUDE REGEX "\\.cpp$")
  if(NOT files)
    return()
  endif()
  add_executable(${name} ${files})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
  # lumetra_testmain brings the whole project and QtTest; Qt6::Test itself would add path definitions.
  list(TRANSFORM ARG_LINK REPLACE "^Qt6::Test$" lumetra_qttest)
  target_link_libraries(${name} PRIVATE lumetra_testmain ${ARG_LINK})
  lumetra_unity(${name})
  lumetra_precompile(${name} TEST)
  lumetra_gtest_suites(${name} ${ARG_ONE_LOCALE})
endfunction()

# One ctest test per suite of a GoogleTest binary, each running its suite's cases in one process: starting a
# sanitized binary that links the whole program takes about half a second of CPU, more than most cases. The suites
# are listed when ctest starts and the binary is newer than the last listing (cmake/GTestSuites.cmake), as CMake's
# gtest_discover_tests does in its PRE_TEST mode. A suite may take up to 20 minutes on a loaded 2-CPU machine.
function(lumetra_gtest_suites target)
  set(base ${CMAKE_CURRENT_BINARY_DIR}/${target})
  file(GENERATE OUTPUT ${base}_suites_include.cmake CONTENT
"set(exe [==[$<TARGET_FILE:${target}>]==])
set(tests_file [==[${base}_suites.cmake]==])
set(one_locale [==[${ARGN}]==])
set(timeout 1200)
if(NOT EXISTS \"\${tests_file}\" OR \"\${exe}\" IS_NEWER_THAN \"\${tests_file}\")
  include([==[${CMAKE_SOURCE_DIR}/cmake/GTestSuites.cmake]==])
endif()
if(EXISTS \"\${tests_file}\")
  include(\"\${tests_file}\")
else()
  add_test([==[${target}_listing]==] \"\${exe}\" --gtest_list_tests)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${base}_suites_include.cmake)
endfunction()
