# cmake -D OBJDUMP=<objdump> -D WRESTOOL=<wrestool> -D EXE=<program.exe> -D VERSION=<x.y.z>
#       -P exe_imports.cmake
#
# The .exe must run on a bare Windows: it may import only the DLLs every Windows
# has (KERNEL32.dll and msvcrt.dll; ADVAPI32.dll, whose CryptGenRandom seeds
# the stack protector's canary in libssp), so the C++ runtime, libgcc,
# winpthreads and libssp are linked in statically. It ships stripped, without a symbol table, and with
# the resources a Windows program carries: an icon, a manifest, and a version
# resource whose numbers and strings are the project's VERSION.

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
if(NOT imports STREQUAL "ADVAPI32.dll;KERNEL32.dll;msvcrt.dll")
  message(FATAL_ERROR "${EXE} imports ${imports}, expected ADVAPI32.dll;KERNEL32.dll;msvcrt.dll")
endif()

execute_process(COMMAND "${OBJDUMP}" -t "${EXE}" OUTPUT_VARIABLE symbols)
if(NOT symbols MATCHES "no symbols")
  message(FATAL_ERROR "${EXE} carries a symbol table: it is not stripped")
endif()

execute_process(COMMAND "${WRESTOOL}" -l "${EXE}" OUTPUT_VARIABLE resources RESULT_VARIABLE result)
if(NOT result STREQUAL "0")
  message(FATAL_ERROR "${WRESTOOL} cannot read ${EXE}: ${result}")
endif()
# wrestool's numbers: 3 an icon image, 14 the icon group Explorer picks from,
# 16 the version, 24 the manifest.
foreach(type 3 14 16 24)
  if(NOT resources MATCHES "--type=${type} ")
    message(FATAL_ERROR "${EXE} has no resource of type ${type}; it has:\n${resources}")
  endif()
endforeach()
string(REGEX MATCHALL "--type=3 " icons "${resources}")
list(LENGTH icons icon_count)
if(NOT icon_count EQUAL 4)
  message(FATAL_ERROR "${EXE} has ${icon_count} icon images, expected 4 (16, 32, 48, 256 px)")
endif()

function(extract type out)
  set(file "${CMAKE_CURRENT_BINARY_DIR}/exe-resource-${type}.bin")
  execute_process(COMMAND "${WRESTOOL}" -x --raw --type=${type} "${EXE}" OUTPUT_FILE "${file}"
                  RESULT_VARIABLE result)
  if(NOT result STREQUAL "0")
    message(FATAL_ERROR "${WRESTOOL} cannot extract resource type ${type}: ${result}")
  endif()
  set(${out} "${file}" PARENT_SCOPE)
endfunction()

extract(24 manifest_file)
file(READ "${manifest_file}" manifest)
foreach(text "level=\"asInvoker\"" "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}" "version=\"${VERSION}.0\""
             "<longPathAware")
  string(FIND "${manifest}" "${text}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the manifest of ${EXE} lacks ${text}:\n${manifest}")
  endif()
endforeach()

# The strings, in UTF-16: each name is followed by its value.
extract(16 version_file)
file(STRINGS "${version_file}" strings ENCODING UTF-16LE)
foreach(pair "FileVersion=${VERSION}" "ProductVersion=${VERSION}"
             "OriginalFilename=pi-birthday.exe" "ProductName=pi-birthday")
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 name)
  list(GET pair 1 expected)
  list(FIND strings "${name}" at)
  set(actual "(none)")
  if(at GREATER_EQUAL 0)
    math(EXPR at "${at} + 1")
    list(GET strings ${at} actual)
  endif()
  if(NOT actual STREQUAL expected)
    message(FATAL_ERROR "${EXE}: version string ${name} is \"${actual}\", expected \"${expected}\"")
  endif()
endforeach()
# The numbers Explorer shows as "File version": VS_FIXEDFILEINFO, after its
# signature 0xFEEF04BD, holds the version and the file version, then the
# product version, each as two little-endian words of two 16-bit halves.
file(READ "${version_file}" hex HEX)
string(FIND "${hex}" "bd04effe" at)
if(at LESS 0)
  message(FATAL_ERROR "${EXE}: the version resource has no VS_FIXEDFILEINFO")
endif()
# "high.low" of the dword at offset (in hex digits): its two 16-bit halves.
function(dword offset out)
  string(SUBSTRING "${hex}" ${offset} 8 le)
  string(REGEX REPLACE "^(..)(..)(..)(..)$" "0x\\4\\3;0x\\2\\1" halves "${le}")
  list(GET halves 0 high)
  list(GET halves 1 low)
  math(EXPR high "${high}")
  math(EXPR low "${low}")
  set(${out} "${high}.${low}" PARENT_SCOPE)
endfunction()
foreach(field file product)
  if(field STREQUAL "file")
    math(EXPR offset "${at} + 16")
  else()
    math(EXPR offset "${at} + 32")
  endif()
  dword(${offset} major_minor)
  math(EXPR offset "${offset} + 8")
  dword(${offset} patch_build)
  set(actual "${major_minor}.${patch_build}")
  if(NOT actual STREQUAL "${VERSION}.0")
    message(FATAL_ERROR "${EXE}: the fixed ${field} version is ${actual}, expected ${VERSION}.0")
  endif()
endforeach()

message(STATUS "${EXE} imports ${imports}, is stripped, and carries version ${VERSION}, "
               "${icon_count} icon images and a manifest")
