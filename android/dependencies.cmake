# The phone build's libraries that Qt for Android does not bring: QCoro and
# nlohmann's JSON, the same as the desktop build's Debian packages, built
# from their release sources; and OpenSSL, which Qt's TLS loads at run time
# and which must travel in the package (Qt's "Adding OpenSSL Support for
# Android": KDAB's prebuilt android_openssl).
include(FetchContent)

set(BUILD_TESTING OFF CACHE BOOL "" FORCE)
set(QCORO_BUILD_EXAMPLES OFF CACHE BOOL "" FORCE)
set(QCORO_WITH_QTDBUS OFF CACHE BOOL "" FORCE)
set(QCORO_WITH_QTWEBSOCKETS OFF CACHE BOOL "" FORCE)
set(QCORO_WITH_QTQUICK OFF CACHE BOOL "" FORCE)
set(QCORO_WITH_QML OFF CACHE BOOL "" FORCE)
set(QCORO_WITH_QTTEST OFF CACHE BOOL "" FORCE)
set(USE_QT_VERSION 6 CACHE STRING "" FORCE)
set(JSON_BuildTests OFF CACHE BOOL "" FORCE)
set(JSON_Install OFF CACHE BOOL "" FORCE)

# Nothing is downloaded unchecked: each library comes from a local copy the
# builder checked (ZARNEL_ANDROID_<NAME> names its folder), or from its
# pinned release archive verified against the SHA-256 the builder gives
# (ZARNEL_ANDROID_<NAME>_SHA256, from the release's published checksum).
# OpenSSL's prebuilt libraries have no release archive, only a moving
# branch, so they always come from a local copy.
function(zarnel_android_dependency name url)
  string(TOUPPER ${name} upper)
  if(ZARNEL_ANDROID_${upper})
    FetchContent_Declare(${name} SOURCE_DIR ${ZARNEL_ANDROID_${upper}})
  elseif(url AND ZARNEL_ANDROID_${upper}_SHA256)
    FetchContent_Declare(${name} URL ${url} URL_HASH SHA256=${ZARNEL_ANDROID_${upper}_SHA256}
      DOWNLOAD_EXTRACT_TIMESTAMP TRUE)
  else()
    message(FATAL_ERROR "Set ZARNEL_ANDROID_${upper} to a checked copy of ${name}"
      " or ZARNEL_ANDROID_${upper}_SHA256 to the digest of ${url} (docs/android.md)")
  endif()
endfunction()
zarnel_android_dependency(qcoro https://github.com/qcoro/qcoro/archive/refs/tags/v0.10.0.tar.gz)
zarnel_android_dependency(nlohmann_json
  https://github.com/nlohmann/json/releases/download/v3.11.2/json.tar.xz)
zarnel_android_dependency(android_openssl "")
FetchContent_MakeAvailable(qcoro nlohmann_json android_openssl)
include(${android_openssl_SOURCE_DIR}/android_openssl.cmake)

if(NOT COMMAND qcoro_enable_coroutines)
  include(${qcoro_SOURCE_DIR}/qcoro/QCoroMacros.cmake)
endif()
