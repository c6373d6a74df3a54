# cmake -DBUILD_DIR=<build> -P MocReadsNoBigNumbers.cmake
# Fails when Qt's moc read a big-number header for any moc'ed file of the build: the windows'
# headers and the Qt tests are kept light (declarations only), and moc does not parse all of
# C++20. Reads the dependency files that AUTOMOC writes beside its output.
file(GLOB_RECURSE depfiles "${BUILD_DIR}/*.d")
list(FILTER depfiles INCLUDE REGEX "_autogen/")
list(FILTER depfiles EXCLUDE REGEX "\\.o\\.d$")
if(NOT depfiles)
  message(FATAL_ERROR "no moc dependency files under ${BUILD_DIR}: build the Qt targets first")
endif()
set(readers "")
foreach(depfile IN LISTS depfiles)
  file(READ ${depfile} text)
  if(text MATCHES "/bignum/[A-Za-z/]+\\.h")
    get_filename_component(name ${depfile} NAME)
    list(APPEND readers "${name} (${CMAKE_MATCH_0})")
  endif()
endforeach()
if(readers)
  string(JOIN "\n  " list ${readers})
  message(FATAL_ERROR "moc read big-number headers for:\n  ${list}")
endif()
