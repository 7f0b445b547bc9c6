# Run by CPack on the staged files before they are packed: takes from the executable, as
# dh_strip does, the compiler's comment and note sections that a plain strip leaves.
file(GLOB_RECURSE executables "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/*")
foreach(executable ${executables})
  execute_process(
    COMMAND ${CPACK_KV_STRIP} --remove-section=.comment --remove-section=.note ${executable}
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot strip ${executable}")
  endif()
endforeach()
