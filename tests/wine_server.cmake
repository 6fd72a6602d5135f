# cmake -D ACTION=start|stop -D WINE=<wine> -D WINESERVER=<wineserver> -P wine_server.cmake
#
# Starts or stops the wine server of the prefix named by WINEPREFIX, for the
# tests that run the cross-built program. The processes wine starts in the
# background (the server, services.exe, winedevice.exe) inherit the standard
# streams of the process that first needed them, so a test that started them
# could be held open by its own pipes; and a prefix created or updated inside a
# test writes "wine: created the configuration directory" to that test's
# standard error, which the end-to-end checks reject. So "start" does all of
# that here, on /dev/null, with a persistent server that keeps the background
# processes until "stop". Creating a prefix takes 5 to 10 s.

if(ACTION STREQUAL "start")
  execute_process(
    COMMAND "${WINESERVER}" --persistent
    INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null)
  execute_process(
    COMMAND "${WINE}" cmd /c exit 0
    INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null
    TIMEOUT 180
    RESULT_VARIABLE result)
  if(NOT result STREQUAL "0")
    message(FATAL_ERROR "wine cannot run in $ENV{WINEPREFIX}: ${result}")
  endif()
elseif(ACTION STREQUAL "stop")
  execute_process(
    COMMAND "${WINESERVER}" --kill
    INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null)
  execute_process(
    COMMAND "${WINESERVER}" --wait
    INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null
    TIMEOUT 60)
else()
  message(FATAL_ERROR "ACTION must be start or stop, not \"${ACTION}\"")
endif()
