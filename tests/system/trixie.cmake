# cmake -D SOURCE=<git work tree> -D ROOT=<absolute dir> -P trixie.cmake
#
# The README followed on Debian 13 (trixie) as on a fresh machine: in a minbase
# root, runs the README's Prerequisites block and then its Quick start block on
# a clean clone of SOURCE's commit, with the birthday 20000619 on standard
# input, and with warnings as errors, as in CI's other builds, so that g++ 14
# finds nothing either. The program must answer, and every test must pass but
# those that skip themselves in a chroot. The blocks are read from the clone's
# README, so the README is what is tested, whatever it says.
#
# The minbase root is made once by debootstrap from its default mirror
# (DebianRoot.cmake) and kept at ROOT. Each run works in a copy of it, ROOT.run,
# so that every run starts from a bare system; the packages the copy downloaded
# move into ROOT's apt cache for the next run. Where no root can be made or
# entered, the script says SKIPPED and why, and succeeds.

include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/DebianRoot.cmake")
find_program(DEBOOTSTRAP debootstrap PATHS /usr/sbin /sbin)
find_program(CHROOT chroot PATHS /usr/sbin /sbin)
find_program(UNSHARE unshare)
find_program(GIT git)

set(why "")
if(NOT GIT)
  set(why "needs git, to clone the commit")
endif()
if(NOT why)
  debian_root_make("${ROOT}" trixie 13 why)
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

set(run "${ROOT}.run")
debian_root_remove("${run}")
execute_process(COMMAND cp -a "${ROOT}" "${run}" COMMAND_ERROR_IS_FATAL ANY)

# A clone, not a copy of the work tree: only what is committed, no build tree.
execute_process(COMMAND "${GIT}" -C "${SOURCE}" rev-parse HEAD OUTPUT_VARIABLE commit
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(clone /root/pi-birthday)
execute_process(COMMAND "${GIT}" clone --quiet --no-checkout "${SOURCE}" "${run}${clone}"
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${GIT}" -C "${run}${clone}" checkout --quiet --detach "${commit}"
                COMMAND_ERROR_IS_FATAL ANY)
# The README's commands configure build/ with the presets; a cache made
# beforehand adds what CI builds with and a user's first build does not.
file(WRITE "${run}${clone}/build/CMakeCache.txt" "CMAKE_COMPILE_WARNING_AS_ERROR:BOOL=ON\n")

# The first ```sh block after the heading `## <heading>`.
function(readme_block heading out)
  file(READ "${run}${clone}/README.md" readme)
  string(FIND "${readme}" "\n## ${heading}\n" at)
  if(at LESS 0)
    message(FATAL_ERROR "the README has no section \"${heading}\"")
  endif()
  string(SUBSTRING "${readme}" ${at} -1 readme)
  string(FIND "${readme}" "\n```sh\n" begin)
  # The next heading, searched for past this one's leading line feed.
  string(SUBSTRING "${readme}" 1 -1 rest)
  string(FIND "${rest}" "\n## " next)
  if(begin LESS 0 OR (next GREATER_EQUAL 0 AND begin GREATER next))
    message(FATAL_ERROR "the README's section \"${heading}\" has no sh block")
  endif()
  math(EXPR begin "${begin} + 7")
  string(SUBSTRING "${readme}" ${begin} -1 readme)
  string(FIND "${readme}" "\n```" end)
  string(SUBSTRING "${readme}" 0 ${end} block)
  set(${out} "${block}\n" PARENT_SCOPE)
endfunction()

# Runs `script` with sh -e in the root as its root user, in the clone, with the
# birthday on standard input; its output goes to ROOT.run/<name>.log, which
# `log` is set to.
function(run_in_root name script log)
  file(WRITE "${run}/${name}.sh" "exec 2>&1\nset -ex\ncd ${clone}\n${script}")
  file(WRITE "${run}/birthday" "20000619\n")
  message(STATUS "in the Debian 13 root: the README's ${name} block, logged to ${run}/${name}.log")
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
    message(FATAL_ERROR "the README's ${name} block failed in ${run} (${result}); "
                        "the end of ${run}/${name}.log:\n${text}")
  endif()
  set(${log} "${text}" PARENT_SCOPE)
endfunction()

readme_block("Prerequisites" prerequisites)
if(NOT prerequisites MATCHES "apt-get update && apt-get install -y ")
  message(FATAL_ERROR "the README's Prerequisites block installs nothing with apt-get:\n"
                      "${prerequisites}")
endif()
run_in_root(prerequisites "${prerequisites}" log)
readme_block("Quick start" quick_start)
run_in_root(quick-start "${quick_start}" log)

set(answer "20000619 存在\n位置 57847645\n")
string(FIND "${log}" "${answer}" at)
if(at LESS 0)
  message(FATAL_ERROR "the program did not answer 20000619 as expected; see ${run}/quick-start.log")
endif()
message(STATUS "the program answered:\n${answer}")
file(STRINGS "${run}${clone}/build/CMakeCache.txt" werror
     REGEX "^CMAKE_COMPILE_WARNING_AS_ERROR:BOOL=ON$")
if(NOT werror)
  message(FATAL_ERROR "the build did not keep warnings as errors")
endif()
# CTest counts a skip as a pass; only the tests that cannot run in a chroot may.
string(REGEX MATCHALL "[^ \n]+ \\(Skipped\\)" skipped "${log}")
list(TRANSFORM skipped REPLACE " \\(Skipped\\)" "")
list(REMOVE_ITEM skipped e2e-digit-file-hidden e2e-bullseye)
if(skipped)
  message(FATAL_ERROR "skipped in the Debian 13 root: ${skipped}")
endif()
string(REGEX MATCH "[0-9]+% tests passed[^\n]*" summary "${log}")
message(STATUS "the tests: ${summary}")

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
message(STATUS "the README's blocks passed in Debian 13")
