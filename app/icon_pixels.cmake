# The icon's pixel table, without Qt: the window's icon is drawn from it, and the browser page's
# icons are written from it. Included by the top-level list, so that it is there without the
# window too.
add_library(rimag_icon_pixels STATIC ${CMAKE_CURRENT_LIST_DIR}/icon_pixels.cpp)
rimag_module_include_folder(rimag_icon_pixels PUBLIC app)
target_compile_features(rimag_icon_pixels PUBLIC cxx_std_20)
target_link_libraries(rimag_icon_pixels PRIVATE rimag_warnings)
