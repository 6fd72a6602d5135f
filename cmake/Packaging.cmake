# The download: on Windows a ZIP holding pi-birthday.exe and a short text on how
# to use it (cpack, or the "windows" workflow), named
# pi-birthday-<version>-win64.zip; elsewhere a tarball of what cmake --install
# puts in place.

if(WIN32)
  install(FILES "${PROJECT_SOURCE_DIR}/packaging/README-windows.txt" DESTINATION .
          RENAME README.txt)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR TGZ)
endif()
set(CPACK_PACKAGE_VENDOR "pi-birthday")
include(CPack)
