# How every test is registered: each test has a label (unit, scenes, e2e, package, fuzz) and a
# timeout. A GoogleTest program registers each of its cases (gtest_discover_tests); a script or
# program run whole is one test.
include(GoogleTest)

# The environment of in-process tests: sanitizers stop at the first report, SDL opens no window
# and no sound card.
set(PIANO_TEST_ENV "ASAN_OPTIONS=detect_leaks=1:halt_on_error=1;UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1;SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")

# piano_gtest(TARGET LABEL l TIMEOUT s SOURCES ... [LIBS ...] [COMPILE_OPTIONS ...])
# A GoogleTest program of `SOURCES`, linked to `LIBS`, with the folders of the source tree, the
# package and the build tree as PIANO_SOURCE_DIR, PIANO_ASSETS_DIR and PIANO_BINARY_DIR.
function(piano_gtest target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "LABEL;TIMEOUT" "SOURCES;LIBS;COMPILE_OPTIONS")
  add_executable(${target} ${arg_SOURCES})
  target_link_libraries(${target} PRIVATE ${arg_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE
    PIANO_SOURCE_DIR="${CMAKE_SOURCE_DIR}" PIANO_ASSETS_DIR="${PIANO_ASSETS_DIR}"
    PIANO_BINARY_DIR="${CMAKE_BINARY_DIR}")
  target_compile_options(${target} PRIVATE ${arg_COMPILE_OPTIONS})
  gtest_discover_tests(${target}
    PROPERTIES LABELS ${arg_LABEL} TIMEOUT ${arg_TIMEOUT} ENVIRONMENT "${PIANO_TEST_ENV}"
    DISCOVERY_TIMEOUT 60)
endfunction()

# piano_test(NAME LABEL l TIMEOUT s COMMAND ...)
# One test that runs `COMMAND` whole (scripts that start the real program, fuzz runs). It keeps
# the environment of the test command, which the script adapts to the program it starts.
function(piano_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "LABEL;TIMEOUT" "COMMAND")
  add_test(NAME ${name} COMMAND ${arg_COMMAND})
  set_tests_properties(${name} PROPERTIES LABELS ${arg_LABEL} TIMEOUT ${arg_TIMEOUT})
endfunction()
