# Run at install time, by `cmake --install` and by cpack, once before the
# install rules (TOTAL_REPORT_DIRECTORIES_STEP "before") and once after them
# ("after"): gives each directory that this install made the mode 0755,
# whatever the installer's umask. CMake makes the directories that it
# installs into with the umask applied, even where
# CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS asks otherwise, so under
# umask 077 a new prefix would be the installer's alone. A directory that
# was there before, such as a home's ~/.local, keeps its mode.
#
# TOTAL_REPORT_INSTALL_DIRECTORIES names every directory that the rules
# install into, relative to the prefix or absolute, as install() takes them.
# It runs in the scope of the install script, which keeps the list of new
# directories from one step to the other. The install script sets no
# policies of its own: this file's are those of the project's minimum.

cmake_policy(PUSH)
cmake_policy(VERSION 3.25)
if(TOTAL_REPORT_DIRECTORIES_STEP STREQUAL "before")
  set(TOTAL_REPORT_NEW_DIRECTORIES "")
  foreach(dir IN LISTS TOTAL_REPORT_INSTALL_DIRECTORIES)
    if(NOT IS_ABSOLUTE "${dir}")
      set(dir "${CMAKE_INSTALL_PREFIX}/${dir}")
    endif()
    # The prefix may be relative, which the install takes from the working
    # directory.
    cmake_path(ABSOLUTE_PATH dir NORMALIZE)
    set(dir "$ENV{DESTDIR}${dir}")
    # The directory and each of its parents that is not there yet.
    while(NOT IS_DIRECTORY "${dir}" AND NOT dir IN_LIST TOTAL_REPORT_NEW_DIRECTORIES)
      list(APPEND TOTAL_REPORT_NEW_DIRECTORIES "${dir}")
      cmake_path(GET dir PARENT_PATH parent)
      if(parent STREQUAL dir)
        break()
      endif()
      set(dir "${parent}")
    endwhile()
  endforeach()
elseif(TOTAL_REPORT_DIRECTORIES_STEP STREQUAL "after")
  foreach(dir IN LISTS TOTAL_REPORT_NEW_DIRECTORIES)
    if(IS_DIRECTORY "${dir}")
      file(CHMOD "${dir}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE
           OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    endif()
  endforeach()
else()
  message(FATAL_ERROR "TOTAL_REPORT_DIRECTORIES_STEP is \"${TOTAL_REPORT_DIRECTORIES_STEP}\", "
                      "not \"before\" or \"after\"")
endif()
cmake_policy(POP)
