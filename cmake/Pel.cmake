# Shared build settings and the helpers through which a module declares its library and tests.
include_guard(GLOBAL)

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_C_STANDARD 11)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "" FORCE)
endif()

option(PEL_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(PEL_BUILD_TESTS "Build the tests" ON)
option(PEL_BUILD_BENCH "Build the benchmarks in bench/" OFF)
# Coverage-guided fuzzing (scripts/fuzz): clang with libFuzzer over a copy of the sources whose
# CP932 literals are written as escaped bytes (scripts/cp932-literals); every library is
# instrumented, not only the targets.
option(PEL_LIBFUZZER "Build with clang and libFuzzer from the escaped copy of the sources" OFF)

find_program(PEL_CCACHE ccache)
if(PEL_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${PEL_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${PEL_CCACHE})
endif()

# The system's text is CP932: narrow literals are stored as the originals held them.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-fexec-charset=CP932 -Wall -Wextra)
  # Programs reach the data of the libraries they use through the GOT, never by a copy of
  # their own (no copy relocations; the linker refuses one against a library so marked), so a
  # library binds its own data at link time (see cmake/pel-dynamic-list). g++ only: clang's
  # fuzzing build does without.
  add_compile_options(-mno-direct-extern-access)
  set(PEL_INDIRECT_EXTERN_ACCESS ON)
elseif(PEL_LIBFUZZER)
  add_compile_options(-Wall -Wextra)
else()
  message(FATAL_ERROR "Narrow literals are CP932 through g++'s -fexec-charset; other compilers build "
                      "only the escaped copy of scripts/fuzz")
endif()
# The sanitizer build is the one CI runs: there a warning fails the build.
if(PEL_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Werror)
endif()
if(PEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # The test programs' debug information is most of the build's size; compressed when linked,
  # it takes a third of the disk and the sanitizers' reports still name files and lines.
  add_link_options(-Wl,--compress-debug-sections=zlib)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # The same checks as g++'s: calls through the layer's GetProcAddress and COM tables cast
    # function types, which clang's extra "function" check would stop.
    add_compile_options(-fno-sanitize=function)
  endif()
endif()
if(PEL_LIBFUZZER)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Every library and program is linked with its relative relocations packed (a few bytes each:
# smaller files, fewer pages written at load) and its hash tables optimised; a library added
# later gets the same.
add_link_options(-Wl,-O1 -Wl,-z,pack-relative-relocs)
# Calls stay bound lazily (no -z now): a one-shot query binds only what it calls, and binding
# every import at start costs it 30 % more instructions (measured with LD_BIND_NOW: 4.4 M, 5.7 M).
# The loader looks a symbol up in the program, then in its needed libraries in their order, for
# every library loaded later too. libstdc++ binds most symbols at start (half of them its own):
# first in a program's list, those look-ups stop at once instead of walking past the
# project's libraries (measured: 5 % of a one-shot query's instructions). Not with the
# sanitizers, whose runtime must come first.
if(NOT PEL_SANITIZE AND NOT PEL_LIBFUZZER)
  add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:LINKER:--push-state,--no-as-needed,-lstdc++,--pop-state>")
endif()
# A shared library or module is linked with every import defined by the libraries it names, so
# that one in the program's folder can be bound lazily by LoadLibrary: none of its calls can miss
# at run time in the build it came with (clang's fuzzing build leaves the sanitizer runtime to the
# program, so it is left out).
if(NOT PEL_LIBFUZZER)
  add_link_options("$<$<OR:$<STREQUAL:$<TARGET_PROPERTY:TYPE>,SHARED_LIBRARY>,$<STREQUAL:$<TARGET_PROPERTY:TYPE>,MODULE_LIBRARY>>:LINKER:-z,defs>")
endif()

# Executables and shared libraries land together, so a program finds its libraries and
# plug-ins beside itself as the originals did.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)
set(CMAKE_BUILD_RPATH "$ORIGIN")
set(CMAKE_INSTALL_RPATH "$ORIGIN")

if(PEL_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
find_package(Threads REQUIRED)

function(pel_add_top_folder top)
  # Globbed with CONFIGURE_DEPENDS, so a module folder added later is found by an existing build.
  file(GLOB whole CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${top}/CMakeLists.txt)
  if(whole)
    add_subdirectory(${CMAKE_SOURCE_DIR}/${top} ${CMAKE_BINARY_DIR}/${top})
    return()
  endif()
  file(GLOB lists CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${top}/*/CMakeLists.txt)
  list(SORT lists)
  foreach(list_file IN LISTS lists)
    get_filename_component(child ${list_file} DIRECTORY)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${child})
    add_subdirectory(${child} ${CMAKE_BINARY_DIR}/${rel})
  endforeach()
endfunction()

# The label of a test is the top-level folder it lives under.
function(_pel_top_label out)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "/.*" "" top "${rel}")
  set(${out} ${top} PARENT_SCOPE)
endfunction()

# pel_library(<name> [SHARED|STATIC|MODULE] [HIDDEN] [LOCAL_TYPES] [SOURCES ...] [DEPS ...]
#             [PRIVATE_DEPS ...])
# Sources default to src/*.cpp and src/*.c; include/ is the public include folder.
# HIDDEN: a deliverable library that exports only what it marks for export.
# LOCAL_TYPES: a shared library whose references to its own vtables and type information are
# bound at link time as its function calls are (see _pel_bind_own_functions). It stays loaded
# once loaded: the engine's libraries enter their messages and texts in tables of the core
# library, which outlive a FreeLibrary.
if(PEL_INDIRECT_EXTERN_ACCESS)
  set(_pel_data_kept shared-copies)
else()
  set(_pel_data_kept all)
endif()
function(pel_library name)
  cmake_parse_arguments(A "SHARED;STATIC;MODULE;HIDDEN;LOCAL_TYPES" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(NOT A_SOURCES)
    file(GLOB_RECURSE A_SOURCES CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/*.c)
  endif()
  if(name IN_LIST PEL_ENGINE_PARTS)
    _pel_engine_part(${name})
    return()
  endif()
  set(kind STATIC)
  if(A_SHARED)
    set(kind SHARED)
  elseif(A_MODULE)
    set(kind MODULE)
  endif()
  add_library(${name} ${kind} ${A_SOURCES})
  set_property(GLOBAL APPEND PROPERTY PEL_LIBRARIES ${name})
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  if(A_DEPS)
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  endif()
  if(A_PRIVATE_DEPS)
    target_link_libraries(${name} PRIVATE ${A_PRIVATE_DEPS})
  endif()
  if(A_HIDDEN)
    set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden
                                             VISIBILITY_INLINES_HIDDEN ON)
  endif()
  if(A_MODULE)
    set_target_properties(${name} PROPERTIES PREFIX "")
  endif()
  if(A_SHARED OR A_MODULE)
    set_property(GLOBAL APPEND PROPERTY PEL_SHARED_LIBRARIES ${name})
    set_target_properties(${name} PROPERTIES PEL_LOCAL_TYPES ${A_LOCAL_TYPES})
  endif()
  if(A_LOCAL_TYPES)
    add_custom_command(TARGET ${name} PRE_LINK
                       COMMAND ${CMAKE_SOURCE_DIR}/cmake/pel-dynamic-list ${CMAKE_NM}
                               ${CMAKE_BINARY_DIR}/lib/${name}.dynamic-list ${_pel_data_kept}
                               $<TARGET_OBJECTS:${name}>
                       COMMAND_EXPAND_LISTS VERBATIM)
    target_link_options(${name} PRIVATE -Wl,-z,nodelete)
  endif()
endfunction()

# The engine's libraries are linked as one shared library, PEL_ENGINE_LIBRARY: a program that
# opens a box loaded nine of them, and a one-shot query spent a third of its instructions in the
# loader, binding the calls between them symbol by symbol (measured: 1,700 of 4,500 look-ups,
# nine library loads). Each part keeps its name as the target its users link, with its own
# include folder and dependencies; its objects join the one library in the order of
# PEL_ENGINE_PARTS, a library before the ones that use it, so static objects are still made in
# the order the loader made them when the parts were apart.
set(PEL_ENGINE_LIBRARY ovengine)
set(PEL_ENGINE_PARTS ovkit ovpol pagefile nlp lexicon morpher corpus constraint index)

# A part's usage (<name>_usage: include folder and dependencies, with the parts among them as
# their usage) is what its objects are compiled with; <name> adds the engine library to it.
function(_pel_engine_part name)
  set(usage)
  foreach(dep IN LISTS A_DEPS)
    if(dep IN_LIST PEL_ENGINE_PARTS)
      list(APPEND usage ${dep}_usage)
    else()
      list(APPEND usage ${dep})
    endif()
  endforeach()
  add_library(${name}_usage INTERFACE)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_include_directories(${name}_usage INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
  endif()
  target_link_libraries(${name}_usage INTERFACE ${usage})
  add_library(${name}_objects OBJECT ${A_SOURCES})
  target_include_directories(${name}_objects PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name}_objects PUBLIC ${name}_usage PRIVATE ${A_PRIVATE_DEPS})
  if(A_HIDDEN)
    set_target_properties(${name}_objects PROPERTIES CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden
                                                     VISIBILITY_INLINES_HIDDEN ON)
  endif()
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE ${name}_usage ${PEL_ENGINE_LIBRARY})
  set_property(GLOBAL APPEND PROPERTY PEL_ENGINE_PRIVATE_DEPS ${A_PRIVATE_DEPS})
endfunction()

function(_pel_make_engine)
  set(objects)
  set(usage)
  foreach(part IN LISTS PEL_ENGINE_PARTS)
    if(NOT TARGET ${part}_objects)
      message(FATAL_ERROR "engine part ${part} is not declared with pel_library")
    endif()
    list(APPEND objects $<TARGET_OBJECTS:${part}_objects>)
    list(APPEND usage ${part}_usage)
  endforeach()
  get_property(private GLOBAL PROPERTY PEL_ENGINE_PRIVATE_DEPS)
  add_library(${PEL_ENGINE_LIBRARY} SHARED ${objects})
  set_property(GLOBAL APPEND PROPERTY PEL_LIBRARIES ${PEL_ENGINE_LIBRARY})
  target_link_libraries(${PEL_ENGINE_LIBRARY} PUBLIC ${usage} PRIVATE ${private})
  set_property(GLOBAL APPEND PROPERTY PEL_SHARED_LIBRARIES ${PEL_ENGINE_LIBRARY})
  set_target_properties(${PEL_ENGINE_LIBRARY} PROPERTIES PEL_LOCAL_TYPES ON)
  add_custom_command(TARGET ${PEL_ENGINE_LIBRARY} PRE_LINK
                     COMMAND ${CMAKE_SOURCE_DIR}/cmake/pel-dynamic-list ${CMAKE_NM}
                             ${CMAKE_BINARY_DIR}/lib/${PEL_ENGINE_LIBRARY}.dynamic-list ${_pel_data_kept} ${objects}
                     COMMAND_EXPAND_LISTS VERBATIM)
  target_link_options(${PEL_ENGINE_LIBRARY} PRIVATE -Wl,-z,nodelete)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _pel_make_engine)

# A shared library calls its own functions directly instead of looking each one up when it is
# loaded (most of a small program's start went to the dynamic loader's symbol look-ups); none
# of them is meant to be replaced from outside, and data still binds as before, so state kept
# in a library stays one per process. A library that carries a static library's code keeps the
# look-ups: a program linking the same code would otherwise run two copies of its state.
# A LOCAL_TYPES library binds its vtables and type information too (the next largest share of
# the look-ups): a copy of an inline class's vtable in another library works the same, and the
# runtime compares type information by name. Its other data stay shared, listed from its
# objects before each link (cmake/pel-dynamic-list).
function(_pel_bind_own_functions)
  get_property(libraries GLOBAL PROPERTY PEL_SHARED_LIBRARIES)
  foreach(library IN LISTS libraries)
    get_target_property(deps ${library} LINK_LIBRARIES)
    set(carries_static OFF)
    foreach(dep IN LISTS deps)
      if(TARGET ${dep})
        get_target_property(type ${dep} TYPE)
        if(type STREQUAL "STATIC_LIBRARY")
          set(carries_static ON)
        endif()
      endif()
    endforeach()
    get_target_property(local_types ${library} PEL_LOCAL_TYPES)
    if(NOT carries_static AND local_types)
      target_link_options(${library} PRIVATE -Wl,--dynamic-list=${CMAKE_BINARY_DIR}/lib/${library}.dynamic-list)
    elseif(NOT carries_static)
      target_link_options(${library} PRIVATE -Wl,-Bsymbolic-functions)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _pel_bind_own_functions)

# pel_libraries: every library of the project, for a build that checks they all compile and link
# (CI's fuzz-compiler and crash-configuration builds).
function(_pel_all_libraries)
  get_property(libraries GLOBAL PROPERTY PEL_LIBRARIES)
  add_custom_target(pel_libraries)
  add_dependencies(pel_libraries ${libraries})
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _pel_all_libraries)

# pel_executable(<name> [SOURCES ...] [DEPS ...])
function(pel_executable name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT A_SOURCES)
    file(GLOB_RECURSE A_SOURCES CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/*.c)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  if(A_DEPS)
    target_link_libraries(${name} PRIVATE ${A_DEPS})
  endif()
endfunction()

# pel_tests([NAME <exe>] [SOURCES ...] [DEPS ...] [TIMEOUT s])
# One GoogleTest program per module from tests/*.cpp; each test case runs in its own process
# with a fresh state root (pel_testmain), labelled with the module's top-level folder.
function(pel_tests)
  if(NOT PEL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "NAME;TIMEOUT" "SOURCES;DEPS" ${ARGN})
  if(NOT A_NAME)
    get_filename_component(mod ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set(A_NAME ${mod}_tests)
  endif()
  if(NOT A_SOURCES)
    file(GLOB A_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 600)
  endif()
  add_executable(${A_NAME} ${A_SOURCES})
  target_link_libraries(${A_NAME} PRIVATE ${A_DEPS} pel_testmain GTest::gtest GTest::gmock)
  target_compile_definitions(${A_NAME} PRIVATE
      PEL_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
      PEL_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  _pel_top_label(label)
  # Discovered once the folder is read, so that the cases its display tests run are left out:
  # run without a display they could only skip.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _pel_discover_tests ${A_NAME} ${label} ${A_TIMEOUT})")
  # tests/helpers/<stem>.cpp: peer programs the tests start (bin/<module>_<stem>).
  file(GLOB helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/helpers/*.cpp)
  get_filename_component(mod ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  foreach(src IN LISTS helpers)
    get_filename_component(stem ${src} NAME_WE)
    add_executable(${mod}_${stem} ${src})
    target_link_libraries(${mod}_${stem} PRIVATE ${A_DEPS} pel_testing)
    add_dependencies(${A_NAME} ${mod}_${stem})
  endforeach()
  # tests/fuzz/<stem>.cpp: fuzz targets <module>_<stem>, seeds in tests/data/fuzz-<module>_<stem>/.
  file(GLOB fuzzers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/*.cpp)
  foreach(src IN LISTS fuzzers)
    get_filename_component(stem ${src} NAME_WE)
    pel_fuzz_target(${mod}_${stem} SOURCES ${src} DEPS ${A_DEPS})
  endforeach()
endfunction()

function(_pel_discover_tests target label timeout)
  get_target_property(display ${target} PEL_DISPLAY_FILTERS)
  set(filter "")
  if(display)
    list(JOIN display ":" joined)
    set(filter TEST_FILTER "-${joined}")
  endif()
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${target}." ${filter}
      PROPERTIES LABELS ${label} TIMEOUT ${timeout})
endfunction()

# pel_display_test(<tests target> <gtest filter> [NAME <suffix>] [LAUNCHER <program>] [ENVIRONMENT <var=value>...]):
# the test "<target>.display" (or "<target>.<suffix>") runs the target's cases that need a
# display on a virtual X server of its own (Xvfb, started by tests/launch/with-display.sh of the
# controls) with a window manager (openbox, tests/launch/with-wm.sh), labelled "display" beside
# the module's label. Those
# cases are not run on their own as well (without a display they could only skip), and a case
# that skips here is counted as skipped. A LAUNCHER runs on the display under the manager and is
# given the test program and its arguments (to start a peer there first). A display test has the
# machine to itself (RUN_SERIAL): on a machine loaded by the rest of the suite a window manager
# and an X server of its own answer late, and a dialog has come up under its owner there.
set(PEL_DISPLAY_LAUNCH ${CMAKE_CURRENT_LIST_DIR}/../platform/user/ctl/tests/launch)
function(pel_display_test target filter)
  cmake_parse_arguments(A "" "NAME;LAUNCHER" "ENVIRONMENT" ${ARGN})
  if(NOT TARGET ${target})
    return()
  endif()
  find_program(XVFB Xvfb REQUIRED)
  set_property(TARGET ${target} APPEND PROPERTY PEL_DISPLAY_FILTERS ${filter})
  if(NOT A_NAME)
    set(A_NAME display)
  endif()
  _pel_top_label(label)
  add_test(NAME ${target}.${A_NAME}
           COMMAND ${PEL_DISPLAY_LAUNCH}/with-display.sh ${PEL_DISPLAY_LAUNCH}/with-wm.sh ${A_LAUNCHER}
                   $<TARGET_FILE:${target}> --gtest_filter=${filter})
  set_tests_properties(${target}.${A_NAME} PROPERTIES LABELS "${label};display" TIMEOUT 300
                       SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]"
                       FAIL_REGULAR_EXPRESSION "Running 0 tests"
                       ENVIRONMENT "PELLUCRANE_HEADLESS=0;${A_ENVIRONMENT}" RUN_SERIAL TRUE)
endfunction()

# pel_test_helper(<name> SOURCES ... [DEPS ...]): a small program that tests start as a peer
# process (it lands in bin/ beside the libraries).
function(pel_test_helper name)
  if(NOT PEL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
endfunction()

# pel_fuzz_target(<name> SOURCES ... [DEPS ...] [SEEDS <dir>] [RUNS n])
# The sources define LLVMFuzzerTestOneInput; the project's driver runs them. The test run replays
# the seed folder (tests/data/fuzz-<name>/, the saved crash inputs in its crashes/ among them)
# as regression cases; scripts/fuzz does the coverage-guided runs. RUNS is the number of blind
# mutations the driver adds when it is started by hand (--runs=n).
function(pel_fuzz_target name)
  if(NOT PEL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "SEEDS;RUNS" "SOURCES;DEPS" ${ARGN})
  if(NOT A_SEEDS)
    set(A_SEEDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/data/fuzz-${name})
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} pel_testing)
  if(PEL_LIBFUZZER)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set(replay -runs=0)
  else()
    target_link_libraries(${name} PRIVATE pel_fuzzdriver)
    set(replay --runs=0)
  endif()
  set_property(GLOBAL APPEND PROPERTY PEL_FUZZ_TARGETS "${name}=${A_SEEDS}")
  _pel_top_label(label)
  add_test(NAME fuzz.${name} COMMAND ${name} ${replay} ${A_SEEDS})
  set_tests_properties(fuzz.${name} PROPERTIES LABELS "${label};fuzz" TIMEOUT 600
      ENVIRONMENT "PELLUCRANE_HOME=${CMAKE_BINARY_DIR}/fuzz-home/${name}")
endfunction()

# fuzz-targets.txt in the build folder: one "<target>=<seed folder>" a line, read by scripts/fuzz.
function(pel_write_fuzz_targets)
  get_property(targets GLOBAL PROPERTY PEL_FUZZ_TARGETS)
  list(SORT targets)
  list(JOIN targets "\n" text)
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz-targets.txt "${text}\n")
endfunction()

# pel_resources(<target> <file.rct> [FUNCTION <name>]): compiles a text resource file with
# restable and links its table into the target; <name>() (default <target>_resources) returns
# the table.
function(pel_resources target file)
  cmake_parse_arguments(A "" "FUNCTION" "" ${ARGN})
  if(NOT A_FUNCTION)
    set(A_FUNCTION ${target}_resources)
  endif()
  get_filename_component(input ${file} ABSOLUTE)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  add_custom_command(OUTPUT ${output}
      COMMAND restable ${input} ${output} ${A_FUNCTION} ${output}.d
      DEPENDS restable ${input}
      DEPFILE ${output}.d
      COMMENT "Compiling resources ${file}")
  target_sources(${target} PRIVATE ${output})
  target_link_libraries(${target} PUBLIC peluser)
endfunction()
