# Read by cpack for each package it makes: the Debian package installs
# under /usr; the source archive holds the sources as they lie.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()
