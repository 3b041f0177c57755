# The report scripts run on Duktape, compiled here from the amalgamation the
# Debian package duktape-dev ships (/usr/share/duktape), never its shared
# library: that one is built without an interrupt hook, so a pure-script
# loop could not be stopped, and unwinds with longjmp past the destructors
# of C++ host functions. The configuration is the package's own, patched at
# configure time:
#  - the interrupt counter and the execution-timeout check, which asks
#    ZqDuktapeTimeout (report/DuktapeEngine.cpp) whether the run was aborted;
#  - C++ exceptions for Duktape's own unwinding;
#  - a native call recursion limit that a worker thread's stack under the
#    sanitizers still holds;
#  - in duktape.c, no collections retrying an allocation once the run was
#    aborted.
# duktape.c is compiled as C++ with its warnings off (it is not our code), at
# -O2 and without sanitizer instrumentation so that the sanitizer builds stay
# quick; the heap's memory still comes from our (intercepted) allocator.

set(ZQ_DUKTAPE_SOURCE /usr/share/duktape CACHE PATH "Folder holding duktape.c, duktape.h and duk_config.h")

function(zq_duktape_patch text_var from to)
  string(FIND "${${text_var}}" "${from}" _at)
  if(_at EQUAL -1)
    message(FATAL_ERROR "duk_config.h of ${ZQ_DUKTAPE_SOURCE} has no \"${from}\": not the Duktape 2.7 of duktape-dev?")
  endif()
  string(REPLACE "${from}" "${to}" _patched "${${text_var}}")
  set(${text_var} "${_patched}" PARENT_SCOPE)
endfunction()

function(zq_add_duktape target)
  foreach(_file duktape.c duktape.h duk_config.h)
    if(NOT EXISTS ${ZQ_DUKTAPE_SOURCE}/${_file})
      message(FATAL_ERROR "${ZQ_DUKTAPE_SOURCE}/${_file} is missing: install duktape-dev (tools/install-deps.sh)")
    endif()
  endforeach()
  set(_out ${CMAKE_BINARY_DIR}/duktape)
  file(READ ${ZQ_DUKTAPE_SOURCE}/duk_config.h _config)
  zq_duktape_patch(_config "#undef DUK_USE_INTERRUPT_COUNTER\n" "#define DUK_USE_INTERRUPT_COUNTER\n")
  zq_duktape_patch(_config "#undef DUK_USE_EXEC_TIMEOUT_CHECK\n"
    "int ZqDuktapeTimeout(void* heapUserData);\n#define DUK_USE_EXEC_TIMEOUT_CHECK(udata) ZqDuktapeTimeout((udata))\n")
  zq_duktape_patch(_config "#undef DUK_USE_CPP_EXCEPTIONS\n" "#define DUK_USE_CPP_EXCEPTIONS\n")
  zq_duktape_patch(_config "#define DUK_USE_NATIVE_CALL_RECLIMIT 1000\n" "#define DUK_USE_NATIVE_CALL_RECLIMIT 200\n")
  zq_duktape_patch(_config "#define DUK_USE_COMPILER_RECLIMIT 2500\n" "#define DUK_USE_COMPILER_RECLIMIT 500\n")
  zq_duktape_patch(_config "#define DUK_USE_REGEXP_EXECUTOR_RECLIMIT 10000\n" "#define DUK_USE_REGEXP_EXECUTOR_RECLIMIT 2000\n")
  zq_duktape_patch(_config "#define DUK_USE_REGEXP_COMPILER_RECLIMIT 10000\n" "#define DUK_USE_REGEXP_COMPILER_RECLIMIT 2000\n")
  file(WRITE ${_out}/duk_config.h.new "${_config}")
  configure_file(${_out}/duk_config.h.new ${_out}/duk_config.h COPYONLY)
  # duktape.h includes "duk_config.h" from its own folder: both are copied
  # next to the patched configuration so that the package's unpatched one
  # is never picked up.
  configure_file(${ZQ_DUKTAPE_SOURCE}/duktape.h ${_out}/duktape.h COPYONLY)
  # A failed allocation of an aborted script is not retried after garbage
  # collections (up to ten of them over a full heap): the script stops at
  # once instead.
  file(READ ${ZQ_DUKTAPE_SOURCE}/duktape.c _source)
  zq_duktape_patch(_source "for (i = 0; i < DUK_HEAP_ALLOC_FAIL_MARKANDSWEEP_LIMIT; i++) {"
    "for (i = 0; i < DUK_HEAP_ALLOC_FAIL_MARKANDSWEEP_LIMIT && !ZqDuktapeTimeout(heap->heap_udata); i++) {")
  file(WRITE ${_out}/duktape.cpp.new "${_source}")
  configure_file(${_out}/duktape.cpp.new ${_out}/duktape.cpp COPYONLY)
  add_library(zq_duktape OBJECT ${_out}/duktape.cpp)
  target_include_directories(zq_duktape BEFORE PRIVATE ${_out})
  set_target_properties(zq_duktape PROPERTIES UNITY_BUILD OFF POSITION_INDEPENDENT_CODE ON)
  target_compile_options(zq_duktape PRIVATE -w -O2 -g0 -fno-sanitize=all)
  target_include_directories(${target} BEFORE PRIVATE ${_out})
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:zq_duktape>)
endfunction()
