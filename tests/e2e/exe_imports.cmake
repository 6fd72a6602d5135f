# cmake -D OBJDUMP=<objdump> -D EXE=<program.exe> -P exe_imports.cmake
#
# The .exe must run on a bare Windows: it may import only the DLLs every Windows
# has (KERNEL32.dll and msvcrt.dll), so the C++ runtime, libgcc and winpthreads
# are linked in statically. It ships stripped, without a symbol table.

execute_process(COMMAND "${OBJDUMP}" -p "${EXE}" OUTPUT_VARIABLE headers RESULT_VARIABLE result)
if(NOT result STREQUAL "0")
  message(FATAL_ERROR "${OBJDUMP} cannot read ${EXE}: ${result}")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" lines "${headers}")
set(imports "")
foreach(line IN LISTS lines)
  string(REPLACE "DLL Name: " "" dll "${line}")
  list(APPEND imports "${dll}")
endforeach()
list(SORT imports CASE INSENSITIVE)
if(NOT imports STREQUAL "KERNEL32.dll;msvcrt.dll")
  message(FATAL_ERROR "${EXE} imports ${imports}, expected KERNEL32.dll;msvcrt.dll")
endif()

execute_process(COMMAND "${OBJDUMP}" -t "${EXE}" OUTPUT_VARIABLE symbols)
if(NOT symbols MATCHES "no symbols")
  message(FATAL_ERROR "${EXE} carries a symbol table: it is not stripped")
endif()
message(STATUS "${EXE} imports ${imports} and is stripped")
