# Precompiled headers: the standard and Qt headers that nearly every source
# includes are compiled once per build and reused by every target of the
# program (cmake/pch/QtCommon.h) and every test program (TestCommon.h),
# instead of once per source. Only outside headers go in, so the layers' own
# headers stay where their include roots allow them.
#
# lorvane_use_pch() is called once, at the end of the top-level list, and
# gives each C++ target below the source tree the one of the two that fits:
# a header compiled with other macros is not used (GCC checks), so a target
# gets one only when it is built with Qt's widget macros like the header.
option(LORVANE_PCH "Compile the common headers once (precompiled headers)" ON)

set(LORVANE_PCH_DIR ${CMAKE_CURRENT_LIST_DIR}/pch)

function(lorvane_pch_target name header)
  add_library(${name} OBJECT ${LORVANE_PCH_DIR}/Empty.cpp)
  target_link_libraries(${name} PRIVATE ${ARGN})
  target_precompile_headers(${name} PRIVATE
    "$<$<COMPILE_LANGUAGE:CXX>:${LORVANE_PCH_DIR}/${header}>")
endfunction()

# Every build-system target of a directory and the directories below it.
function(lorvane_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    lorvane_targets_below(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(lorvane_use_pch)
  if(NOT LORVANE_PCH)
    return()
  endif()
  lorvane_pch_target(lorvane_pch QtCommon.h Qt5::Widgets)
  if(TARGET lorvane_test_support)
    lorvane_pch_target(lorvane_test_pch TestCommon.h lorvane_test_support)
  endif()
  lorvane_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY)$"
       OR target MATCHES "^lorvane_(pch|test_pch)$")
      continue()
    endif()
    get_target_property(links ${target} LINK_LIBRARIES)
    if(NOT links)
      continue()
    endif()
    if("lorvane_test_support" IN_LIST links)
      if(TARGET lorvane_test_pch)
        target_precompile_headers(${target} REUSE_FROM lorvane_test_pch)
      endif()
    elseif(links MATCHES "(^|;)(lorvane_(platform|core|ui|service|transfer|export|capture|library|app)|Qt5::Widgets)(;|$)")
      target_precompile_headers(${target} REUSE_FROM lorvane_pch)
    endif()
  endforeach()
endfunction()
