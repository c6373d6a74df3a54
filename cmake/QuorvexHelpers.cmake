# The few calls that every folder's CMakeLists uses: one line per library, test and benchmark.
#
# Include folders. A target sees its own headers and those of what it links, nothing else: each
# target gets an include root of its own in the build tree, ${QUORVEX_INCLUDE_ROOT}/<target>,
# holding a symbolic link per header, at the path the code includes it by ("engine/Launch.h").
# The sources stay where they are and keep their includes; what a target may include is what its
# include root and those of its dependencies hold.
set(QUORVEX_INCLUDE_ROOT ${PROJECT_BINARY_DIR}/include)

# The compiler's warnings, with -Werror when QUORVEX_WERROR is set, assert() kept on in optimised
# builds when QUORVEX_ASSERTS is (after the build type's -DNDEBUG), and the language level: on
# each of our own targets, never on the targets of the libraries we use.
function(quorvex_target_defaults target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_compile_features(${target} INTERFACE cxx_std_20)
    return()
  endif()
  add_dependencies(${target} quorvex_layers) # nothing compiles while an include breaks the layers
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
                         $<$<BOOL:${QUORVEX_WERROR}>:-Werror> $<$<BOOL:${QUORVEX_ASSERTS}>:-UNDEBUG>)
endfunction()

# Links each header (a path relative to the current source folder) into the target's include
# root, at the path that the repository root gives it.
function(quorvex_link_headers root)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(header IN LISTS ARGN)
    set(link ${root}/${folder}/${header})
    get_filename_component(parent ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${link} SYMBOLIC)
  endforeach()
endfunction()

# The headers that a list names, relative to the current source folder, with each pattern
# (an entry with a "*") expanded and watched like the folder's headers.
function(quorvex_expand_headers result)
  set(headers "")
  foreach(entry IN LISTS ARGN)
    if(entry MATCHES "\\*")
      file(GLOB matched CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
           ${CMAKE_CURRENT_SOURCE_DIR}/${entry})
      list(SORT matched)
      list(APPEND headers ${matched})
    else()
      list(APPEND headers ${entry})
    endif()
  endforeach()
  set(${result} ${headers} PARENT_SCOPE)
endfunction()

