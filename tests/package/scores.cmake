# The challenge song package: list files, score files, and that they are the compiler's output.
# Registered only once the five list files exist (they are made by tools/songs/build.sh).
set(_score_lists liuxingyinyue.txt ershihuiyi.txt gudian.txt dongman.txt minyue.txt)
set(_score_lists_present TRUE)
foreach(list ${_score_lists})
  if(NOT EXISTS ${PIANO_ASSETS_DIR}/${list})
    set(_score_lists_present FALSE)
  endif()
endforeach()

if(_score_lists_present AND TARGET scorec_lib)
  add_executable(score_package_tests ${CMAKE_CURRENT_LIST_DIR}/score_package_test.cpp)
  target_link_libraries(score_package_tests PRIVATE scorec_lib game GTest::gtest GTest::gtest_main)
  target_compile_definitions(score_package_tests PRIVATE
    PIANO_SOURCE_DIR="${CMAKE_SOURCE_DIR}" PIANO_ASSETS_DIR="${PIANO_ASSETS_DIR}")
  gtest_discover_tests(score_package_tests
    PROPERTIES LABELS package TIMEOUT 120 ENVIRONMENT "${PIANO_TEST_ENV}" DISCOVERY_TIMEOUT 60)
else()
  message(STATUS "score package check: list files not built yet (tools/songs/build.sh), check skipped")
endif()
