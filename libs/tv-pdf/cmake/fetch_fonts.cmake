# Gathers the embedded font faces into OUT_DIR: Lato from Debian's fonts-lato
# (release 2.015, with the larger character set; the npm package holds 1.104),
# the other families from their npm packages.
# Run as: cmake -DOUT_DIR=... -DCACHE_DIR=... -P fetch_fonts.cmake
# Package versions are pinned so every build embeds the same faces.
set(PACKAGES
    "inter@0.4.3|Inter|400Regular,400Regular_Italic,600SemiBold,700Bold"
    "poppins@0.4.1|Poppins|400Regular,400Regular_Italic,600SemiBold,700Bold"
    "noto-sans@0.4.2|NotoSans|400Regular,400Regular_Italic,700Bold"
    "ibm-plex-serif@0.4.1|IBMPlexSerif|400Regular,400Regular_Italic,700Bold"
    "noto-serif@0.4.2|NotoSerif|400Regular,400Regular_Italic,700Bold")

# Debian file name | embedded name
set(SYSTEM_FACES
    "/usr/share/fonts/truetype/lato/Lato-Regular.ttf|Lato_400Regular"
    "/usr/share/fonts/truetype/lato/Lato-Italic.ttf|Lato_400Regular_Italic"
    "/usr/share/fonts/truetype/lato/Lato-Bold.ttf|Lato_700Bold")

file(MAKE_DIRECTORY "${OUT_DIR}" "${CACHE_DIR}")

foreach(entry IN LISTS SYSTEM_FACES)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 src)
  list(GET parts 1 face)
  if(NOT EXISTS "${src}")
    message(FATAL_ERROR "font face missing: ${src} (scripts/install-deps.sh installs fonts-lato)")
  endif()
  file(COPY_FILE "${src}" "${OUT_DIR}/${face}.ttf" ONLY_IF_DIFFERENT)
endforeach()
find_program(NPM npm REQUIRED)

foreach(entry IN LISTS PACKAGES)
  string(REPLACE "|" ";" parts "${entry}")
  string(REPLACE "," ";" parts "${parts}")
  list(GET parts 0 spec)
  list(GET parts 1 prefix)
  string(REPLACE "@" ";" spec_parts "${spec}")
  list(GET spec_parts 0 name)
  list(GET spec_parts 1 version)
  set(tarball "${CACHE_DIR}/expo-google-fonts-${name}-${version}.tgz")
  if(NOT EXISTS "${tarball}")
    execute_process(
      COMMAND "${NPM}" pack --loglevel=error "@expo-google-fonts/${spec}"
              --pack-destination "${CACHE_DIR}"
      WORKING_DIRECTORY "${CACHE_DIR}"
      RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE npm_errors)
    if(rc EQUAL 0 AND NOT EXISTS "${tarball}")
      message(FATAL_ERROR "could not fetch the font package @expo-google-fonts/${spec}: "
                          "npm wrote no ${tarball}")
    elseif(NOT rc EQUAL 0)
      # npm's reason, as npm words it, without its stack trace and error object.
      string(REGEX MATCHALL "npm (error|ERR!) [^ }\n][^\n]*" reason "${npm_errors}")
      if(reason)
        list(JOIN reason "\n" reason)
      else()
        string(STRIP "${npm_errors}" reason)
      endif()
      message(NOTICE "${reason}")
      message(FATAL_ERROR "could not fetch the font package @expo-google-fonts/${spec}: "
                          "npm exited with ${rc} for the reason above")
    endif()
  endif()
  set(unpack "${CACHE_DIR}/${name}-${version}")
  if(NOT EXISTS "${unpack}/package/package.json")
    file(MAKE_DIRECTORY "${unpack}")
    execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xzf "${tarball}"
                    WORKING_DIRECTORY "${unpack}" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "could not unpack ${tarball}")
    endif()
  endif()
  list(LENGTH parts n)
  math(EXPR last "${n} - 1")
  foreach(i RANGE 2 ${last})
    list(GET parts ${i} face)
    set(src "${unpack}/package/${face}/${prefix}_${face}.ttf")
    if(NOT EXISTS "${src}")
      message(FATAL_ERROR "font face missing from the package: ${src}")
    endif()
    file(COPY_FILE "${src}" "${OUT_DIR}/${prefix}_${face}.ttf" ONLY_IF_DIFFERENT)
  endforeach()
endforeach()
file(TOUCH "${OUT_DIR}/fonts.stamp")
