# cmake -DWORK_DIR=<scratch folder> -P CheckLayersTest.cmake
# The include check on small trees written into WORK_DIR: one whose includes all keep to the
# layers passes, and each include of the table below, alone in a tree, fails with its reason.
cmake_minimum_required(VERSION 3.25)
set(check ${CMAKE_CURRENT_LIST_DIR}/../CheckLayers.cmake)
if(NOT WORK_DIR)
  message(FATAL_ERROR "CheckLayersTest.cmake: -DWORK_DIR=<folder> is required")
endif()

# Runs the check on a tree of the given files ("path|include" each) and sets `result` and
# `output` in the caller.
function(check_tree tree)
  set(root ${WORK_DIR}/${tree})
  file(REMOVE_RECURSE ${root})
  foreach(entry IN LISTS ARGN)
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 path)
    list(GET fields 1 include)
    file(APPEND ${root}/${path} "#include ${include}\n")
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${root} -P ${check}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(result ${code} PARENT_SCOPE)
  set(output "${out}" PARENT_SCOPE)
endfunction()

set(failures "")

check_tree(good
  "bignum/BigUnsigned.cpp|\"bignum/detail/LimbArithmetic.h\""
  "bignum/tests/KernelTest.cpp|\"GmpReference.h\""
  "engine/Factorial.cpp|\"bignum/LimbKernel.h\""
  "engine/Coordinator.cpp|<platform/Thread.h>"
  "report/Format.cpp|\"engine/RunStatistics.h\""
  "report/ResultReport.cpp|\"inputs/FindMessages.h\""
  "history/History.cpp|\"history/SqliteConnection.h\""
  "history/Comparison.cpp|\"report/TextTable.h\""
  "cluster/ClusterCommand.cpp|\"runner/RunnerCommand.h\""
  "app/core/Dialog.cpp|\"history/History.h\""
  "app/qt/Window.cpp|\"app/core/Dialog.h\""
  "app/qt/Window.cpp|\"quorvex/Version.h\""
  "app/qt/Window.cpp|<gtest/gtest.h>"
  "engine/build/Generated.cpp|\"../app/core/Dialog.h\"")
if(NOT result EQUAL 0)
  list(APPEND failures "includes that keep to the layers were refused:\n${output}")
endif()

# file|include|the reason the check gives
set(refused
  "engine/Factorial.cpp|\"../history/HistoryError.h\"|climbs out of its folder with ../"
  "engine/tests/FactorialTest.cpp|\"../Factorial.h\"|climbs out of its folder with ../"
  "history/bench/HistoryBench.cpp|\"runner/RunnerCommand.h\"|runner/ is above history/"
  "report/Format.cpp|\"app/core/Dialog.h\"|app/ is above report/"
  "bignum/BigUnsigned.cpp|<engine/Factorial.h>|engine/ is above bignum/"
  "inputs/FindMessages.cpp|\"report/Format.h\"|report/ is above inputs/"
  "report/Format.cpp|\"chart/SpeedupChart.h\"|chart/ is beside report/"
  "app/core/Dialog.cpp|\"runner/RunnerCommand.h\"|runner/'s headers are for runner and cluster only"
  "engine/Factorial.cpp|\"bignum/detail/LimbArithmetic.h\"|bignum/detail/ is private to bignum/"
  "app/history/HistoryWindow.cpp|\"history/SqliteConnection.h\"|history/SqliteConnection.h is private to history/")
set(row 0)
foreach(case IN LISTS refused)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 path)
  list(GET fields 1 include)
  list(GET fields 2 reason)
  math(EXPR row "${row} + 1")
  check_tree(refused${row} "${path}|${include}")
  if(result EQUAL 0)
    list(APPEND failures "${path}: #include ${include} passed")
  else()
    string(FIND "${output}" "${path}: #include ${include}: ${reason}" at)
    if(at EQUAL -1)
      list(APPEND failures "${path}: #include ${include}: not \"${reason}\" in:\n${output}")
    endif()
  endif()
endforeach()

if(failures)
  string(JOIN "\n" listed ${failures})
  message(FATAL_ERROR "${listed}")
endif()
