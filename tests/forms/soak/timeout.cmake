# Read by ctest when it starts, so the soak's time-out follows the saves
# asked for at run time: BORVIK_SOAK_SAVES=2000 ctest -R soak. A save takes
# about half a second on a loaded machine (2000 passed in 935 s); the
# time-out allows one second a save, and never less than the default.
set(_saves 200)
if("$ENV{BORVIK_SOAK_SAVES}" MATCHES "^[0-9]+$")
  set(_saves "$ENV{BORVIK_SOAK_SAVES}")
endif()
math(EXPR _timeout "300 + ${_saves}")
if(_timeout LESS 600)
  set(_timeout 600)
endif()
set_tests_properties(forms_save_soak_server_test PROPERTIES TIMEOUT ${_timeout})
