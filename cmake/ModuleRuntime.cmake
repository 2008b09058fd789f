# The runtime linked into every module (DLL) of the cross build: libgcc, libstdc++ and winpthread
# statically, so that no runtime DLL stands beside any module, with the threading runtime's
# allocations, handles, critical sections and thread-local slots routed through
# runtime/ModuleRuntime.cpp, which gives them back when the module is unloaded. Made at configure
# time into <build>/module-runtime: a renamed copy of winpthread (as libpthread.a, with that file's
# object added) and a copy of libgcc_eh.a whose emulated thread-local storage allocates the same
# way. Modules find them first on their link line and enter through its entry point; programs keep
# the plain runtime.
include_guard(GLOBAL)

set(z58rt_dir ${CMAKE_BINARY_DIR}/module-runtime)
set(z58rt_source ${CMAKE_CURRENT_LIST_DIR}/runtime/ModuleRuntime.cpp)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${z58rt_source})
file(MAKE_DIRECTORY ${z58rt_dir}/work)

function(z58rt_run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "module runtime: ${ARGN} failed: ${err}")
  endif()
endfunction()

function(z58rt_library name out)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${name} OUTPUT_VARIABLE path
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "module runtime: ${name} not found")
  endif()
  set(${out} ${path} PARENT_SCOPE)
endfunction()

# What the runtime calls, and what it calls instead.
set(z58rt_imports TlsAlloc@0 CreateEventA@16 CreateSemaphoreA@16 DuplicateHandle@28 CloseHandle@4
    InitializeCriticalSection@4 DeleteCriticalSection@4)
set(z58rt_heap malloc calloc realloc free strdup)
set(map "")
foreach(i ${z58rt_imports})
  string(REGEX REPLACE "@.*" "" plain ${i})
  string(APPEND map "__imp__${i} _z58rt_imp_${plain}\n")
endforeach()
set(heapmap "")
foreach(f ${z58rt_heap})
  string(APPEND heapmap "_${f} _z58rt_${f}\n")
endforeach()
file(WRITE ${z58rt_dir}/work/threads.map "${map}${heapmap}")
file(WRITE ${z58rt_dir}/work/heap.map "${heapmap}")

z58rt_library(libwinpthread.a z58rt_winpthread)
z58rt_library(libgcc_eh.a z58rt_gcc_eh)
z58rt_run(${CMAKE_CXX_COMPILER} -std=c++20 -O2 -Wall -c ${z58rt_source} -o ${z58rt_dir}/work/ModuleRuntime.o)
z58rt_run(${CMAKE_OBJCOPY} --redefine-syms=${z58rt_dir}/work/threads.map ${z58rt_winpthread}
          ${z58rt_dir}/libpthread.a)
z58rt_run(${CMAKE_AR} rs ${z58rt_dir}/libpthread.a ${z58rt_dir}/work/ModuleRuntime.o)
file(COPY_FILE ${z58rt_gcc_eh} ${z58rt_dir}/libgcc_eh.a)
z58rt_run(${CMAKE_AR} x ${z58rt_gcc_eh} emutls.o WORKING_DIRECTORY ${z58rt_dir}/work)
z58rt_run(${CMAKE_OBJCOPY} --redefine-syms=${z58rt_dir}/work/heap.map ${z58rt_dir}/work/emutls.o)
z58rt_run(${CMAKE_AR} rs ${z58rt_dir}/libgcc_eh.a ${z58rt_dir}/work/emutls.o)

# The entry point of every module runs the C runtime's and then gives the threading runtime back.
set(CMAKE_SHARED_LINKER_FLAGS "${CMAKE_SHARED_LINKER_FLAGS} -L${z58rt_dir} -Wl,-e,_z58rt_DllEntry@12")
set(CMAKE_MODULE_LINKER_FLAGS "${CMAKE_MODULE_LINKER_FLAGS} -L${z58rt_dir} -Wl,-e,_z58rt_DllEntry@12")
