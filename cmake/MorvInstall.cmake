# What ships with the program: the help beside the built program (so that it
# runs from the build folder), and everything `cmake --install` puts in
# place: the program, its help, the desktop entry, the icon and the MIME
# type of .mvj projects.
include(GNUInstallDirs)

set(MORV_DATA ${PROJECT_SOURCE_DIR}/data)
file(GLOB MORV_HELP_FILES CONFIGURE_DEPENDS ${MORV_DATA}/help/*)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/bin/help/contents.html ${PROJECT_BINARY_DIR}/bin/morv.png
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${MORV_DATA}/help ${PROJECT_BINARY_DIR}/bin/help
  COMMAND ${CMAKE_COMMAND} -E copy ${MORV_DATA}/desktop/morv.png ${PROJECT_BINARY_DIR}/bin/morv.png
  DEPENDS ${MORV_HELP_FILES} ${MORV_DATA}/desktop/morv.png
  COMMENT "Copying the help beside the program")
add_custom_target(morv_help ALL DEPENDS ${PROJECT_BINARY_DIR}/bin/help/contents.html)
add_dependencies(morv morv_help)

install(TARGETS morv RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${MORV_DATA}/help/ DESTINATION ${CMAKE_INSTALL_DATADIR}/morv/help)
install(FILES ${MORV_DATA}/desktop/morv.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${MORV_DATA}/desktop/morv-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
  RENAME morv.xml)
install(FILES ${MORV_DATA}/desktop/morv.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
install(FILES ${MORV_DATA}/desktop/morv.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
