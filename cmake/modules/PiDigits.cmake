# pi_add_digits(<target> DIR <folder> ARCHIVE <file.tar.zst> [FILE <file>]
#               [COMPUTE <bool>] [GENERATOR <target> [TAR <GNU tar>] [ZSTD <zstd>]])
#
# Makes <target> stand for the verified digit file that src/pi_digits.S embeds,
# and writes whatever it makes (the digits unpacked or computed, their stamps
# and the archive packed again) into DIR.
# Its properties say where it is, for whatever needs the digits:
#   PI_DIGITS_PATH     the digit file
#   PI_DIGITS_STAMP    a file that exists only once PI_DIGITS_PATH has passed
#                      every check of pi_verify_digits, so anything that embeds
#                      or reads the digits depends on the stamp, never on the
#                      bare file
#   PI_DIGIT_COUNT     how many digits it holds (PiDigitsExpected.cmake)
#   PI_DIGITS_ARCHIVE  ARCHIVE where this tree unpacks the digits from it, else
#                      empty
#
# The digits come from FILE where one is named; else, with COMPUTE, from
# GENERATOR (the digit generator) in this tree; else from ARCHIVE, unpacked with
# CMake's own archive support (0.2 s) into DIR. They are never computed
# unasked: with a GENERATOR, a tree that unpacks ARCHIVE gets the target
# digits-proof, which computes the digits and compares them with ARCHIVE's (the
# digits workflow), and digits-archive, which packs them again with TAR and ZSTD
# (cmake/scripts/PackDigits.cmake says which it needs where they are missing).

include("${CMAKE_CURRENT_LIST_DIR}/PiDigitsExpected.cmake")

function(pi_add_digits target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DIR;ARCHIVE;FILE;COMPUTE;GENERATOR;TAR;ZSTD" "")
  if(NOT arg_DIR)
    message(FATAL_ERROR "pi_add_digits(${target}): DIR, the folder for the digits, is missing")
  endif()
  set(dir "${arg_DIR}")
  set(archive "${arg_ARCHIVE}")
  set(computed "${dir}/pi-computed.txt")
  if(arg_GENERATOR)
    # The generator writes a temporary file and renames it into place, so an
    # interrupted run never leaves a short file that would pass for complete.
    add_custom_command(
      OUTPUT "${computed}"
      COMMAND ${arg_GENERATOR} --digits ${PI_DIGIT_COUNT} --output "${computed}"
      DEPENDS ${arg_GENERATOR}
      COMMENT
        "Computing ${PI_DIGIT_COUNT_TEXT} digits of pi (25 to 35 s on 15 cores, 60 to 110 s on 2, 2 to 3 min on 1)"
      USES_TERMINAL VERBATIM)
  elseif(arg_COMPUTE)
    message(FATAL_ERROR "${target}: COMPUTE needs a GENERATOR")
  endif()

  set(unpacked "")
  if(arg_FILE)
    get_filename_component(digits "${arg_FILE}" ABSOLUTE)
    if(NOT EXISTS "${digits}")
      message(FATAL_ERROR "PI_DIGITS_FILE names ${digits}, which does not exist: name a digit file "
                          "that does (`cmake --workflow --preset digits` computes "
                          "build/digits/pi-computed.txt), or leave PI_DIGITS_FILE empty to have "
                          "this tree unpack data/pi.txt.tar.zst")
    endif()
  elseif(arg_COMPUTE)
    set(digits "${computed}")
  else()
    if(NOT EXISTS "${archive}")
      message(FATAL_ERROR "${archive}, the digits this build embeds, is missing: restore it with "
                          "`git checkout -- data/pi.txt.tar.zst`, or compute the digits instead "
                          "by configuring with -D PI_DIGITS_COMPUTE=ON (needs GMP and FLINT, "
                          "25 s to 3 min)")
    endif()
    set(digits "${dir}/pi.txt")
    set(unpacked "${archive}")
    add_custom_command(
      OUTPUT "${digits}"
      COMMAND "${CMAKE_COMMAND}" -D "ARCHIVE=${archive}" -D "OUTPUT=${digits}" -P
              "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../scripts/UnpackDigits.cmake"
      DEPENDS "${archive}" "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../scripts/UnpackDigits.cmake"
      COMMENT "Unpacking ${PI_DIGIT_COUNT_TEXT} digits of pi from ${archive}"
      VERBATIM)
  endif()

  set(stamp "${dir}/pi.txt.verified")
  set(verify "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../scripts/VerifyDigits.cmake"
             "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/PiDigitsVerify.cmake"
             "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/PiDigitsExpected.cmake")
  add_custom_command(
    OUTPUT "${stamp}"
    COMMAND "${CMAKE_COMMAND}" -D "DIGITS=${digits}" -D "STAMP=${stamp}" -P
            "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../scripts/VerifyDigits.cmake"
    DEPENDS "${digits}" ${verify}
    COMMENT "Verifying ${digits}"
    VERBATIM)
  add_custom_target(${target} DEPENDS "${stamp}")
  set_target_properties(
    ${target} PROPERTIES PI_DIGITS_PATH "${digits}" PI_DIGITS_STAMP "${stamp}"
                         PI_DIGIT_COUNT ${PI_DIGIT_COUNT} PI_DIGITS_ARCHIVE "${unpacked}")

  if(NOT arg_GENERATOR)
    return()
  endif()
  # The digits workflow's proof: the computed digits pass every check on their
  # own and are byte for byte the archive's. A tree that embeds FILE neither
  # proves nor verifies the generator's digits, so it packs none.
  if(arg_COMPUTE)
    set(packed_after ${target})
  elseif(unpacked)
    set(proof "${dir}/pi-computed.proven")
    add_custom_command(
      OUTPUT "${proof}"
      COMMAND "${CMAKE_COMMAND}" -D "COMPUTED=${computed}" -D "SHIPPED=${digits}"
              -D "STAMP=${proof}" -P "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../scripts/ProveDigits.cmake"
      DEPENDS "${computed}" "${stamp}" "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../scripts/ProveDigits.cmake"
              ${verify}
      COMMENT "Comparing the computed digits with ${archive}"
      VERBATIM)
    add_custom_target(digits-proof DEPENDS "${proof}")
    set(packed_after digits-proof)
  else()
    return()
  endif()

  # The archive packed again from proven digits (or, where it is missing, from
  # digits computed and verified in this tree), as it was first packed.
  add_custom_target(
    digits-archive
    COMMAND "${CMAKE_COMMAND}" -D "DIGITS=${computed}" -D "OUTPUT=${dir}/pi.txt.tar.zst"
            -D "TAR=${arg_TAR}" -D "ZSTD=${arg_ZSTD}" -D "SHIPPED=${archive}" -P
            "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../scripts/PackDigits.cmake"
    COMMENT "Packing the digits into ${dir}/pi.txt.tar.zst (zstd -19: 90 s on 15 cores)"
    USES_TERMINAL VERBATIM)
  add_dependencies(digits-archive ${packed_after})
endfunction()
