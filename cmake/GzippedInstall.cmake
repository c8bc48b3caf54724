# Installs FILE compressed as DESTINATION/NAME.gz, as Debian wants manual pages and changelogs:
# gzip -9n stores neither the name nor the time, so the same sources give the same package.
function(rimag_install_gzipped file destination name)
  set(compressed ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
  add_custom_command(
    OUTPUT ${compressed}
    COMMAND sh -c "gzip -9n < \"$1\" > \"$2\"" sh ${file} ${compressed}
    DEPENDS ${file}
    VERBATIM)
  string(MAKE_C_IDENTIFIER "rimag_gzip_${name}" target)
  add_custom_target(${target} ALL DEPENDS ${compressed})
  install(FILES ${compressed} DESTINATION ${destination})
endfunction()

# A manual page of section 1.
function(rimag_install_man_page page)
  get_filename_component(name ${page} NAME)
  rimag_install_gzipped(${CMAKE_CURRENT_SOURCE_DIR}/${page} ${CMAKE_INSTALL_MANDIR}/man1 ${name})
endfunction()
