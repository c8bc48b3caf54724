# The Windows installer (cpack -G NSIS, with Debian's nsis) and the portable folder
# (cpack -G ZIP): rimag.exe and rimag-cli.exe in bin\, README and LICENSE beside it (and the
# browser page rimag.html, which web/ installs when it was built), a Start-menu entry with the
# program's Japanese name and icon, an uninstaller registered with Windows. Included before
# CPack when building for Windows.
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)

set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_PACKAGE_FILE_NAME "rimag-${PROJECT_VERSION}-win64")
set(CPACK_PACKAGE_INSTALL_DIRECTORY rimag)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY rimag)
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# Start-menu entry: bin\rimag.exe under the window's caption.
set(CPACK_PACKAGE_EXECUTABLES rimag "R等級、Ｉ等級計算")
set(CPACK_NSIS_DISPLAY_NAME "R等級、Ｉ等級計算 (rimag ${PROJECT_VERSION})")
set(CPACK_NSIS_PACKAGE_NAME "R等級、Ｉ等級計算")
set(CPACK_NSIS_INSTALLED_ICON_NAME bin\\\\rimag.exe)
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/app/rimag.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/app/rimag.ico)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# A 64-bit installer, Unicode for the Japanese names, into the 64-bit Program Files: it runs
# where the program runs, also under a Wine without its 32-bit half.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
