# Installation: what `cmake --install` and `cpack -G DEB` lay out (docs/installation.md).
#
#   <prefix>/bin/                 every program and tool, under its own name
#   <prefix>/share/zano/          help files, zano.conf.sample
#   <sysconfdir>/zano/zano.conf   the settings file the programs read (not installed)
#
# The build fixes these paths into the run time (zano_install_finish), so an
# installed program finds its help files and the programs it runs without a
# settings file.

include(GNUInstallDirs)
set(ZANO_VERSION "3.1" CACHE STRING "Version of the installation and its package")
set(ZANO_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/zano)

# zano_install_program(<target or script> [RUNS_AS <DOS name>...])
# Installs an executable target, or a script file of the calling folder, into
# bin/ under its own name. RUNS_AS lists the DOS names ("LGRGRP.EXE",
# "MDATA.BAT") that the other programs run it by; any case and extension of
# such a name then finds this program and no other file. Without RUNS_AS a
# DOS name still finds a program whose installed name is the name itself in
# any case, with or without its extension (COMPACT.EXE finds compact).
function(zano_install_program what)
  cmake_parse_arguments(Z "" "" "RUNS_AS" ${ARGN})
  if(TARGET ${what})
    install(TARGETS ${what} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    set(name "$<TARGET_FILE_NAME:${what}>")
  else()
    if(NOT IS_ABSOLUTE "${what}")
      set(what ${CMAKE_CURRENT_SOURCE_DIR}/${what})
    endif()
    if(NOT EXISTS "${what}")
      message(FATAL_ERROR "zano_install_program: no target or file ${what}")
    endif()
    install(PROGRAMS ${what} DESTINATION ${CMAKE_INSTALL_BINDIR})
    get_filename_component(name ${what} NAME)
  endif()
  set_property(GLOBAL APPEND PROPERTY ZANO_INSTALLED_PROGRAMS "${name}")
  foreach(dos ${Z_RUNS_AS})
    if(NOT dos MATCHES "^[A-Za-z0-9_-]+(\\.[A-Za-z0-9_]+)?$")
      message(FATAL_ERROR "zano_install_program(${what}): ${dos} is not a bare DOS file name")
    endif()
    set_property(GLOBAL APPEND PROPERTY ZANO_PROGRAM_NAMES "{\"${dos}\", \"${name}\"},")
  endforeach()
endfunction()

# zano_install_alias(<target> <name> [RUNS_AS <DOS name>...])
# A second name for an installed program: a symbolic link bin/<name> to the
# target, made beside the target in the build tree too. The program sees the
# name it was started by in argv[0] (one back-up program is MDATA.BAT ...
# CODBAK_B.EXE). RUNS_AS as for zano_install_program, for the link's name.
function(zano_install_alias target name)
  cmake_parse_arguments(Z "" "" "RUNS_AS" ${ARGN})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE_NAME:${target}> $<TARGET_FILE_DIR:${target}>/${name}
    VERBATIM)
  install(CODE "file(CREATE_LINK \"$<TARGET_FILE_NAME:${target}>\"
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${name}\" SYMBOLIC)")
  foreach(dos ${Z_RUNS_AS})
    if(NOT dos MATCHES "^[A-Za-z0-9_-]+(\\.[A-Za-z0-9_]+)?$")
      message(FATAL_ERROR "zano_install_alias(${name}): ${dos} is not a bare DOS file name")
    endif()
    set_property(GLOBAL APPEND PROPERTY ZANO_PROGRAM_NAMES "{\"${dos}\", \"${name}\"},")
  endforeach()
endfunction()

# zano_install_data(<file>...): files of the installation directory
# (share/zano), next to the help files.
function(zano_install_data)
  install(FILES ${ARGN} DESTINATION ${ZANO_INSTALL_DATADIR})
endfunction()

# Called once, at the end of the top-level CMakeLists: writes the run time's
# table of installed paths and program names, and the package settings.
function(zano_install_finish)
  # Relative to the prefix when the directories are, so that an installation
  # moved as a whole (or installed with another --prefix) finds itself.
  set(bin_rel "")
  set(data_rel "")
  if(NOT IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}" AND NOT IS_ABSOLUTE "${CMAKE_INSTALL_DATADIR}")
    set(bin_rel "${CMAKE_INSTALL_BINDIR}")
    set(data_rel "${ZANO_INSTALL_DATADIR}")
  endif()
  get_property(names GLOBAL PROPERTY ZANO_PROGRAM_NAMES)
  string(REPLACE ";" "\n    " names "${names}")
  set(ZANO_GEN_PROGRAM_DIR "${CMAKE_INSTALL_FULL_BINDIR}")
  set(ZANO_GEN_INSTALL_DIR "${CMAKE_INSTALL_FULL_DATADIR}/zano")
  set(ZANO_GEN_SETTINGS_FILE "${CMAKE_INSTALL_FULL_SYSCONFDIR}/zano/zano.conf")
  set(ZANO_GEN_BIN_REL "${bin_rel}")
  set(ZANO_GEN_DATA_REL "${data_rel}")
  set(ZANO_GEN_PROGRAM_NAMES "${names}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/installation_table.cpp.in
                 ${PROJECT_BINARY_DIR}/generated/installation_table.cpp.in @ONLY)
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/generated/installation_table.cpp
       INPUT ${PROJECT_BINARY_DIR}/generated/installation_table.cpp.in)
  target_sources(runtime PRIVATE ${PROJECT_BINARY_DIR}/generated/installation_table.cpp)
  # The installed programs, one a line (./dev run, the installation test).
  get_property(programs GLOBAL PROPERTY ZANO_INSTALLED_PROGRAMS)
  string(REPLACE ";" "\n" programs "${programs}")
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/generated/installed_programs.txt
       CONTENT "${programs}\n")

  # The sample settings file, with this installation's directories.
  set(ZANO_SAMPLE_INSTALL_DIR "${ZANO_GEN_INSTALL_DIR}")
  set(ZANO_SAMPLE_PROGRAM_DIR "${ZANO_GEN_PROGRAM_DIR}")
  set(ZANO_SAMPLE_SETTINGS_FILE "${ZANO_GEN_SETTINGS_FILE}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/zano.conf.sample.in
                 ${PROJECT_BINARY_DIR}/zano.conf.sample @ONLY)
  zano_install_data(${PROJECT_BINARY_DIR}/zano.conf.sample)

  # cpack -G DEB: the same layout under the prefix the programs were built for.
  set(CPACK_PACKAGE_NAME zano)
  set(CPACK_PACKAGE_VERSION ${ZANO_VERSION})
  set(CPACK_PACKAGE_VENDOR "Zano")
  set(CPACK_PACKAGE_CONTACT "Zano practice accounts <zano@localhost>")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Accounts and billing for a small pediatric practice")
  set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION misc)
  find_program(ZANO_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(ZANO_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1, libncursesw6, libtinfo6, libcrypt1")
  endif()
  set(CPACK_GENERATOR DEB)
  include(CPack)
endfunction()
