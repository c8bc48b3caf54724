# The icon's pixel table, without Qt: the window's icon is drawn from it, and the browser page's
# icons are written from it. Included by the top-level list, so that it is there without the
# window too.
rimag_library(rimag_icon_pixels
  FLOOR app
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/icon_pixels.cpp)
