# cmake -DSOURCE_DIR=<tree> -P CheckLayers.cmake
# Fails, listing each offending line, when a source, test or bench of the tree includes a header
# the layers do not open to it. Every build runs it first (the quorvex_layers target), and CTest
# as the test layers_Check. The include roots already keep each target to what it links; this
# also catches what they cannot: an include by a path relative to the including file ("../"),
# which the compiler resolves beside that file, and a link that goes up the layers.
#
# The rules:
#   - no include climbs with "../";
#   - a folder includes from itself and from the layers below its own, never from one above it
#     nor from another folder of its own layer;
#   - the runner's headers are for the runner and the cluster only (not for the dialog above);
#   - a private path is included only from inside its own folder.
# Only includes whose first component is one of the folders below count ("gtest/...", "sys/..."
# and the generated "quorvex/..." are other libraries'); build directories are not read.

cmake_minimum_required(VERSION 3.25)

# The layers from the ground up, the same order as the top CMakeLists.txt adds the folders. The
# input rules sit below the reports, which make the Results lines from them.
set(layers "bignum platform" engine inputs "report chart" history runner cluster app)
# A folder whose headers only these folders (itself among them) may include.
set(only_runner runner cluster)
# Paths private to their first folder.
set(private_paths bignum/detail/ history/SqliteConnection.h)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "CheckLayers.cmake: -DSOURCE_DIR=<tree> is required")
endif()

set(folders "")
set(rank 0)
foreach(layer IN LISTS layers)
  string(REPLACE " " ";" layer_folders "${layer}")
  foreach(folder IN LISTS layer_folders)
    set(rank_${folder} ${rank})
    list(APPEND folders ${folder})
  endforeach()
  math(EXPR rank "${rank} + 1")
endforeach()

set(problems "")
set(checked 0)
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}
       ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.hpp ${SOURCE_DIR}/${folder}/*.cpp
       ${SOURCE_DIR}/${folder}/*.in)
  list(FILTER files EXCLUDE REGEX "(^|/)build[^/]*/")
  foreach(file IN LISTS files)
    math(EXPR checked "${checked} + 1")
    file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS includes)
      if(NOT line MATCHES "[<\"]([^>\"]+)[>\"]")
        continue()
      endif()
      set(path "${CMAKE_MATCH_1}")
      set(why "")
      if(path MATCHES "(^|/)\\.\\.(/|$)")
        set(why "climbs out of its folder with ../")
      elseif(path MATCHES "^([^/]+)/")
        set(top ${CMAKE_MATCH_1})
        if(DEFINED rank_${top} AND NOT top STREQUAL folder)
          if(rank_${top} GREATER_EQUAL rank_${folder})
            if(rank_${top} EQUAL rank_${folder})
              set(why "${top}/ is beside ${folder}/ in the layers, not below it")
            else()
              set(why "${top}/ is above ${folder}/ in the layers")
            endif()
          elseif(DEFINED only_${top} AND NOT folder IN_LIST only_${top})
            string(REPLACE ";" " and " open "${only_${top}}")
            set(why "${top}/'s headers are for ${open} only")
          endif()
        endif()
        foreach(private IN LISTS private_paths)
          string(FIND "${path}" "${private}" at)
          string(REGEX MATCH "^[^/]+" owner "${private}")
          if(at EQUAL 0 AND NOT folder STREQUAL owner)
            set(why "${private} is private to ${owner}/")
          endif()
        endforeach()
      endif()
      if(why)
        string(STRIP "${line}" line)
        list(APPEND problems "${file}: ${line}: ${why}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "CheckLayers.cmake: no sources under ${SOURCE_DIR}")
endif()
if(problems)
  list(LENGTH problems count)
  string(JOIN "\n  " listed ${problems})
  string(REPLACE ";" " -> " order "${layers}")
  message(FATAL_ERROR "${count} include(s) against the layers (${order}):\n  ${listed}")
endif()
