# The release archives, made by `cpack` in a build directory from what
# cmake/install.cmake installs: a .tar.gz to unpack anywhere and a .deb that
# installs under /usr. Build them from the release preset: a package of the
# sanitizer build would depend on the sanitizers' runtimes.
set(CPACK_PACKAGE_NAME tessarune)
set(CPACK_PACKAGE_VENDOR "Tessarune developers")
set(CPACK_PACKAGE_CONTACT "Tessarune developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "The Tessarune character-picker module for LightWave 3D Layout, built for Linux, with the tessarune command: a headless stand-in for Layout that loads scenes, plays session scripts, renders the editor panel, exports, checks and previews pickers, and serves a session to a browser page.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_GENERATOR TGZ DEB)
set(CPACK_PACKAGE_FILE_NAME tessarune-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_NAME tessarune)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tessarune developers")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The font the panels are drawn with: found on the system at run time.
set(TESSARUNE_DEB_DATA_DEPENDS "fonts-dejavu-core")
find_program(TESSARUNE_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TESSARUNE_DPKG_SHLIBDEPS)
  # The libraries' packages as dpkg-shlibdeps reads them from the binaries;
  # CPack adds them to the ones named here.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${TESSARUNE_DEB_DATA_DEPENDS}")
else()
  # Debian 12's packages of the libraries the command and module link.
  message(STATUS "dpkg-shlibdeps not found: the .deb names its libraries' Debian 12 packages")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "${TESSARUNE_DEB_DATA_DEPENDS}, libc6 (>= 2.34), libstdc++6 (>= 12), libgcc-s1 (>= 3.0), libfreetype6 (>= 2.10.1), libfontconfig1 (>= 2.12.6), libpng16-16 (>= 1.6.2), libxml2 (>= 2.9.0), zlib1g (>= 1:1.1.4), libcpp-httplib0.11")
endif()

include(CPack)
