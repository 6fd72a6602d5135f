# cmake -D SOURCE=<dir> -P CheckPaths.cmake
#
# Fails, naming each file, line and path, when a comment, a doc or a tool's
# configuration under SOURCE names a file of the repository that does not
# exist. What counts as a path, so that words with a slash in them
# ("and/or", "wine/qemu") are never taken for one:
# - a run of the characters of a path ([A-Za-z0-9_.+*<>/-]) whose first
#   component is one of SOURCE's top-level folders (src/, tests/, cmake/, ...;
#   a leading "*/", a cppcheck suppression's "any folder", is dropped) or a
#   folder beside the file that names it (release/exe_elf.cmake in
#   tests/CMakeLists.txt), and which ends in a file name with an extension
#   that starts with a letter (src/main.cpp) or in a slash (tests/e2e/); it
#   must exist. With a <placeholder> in it (cmake/toolchains/<triple>.cmake)
#   a file must match; with a glob (src/*_win32.cpp), the folder before it
#   must exist. `${PROJECT_SOURCE_DIR}/`, `${sourceDir}/` and `$PWD/` in front
#   count as SOURCE, `${CMAKE_CURRENT_SOURCE_DIR}/` and the like as the file's
#   folder; a path after any other variable, with a leading slash or starting
#   at "./", is not the repository's.
# - under build/, what the build makes, only the tree is checked: build/<tree>
#   must be the binary directory of a preset in CMakePresets.json or one of the
#   few trees that scripts make (kOtherTrees).
# - in Markdown, a link's target without a scheme, relative to the document.
# Build trees (build*/), .git and the binary data (data/, fuzz/corpus/, icons)
# are not read.

cmake_minimum_required(VERSION 3.25)

if(NOT IS_DIRECTORY "${SOURCE}")
  message(FATAL_ERROR "CheckPaths.cmake: -D SOURCE=<dir> names the repository to check")
endif()

# What build/ holds that no preset names: CI's logs, the release's downloads,
# the Debian 13 root of tests/system/trixie.cmake and its copies, the scratch
# folder of bench/start_to_answer.sh, and the digit file of the single tree
# that the older commits of BENCHMARKS.md's measurements built.
set(kOtherTrees ci release trixie trixie.app trixie.readme start-to-answer.XXXXXX pi.txt)

file(READ "${SOURCE}/CMakePresets.json" presets)
string(JSON count LENGTH "${presets}" configurePresets)
math(EXPR last "${count} - 1")
set(trees ${kOtherTrees})
foreach(i RANGE ${last})
  string(JSON dir ERROR_VARIABLE none GET "${presets}" configurePresets ${i} binaryDir)
  if(dir MATCHES "^\\$\\{sourceDir\\}/build/([^/]+)$")
    list(APPEND trees "${CMAKE_MATCH_1}")
  endif()
endforeach()

# Each top-level folder is globbed on its own, so that the build trees, which
# a build may be changing as this runs, are never walked.
file(GLOB tops LIST_DIRECTORIES true RELATIVE "${SOURCE}" "${SOURCE}/*" "${SOURCE}/.*")
list(FILTER tops EXCLUDE REGEX "^(build.*|\\.git|\\.|\\.\\.)$")
set(folders "")
set(files "")
foreach(top IN LISTS tops)
  if(IS_DIRECTORY "${SOURCE}/${top}")
    list(APPEND folders "${top}")
    file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE "${SOURCE}" "${SOURCE}/${top}/*")
    list(APPEND files ${found})
  else()
    list(APPEND files "${top}")
  endif()
endforeach()
list(FILTER files EXCLUDE REGEX "^(data|fuzz/corpus)/")
list(FILTER files EXCLUDE REGEX "\\.(ico|zst|png|gz|zip|deb)$")

# exists(<path> <out>): whether <path>, relative to SOURCE, names a file or
# folder. A <placeholder> stands for one name, and at least one must match; a
# glob (a "*") is a pattern that may match nothing yet, as a build's
# GLOB_RECURSE for the files to come, so only the folder before it must exist.
function(exists path out)
  if(path MATCHES "<")
    string(REGEX REPLACE "<[^>]*>" "*" pattern "${path}")
    string(REGEX REPLACE "/$" "" pattern "${pattern}")
    file(GLOB found LIST_DIRECTORIES true "${SOURCE}/${pattern}")
    if(found)
      set(${out} TRUE PARENT_SCOPE)
    else()
      set(${out} FALSE PARENT_SCOPE)
    endif()
  elseif(path MATCHES "[*]")
    string(REGEX REPLACE "[^/]*[*].*$" "" folder "${path}")
    if(IS_DIRECTORY "${SOURCE}/${folder}")
      set(${out} TRUE PARENT_SCOPE)
    else()
      set(${out} FALSE PARENT_SCOPE)
    endif()
  elseif(EXISTS "${SOURCE}/${path}")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

