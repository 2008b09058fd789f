# Build conventions shared by every component.
include_guard(GLOBAL)

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
set(CMAKE_POSITION_INDEPENDENT_CODE OFF)

add_compile_options(-Wall -Wextra -Wno-unused-parameter)

if(WIN32)
  # The single-precision formulas assume SSE arithmetic, not x87 extended precision.
  add_compile_options(-msse2 -mfpmath=sse -Wno-cast-function-type)
  add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0501 WINVER=0x0501)
  # No runtime DLL beside any module: libgcc, libstdc++ and winpthread are linked in.
  set(Z58_STATIC_LINK -static -static-libgcc -static-libstdc++)
  set(CMAKE_EXE_LINKER_FLAGS "${CMAKE_EXE_LINKER_FLAGS} -static -static-libgcc -static-libstdc++")
  set(CMAKE_SHARED_LINKER_FLAGS "${CMAKE_SHARED_LINKER_FLAGS} -static -static-libgcc -static-libstdc++")
  # Modules load and unload many times in one host process: their threading runtime gives back
  # what it took at each unload, and page-aligned sections let the loader map an image instead of
  # copying it (debug information included) at every load.
  include(${CMAKE_CURRENT_LIST_DIR}/ModuleRuntime.cmake)
  set(CMAKE_EXE_LINKER_FLAGS "${CMAKE_EXE_LINKER_FLAGS} -Wl,--file-alignment=0x1000")
  set(CMAKE_SHARED_LINKER_FLAGS "${CMAKE_SHARED_LINKER_FLAGS} -Wl,--file-alignment=0x1000")
  set(CMAKE_SHARED_LIBRARY_PREFIX "")
  set(CMAKE_IMPORT_LIBRARY_PREFIX "")
else()
  set(Z58_SANITIZE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_compile_options(${Z58_SANITIZE} -g)
  add_link_options(${Z58_SANITIZE})
  add_compile_definitions(Z58_NATIVE=1)
endif()

# GoogleTest from Debian's source package, built with whichever toolchain is active.
if(NOT TARGET gtest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  if(EXISTS /usr/src/googletest/CMakeLists.txt)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  else()
    message(FATAL_ERROR "googletest sources missing: run scripts/setup")
  endif()
  foreach(t gtest gtest_main gmock gmock_main)
    if(TARGET ${t})
      target_compile_options(${t} PRIVATE -w)
    endif()
  endforeach()
  # Every test program's main is ours (tests/support/TestMain.cpp: it awaits gtest's watcher thread).
  set_property(TARGET gtest_main PROPERTY SOURCES ${CMAKE_SOURCE_DIR}/tests/support/TestMain.cpp)
endif()

# z58_add_test(<name> SOURCES ... [LIBS ...] [GUI] [WINDOWS_FOLDER] [TIMEOUT s] [WORKING_DIRECTORY dir])
# One executable is one ctest entry (each Wine start costs). GUI tests need the Xvfb display that
# the test command provides; they are labelled so that they can be run apart. WINDOWS_FOLDER tests
# install files into the shared prefix's Windows folder and so run one at a time.
function(z58_add_test name)
  cmake_parse_arguments(T "GUI;WINDOWS_FOLDER" "TIMEOUT;WORKING_DIRECTORY" "SOURCES;LIBS;DEPENDS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} gmock gtest_main)
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  if(NOT T_WORKING_DIRECTORY)
    set(T_WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  endif()
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${T_WORKING_DIRECTORY})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  set(labels "")
  if(WIN32)
    list(APPEND labels wine)
  else()
    list(APPEND labels native)
  endif()
  if(T_GUI)
    list(APPEND labels gui)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${labels}")
  # The scanner-ASIC library's project registry (SOFTWARE\Pelcore) is one per prefix: the library's
  # tests write it and every opened device reads it, so those tests and the ones that install the
  # library into the Windows folder take turns.
  set(locks "")
  if(T_WINDOWS_FOLDER)
    list(APPEND locks windows_folder pelcore_registry)
  elseif(name MATCHES "^pelcore_")
    list(APPEND locks pelcore_registry)
  endif()
  if(locks)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${locks}")
  endif()
endfunction()

# z58_depend_later(TARGETS <target>... ON <target>...): the targets depend on those of the ON
# targets that exist once every folder is known (the stand-ins come from folders added later).
function(z58_depend_later)
  cmake_parse_arguments(D "" "" "TARGETS;ON" ${ARGN})
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL _z58_depend_now [[${D_TARGETS}]] [[${D_ON}]])")
endfunction()
function(_z58_depend_now targets ons)
  foreach(on ${ons})
    if(TARGET ${on})
      foreach(t ${targets})
        add_dependencies(${t} ${on})
      endforeach()
    endif()
  endforeach()
endfunction()

# z58_check_exports(<target> <list>): the module's export table matches the list (names, and
# ordinals where the list gives them), and under Wine every listed name resolves.
if(WIN32)
  find_program(Z58_OBJDUMP NAMES i686-w64-mingw32-objdump REQUIRED)
endif()
function(z58_check_exports target list)
  if(NOT WIN32)
    return()
  endif()
  add_test(NAME exports_${target}
           COMMAND ${CMAKE_SOURCE_DIR}/tests/exports/check-exports ${Z58_OBJDUMP} $<TARGET_FILE:${target}> ${list})
  set_tests_properties(exports_${target} PROPERTIES LABELS static)
  add_test(NAME resolve_${target} COMMAND ResolveExports $<TARGET_FILE:${target}> ${list})
  set_tests_properties(resolve_${target} PROPERTIES LABELS wine)
endfunction()

# z58_add_subdirs(dir...): adds each folder that has a CMakeLists.txt, unless Z58_SKIP names it
# (relative to the source root), so that one component can be left out of a developer's build.
set(Z58_SKIP "" CACHE STRING "Component folders to leave out (relative paths, ;-separated)")
function(z58_add_subdirs)
  foreach(d ${ARGN})
    set(full ${CMAKE_CURRENT_SOURCE_DIR}/${d})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${full})
    if(EXISTS ${full}/CMakeLists.txt AND NOT rel IN_LIST Z58_SKIP)
      add_subdirectory(${d})
    endif()
  endforeach()
endfunction()
