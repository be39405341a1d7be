# Install-time helper: installs a model settings file that users and the
# label format tools change (rc, function, paper information and imaging area
# files) without replacing a copy already in place. A kept file gets the new
# defaults beside it as "<name>.default".
# Both names go into the install manifest: file(INSTALL) records what it
# writes only in this function's scope, and a kept file is part of the
# installation although this run did not write it.

function(label_install_keep src dest_dir)
  get_filename_component(name "${src}" NAME)
  # file(INSTALL) puts DESTDIR before the destination itself; the test for an
  # existing file has to do the same.
  set(installed "$ENV{DESTDIR}${dest_dir}/${name}")
  set(mode PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  if(EXISTS "${installed}" OR IS_SYMLINK "${installed}")
    message(STATUS "Keeping: ${installed} (new defaults in ${name}.default)")
    # Never write through whatever stands at the .default name.
    file(REMOVE "${installed}.default")
    file(INSTALL "${src}" DESTINATION "${dest_dir}" RENAME "${name}.default" ${mode})
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${dest_dir}/${name}")
  else()
    # New defaults of an earlier install are stale beside a fresh file.
    file(REMOVE "${installed}.default")
    file(INSTALL "${src}" DESTINATION "${dest_dir}" ${mode})
  endif()
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()
