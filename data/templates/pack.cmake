# Writes one template archive: the files named in LIST, relative to ROOT, as a 7z archive at OUTPUT.
# The archive is written beside OUTPUT first and renamed over it, so a failed run leaves no half
# archive that a later build would take as up to date.
#
#   cmake -DROOT=<folder> -DLIST=<file with one name a line> -DOUTPUT=<archive> -P pack.cmake

foreach(var ROOT LIST OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "pack.cmake: ${var} is required")
  endif()
endforeach()

get_filename_component(out_dir "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${out_dir}")
set(temp "${OUTPUT}.tmp")
file(REMOVE "${temp}")

file(SIZE "${LIST}" list_size)
if(list_size GREATER 0)
  set(work_dir "${ROOT}")
else()
  set(work_dir "${out_dir}")  # ROOT may not exist; the archive is empty
endif()
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E tar cf "${temp}" --format=7zip "--files-from=${LIST}"
  WORKING_DIRECTORY "${work_dir}"
  RESULT_VARIABLE status
  ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  file(REMOVE "${temp}")
  message(FATAL_ERROR "packing ${OUTPUT} failed: ${errors}")
endif()
file(RENAME "${temp}" "${OUTPUT}")
