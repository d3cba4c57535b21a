# The installed layout. The programs find their delivered databases, their guides and their plugins beside
# themselves (the folder of the executable), so all of that stays together in one private program folder;
# bin/ holds links to the two programs, and the bus, the desktop and the documentation get their files in
# the freedesktop places. Files that name the installed program are written at install time, because the
# prefix is only known then (`cmake --install --prefix`, or /usr under cpack).
include(GNUInstallDirs)

set(VK_INSTALL_PROGRAM_DIR lib/vorakeep CACHE STRING "Program folder of the installed add-in, relative to the prefix")
if(IS_ABSOLUTE "${VK_INSTALL_PROGRAM_DIR}")
  message(FATAL_ERROR "VK_INSTALL_PROGRAM_DIR must be relative to the installation prefix")
endif()
set(VK_INSTALL_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/vorakeep)
set(VK_HELP_DOCUMENTS ${VK_BIN_DIR}/helpVK/vkhelp.pdf ${VK_BIN_DIR}/helpVK/vkhelpadmin.pdf)

install(TARGETS vorakeep zuvo RUNTIME DESTINATION ${VK_INSTALL_PROGRAM_DIR})
install(TARGETS zuvolib gearwright LIBRARY DESTINATION ${VK_INSTALL_PROGRAM_DIR}/plugins)
install(FILES ${VK_BIN_DIR}/zvkfpth.mdb ${VK_BIN_DIR}/zvkdfsc.mdb ${VK_BIN_DIR}/zqvksec.mdb
        DESTINATION ${VK_INSTALL_PROGRAM_DIR})
# The printout's template and standard header picture, read from the program folder.
install(FILES ${VK_BIN_DIR}/tblpnt.htm ${VK_BIN_DIR}/vkm.jpg DESTINATION ${VK_INSTALL_PROGRAM_DIR})
# `zuvo site create` copies the guides from here into a site; the add-in opens them there.
install(FILES ${VK_HELP_DOCUMENTS} DESTINATION ${VK_INSTALL_PROGRAM_DIR}/helpVK)
# A second copy for readers: minimal Debian systems leave /usr/share/doc out, so the program folder must
# not rely on it.
install(FILES ${VK_HELP_DOCUMENTS} DESTINATION ${VK_INSTALL_DOC_DIR})
install(PROGRAMS ${PROJECT_SOURCE_DIR}/resources/desktop/vorakeep-desktop.sh
        DESTINATION ${VK_INSTALL_PROGRAM_DIR} RENAME vorakeep-desktop)
install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/vorakeep.svg
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)

file(RELATIVE_PATH VK_BIN_TO_PROGRAM_DIR /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${VK_INSTALL_PROGRAM_DIR})
set(VK_INSTALL_SCRIPT [=[
set(vk_prefix "${CMAKE_INSTALL_PREFIX}")
set(vk_root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(vk_program_dir "${vk_prefix}/@VK_INSTALL_PROGRAM_DIR@")

# Relative links, so that the tree works wherever it is unpacked; the programs resolve their own folder
# through /proc/self/exe, which follows the link.
file(MAKE_DIRECTORY "${vk_root}/@CMAKE_INSTALL_BINDIR@")
foreach(vk_program vorakeep zuvo)
  set(vk_link "${vk_root}/@CMAKE_INSTALL_BINDIR@/${vk_program}")
  message(STATUS "Installing: ${vk_link} -> @VK_BIN_TO_PROGRAM_DIR@/${vk_program}")
  file(CREATE_LINK "@VK_BIN_TO_PROGRAM_DIR@/${vk_program}" "${vk_link}" SYMBOLIC)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${vk_link}")
endforeach()

# The session bus starts the installed program for VORASTOR.CLSMAIN; the desktop entry runs the launcher.
# Both read their command line with quoting rules of their own: a path with other characters than these
# is quoted the way each of them expects.
set(vk_plain "^[A-Za-z0-9/._+-]*$")
set(VK_VORAKEEP_EXE "${vk_program_dir}/vorakeep")
if(NOT VK_VORAKEEP_EXE MATCHES "${vk_plain}")
  # The bus splits its Exec line like a shell (single quotes, '\'' for a quote inside them) after
  # reading it as a key file value, where a backslash is written twice.
  string(REPLACE "'" "'\\''" VK_VORAKEEP_EXE "${VK_VORAKEEP_EXE}")
  string(REPLACE "\\" "\\\\" VK_VORAKEEP_EXE "${VK_VORAKEEP_EXE}")
  set(VK_VORAKEEP_EXE "'${VK_VORAKEEP_EXE}'")
endif()
set(VK_DESKTOP_EXEC "${vk_program_dir}/vorakeep-desktop")
if(NOT VK_DESKTOP_EXEC MATCHES "${vk_plain}")
  # Desktop entries: double quotes, a backslash before " ` $ \ inside them, then every backslash doubled
  # again as the string escape of the value; % stands for itself as %%.
  foreach(vk_special "\\" "\"" "`" "$")
    string(REPLACE "${vk_special}" "\\${vk_special}" VK_DESKTOP_EXEC "${VK_DESKTOP_EXEC}")
  endforeach()
  string(REPLACE "\\" "\\\\" VK_DESKTOP_EXEC "${VK_DESKTOP_EXEC}")
  set(VK_DESKTOP_EXEC "\"${VK_DESKTOP_EXEC}\"")
endif()
string(REPLACE "%" "%%" VK_DESKTOP_EXEC "${VK_DESKTOP_EXEC}")
foreach(vk_pair
    "@PROJECT_SOURCE_DIR@/dbus/VORASTOR.CLSMAIN.service.in|@CMAKE_INSTALL_DATAROOTDIR@/dbus-1/services/VORASTOR.CLSMAIN.service"
    "@PROJECT_SOURCE_DIR@/resources/desktop/vorakeep.desktop.in|@CMAKE_INSTALL_DATAROOTDIR@/applications/vorakeep.desktop")
  string(REPLACE "|" ";" vk_pair "${vk_pair}")
  list(GET vk_pair 0 vk_template)
  list(GET vk_pair 1 vk_target)
  message(STATUS "Installing: ${vk_root}/${vk_target}")
  configure_file("${vk_template}" "${vk_root}/${vk_target}" @ONLY)
  file(CHMOD "${vk_root}/${vk_target}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${vk_root}/${vk_target}")
endforeach()
]=])
string(CONFIGURE "${VK_INSTALL_SCRIPT}" VK_INSTALL_SCRIPT @ONLY)
install(CODE "${VK_INSTALL_SCRIPT}")
