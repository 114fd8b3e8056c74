# Run by cpack after the install into its staging directory and before it
# makes the archive (CPACK_PRE_BUILD_SCRIPTS): every directory of the
# archive is 0755, the top one that cpack made among them.
file(GLOB_RECURSE directories LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(dir IN ITEMS "${CPACK_TEMPORARY_DIRECTORY}" ${directories})
  if(IS_DIRECTORY "${dir}")
    file(CHMOD "${dir}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE
         OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