# quorvex_add_library(<name> [INTERFACE|OBJECT] SOURCES <files...> [HEADERS <headers...>]
#                     [ALL_HEADERS [EXCEPT <headers...>]] [PRIVATE_HEADERS <headers...>]
#                     [INTERNALS <name>] [DEPS <targets...>] [PRIVATE_DEPS <targets...>])
# A library of this folder. Its public headers are the header beside each source (Foo.h for
# Foo.cpp) and HEADERS, all open to what links it; PRIVATE_HEADERS only to its own sources (a
# header beside a source that is listed there stays private). ALL_HEADERS: every header of the
# folder and its subfolders but tests/ and bench/, less EXCEPT (those of another library of the
# folder) and the private ones. HEADERS and PRIVATE_HEADERS may be patterns ("detail/*.h").
# INTERNALS: an interface target of that name that opens the private headers too, for the
# library's own tests and benches. DEPS are linked publicly (their headers are part of this
# one's interface), PRIVATE_DEPS privately. INTERFACE: headers only, no SOURCES. OBJECT: its
# objects go into every program that links it whether or not anything calls them (a
# replacement of the global operator new, for one).
# The folder's headers are watched: one added or removed later re-runs the configuration at the
# next build, which makes the include roots afresh, so no new header needs a configure by hand.
function(quorvex_add_library name)
  cmake_parse_arguments(ARG "INTERFACE;OBJECT;ALL_HEADERS" "INTERNALS"
                        "SOURCES;HEADERS;EXCEPT;PRIVATE_HEADERS;DEPS;PRIVATE_DEPS" ${ARGN})
  # Watched, not only read: the include roots are made here, at configure time.
  file(GLOB_RECURSE folder_headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  quorvex_expand_headers(headers ${ARG_HEADERS})
  quorvex_expand_headers(private_headers ${ARG_PRIVATE_HEADERS})
  if(ARG_ALL_HEADERS)
    set(found ${folder_headers})
    list(FILTER found EXCLUDE REGEX "^(tests|bench)/")
    if(ARG_EXCEPT)
      list(REMOVE_ITEM found ${ARG_EXCEPT})
    endif()
    list(APPEND headers ${found})
  endif()
  foreach(source IN LISTS ARG_SOURCES)
    get_filename_component(extension ${source} LAST_EXT)
    if(NOT extension STREQUAL ".cpp")
      continue()
    endif()
    string(REGEX REPLACE "\\.cpp$" ".h" header ${source})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${header})
      list(APPEND headers ${header})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES headers)
  if(private_headers)
    list(REMOVE_ITEM headers ${private_headers})
  endif()

  set(root ${QUORVEX_INCLUDE_ROOT}/${name})
  file(REMOVE_RECURSE ${root} ${root}.private) # made afresh: a removed header leaves no link
  quorvex_link_headers(${root} ${headers})
  if(ARG_INTERFACE)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${root})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  else()
    set(kind STATIC)
    if(ARG_OBJECT)
      set(kind OBJECT)
    endif()
    add_library(${name} ${kind} ${ARG_SOURCES} ${headers} ${private_headers})
    target_include_directories(${name} PUBLIC ${root})
    if(private_headers)
      quorvex_link_headers(${root}.private ${private_headers})
      target_include_directories(${name} PRIVATE ${root}.private)
    endif()
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  endif()
  if(ARG_INTERNALS)
    add_library(${ARG_INTERNALS} INTERFACE)
    target_include_directories(${ARG_INTERNALS} INTERFACE ${root}.private)
    target_link_libraries(${ARG_INTERNALS} INTERFACE ${name})
  endif()
  quorvex_target_defaults(${name})
endfunction()

# The time that any one test may take, in seconds: a hung wait shows as a failure, not as a CI
# run that never ends. A test that needs longer says so with TIMEOUT.
set(QUORVEX_TEST_TIMEOUT 300)

# quorvex_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>] [QT]
#                  [TIMEOUT <seconds>] [ENVIRONMENT <VAR=value...>] [ARGS <arguments...>])
# One line per test executable: builds it and registers it with CTest. GoogleTest by default;
# QT: a Qt Test program (moc'ed, on Qt's offscreen platform, no display needed).
function(quorvex_add_test name)
  if(NOT QUORVEX_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "QT" "TIMEOUT" "SOURCES;LIBS;LABELS;ENVIRONMENT;ARGS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  quorvex_target_defaults(${name})
  set(environment ${ARG_ENVIRONMENT})
  if(ARG_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Test)
    list(PREPEND environment ${QUORVEX_QT_TEST_ENVIRONMENT})
  else()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  endif()
  quorvex_register_test(${name} COMMAND ${name} ${ARG_ARGS} LABELS ${ARG_LABELS}
                        TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT ${environment})
endfunction()

# quorvex_register_test(<name> COMMAND <command...> [LABELS ...] [TIMEOUT s] [ENVIRONMENT ...])
# A CTest entry with the project's default timeout, for commands that are not a test program of
# their own (a script, a second run of one with other arguments).
function(quorvex_register_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "COMMAND;LABELS;ENVIRONMENT" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT ${QUORVEX_TEST_TIMEOUT})
  endif()
  add_test(NAME ${name} COMMAND ${ARG_COMMAND})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
  if(ARG_ENVIRONMENT)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
endfunction()

# quorvex_add_bench(<name> SOURCES <files...> LIBS <targets...>)
function(quorvex_add_bench name)
  if(NOT QUORVEX_BUILD_BENCH)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  quorvex_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()
