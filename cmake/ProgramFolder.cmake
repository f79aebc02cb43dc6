# The program folder, written by `cmake --install`: the one description of what lies beside the program.
# scripts/build.sh installs into <build>/dist, where the build links the program and its libraries, and the tests
# copy that folder (tests/common/TestMain.cpp, tests/common/xvfb.sh); an installation elsewhere is
# `cmake --install <build> --prefix FOLDER`. Installing again over a folder keeps what belongs to its user: the
# settings and the system database.

set(CMAKE_INSTALL_MESSAGE LAZY)

# The program and every shared library of ours it loads: libQuadrix.so, and in the test build the project's
# libraries too. They find each other beside themselves, in the build as where they are installed.
function(lumetra_shared_libraries target out)
  set(found ${${out}})
  get_target_property(links ${target} LINK_LIBRARIES)
  foreach(link IN LISTS links)
    if(TARGET ${link} AND NOT link IN_LIST found)
      get_target_property(type ${link} TYPE)
      get_target_property(imported ${link} IMPORTED)
      if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
        if(type STREQUAL "SHARED_LIBRARY")
          list(APPEND found ${link})
        endif()
        lumetra_shared_libraries(${link} found)
      endif()
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
set(program_libraries)
lumetra_shared_libraries(Lumetra program_libraries)
set_target_properties(Lumetra ${program_libraries} PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
# The libraries keep the execute bit the linker gives them (CMake leaves it off on Debian): the program's binaries
# are the files with one, which the tests run from where they lie instead of copying them.
install(TARGETS Lumetra ${program_libraries} RUNTIME DESTINATION . LIBRARY DESTINATION .
        PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# A file that its user changes once it is installed: written only into a folder that has none. The test build's own
# folder has no user: the tests copy it as a fresh installation, so there it follows its source at every install.
function(lumetra_install_once source name)
  set(own_folder "")
  if(LUMETRA_TESTS)
    set(own_folder ${LUMETRA_DIST_DIR})
  endif()
  install(CODE "
    set(own FALSE)
    if(NOT \"${own_folder}\" STREQUAL \"\" AND \"\$ENV{DESTDIR}\" STREQUAL \"\")
      file(REAL_PATH \"\${CMAKE_INSTALL_PREFIX}\" prefix)
      file(REAL_PATH \"${own_folder}\" own_folder)
      string(COMPARE EQUAL \"\${prefix}\" \"\${own_folder}\" own)
    endif()
    if(own OR NOT EXISTS \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${name}\")
      file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}\" TYPE FILE RENAME \"${name}\" FILES \"${source}\")
    endif()")
endfunction()

# The settings: Lumetra.ini is the user's; Lumetra.ini.default shows what a fresh one holds.
set(resources ${CMAKE_SOURCE_DIR}/resources)
install(FILES ${resources}/Lumetra.ini DESTINATION . RENAME Lumetra.ini.default)
lumetra_install_once(${resources}/Lumetra.ini Lumetra.ini)
# The secrets are read by their owner alone.
install(FILES ${resources}/Lumetra.secrets DESTINATION . PERMISSIONS OWNER_READ OWNER_WRITE)
install(DIRECTORY ${resources}/skins/ DESTINATION Skins FILES_MATCHING PATTERN "*.qss")
install(FILES ${resources}/help/Lumetra-PtBr.html ${resources}/help/Lumetra-Eng.html DESTINATION .)
# The unpacked package lives in Temp: for its owner alone.
install(DIRECTORY DESTINATION Temp DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

# The two databases that ship empty, built from their schemas: the repository template of new packages, replaced
# at every install, and the system database of batch processing, which holds the user's packages and processings.
find_program(LUMETRA_SQLITE3 sqlite3 REQUIRED)
set(databases ${CMAKE_BINARY_DIR}/databases)
foreach(pair IN ITEMS "Repository.dat=repository.sql" "Lumetra.dat=system.sql")
  string(REPLACE "=" ";" pair ${pair})
  list(GET pair 0 database)
  list(GET pair 1 schema)
  add_custom_command(OUTPUT ${databases}/${database}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${database}.new
    COMMAND ${LUMETRA_SQLITE3} -bail ${database}.new ".output /dev/null" ".read ${resources}/${schema}"
    COMMAND ${CMAKE_COMMAND} -E rename ${database}.new ${database}
    DEPENDS ${resources}/${schema}
    WORKING_DIRECTORY ${databases}
    COMMENT "Building ${database} from ${schema}"
    VERBATIM)
endforeach()
file(MAKE_DIRECTORY ${databases})
add_custom_target(lumetra_databases ALL DEPENDS ${databases}/Repository.dat ${databases}/Lumetra.dat)
install(FILES ${databases}/Repository.dat DESTINATION .)
lumetra_install_once(${databases}/Lumetra.dat Lumetra.dat)

# The demo: the Chinook sample database (MIT licence, see its licence file) in the Local Folder, and the package
# that make_demo writes from it with the template and the secrets installed above.
install(FILES ${resources}/demo/chinook.sqlite DESTINATION Repository RENAME Chinook.sqlite)
install(FILES ${resources}/demo/chinook-LICENSE.md DESTINATION Repository RENAME Chinook-LICENSE.md)
# A sanitizer build of make_demo checks no leaks unless ASAN_OPTIONS asks for it, as the test runs do (with the
# suppressions for the system libraries).
install(CODE "
  set(folder \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  if(NOT DEFINED ENV{ASAN_OPTIONS})
    set(ENV{ASAN_OPTIONS} detect_leaks=0)
  endif()
  execute_process(COMMAND \"$<TARGET_FILE:make_demo>\" \"\${folder}\" \"\${folder}/Repository/Demo.lum\"
                  RESULT_VARIABLE made)
  if(NOT made EQUAL 0)
    message(FATAL_ERROR \"make_demo did not write the demo package\")
  endif()")
