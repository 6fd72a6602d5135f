# cmake -D MAP=<the program's link map> -D OWN=<dir>;... -D PROGRAM=<the executable>
#       -D DPKG_QUERY=<dpkg-query> -D OUT=<dir> -P WriteNotices.cmake
#
# The notices of what the program links statically, found from the link itself:
# every library and start-up object file that GNU ld's map (-Map) says it took
# a part of, the Debian package that owns that file (dpkg-query -S), and that
# package's copyright file, as installed when the release is made. So the
# notices follow the toolchain's packages when they change, and name nothing
# the link did not use. Writes to OUT:
#   notices.txt    what the program carries and each package's copyright file;
#   NOTICES.txt    notices.txt and the full text of every licence under
#                  /usr/share/common-licenses that it refers to, for systems
#                  that have no such folder (an archive's NOTICES.txt);
#   built-using    the source packages and their versions, as a .deb's
#                  Built-Using field names them.
# Files under an OWN folder (its sources, its build tree) are the program's own. Stops where a file the link
# used belongs to no package, or a package's copyright file is missing.

cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/../modules/RequireTools.cmake")
require_tools("Finding the notices of the libraries linked" DPKG_QUERY)
if(NOT EXISTS "${MAP}")
  message(FATAL_ERROR "${MAP} is missing: the link writes it; remove the program "
                      "(${PROGRAM}) and build again")
endif()
get_filename_component(PROGRAM "${PROGRAM}" NAME)
file(READ "${MAP}" map)

# The archives the link took members of: GNU ld lists each member at the start
# of a line, "archive(member)", in the map's first part, before the sections it
# discarded.
string(FIND "${map}" "\nDiscarded input sections" end)
string(SUBSTRING "${map}" 0 ${end} members)
string(REGEX MATCHALL "\n[^ \n(][^\n(]*\\(" archives "\n${members}")
list(TRANSFORM archives REPLACE "^\n(.*)\\($" "\\1")
# The object files it loaded whole (start-up code, the program's own): each a
# LOAD line; archives among them count only through their members above.
string(REGEX MATCHALL "\nLOAD [^\n]+" loaded "${map}")
list(TRANSFORM loaded REPLACE "^\nLOAD " "")
list(FILTER loaded EXCLUDE REGEX "\\.a$|^(linker stubs|dll stuff)$")

# The files that are not the program's own, each as dpkg may know it: the path
# the linker used, without its "..", and where symbolic links (merged /usr)
# make that another, the real path, with and without its /usr.
set(used "")
foreach(file IN LISTS archives loaded)
  # A relative path is the build's own: the compiler driver names the
  # toolchain's libraries and start-up files by absolute paths.
  if(NOT IS_ABSOLUTE "${file}")
    continue()
  endif()
  cmake_path(NORMAL_PATH file)
  set(own FALSE)
  foreach(dir IN LISTS OWN)
    cmake_path(IS_PREFIX dir "${file}" NORMALIZE in_dir)
    if(in_dir)
      set(own TRUE)
    endif()
  endforeach()
  if(NOT own)
    list(APPEND used "${file}")
  endif()
endforeach()
list(REMOVE_DUPLICATES used)
list(SORT used)
if(NOT used)
  message(FATAL_ERROR "${MAP} names no library: is it GNU ld's map of a link?")
