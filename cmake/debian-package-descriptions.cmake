# Read by cpack before it packages (CPACK_PROJECT_CONFIG_FILE), when the Debian packages are
# made one for each component: the project's summary is dropped, since cpack would put it in
# front of each component's description, which starts with the component's own summary line
# (cmake/debian-packages.cmake).
if(CPACK_GENERATOR STREQUAL "DEB")
  unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
endif()
