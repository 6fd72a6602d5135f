# cmake -D DEB=<pi-birthday_<version>_amd64.deb> -D ROOT11=<absolute dir> -D ROOT13=<absolute dir>
#       -D DEBOOTSTRAP=<debootstrap> -D CHROOT=<chroot> -D DPKG_DEB=<dpkg-deb>
#       -D DRIVER=<pi-e2e> -P deb_install.cmake
#
# The release's Debian package as a user of Debian 11 (bullseye) and of Debian 13
# (trixie) gets it: in a copy of each minbase root, dpkg -i installs it, the
# program answers 20000619 from PATH as the end-to-end driver (a test tree's
# pi-e2e) holds it to (both roots at once, so the two runs cost one pause), both man pages are there and read as man pages, and
# dpkg --purge removes it and every file and folder it brought. The roots are
# made by debootstrap where missing (DebianRoot.cmake) and kept: pass those of
# the other tests to make none. Where no root can be made (not root, no
# debootstrap, no network), the script says SKIPPED and why, and succeeds.

cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/modules/DebianRoot.cmake")

foreach(input DEB ROOT11 ROOT13 DEBOOTSTRAP CHROOT DPKG_DEB DRIVER)
  if(NOT ${input})
    message(FATAL_ERROR "-D ${input}=... is missing")
  endif()
endforeach()

# What the package brings, as paths in a root: ./usr/bin/pi-birthday and the rest.
execute_process(COMMAND "${DPKG_DEB}" --contents "${DEB}" OUTPUT_VARIABLE contents
                COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL " \\./[^\n]*" paths "${contents}")
list(TRANSFORM paths REPLACE "^ \\./" "/")
list(TRANSFORM paths REPLACE "/$" "")
list(FILTER paths EXCLUDE REGEX "^$")
foreach(page /usr/bin/pi-birthday /usr/share/man/man1/pi-birthday.1.gz
             /usr/share/man/zh_CN/man1/pi-birthday.1.gz /usr/share/doc/pi-birthday/copyright)
  if(NOT page IN_LIST paths)
    message(FATAL_ERROR "${DEB} holds no ${page}")
  endif()
endforeach()

# in_root(<run> <log variable> <command>...): <command> in the root <run>, with a
# clean environment; stops where it fails.
function(in_root run log)
  execute_process(
    COMMAND "${CHROOT}" "${run}" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin
            DEBIAN_FRONTEND=noninteractive ${ARGN}
    OUTPUT_VARIABLE out
    ERROR_VARIABLE out
    RESULT_VARIABLE result)
  if(NOT result STREQUAL "0")
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "in ${run}: ${command}: ${result}\n${out}")
  endif()
  set(${log} "${out}" PARENT_SCOPE)
endfunction()

set(runs "")
foreach(release "bullseye;11;${ROOT11}" "trixie;13;${ROOT13}")
  list(GET release 0 suite)
  list(GET release 1 version)
  list(GET release 2 root)
  debian_root_make("${root}" ${suite} ${version} skip DEBOOTSTRAP "${DEBOOTSTRAP}" CHROOT
                   "${CHROOT}")
  if(skip)
    message("SKIPPED: ${skip}")
    return()
  endif()
  # A copy, so that the kept root stays as debootstrap made it.
  set(run "${root}.deb-install")
  debian_root_remove("${run}")
  execute_process(COMMAND cp -a "${root}" "${run}" COMMAND_ERROR_IS_FATAL ANY)
  set(before_${version} "")
  foreach(path IN LISTS paths)
    if(EXISTS "${run}${path}")
      list(APPEND before_${version} "${path}")
    endif()
  endforeach()
  file(COPY_FILE "${DEB}" "${run}/pi-birthday.deb")
  in_root("${run}" log dpkg -i /pi-birthday.deb)
  file(REMOVE "${run}/pi-birthday.deb")
  file(STRINGS "${run}/etc/debian_version" found LIMIT_COUNT 1)
  message(STATUS "installed in Debian ${found}")
  list(APPEND runs "${run}")
  set(before_${run} ${before_${version}})
endforeach()

# Both runs side by side, each the driver's birthday case, its output kept.
set(script "")
foreach(run IN LISTS runs)
  string(APPEND script
         "( '${DRIVER}' --case birthday -- '${CHROOT}' '${run}' /usr/bin/env -i PATH=/usr/bin:/bin"
         " pi-birthday >'${run}.out' 2>&1; echo $? >'${run}.status' ) &\n")
endforeach()
execute_process(COMMAND sh -c "${script}wait" COMMAND_ERROR_IS_FATAL ANY)

foreach(run IN LISTS runs)
  file(READ "${run}.out" out)
  file(STRINGS "${run}.status" status)
  file(REMOVE "${run}.out" "${run}.status")
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "in ${run}, pi-birthday from PATH:\n${out}")
  endif()
  string(STRIP "${out}" out)
  message(STATUS "in ${run}: pi-birthday from PATH: ${out}")

  foreach(page man1 zh_CN/man1)
    in_root("${run}" text gzip -dc /usr/share/man/${page}/pi-birthday.1.gz)
    if(NOT text MATCHES "^\\.TH PI-BIRTHDAY 1 ")
      message(FATAL_ERROR "in ${run}: /usr/share/man/${page}/pi-birthday.1.gz is no man page")
    endif()
  endforeach()

  in_root("${run}" log dpkg --purge pi-birthday)
  foreach(path IN LISTS paths)
    if(path IN_LIST before_${run})
      if(NOT EXISTS "${run}${path}")
        message(FATAL_ERROR "in ${run}: dpkg --purge pi-birthday removed ${path}, "
                            "which was there before")
      endif()
    elseif(EXISTS "${run}${path}" OR IS_SYMLINK "${run}${path}")
      message(FATAL_ERROR "in ${run}: ${path} is left after dpkg --purge pi-birthday")
    endif()
  endforeach()
  file(GLOB left "${run}/var/lib/dpkg/info/pi-birthday.*")
  if(left)
    message(FATAL_ERROR "in ${run}: dpkg's records are left: ${left}")
  endif()
  message(STATUS "in ${run}: the man pages were there; dpkg --purge left none of its files")
  debian_root_remove("${run}")
endforeach()
