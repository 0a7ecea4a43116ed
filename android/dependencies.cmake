# The phone build's libraries that Qt for Android does not bring: QCoro and
# nlohmann's JSON, the same as the desktop build's Debian packages, built
# from their release sources; and OpenSSL, which Qt's TLS loads at run time
# and which must travel in the package (Qt's "Adding OpenSSL Support for
# Android": KDAB's prebuilt android_openssl). ZARNEL_ANDROID_OPENSSL names a
# local copy of that repository instead of a download.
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

FetchContent_Declare(qcoro
  URL https://github.com/qcoro/qcoro/archive/refs/tags/v0.10.0.tar.gz
  DOWNLOAD_EXTRACT_TIMESTAMP TRUE)
FetchContent_Declare(nlohmann_json
  URL https://github.com/nlohmann/json/releases/download/v3.11.2/json.tar.xz
  DOWNLOAD_EXTRACT_TIMESTAMP TRUE)
if(ZARNEL_ANDROID_OPENSSL)
  FetchContent_Declare(android_openssl SOURCE_DIR ${ZARNEL_ANDROID_OPENSSL})
else()
  FetchContent_Declare(android_openssl
    URL https://github.com/KDAB/android_openssl/archive/refs/heads/master.zip
    DOWNLOAD_EXTRACT_TIMESTAMP TRUE)
endif()
FetchContent_MakeAvailable(qcoro nlohmann_json android_openssl)
include(${android_openssl_SOURCE_DIR}/android_openssl.cmake)

if(NOT COMMAND qcoro_enable_coroutines)
  include(${qcoro_SOURCE_DIR}/qcoro/QCoroMacros.cmake)
endif()