endif()
set(candidates "")
foreach(file IN LISTS used)
  file(REAL_PATH "${file}" real)
  set(names_${file} "${file}" "${real}")
  foreach(name "${file}" "${real}")
    if(name MATCHES "^/usr(/.*)$")
      list(APPEND names_${file} "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES names_${file})
  list(APPEND candidates ${names_${file}})
endforeach()

# dpkg-query -S fails where any one name is unknown; the names it knows it
# prints all the same, one line each: "package[:arch][, package...]: path".
execute_process(
  COMMAND "${DPKG_QUERY}" -S ${candidates}
  OUTPUT_VARIABLE owners
  ERROR_QUIET)
string(REGEX MATCHALL "[^\n]+" owners "${owners}")
foreach(line IN LISTS owners)
  if(line MATCHES "^diversion ")
    continue()
  endif()
  if(line MATCHES "^(.+): (/.+)$")
    set(path "${CMAKE_MATCH_2}")
    string(REPLACE ", " ";" packages "${CMAKE_MATCH_1}")
    list(TRANSFORM packages REPLACE ":[^:]+$" "")
    set(owner_${path} "${packages}")
  endif()
endforeach()

set(packages "")
foreach(file IN LISTS used)
  set(owner "")
  foreach(name IN LISTS names_${file})
    if(DEFINED owner_${name})
      set(owner "${owner_${name}}")
      break()
    endif()
  endforeach()
  if(NOT owner)
    message(FATAL_ERROR "The link of ${PROGRAM} used ${file}, which no Debian package "
                        "owns, so its notice cannot be found: link with the toolchain's "
                        "Debian packages")
  endif()
  get_filename_component(base "${file}" NAME)
  foreach(package IN LISTS owner)
    list(APPEND files_${package} "${base}")
    list(APPEND packages "${package}")
  endforeach()
endforeach()
list(REMOVE_DUPLICATES packages)
list(SORT packages)

execute_process(
  COMMAND "${DPKG_QUERY}" -W "-f=\${Package}\t\${Version}\t\${source:Package}\t\${source:Version}\n"
          ${packages}
  OUTPUT_VARIABLE versions
  RESULT_VARIABLE result)
if(NOT result STREQUAL "0")
  message(FATAL_ERROR "dpkg-query -W ${packages}: ${result}")
endif()
string(REGEX MATCHALL "[^\n]+" versions "${versions}")
foreach(line IN LISTS versions)
  string(REPLACE "\t" ";" fields "${line}")
  list(GET fields 0 package)
  list(GET fields 1 version_${package})
  list(GET fields 2 source_${package})
  list(GET fields 3 source_version_${package})
endforeach()

# One notice per copyright file: the GCC runtime's packages share one text.
set(texts "")
set(built_using "")
foreach(package IN LISTS packages)
  set(copyright "/usr/share/doc/${package}/copyright")
  if(NOT EXISTS "${copyright}")
    list(JOIN files_${package} ", " files)
    message(FATAL_ERROR "${copyright} is missing; ${PROGRAM} links files of ${package} "
                        "(${files}), whose notice it must carry: "
                        "apt-get install --reinstall ${package} (with /usr/share/doc kept: "
                        "see path-exclude in /etc/dpkg/dpkg.cfg.d)")
  endif()
  file(READ "${copyright}" text)
  string(SHA256 key "${text}")
  if(NOT key IN_LIST texts)
    list(APPEND texts ${key})
    set(text_${key} "${text}")
    set(packages_${key} "")
    set(files_${key} "")
  endif()
  list(APPEND packages_${key} "${package} ${version_${package}}")
  list(APPEND files_${key} ${files_${package}})
  list(APPEND built_using "${source_${package}} (= ${source_version_${package}})")
endforeach()
list(REMOVE_DUPLICATES built_using)
list(SORT built_using)

string(REPEAT "=" 78 rule)
set(heads "")
set(bodies "")
foreach(key IN LISTS texts)
  list(JOIN packages_${key} ", " names)
  list(REMOVE_DUPLICATES files_${key})
  list(SORT files_${key})
  list(JOIN files_${key} " " files)
  string(APPEND heads "- ${names}:\n    ${files}\n")
  string(APPEND bodies "${rule}\n${names}\n${rule}\n\n${text_${key}}\n")
endforeach()

# CONCAT, not a list: the notices hold semicolons.
string(
  CONCAT notices
         "${PROGRAM} is linked statically: it carries the parts it uses of the libraries\n"
         "below, each under its own terms. The files of the Debian packages its link\n"
         "took parts of:\n\n${heads}\n"
         "The notices that follow are those packages' copyright files. Where one puts a\n"
         "part under the GNU Lesser General Public License: the program itself is free\n"
         "software under the MIT licence, and its build links it again from its source,\n"
         "so that you may relink it with a modified library, as that licence asks.\n\n"
         "${bodies}")

# The licences the notices refer to by their Debian path, each once.
string(REGEX MATCHALL "/usr/share/common-licenses/[A-Za-z0-9+-]+([.][A-Za-z0-9+-]+)*" refs
             "${notices}")
list(REMOVE_DUPLICATES refs)
list(SORT refs)
set(licenses "")
set(seen "")
foreach(ref IN LISTS refs)
  if(NOT EXISTS "${ref}")
    message(FATAL_ERROR "The notices refer to ${ref}, which is missing: "
                        "apt-get install --reinstall base-files")
  endif()
  file(REAL_PATH "${ref}" real)
  if(real IN_LIST seen)
    continue()
  endif()
  list(APPEND seen "${real}")
  file(READ "${real}" text)
  string(APPEND licenses "${rule}\n${real}\n${rule}\n\n${text}\n")
endforeach()

file(MAKE_DIRECTORY "${OUT}")
file(WRITE "${OUT}/notices.txt" "${notices}")
file(WRITE "${OUT}/NOTICES.txt"
     "${notices}${rule}\nThe licences the notices refer to by their path on a Debian system\n"
     "${rule}\n\n${licenses}")
list(JOIN built_using ", " built_using)
file(WRITE "${OUT}/built-using" "${built_using}")
message(STATUS "${PROGRAM} carries parts of: ${packages}")
