# cmake -D SOURCE=<git work tree> -D ROOT=<absolute dir> [-D RUN=app|readme]
#       -P trixie.cmake
#
# The documentation followed on Debian 13 (trixie) as on a fresh machine, on a
# clean clone of SOURCE's commit in a minbase root, with the birthday 20000619
# on standard input and with warnings as errors, as in CI's other builds, so
# that g++ 14 finds nothing either. The commands are read from the clone, so
# the documentation is what is tested, whatever it says. Two runs, in a copy
# of the root (ROOT.<run>) that starts from a bare system; RUN picks one, and
# without it both run, one after the other:
#   app     the program alone as the quick start promises it: only g++, cmake
#           and ninja-build installed, then the Quick start block's `app` line.
#   readme  the Prerequisites block (BUILDING.md's, or README.md's where
#           BUILDING.md has none), then the whole Quick start block (README.md):
#           every test must pass but those that skip themselves in a chroot.
# Both at once go on in the app run's copy: a user who built the program alone
# and then installs the prerequisites follows the same blocks, and the app
# tree is then already built. The program must answer 20000619 in each.
#
# The minbase root is made once by debootstrap from its default mirror
# (DebianRoot.cmake) and kept at ROOT; the packages a run downloaded move into
# ROOT's apt cache for the next run. A run that passes removes its copy; one
# that fails keeps it, with each block's output in ROOT.<run>/<block>.log.
# Where no root can be made or entered, the script says SKIPPED and why, and
# succeeds.

cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/modules/DebianRoot.cmake")
find_program(DEBOOTSTRAP debootstrap PATHS /usr/sbin /sbin)
find_program(CHROOT chroot PATHS /usr/sbin /sbin)
find_program(UNSHARE unshare)
find_program(GIT git)

if(NOT DEFINED RUN)
  set(RUN app readme)
endif()
foreach(run IN LISTS RUN)
  if(NOT run MATCHES "^(app|readme)$")
    message(FATAL_ERROR "RUN names \"${run}\": the runs are app and readme")
  endif()
endforeach()

set(why "")
if(NOT GIT)
  set(why "needs git, to clone the commit")
endif()
if(NOT why)
  debian_root_make("${ROOT}" trixie 13 why DEBOOTSTRAP "${DEBOOTSTRAP}" CHROOT "${CHROOT}")
endif()
# The build needs /proc, mounted in a mount namespace of the run's own: it goes
# away with the last process in it, however the run ends.
if(NOT why)
  execute_process(COMMAND "${UNSHARE}" --mount true RESULT_VARIABLE allowed OUTPUT_QUIET
                  ERROR_QUIET)
  if(NOT UNSHARE OR NOT allowed STREQUAL "0")
    set(why "no mount namespace can be made here, to mount /proc in the root")
  endif()
endif()
if(why)
  message("SKIPPED: ${why}")
  return()
endif()

