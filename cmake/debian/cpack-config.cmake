# CPack project config file, read for each generator. CPack's DEB generator
# puts the project's summary before each package's own description, so that
# every package would share one synopsis; each package's description here
# carries its own synopsis as its first line instead.
if(CPACK_GENERATOR STREQUAL "DEB")
  unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
endif()
