# borvik_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [SERVER] [WIDGETS])
#
# One GoogleTest executable registered as one ctest test. SERVER makes the
# test depend on the MariaDB + test-server fixture (started once per ctest
# run by tests/server); WIDGETS runs it on the offscreen Qt platform.
find_package(GTest REQUIRED)

# The run-time options of the sanitizer build: leaks are checked (only the
# commented library leaks of cmake/lsan.supp are let through) and every
# report ends the test.
set(BORVIK_SANITIZER_ENV
  "ASAN_OPTIONS=detect_leaks=1"
  "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")

# The run-time options of the ThreadSanitizer build: the first report ends
# the program with a failure; only the commented races inside Debian's
# libraries of cmake/tsan.supp are let through.
set(BORVIK_TSAN_ENV
  "TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/tsan.supp:halt_on_error=1:second_deadlock_stack=1:print_suppressions=0")

function(borvik_add_test)
  cmake_parse_arguments(T "SERVER;WIDGETS;FTP" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock Qt6::Test)
  # Files the tests read as they are (hostile inputs kept byte for byte).
  target_compile_definitions(${T_NAME} PRIVATE BORVIK_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures")
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set(env "QT_QPA_PLATFORM=offscreen" "BORVIK_TEST_STATE=${CMAKE_BINARY_DIR}/testserver"
          "BORVIK_FTP_STATE=${CMAKE_BINARY_DIR}/ftpserver")
  if(BORVIK_TSAN)
    list(APPEND env ${BORVIK_TSAN_ENV})
  endif()
  if(BORVIK_ASAN)
    list(APPEND env ${BORVIK_SANITIZER_ENV})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${T_TIMEOUT})
  if(T_SERVER)
    target_link_libraries(${T_NAME} PRIVATE borvik_testsupport)
    set_tests_properties(${T_NAME} PROPERTIES FIXTURES_REQUIRED crm_server)
  endif()
  if(T_FTP)
    set_property(TEST ${T_NAME} APPEND PROPERTY FIXTURES_REQUIRED crm_ftp)
  endif()
endfunction()

# borvik_test_dir(LIBS <targets...>)
#
# Every "*_test.cpp" of the calling folder becomes one test executable named
# <folder>_<file>; the folder's other .cpp files (shared fixtures) go into
# each of them. A file name containing "_server" needs the test server, one
# containing "_ftp" the FTP server (tests/server/ftp_start.sh).
function(borvik_test_dir)
  cmake_parse_arguments(D "" "" "LIBS" ${ARGN})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB shared CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER shared EXCLUDE REGEX "_test\\.cpp$")
  foreach(t ${tests})
    get_filename_component(n ${t} NAME_WE)
    set(flags)
    if(n MATCHES "_server")
      list(APPEND flags SERVER)
    endif()
    if(n MATCHES "_ftp")
      list(APPEND flags FTP)
    endif()
    borvik_add_test(NAME ${folder}_${n} SOURCES ${t} ${shared} LIBS ${D_LIBS} ${flags})
    target_include_directories(${folder}_${n} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  endforeach()
endfunction()

# borvik_library(<name> [RECURSE] DEPS <targets...>)
#
# A static library of every .cpp/.h/.qrc in the calling folder; new files are
# picked up without editing the list. A folder without sources makes nothing.
function(borvik_library name)
  cmake_parse_arguments(L "RECURSE" "" "DEPS" ${ARGN})
  if(L_RECURSE)
    file(GLOB_RECURSE src CONFIGURE_DEPENDS *.cpp *.h *.qrc)
  else()
    file(GLOB src CONFIGURE_DEPENDS *.cpp *.h *.qrc)
  endif()
  list(FILTER src EXCLUDE REGEX "/main\\.cpp$")
  if(NOT src)
    return()
  endif()
  # Our own libraries that do not exist yet (no sources so far) are left out.
  set(deps)
  foreach(d ${L_DEPS})
    if(NOT d MATCHES "^borvik_" OR TARGET ${d})
      list(APPEND deps ${d})
    endif()
  endforeach()
  add_library(${name} STATIC ${src})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${deps})
endfunction()
