# Dependencies cross-built by scripts/setup into a cache outside the tree.
if(DEFINED ENV{ZENTRI_DEPS_CACHE})
  set(ZENTRI_DEPS_CACHE "$ENV{ZENTRI_DEPS_CACHE}")
elseif(DEFINED ENV{XDG_CACHE_HOME})
  set(ZENTRI_DEPS_CACHE "$ENV{XDG_CACHE_HOME}/zentri360-deps")
else()
  set(ZENTRI_DEPS_CACHE "$ENV{HOME}/.cache/zentri360-deps")
endif()

set(_deps_file "${ZENTRI_DEPS_CACHE}/deps-${ZENTRI_ARCH}.cmake")
if(NOT EXISTS "${_deps_file}")
  message(FATAL_ERROR "Dependencies not built (${_deps_file} missing): run scripts/setup")
endif()
include("${_deps_file}")

# libjpeg-turbo, static with its SIMD code.
add_library(zentri_jpeg STATIC IMPORTED GLOBAL)
set_target_properties(zentri_jpeg PROPERTIES
  IMPORTED_LOCATION "${ZENTRI_JPEG_ROOT}/lib/libjpeg.a"
  INTERFACE_INCLUDE_DIRECTORIES "${ZENTRI_JPEG_ROOT}/include")
add_library(zentri::jpeg ALIAS zentri_jpeg)

# FFmpeg: shared DLLs that the core loads by name at run time. Only its
# headers are needed to build; the DLLs are copied next to the programs.
set(ZENTRI_HAVE_FFMPEG OFF)
if(DEFINED ZENTRI_FFMPEG_ROOT AND EXISTS "${ZENTRI_FFMPEG_ROOT}/include/libavcodec/avcodec.h")
  set(ZENTRI_HAVE_FFMPEG ON)
  add_library(zentri_ffmpeg_headers INTERFACE IMPORTED GLOBAL)
  set_target_properties(zentri_ffmpeg_headers PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${ZENTRI_FFMPEG_ROOT}/include")
  add_library(zentri::ffmpeg_headers ALIAS zentri_ffmpeg_headers)
  file(GLOB ZENTRI_FFMPEG_DLLS "${ZENTRI_FFMPEG_ROOT}/bin/*.dll")
  file(COPY ${ZENTRI_FFMPEG_DLLS} DESTINATION "${CMAKE_BINARY_DIR}/bin")
endif()

# zlib from Debian's mingw package, for stand-ins that deflate.
find_library(ZENTRI_ZLIB NAMES libz.a z REQUIRED)
find_path(ZENTRI_ZLIB_INCLUDE zlib.h REQUIRED)
add_library(zentri_zlib STATIC IMPORTED GLOBAL)
set_target_properties(zentri_zlib PROPERTIES
  IMPORTED_LOCATION "${ZENTRI_ZLIB}"
  INTERFACE_INCLUDE_DIRECTORIES "${ZENTRI_ZLIB_INCLUDE}")
add_library(zentri::zlib ALIAS zentri_zlib)
