# The Windows installer (cpack -G NSIS, with Debian's nsis) and the portable folder
# (cpack -G ZIP): rimag.exe and rimag-cli.exe in bin\, README.md and LICENSE.txt beside it (and
# the browser page rimag.html, which web/ installs when it was built), the manual pages as HTML
# in doc\, a Start-menu entry with the program's Japanese name, its English one in the entry's
# description, and its icon, a Start-menu link to rimag-cli's manual, an uninstaller registered
# with Windows, and the choice to put bin\ on the PATH. Included before CPack when building for
# Windows.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
# Windows opens a file by its extension: LICENSE alone is a file it asks what to open with.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)

# Windows has no man: the manual pages go along as HTML, rendered by Debian's mandoc. A page
# that mandoc warns about fails the build rather than shipping half rendered.
find_program(RIMAG_MANDOC mandoc REQUIRED)
set(html_manual_pages "")
foreach(page cli/rimag-cli.1 app/rimag.1)
  get_filename_component(page_name ${page} NAME)
  set(html_page ${CMAKE_BINARY_DIR}/doc/${page_name}.html)
  add_custom_command(OUTPUT ${html_page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
    COMMAND sh -c [["$0" -Thtml -Wwarning,stop "$1" > "$2.part" && mv "$2.part" "$2"]]
            ${RIMAG_MANDOC} ${PROJECT_SOURCE_DIR}/${page} ${html_page}
    DEPENDS ${PROJECT_SOURCE_DIR}/${page}
    COMMENT "Rendering the manual page ${page_name} as HTML"
    VERBATIM)
  list(APPEND html_manual_pages ${html_page})
endforeach()
add_custom_target(rimag_html_manual_pages ALL DEPENDS ${html_manual_pages})
install(FILES ${html_manual_pages} DESTINATION doc)

set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_PACKAGE_FILE_NAME "rimag-${PROJECT_VERSION}-win64")
set(CPACK_PACKAGE_INSTALL_DIRECTORY rimag)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY rimag)
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# Start-menu entry: bin\rimag.exe under the window's caption. CPack writes it without a
# description, which is what Windows shows on hovering it and what a search of the Start menu
# reads: it is written again with the English names beside the Japanese title.
set(rimag_caption "R等級、Ｉ等級計算")
set(CPACK_PACKAGE_EXECUTABLES rimag "${rimag_caption}")
set(CPACK_NSIS_CREATE_ICONS_EXTRA
  "  CreateShortCut '$SMPROGRAMS\\\\$STARTMENU_FOLDER\\\\${rimag_caption}.lnk' '$INSTDIR\\\\bin\\\\rimag.exe' '' '$INSTDIR\\\\bin\\\\rimag.exe' 0 SW_SHOWNORMAL '' '${rimag_caption} (rimag): ${PROJECT_DESCRIPTION}'")
# The full reference of rimag-cli, which Windows has no man for.
set(CPACK_NSIS_MENU_LINKS doc/rimag-cli.1.html "rimag-cli manual")
# An option of the installer's own page, off by default: bin\ on the PATH of the user or of
# every user, so that rimag-cli runs from any console; the uninstaller takes it off again.
set(CPACK_NSIS_MODIFY_PATH ON)
# The same page's other choice, a desktop icon (off by default), is the window's entry.
set(CPACK_CREATE_DESKTOP_LINKS rimag)
# A silent install chooses it with /ADD_TO_PATH (the user's PATH), as the page would: the
# page's answers are read from its settings file after this. (CPack writes these texts into
# its settings unescaped: NSIS' single quotes, no double ones.)
set(CPACK_NSIS_EXTRA_PREINSTALL_COMMANDS [[
  Push $CMDLINE
  Push '/ADD_TO_PATH'
  Call StrStr
  Pop $0
  StrCmp $0 '' rimag_no_path_option
    !insertmacro MUI_INSTALLOPTIONS_WRITE 'NSIS.InstallOptions.ini' 'Field 2' 'State' '0'
    !insertmacro MUI_INSTALLOPTIONS_WRITE 'NSIS.InstallOptions.ini' 'Field 4' 'State' '1'
  rimag_no_path_option:
]])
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
