# Installing on Windows: the program, its fallback page and, from windeployqt, the Qt
# libraries, plug-ins, translations and the browser engine's process and resources, with
# the compiler's runtime. `cmake --install BUILD --prefix FOLDER` gives a folder that runs
# on a PC without Qt.
install(TARGETS tolvane RUNTIME DESTINATION .)
install(FILES ${CMAKE_SOURCE_DIR}/assets/index.htm DESTINATION .)

find_program(TOLVANE_WINDEPLOYQT windeployqt
  HINTS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}" "${QT6_INSTALL_PREFIX}/bin")
if(NOT TOLVANE_WINDEPLOYQT)
  message(WARNING "windeployqt not found: the install step will not copy the Qt libraries")
  return()
endif()
install(CODE "
  execute_process(
    COMMAND \"${TOLVANE_WINDEPLOYQT}\" --compiler-runtime --dir \"\${CMAKE_INSTALL_PREFIX}\"
            \"\${CMAKE_INSTALL_PREFIX}/$<TARGET_FILE_NAME:tolvane>\"
    COMMAND_ERROR_IS_FATAL ANY)
")
