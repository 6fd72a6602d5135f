# check-paths: fails, naming each file, line and path, when a comment, a doc
# or a tool's configuration names a file of the repository that does not
# exist, or a tree under build/ that no preset makes
# (cmake/scripts/CheckPaths.cmake says what counts as a path). Not part of
# `all`; the lint preset builds it. It reads the sources at each build, so a
# file moved or renamed is seen at once.

add_custom_target(
  check-paths
  COMMAND "${CMAKE_COMMAND}" -D "SOURCE=${PROJECT_SOURCE_DIR}" -P
          "${PROJECT_SOURCE_DIR}/cmake/scripts/CheckPaths.cmake"
  COMMENT "Checking the paths that the comments, docs and tools' configurations name"
  VERBATIM)
