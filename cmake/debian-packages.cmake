# The Debian packages cpack -G DEB makes: rimag (the programs, from every install() without a
# component of its own) and, when the Python module is built, python3-rimag beside it (the
# install component python), one package for each component. Included before CPack.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# The libraries each package's programs and module link are found by dpkg-shlibdeps; by hand
# only what nothing links: for rimag, Qt's platform plugins, loaded at run time, and a font with
# Japanese glyphs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "qt6-qpa-plugins (>= 6.4), fonts-noto-cjk | fonts-ipafont-gothic | fonts-vlgothic")

if(NOT TARGET rimag_python)
  return()
endif()
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL rimag python)

set(CPACK_DEBIAN_RIMAG_PACKAGE_NAME rimag)
set(CPACK_COMPONENT_RIMAG_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}\n${CPACK_PACKAGE_DESCRIPTION}")

set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-rimag)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
# The Python the module is built for, and numpy's binary interface (python/CMakeLists.txt).
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "${RIMAG_PYTHON_PACKAGE_DEPENDS}")
string(JOIN "\n" CPACK_COMPONENT_PYTHON_DESCRIPTION
  "Python 3 module of rimag: R and I magnitudes of stars and pairs"
  "The module rimag gives rimag's calculation to numpy, pandas and astropy: the"
  "results of single stars and pairs and the combined magnitudes, as float64"
  "columns or as the texts rimag-cli writes, bad rows judged by the rules and"
  "messages of rimag-cli batch, with the interpreter lock released while the"
  "rows are worked on. rimag.distributed runs many catalogue files on a Dask"
  "cluster.")

# Each component's description starts with its own summary line, so the project's summary is
# not put in front of it (cpack does that for every package when the summary is set).
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/debian-package-descriptions.cmake)
