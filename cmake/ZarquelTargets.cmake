# Helpers that keep the per-folder targets uniform. Sources are globbed so that
# a new file in a folder joins its library, tests or benchmarks without edits here.

function(zq_setup_flags)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # clang's precompiled headers otherwise record the headers' modification
    # times, and one the compiler cache restores into another checkout would
    # be refused as out of date.
    add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
  endif()
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    add_compile_options(-Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
    if(ZQ_WERROR)
      add_compile_options(-Werror)
    endif()
  endif()
  if(ZQ_TSAN)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -O1 ${ZQ_SANITIZE_DEBUG_INFO})
    add_link_options(-fsanitize=thread)
  endif()
  if(ZQ_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer -O1 ${ZQ_SANITIZE_DEBUG_INFO})
    add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
    if(ZQ_SANITIZE_FUZZERS)
      # Edge counters are all a fuzzer needs to tell a new path, and they
      # cost the tests little beside the sanitizers; the full set
      # (comparisons traced too) is the separate fuzzing build's.
      add_compile_options(-fsanitize-coverage=inline-8bit-counters,pc-table)
    endif()
  endif()
  if(ZQ_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      message(FATAL_ERROR "ZQ_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined
                        -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
    # The fuzzers are built and run by clang; the warning set is tuned for the
    # compiler the tests run with.
    add_compile_options(-Wno-unknown-warning-option)
  endif()
endfunction()

# Reads cmake/layers.txt: ZQ_FOLDERS in layer order, ZQ_LAYER_<folder> and,
# for a folder that names the folders it may use, ZQ_ONLY_<folder>.
macro(zq_read_layers)
  file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/layers.txt _lines REGEX "^[a-z]")
  set(ZQ_FOLDERS "")
  foreach(_line ${_lines})
    string(REGEX REPLACE "[ \t]+" ";" _fields "${_line}")
    list(GET _fields 0 _f)
    list(GET _fields 1 _l)
    set(_only "")
    list(LENGTH _fields _n)
    if(_n GREATER 2)
      list(SUBLIST _fields 2 -1 _only)
    endif()
    list(APPEND ZQ_FOLDERS ${_f})
    set(ZQ_LAYER_${_f} ${_l})
    set(ZQ_ONLY_${_f} ${_only})
  endforeach()
endmacro()

# Links a folder's library to the libraries it may use: those of the lower
# layers and of its own layer (static libraries may depend on each other in a
# cycle), or the folders its row names.
function(zq_link_layers folder)
  set(_uses "")
  if(ZQ_ONLY_${folder})
    set(_uses ${ZQ_ONLY_${folder}})
  else()
    foreach(_other ${ZQ_FOLDERS})
      if(NOT _other STREQUAL folder AND NOT ZQ_ONLY_${_other}
         AND ZQ_LAYER_${_other} LESS_EQUAL ZQ_LAYER_${folder})
        list(APPEND _uses ${_other})
      endif()
    endforeach()
  endif()
  foreach(_other ${_uses})
    if(TARGET zq_${_other})
      target_link_libraries(zq_${folder} PUBLIC zq_${_other})
    endif()
  endforeach()
  # Folders of one layer call each other back and forth: the linker takes
  # their cycle of libraries often enough to resolve every round trip.
  set_property(TARGET zq_${folder} PROPERTY LINK_INTERFACE_MULTIPLICITY 4)
endfunction()

# The main a test program of a folder links: GoogleTest's own below the
# language layer, the program's start-up (tests/support/TestMain.cpp) from it
# up, and from the controls up the same with wx started
# (tests/support/WxTestMain.cpp).
function(zq_test_main folder out)
  if(TARGET zq_${folder}_testmain)
    # A folder outside the layers' chain (the installer) brings its own.
    set(${out} zq_${folder}_testmain PARENT_SCOPE)
  elseif(ZQ_LAYER_${folder} LESS 3 OR NOT TARGET zq_testmain OR ZQ_ONLY_${folder})
    set(${out} GTest::gtest_main PARENT_SCOPE)
  elseif(TARGET zq_wxtestmain AND NOT ZQ_LAYER_${folder} LESS ZQ_LAYER_controls)
    set(${out} zq_wxtestmain PARENT_SCOPE)
  else()
    set(${out} zq_testmain PARENT_SCOPE)
  endif()
endfunction()

function(zq_add_library folder)
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/${folder}/*.cpp
       ${PROJECT_SOURCE_DIR}/${folder}/*.h)
  # A folder's main.cpp is its program's entry, not part of its library.
  list(FILTER _src EXCLUDE REGEX "/${folder}/main\\.cpp$")
  if(ZQ_UNITY_LIBS)
    # ZQ_UNITY_LIBS files of a folder compile as one unit, as the test files
    # do (zq_unity_units): the sanitizer build of the libraries then takes far
    # less time, most of it having been the same headers read again. A file
    # that cannot meet others (cmake/unity-alone.txt) compiles alone.
    file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/unity-alone.txt _alone REGEX "^[^#]")
    set(_batched "")
    set(_single "")
    foreach(_file ${_src})
      file(RELATIVE_PATH _relative ${PROJECT_SOURCE_DIR} ${_file})
      if(NOT _file MATCHES "\\.cpp$" OR _relative IN_LIST _alone)
        list(APPEND _single ${_file})
      else()
        list(APPEND _batched ${_file})
      endif()
    endforeach()
    zq_unity_units(zq_${folder} "${_batched}" ${ZQ_UNITY_LIBS} _units)
    set(_src ${_units} ${_single})
  endif()
  # The empty unit keeps a folder that holds only headers a valid library.
  add_library(zq_${folder} STATIC ${_src} ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  target_include_directories(zq_${folder} PUBLIC ${PROJECT_SOURCE_DIR})
  if(ZQ_UNITY_LIBS AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # A class of one file's unnamed namespace used by another class of the
    # same unit is no leak here (see zq_add_tests).
    target_compile_options(zq_${folder} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# The test files of a folder, tests/<folder>/[<concept>/]<Name>.cpp, make one
# test program, test_<folder>: linking a sanitizer-built program costs far
# more than compiling a test file, so a program per file made the build slow.
# Files that start threads make a second program, test_<folder>_threads,
# one of the `thread-tests` (label "threads") that tools/test.sh builds and
# runs again under ThreadSanitizer without building the rest. Each program
# links only its folder's library (and what lies below), and every test case
# is registered with CTest by name, so one case still runs alone
# (`ctest -R Suite.Case` or the program with --gtest_filter).
# The programs of the window layers carry the label "windows" and ask CTest
# for one X display each (resource "displays", given by a resource spec file
# to ctest), so that window tests running side by side never see each other's
# windows. tools/test.sh runs the programs in shards instead
# (tools/run-tests.py), each window shard on a virtual display of its own.
function(zq_add_tests folder)
  if(NOT TARGET zq_test_objects)
    # Part of every test program, compiled once for all of them and without
    # the test programs' precompiled header (which cost each program a second
    # on two files of a few lines). The folders of this checkout reach the
    # tests through TestPaths.cpp alone (tests/support/TestPaths.h), never as
    # definitions on every unit; the leak suppressions are linked as an
    # object, as nothing calls them.
    add_library(zq_test_objects OBJECT ${PROJECT_SOURCE_DIR}/tests/support/LeakSuppressions.cpp
                ${PROJECT_SOURCE_DIR}/tests/support/TestPaths.cpp)
    target_include_directories(zq_test_objects PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    set_target_properties(zq_test_objects PROPERTIES UNITY_BUILD OFF)
    target_compile_definitions(zq_test_objects PRIVATE ZQ_CONFIGURED_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                               ZQ_CONFIGURED_BINARY_DIR="${CMAKE_BINARY_DIR}")
    zq_test_compile_options(zq_test_objects)
  endif()
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=gold ZQ_HAVE_GOLD)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    check_linker_flag(CXX -fuse-ld=lld ZQ_HAVE_LLD)
  endif()
  file(GLOB_RECURSE _files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp)
  zq_test_main(${folder} _main)
  if(NOT TARGET thread-tests)
    add_custom_target(thread-tests)
  endif()
  set(_plain "")
  set(_threaded "")
  foreach(_file ${_files})
    file(STRINGS ${_file} _threads REGEX "std::(thread|jthread|async)")
    if(_threads)
      list(APPEND _threaded ${_file})
    else()
      list(APPEND _plain ${_file})
    endif()
  endforeach()
  set(_windows OFF)
  if(TARGET zq_controls AND NOT ZQ_LAYER_${folder} LESS ZQ_LAYER_controls AND NOT ZQ_ONLY_${folder})
    set(_windows ON)
  endif()
  # A folder with windows of its own over wx (the installer) says so.
  get_target_property(_own_windows zq_${folder} ZQ_WINDOWS)
  if(_own_windows)
    set(_windows ON)
  endif()
  foreach(_kind plain threaded)
    if(NOT _${_kind})
      continue()
    endif()
    set(_exe test_${folder})
    set(_labels "")
    if(_kind STREQUAL "threaded")
      set(_exe test_${folder}_threads)
      list(APPEND _labels threads)
    endif()
    set(_units ${_${_kind}})
    if(ZQ_UNITY_TESTS)
      # ZQ_UNITY_TESTS files of a program compile as one unit, in the order
      # of the glob, so which files meet depends on how many there are: every
      # file-local name (in the unnamed namespace, static, a using
      # declaration or alias, a macro) must be unique among the test files of
      # the folder, and a test header must hold #pragma once and only inline
      # definitions. A helper two files need goes into the folder's shared
      # test header or tests/support/ rather than into both. A batch of 8
      # compiles in little more than half the time of its files alone.
      # GCC warns of a class in a unit's unnamed namespace that a header's
      # class derives from, as in every batch; it is one unit, not a leak.
      zq_unity_units(${_exe} "${_units}" ${ZQ_UNITY_TESTS} _units)
    endif()
    add_executable(${_exe} ${_units})
    target_include_directories(${_exe} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${_exe} PRIVATE zq_test_objects zq_${folder} ${_main} GTest::gtest GTest::gmock)
    zq_test_compile_options(${_exe})
    zq_test_precompiled_headers(${_exe} ${_windows})
    # A test program starts once per test case under CTest: not being
    # position-independent spares the loader some 900,000 relocations (a
    # third of the start-up) each time; the sanitizers' stacks still name
    # file and line.
    target_link_options(${_exe} PRIVATE -no-pie)
    if(ZQ_HAVE_LLD)
      # lld links clang's sanitizer-built programs fastest (gold warns of
      # every sanitizer helper clang leaves local).
      target_link_options(${_exe} PRIVATE -fuse-ld=lld)
    elseif(ZQ_HAVE_GOLD)
      # gold links a sanitizer-built test program in half the time of ld.bfd.
      target_link_options(${_exe} PRIVATE -fuse-ld=gold)
    endif()
    if(_kind STREQUAL "threaded")
      add_dependencies(thread-tests ${_exe})
    endif()
    set(_properties TIMEOUT 600)
    if(_windows)
      # One label per program (a list would not pass through the discovery):
      # "windows-threads" is matched by both -L windows and -L threads.
      set(_labels windows${_labels})
      string(REPLACE "windowsthreads" "windows-threads" _labels "${_labels}")
      list(APPEND _properties RESOURCE_GROUPS displays:1)
    endif()
    # tools/run-tests.py runs the programs in shards: it reads them, with
    # their label, from test-programs.txt (zq_write_test_programs).
    set_property(GLOBAL APPEND PROPERTY ZQ_TEST_PROGRAMS "$<TARGET_FILE:${_exe}> ${_labels}")
    gtest_discover_tests(${_exe}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 120
      PROPERTIES ${_properties} LABELS "${_labels}")
  endforeach()
endfunction()

# Writes build/<dir>/test-programs.txt: each test program's path and label
# (none, "threads", "windows" or "windows-threads"), a line each.
function(zq_write_test_programs)
  get_property(_programs GLOBAL PROPERTY ZQ_TEST_PROGRAMS)
  list(JOIN _programs "\n" _text)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/test-programs.txt CONTENT "${_text}\n")
endfunction()

# GoogleTest's headers (and wx's, for the window layers) are most of what a
# test file makes the compiler read: each test program compiles them once
# (-DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON turns this off).
# Writes the unity units of a test program or library, each including `size`
# of its files by their path in the checkout. CMake's own unity units name the
# files by absolute path, which made every test unit a different text in
# each clone and kept the compiler cache from serving a fresh checkout.
function(zq_unity_units exe files size out)
  set(_units "")
  set(_text "")
  set(_count 0)
  set(_index 0)
  list(LENGTH files _total)
  set(_seen 0)
  foreach(_file ${files})
    file(RELATIVE_PATH _relative ${PROJECT_SOURCE_DIR} ${_file})
    string(APPEND _text "#include \"${_relative}\"\n")
    math(EXPR _count "${_count} + 1")
    math(EXPR _seen "${_seen} + 1")
    if(_count EQUAL size OR _seen EQUAL _total)
      set(_unit ${CMAKE_BINARY_DIR}/unity/${exe}_${_index}.cpp)
      # Written only when its text changes, so that a new configure does not
      # rebuild every unit.
      file(CONFIGURE OUTPUT ${_unit} CONTENT "${_text}" @ONLY)
      list(APPEND _units ${_unit})
      set(_text "")
      set(_count 0)
      math(EXPR _index "${_index} + 1")
    endif()
  endforeach()
  set(${out} ${_units} PARENT_SCOPE)
endfunction()

# One precompiled header for the test programs of the model layers and one
# for those of the window layers: each program compiling its own spent two
# minutes of a two-core build on the same headers. A host target with the
# test programs' exact flags compiles it; the programs reuse it (GCC checks
# that the flags match, and -Winvalid-pch makes a mismatch an error).
function(zq_test_precompiled_headers exe windows)
  set(_host zq_test_pch)
  if(windows)
    set(_host zq_test_pch_windows)
  endif()
  if(NOT TARGET ${_host})
    add_library(${_host} OBJECT ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
    target_include_directories(${_host} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR})
    target_link_libraries(${_host} PRIVATE GTest::gtest GTest::gmock)
    target_precompile_headers(${_host} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
    if(windows)
      # The wx flags of the window layers come with the controls' library.
      target_link_libraries(${_host} PRIVATE zq_controls)
      target_precompile_headers(${_host} PRIVATE <wx/wx.h>)
    endif()
    zq_test_compile_options(${_host})
  endif()
  target_precompile_headers(${exe} REUSE_FROM ${_host})
endfunction()

# The compile options of test code, beside the project's own.
function(zq_test_compile_options target)
  if(ZQ_UNITY_TESTS AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    # GCC 12 at -O3 takes the inlined copies of libstdc++'s own string
    # concatenations and appends for writes past the largest object or for
    # overlapping copies (GCC bugs 105329 and 105651), in test code that
    # builds expected texts.
    # The tests run under AddressSanitizer, which checks every real write.
    target_compile_options(${target} PRIVATE -Wno-stringop-overflow -Wno-array-bounds -Wno-restrict)
  endif()
  if(ZQ_SANITIZE OR ZQ_TSAN)
    # Test files are mostly GoogleTest's macros, which the optimiser makes
    # three times slower to compile; the code under test keeps -O1 and
    # every sanitizer check stays on.
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

# bench/<folder>/<name>.cpp becomes bench_<name>, linking its folder's
# library. Peers measured side by side (OpenSSL, pugixml, ...) are linked when
# they are present.
function(zq_add_benchmarks)
  find_package(benchmark REQUIRED)
  find_package(OpenSSL QUIET)
  find_package(pugixml QUIET)
  file(GLOB _benches CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bench/*/*.cpp)
  foreach(_b ${_benches})
    get_filename_component(_name ${_b} NAME_WE)
    get_filename_component(_dir ${_b} DIRECTORY)
    get_filename_component(_folder ${_dir} NAME)
    add_executable(bench_${_name} ${_b})
    target_link_libraries(bench_${_name} PRIVATE zq_${_folder} benchmark::benchmark benchmark::benchmark_main)
    if(OpenSSL_FOUND)
      target_link_libraries(bench_${_name} PRIVATE OpenSSL::Crypto)
      target_compile_definitions(bench_${_name} PRIVATE ZQ_HAVE_OPENSSL=1)
    endif()
    if(pugixml_FOUND)
      target_link_libraries(bench_${_name} PRIVATE pugixml::pugixml)
      target_compile_definitions(bench_${_name} PRIVATE ZQ_HAVE_PUGIXML=1)
    endif()
    # The online benchmarks, and the one of FTP publishing, start the test
    # servers of tests/support/.
    if(_folder STREQUAL "online" OR _name STREQUAL "ftp_publish")
      target_compile_definitions(bench_${_name} PRIVATE "ZQ_SOURCE_DIR=\"${PROJECT_SOURCE_DIR}\""
                                                        "ZQ_TEST_TMP_DIR=\"${CMAKE_BINARY_DIR}/bench-tmp\"")
      # The test servers' own helpers (tests/support/SoapMock.h) name their
      # neighbours from tests/.
      target_include_directories(bench_${_name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    endif()
    # The document benchmark loads the shared real trees beside the checkout.
    if(_name STREQUAL "document_load")
      target_compile_definitions(bench_document_load PRIVATE "ZQ_SOURCE_DIR=\"${PROJECT_SOURCE_DIR}\"")
    endif()
    # The installer's benchmark extracts the editor's program among its files.
    if(_name STREQUAL "setup_extract" AND TARGET zarquel)
      add_dependencies(bench_setup_extract zarquel)
      target_compile_definitions(bench_setup_extract PRIVATE "ZQ_PROGRAM_PATH=\"$<TARGET_FILE:zarquel>\"")
    endif()
    # The start-up benchmark runs the program itself.
    if(_name STREQUAL "startup" AND TARGET zarquel)
      add_dependencies(bench_startup zarquel)
      # The toolkit's floor, run side by side: a bare window of the same
      # toolkit started to its first paint.
      add_executable(bench_startup_floor ${PROJECT_SOURCE_DIR}/bench/app/peer/BareFrame.cpp)
      target_link_libraries(bench_startup_floor PRIVATE zq_app)
      add_dependencies(bench_startup bench_startup_floor)
      target_compile_definitions(bench_startup PRIVATE "ZQ_PROGRAM_PATH=\"$<TARGET_FILE:zarquel>\""
                                                       "ZQ_FLOOR_PATH=\"$<TARGET_FILE:bench_startup_floor>\""
                                                       "ZQ_SOURCE_DIR=\"${PROJECT_SOURCE_DIR}\"")
    endif()
  endforeach()
endfunction()

# fuzz/<folder>/<name>.cpp becomes fuzz_<name>, linking its folder's library;
# seeds live in fuzz/corpus/<name>/.
function(zq_add_fuzzers)
  add_custom_target(fuzzers)
  file(GLOB _fuzzers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/fuzz/*/*.cpp)
  foreach(_f ${_fuzzers})
    get_filename_component(_name ${_f} NAME_WE)
    get_filename_component(_dir ${_f} DIRECTORY)
    get_filename_component(_folder ${_dir} NAME)
    if(_folder STREQUAL "corpus")
      continue()
    endif()
    add_executable(fuzz_${_name} ${_f})
    target_link_libraries(fuzz_${_name} PRIVATE zq_${_folder})
    add_dependencies(fuzzers fuzz_${_name})
    target_link_options(fuzz_${_name} PRIVATE -fsanitize=fuzzer)
  endforeach()
endfunction()

# Compiles a data file of the source tree into a folder's library as the
# array `symbol` (and `symbol`Size, the byte count; a zero byte follows the
# data), regenerated whenever the file changes.
function(zq_embed_file folder file symbol)
  set(_out ${CMAKE_BINARY_DIR}/generated/${folder}/${symbol}.cpp)
  add_custom_command(OUTPUT ${_out}
    COMMAND ${CMAKE_COMMAND} -DIN=${file} -DOUT=${_out} -DSYMBOL=${symbol}
            -P ${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake
    DEPENDS ${file} ${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake
    COMMENT "Embedding ${file}"
    VERBATIM)
  target_sources(zq_${folder} PRIVATE ${_out})
endfunction()
