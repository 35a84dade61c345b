# Shared settings for every target of the project.

set(TABROVO_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
# The test command turns warnings into errors, so that every build type stays warning-free.
option(TABROVO_WERROR "Treat compiler warnings as errors" OFF)
if(TABROVO_WERROR)
    list(APPEND TABROVO_WARNINGS -Werror)
endif()

# TABROVO_SANITIZER picks the kind: "address" (with undefined behaviour) or "thread".
set(TABROVO_SANITIZER "address" CACHE STRING "Sanitizer of a TABROVO_SANITIZE build")
if(TABROVO_FUZZ)
    # Everything is instrumented for coverage; only the fuzz targets link libFuzzer's main.
    set(TABROVO_SANITIZE ON)
    set(TABROVO_SANITIZER_FLAGS -fsanitize=fuzzer-no-link,address,undefined
                                -fno-sanitize-recover=all -fno-omit-frame-pointer)
elseif(TABROVO_SANITIZE AND TABROVO_SANITIZER STREQUAL "thread")
    set(TABROVO_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
elseif(TABROVO_SANITIZE)
    set(TABROVO_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
                                -fno-omit-frame-pointer)
endif()

function(tabrovo_target_defaults target)
    target_compile_options(${target} PRIVATE ${TABROVO_WARNINGS})
    if(TABROVO_SANITIZE)
        target_compile_options(${target} PRIVATE ${TABROVO_SANITIZER_FLAGS})
        target_link_options(${target} PRIVATE ${TABROVO_SANITIZER_FLAGS})
    endif()
endfunction()

# A core library: plain C++ that links neither Qt nor X11. Headers are included as
# "<folder>/<Header>.h" from the src directory.
function(tabrovo_core_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
    tabrovo_target_defaults(${name})
endfunction()

# A GoogleTest program registered with CTest, one CTest entry per test case.
function(tabrovo_unit_test name)
    # OWN_MAIN: the test program brings its own main (for example to set up Qt first).
    # RESOURCE_LOCK: a name its test cases share with others that must not run beside them.
    cmake_parse_arguments(ARG "OWN_MAIN" "LABEL;RESOURCE_LOCK" "SOURCES;DEPENDS" ${ARGN})
    if(NOT ARG_LABEL)
        set(ARG_LABEL unit)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gmock)
    if(NOT ARG_OWN_MAIN)
        target_link_libraries(${name} PRIVATE GTest::gtest_main)
    endif()
    target_compile_definitions(${name} PRIVATE
        TABROVO_FIXTURE_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
    # The header-only helpers of tests/support.
    target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests/support")
    tabrovo_target_defaults(${name})
    set(properties LABELS "${ARG_LABEL}")
    if(ARG_RESOURCE_LOCK)
        list(APPEND properties RESOURCE_LOCK "${ARG_RESOURCE_LOCK}")
    endif()
    gtest_discover_tests(${name} PROPERTIES ${properties} DISCOVERY_TIMEOUT 30)
    # One target a label builds every test program of it, for a tree that runs one label only
    # (the thread sanitizer's runs the worker's).
    if(NOT TARGET tests-${ARG_LABEL})
        add_custom_target(tests-${ARG_LABEL})
    endif()
    add_dependencies(tests-${ARG_LABEL} ${name})
endfunction()

# A static library holding every <id>.png of a folder, reachable through
# `std::span<const EmbeddedBitmap> FUNCTION()` (declared by the caller).
function(tabrovo_embedded_bitmaps name)
    cmake_parse_arguments(ARG "" "DIRECTORY;FUNCTION" "" ${ARGN})
    file(GLOB pngs CONFIGURE_DEPENDS "${ARG_DIRECTORY}/*.png")
    list(SORT pngs)
    # A list would split into several command arguments; the script splits at '|'.
    list(JOIN pngs "|" files)
    set(output "${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp")
    add_custom_command(
        OUTPUT "${output}"
        COMMAND "${CMAKE_COMMAND}" "-DOUTPUT=${output}" "-DFUNCTION=${ARG_FUNCTION}"
                "-DFILES=${files}" -P "${PROJECT_SOURCE_DIR}/cmake/GenerateBitmapTable.cmake"
        DEPENDS ${pngs} "${PROJECT_SOURCE_DIR}/cmake/GenerateBitmapTable.cmake"
        COMMENT "Embedding bitmaps of ${ARG_DIRECTORY}"
        VERBATIM)
    add_library(${name} STATIC "${output}")
    target_link_libraries(${name} PUBLIC tabrovo_png)
endfunction()
