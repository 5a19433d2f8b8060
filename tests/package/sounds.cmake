# The 98 sound samples (made by tools/samples/make_samples.py), decoded with the game's own decoder
# and measured: they decode and sound, the piano is in tune and evenly loud, the count-in is on the beat.
add_executable(sound_package_tests ${CMAKE_CURRENT_LIST_DIR}/sound_samples_check.cpp)
target_link_libraries(sound_package_tests PRIVATE engine_backends GTest::gtest GTest::gtest_main)
target_compile_definitions(sound_package_tests PRIVATE PIANO_ASSETS_DIR="${PIANO_ASSETS_DIR}")
# The measurements are heavy arithmetic: optimise them even in a Debug build.
target_compile_options(sound_package_tests PRIVATE -O2)
gtest_discover_tests(sound_package_tests
  PROPERTIES LABELS package TIMEOUT 300 ENVIRONMENT "${PIANO_TEST_ENV}" DISCOVERY_TIMEOUT 60)