execute_process(COMMAND "${GIT}" -C "${SOURCE}" rev-parse HEAD OUTPUT_VARIABLE commit
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(clone /root/pi-birthday)

# doc_block(<file> <heading> <out>): the first ```sh block after the heading
# `## <heading>` in the clone's <file>; <out> is empty where <file> has no such
# heading.
function(doc_block file heading out)
  set(${out} "" PARENT_SCOPE)
  if(NOT EXISTS "${file}")
    return()
  endif()
  file(READ "${file}" text)
  string(FIND "${text}" "\n## ${heading}\n" at)
  if(at LESS 0)
    return()
  endif()
  string(SUBSTRING "${text}" ${at} -1 text)
  string(FIND "${text}" "\n```sh\n" begin)
  # The next heading, searched for past this one's leading line feed.
  string(SUBSTRING "${text}" 1 -1 rest)
  string(FIND "${rest}" "\n## " next)
  if(begin LESS 0 OR (next GREATER_EQUAL 0 AND begin GREATER next))
    message(FATAL_ERROR "${file}'s section \"${heading}\" has no sh block")
  endif()
  math(EXPR begin "${begin} + 7")
  string(SUBSTRING "${text}" ${begin} -1 text)
  string(FIND "${text}" "\n```" end)
  string(SUBSTRING "${text}" 0 ${end} block)
  set(${out} "${block}\n" PARENT_SCOPE)
endfunction()

# root_run(<run> <name> <script> <log var>): runs <script> with sh -e in the
# root copy <run> as its root user, in the clone, with the birthday on standard
# input; its output goes to <run>/<name>.log, which <log var> is set to.
function(root_run run name script log)
  file(WRITE "${run}/${name}.sh" "exec 2>&1\nset -ex\ncd ${clone}\n${script}")
  file(WRITE "${run}/birthday" "20000619\n")
  message(STATUS "in the Debian 13 root: ${name}, logged to ${run}/${name}.log")
  execute_process(
    COMMAND
      "${UNSHARE}" --mount sh -c "mount -t proc proc \"$0/proc\" && exec \"$@\"" "${run}"
      "${CHROOT}" "${run}" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
      HOME=/root CI=true DEBIAN_FRONTEND=noninteractive sh /${name}.sh
    INPUT_FILE "${run}/birthday"
    OUTPUT_FILE "${run}/${name}.log"
    RESULT_VARIABLE result)
  file(READ "${run}/${name}.log" text)
  if(NOT result STREQUAL "0")
    string(LENGTH "${text}" size)
    math(EXPR tail "${size} - 4000")
    if(tail GREATER 0)
      string(SUBSTRING "${text}" ${tail} -1 text)
    endif()
    message(FATAL_ERROR "${name} failed in ${run} (${result}); "
                        "the end of ${run}/${name}.log:\n${text}")
  endif()
  set(${log} "${text}" PARENT_SCOPE)
endfunction()

# root_copy(<run>): a fresh copy of ROOT at <run>, with a clone of the commit
# in it whose build trees are to keep warnings as errors.
function(root_copy run)
  debian_root_remove("${run}")
  execute_process(COMMAND cp -a "${ROOT}" "${run}" COMMAND_ERROR_IS_FATAL ANY)
  # A clone, not a copy of the work tree: only what is committed, no build tree.
  execute_process(COMMAND "${GIT}" clone --quiet --no-checkout "${SOURCE}" "${run}${clone}"
                  COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND "${GIT}" -C "${run}${clone}" checkout --quiet --detach "${commit}"
                  COMMAND_ERROR_IS_FATAL ANY)
  # The documented commands configure build/app and build/test with the presets;
  # a cache made beforehand adds what CI builds with and a user's first build
  # does not.
  foreach(tree build/app build/test)
    file(WRITE "${run}${clone}/${tree}/CMakeCache.txt" "CMAKE_COMPILE_WARNING_AS_ERROR:BOOL=ON\n")
  endforeach()
endfunction()

# check_answer(<run> <log>): the program's answer to 20000619 is in <log>.
function(check_answer run log)
  set(answer "20000619 存在\n位置 57847645\n")
  string(FIND "${log}" "${answer}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the program did not answer 20000619 as expected; see ${run}")
  endif()
  message(STATUS "the program answered:\n${answer}")
endfunction()

# root_done(<run> <log> <trees>...): checks the answer in <log> and that each
# of the clone's build <trees> kept warnings as errors, moves the downloaded
# packages into ROOT's cache and removes the copy.
function(root_done run log)
  check_answer("${run}" "${log}")
  foreach(tree IN LISTS ARGN)
    file(STRINGS "${run}${clone}/${tree}/CMakeCache.txt" werror
         REGEX "^CMAKE_COMPILE_WARNING_AS_ERROR:BOOL=ON$")
    if(NOT werror)
      message(FATAL_ERROR "${tree} did not keep warnings as errors")
    endif()
  endforeach()
  foreach(tool "g++ --version" "cmake --version")
    separate_arguments(tool)
    execute_process(COMMAND "${CHROOT}" "${run}" ${tool} OUTPUT_VARIABLE version)
    string(REGEX MATCH "^[^\n]*" version "${version}")
    message(STATUS "in the Debian 13 root: ${version}")
  endforeach()
  file(GLOB debs "${run}/var/cache/apt/archives/*.deb")
  foreach(deb IN LISTS debs)
    get_filename_component(name "${deb}" NAME)
    file(RENAME "${deb}" "${ROOT}/var/cache/apt/archives/${name}")
  endforeach()
  debian_root_remove("${run}")
endfunction()

if("app" IN_LIST RUN)
  # What the README promises the program alone needs, and nothing else.
  set(run "${ROOT}.app")
  root_copy("${run}")
  doc_block("${run}${clone}/README.md" "Quick start" quick_start)
  string(REGEX MATCH "[^\n]*--preset app[^\n]*" app_line "${quick_start}")
  if(NOT app_line)
    message(FATAL_ERROR "README.md's Quick start has no line with `--preset app`:\n${quick_start}")
  endif()
  root_run("${run}" packages "apt-get update && apt-get install -y g++ cmake ninja-build\n" log)
  root_run("${run}" app-line "${app_line}\n" log)
  if("readme" IN_LIST RUN)
    check_answer("${run}" "${log}")
  else()
    root_done("${run}" "${log}" build/app)
  endif()
  message(STATUS "the Quick start's app line passed in Debian 13 with g++, cmake and ninja-build")
endif()

if("readme" IN_LIST RUN)
  if(NOT "app" IN_LIST RUN)
    set(run "${ROOT}.readme")
    root_copy("${run}")
  endif()
  # BUILDING.md holds the prerequisites where it has them; before it did,
  # README.md held them.
  doc_block("${run}${clone}/BUILDING.md" "Prerequisites" prerequisites)
  set(prerequisites_file BUILDING.md)
  if(NOT prerequisites)
    doc_block("${run}${clone}/README.md" "Prerequisites" prerequisites)
    set(prerequisites_file README.md)
  endif()
  if(NOT prerequisites MATCHES "apt-get update && apt-get install -y ")
    message(FATAL_ERROR "no Prerequisites block that installs with apt-get in BUILDING.md or "
                        "README.md:\n${prerequisites}")
  endif()
  doc_block("${run}${clone}/README.md" "Quick start" quick_start)
  if(NOT quick_start)
    message(FATAL_ERROR "README.md has no Quick start section")
  endif()
  root_run("${run}" prerequisites "${prerequisites}" log)
  root_run("${run}" quick-start "${quick_start}" log)

  # CTest counts a skip as a pass; only the tests that cannot run in a chroot may.
  string(REGEX MATCHALL "[^ \n]+ \\(Skipped\\)" skipped "${log}")
  list(TRANSFORM skipped REPLACE " \\(Skipped\\)" "")
  list(REMOVE_ITEM skipped e2e-digit-file-hidden e2e-bullseye)
  if(skipped)
    message(FATAL_ERROR "skipped in the Debian 13 root: ${skipped}")
  endif()
  # A case that needs what the root lacks (a terminal, where it has no devpts;
  # qemu-user) is registered disabled: named here, so that the log says what
  # the root left out.
  string(REGEX MATCHALL "[0-9]+ - [^ \n]+ \\(Disabled\\)" disabled "${log}")
  list(TRANSFORM disabled REPLACE "^[0-9]+ - ([^ ]+) \\(Disabled\\)$" "\\1")
  if(disabled)
    list(JOIN disabled ", " disabled)
    message(STATUS "not run in the Debian 13 root, each for a need it lacks: ${disabled}")
  endif()
  string(REGEX MATCH "[0-9]+% tests passed[^\n]*" summary "${log}")
  if(NOT summary)
    message(FATAL_ERROR "the Quick start ran no tests; see ${run}/quick-start.log")
  endif()
  message(STATUS "the tests: ${summary}")
  root_done("${run}" "${log}" build/app build/test)
  message(STATUS "${prerequisites_file}'s Prerequisites and README.md's Quick start passed in "
                 "Debian 13")
endif()