set(dangling 0)
set(checked 0)
foreach(file IN LISTS files)
  file(READ "${SOURCE}/${file}" text)
  # The list commands split at ";" and group at "[" and "]", none of which a
  # path holds; a Markdown link's "](" is kept as a word of its own.
  string(REPLACE "](" " @link@(" flat "${text}")
  string(REGEX REPLACE "[][;]" " " flat "${flat}")
  string(REPLACE "\${PROJECT_SOURCE_DIR}/" " " flat "${flat}")
  string(REPLACE "\${CMAKE_SOURCE_DIR}/" " " flat "${flat}")
  string(REPLACE "\${sourceDir}/" " " flat "${flat}")
  string(REPLACE "$PWD/" " " flat "${flat}")
  foreach(here CMAKE_CURRENT_SOURCE_DIR CMAKE_CURRENT_LIST_DIR CMAKE_CURRENT_FUNCTION_LIST_DIR)
    string(REPLACE "\${${here}}/" " " flat "${flat}")
  endforeach()
  get_filename_component(dir "${file}" DIRECTORY)
  string(REGEX MATCHALL "[A-Za-z0-9_.+*<>/-]*/[A-Za-z0-9_.+*<>/-]*" words "${flat}")
  set(paths "")
  foreach(word IN LISTS words)
    string(REGEX REPLACE "^\\*/" "" word "${word}")
    string(REGEX REPLACE "[.]+$" "" word "${word}")
    if(NOT word MATCHES "^([^/]+)/(.*)$")
      continue()
    endif()
    set(top "${CMAKE_MATCH_1}")
    set(rest "${CMAKE_MATCH_2}")
    if(top STREQUAL "build")
      if(rest MATCHES "^([^/<*]+)(/|$)")
        list(APPEND paths "build/${CMAKE_MATCH_1}")
      endif()
    elseif(NOT word MATCHES "(\\.[A-Za-z][A-Za-z0-9]*|/)$")
      continue()
    elseif(top IN_LIST folders)
      list(APPEND paths "${word}")
    elseif(dir AND NOT top MATCHES "^[.][.]?$" AND IS_DIRECTORY "${SOURCE}/${dir}/${top}")
      list(APPEND paths "${dir}/${word}")
    endif()
  endforeach()
  if(file MATCHES "\\.md$")
    string(REGEX MATCHALL "@link@\\([^)#: ]+[)#]" links "${flat}")
    foreach(link IN LISTS links)
      string(REGEX REPLACE "^@link@\\((.*).$" "\\1" link "${link}")
      if(dir)
        set(link "${dir}/${link}")
      endif()
      list(APPEND paths "${link}")
    endforeach()
  endif()
  list(REMOVE_DUPLICATES paths)
  foreach(path IN LISTS paths)
    math(EXPR checked "${checked} + 1")
    if(path MATCHES "^build/([^/]+)$")
      if(CMAKE_MATCH_1 IN_LIST trees)
        continue()
      endif()
      set(why "no preset's tree")
    else()
      exists("${path}" found)
      if(found)
        continue()
      endif()
      set(why "no such file")
    endif()
    # The first line that names it, for the message; a link as it is written.
    set(written "${path}")
    string(LENGTH "${dir}/" length)
    string(SUBSTRING "${path}" 0 ${length} start)
    if(dir AND start STREQUAL "${dir}/")
      string(SUBSTRING "${path}" ${length} -1 written)
    endif()
    string(FIND "${text}" "${written}" at)
    set(line "?")
    if(at GREATER_EQUAL 0)
      string(SUBSTRING "${text}" 0 ${at} before)
      string(REGEX MATCHALL "\n" breaks "${before}")
      list(LENGTH breaks line)
      math(EXPR line "${line} + 1")
    endif()
    message("${file}:${line}: ${path}: ${why}")
    math(EXPR dangling "${dangling} + 1")
  endforeach()
endforeach()

list(LENGTH files file_count)
if(dangling GREATER 0)
  message(FATAL_ERROR "${dangling} dangling paths in ${file_count} files")
endif()
message(STATUS "${checked} paths in ${file_count} files, none dangling")
