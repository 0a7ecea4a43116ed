# The APK of the `zarnel` target: Qt's package template overlaid with the
# package source folder android/ (manifest, Java side, resources), the
# packaged logo as the launcher icon, and OpenSSL for TLS. The fonts and
# pictures are Qt resources compiled into the program, as on the desktop.
set(ZARNEL_ANDROID_PACKAGE ${CMAKE_BINARY_DIR}/android-package)
file(GLOB_RECURSE package_files RELATIVE ${CMAKE_SOURCE_DIR}/android CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/android/AndroidManifest.xml
  ${CMAKE_SOURCE_DIR}/android/res/*
  ${CMAKE_SOURCE_DIR}/android/src/*)
foreach(f ${package_files})
  configure_file(${CMAKE_SOURCE_DIR}/android/${f} ${ZARNEL_ANDROID_PACKAGE}/${f} COPYONLY)
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/assets/img/logo.png
  ${ZARNEL_ANDROID_PACKAGE}/res/drawable/icon.png COPYONLY)

# The installer replaces the app only with a package of a higher or equal
# version code: 1.0.27 is 1000027.
string(REPLACE "." ";" version_parts ${ZARNEL_APPV})
list(GET version_parts 0 version_major)
list(GET version_parts 1 version_minor)
list(GET version_parts 2 version_patch)
math(EXPR ZARNEL_ANDROID_VERSION_CODE
  "${version_major} * 1000000 + ${version_minor} * 1000 + ${version_patch}")

set_target_properties(zarnel PROPERTIES
  QT_ANDROID_PACKAGE_SOURCE_DIR ${ZARNEL_ANDROID_PACKAGE}
  QT_ANDROID_PACKAGE_NAME app.zarnel
  QT_ANDROID_MIN_SDK_VERSION 28
  QT_ANDROID_TARGET_SDK_VERSION 34
  QT_ANDROID_VERSION_NAME ${ZARNEL_APPV}
  QT_ANDROID_VERSION_CODE ${ZARNEL_ANDROID_VERSION_CODE})
add_android_openssl_libraries(zarnel)
