# cmake -D ACTION=start|stop -D WINE=<wine> -D WINESERVER=<wineserver> -P WineServer.cmake
#
# Starts or stops the wine server of the prefix named by WINEPREFIX, for the
# tests that run the cross-built program. Every process wine starts in the
# background (the server, services.exe, winedevice.exe, explorer.exe) inherits
# the standard streams of the process that made it needed, and CTest waits for a
# test's streams to close: started from a test, they would hold that test open
# until the last one ends. So "start" makes them all here, on /dev/null, with a
# persistent server that keeps them until "stop". The first start in a build
# tree also creates the prefix, which takes 5 to 10 s.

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
