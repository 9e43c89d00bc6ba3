# Read by cpack before it packs: without dpkg-shlibdeps the package would lack its library
# dependencies and still be built, so the build stops here and says what to install.
if(CPACK_GENERATOR STREQUAL "DEB")
  find_program(VANDREL_SHLIBDEPS dpkg-shlibdeps)
  if(NOT VANDREL_SHLIBDEPS)
    message(FATAL_ERROR "cpack -G DEB needs dpkg-shlibdeps: apt-get install dpkg-dev")
  endif()
endif()
