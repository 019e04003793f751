# Tools that are built with the viewer but are not part of the installed program.

# screen_picture: the console of an in-process run, drawn as an SVG picture. The
# pictures in docs/pictures are made with it (make pictures) and checked by the unit
# tests, which link the same library.
add_library(pagorin_pictures STATIC ${CMAKE_CURRENT_SOURCE_DIR}/tools/screen_picture.cpp)
target_include_directories(pagorin_pictures PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/tools)
target_link_libraries(pagorin_pictures PUBLIC pagorin_scripted)

add_executable(screen_picture ${CMAKE_CURRENT_SOURCE_DIR}/tools/screen_picture_main.cpp)
target_link_libraries(screen_picture PRIVATE pagorin_pictures)

if(TARGET pagorin_tests)
  target_link_libraries(pagorin_tests PRIVATE pagorin_pictures)
endif()

# console_cells: the console's cells at each wait of an in-process run, as JSON: the
# oracle of the terminal tests in tests/terminals (cmake/terminals.cmake).
add_executable(console_cells ${CMAKE_CURRENT_SOURCE_DIR}/tools/console_cells_main.cpp)
target_link_libraries(console_cells PRIVATE pagorin_pictures)
