# cmake --install: the program and its data folder under lib/plumwick (the
# program loads data/app.so beside itself), a link in bin, the desktop file
# the PDF-default check reads (applications/plumwick.desktop, whose Exec names
# the program by its real path) and the icon.
set(_dir lib/plumwick)
install(TARGETS plumwick RUNTIME DESTINATION ${_dir})
install(TARGETS app LIBRARY DESTINATION ${_dir}/data)
install(DIRECTORY ${PLUMWICK_DATA_DIR}/fonts DESTINATION ${_dir}/data)
install(FILES ${CMAKE_SOURCE_DIR}/assets/plumwick.svg DESTINATION share/icons/hicolor/scalable/apps)
# The prefix is known only at install time (cmake --install --prefix).
install(CODE "
  set(_program \"\${CMAKE_INSTALL_PREFIX}/${_dir}/plumwick\")
  file(WRITE \"${CMAKE_BINARY_DIR}/plumwick.desktop\" \"[Desktop Entry]
Type=Application
Name=Plumwick
Exec=\\\"\${_program}\\\" %f
Icon=plumwick
Terminal=false
Categories=Office;Education;
MimeType=application/pdf;
\")
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
  file(CREATE_LINK ../${_dir}/plumwick \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/plumwick\" SYMBOLIC)
  message(STATUS \"Installing: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/plumwick\")
")
install(FILES ${CMAKE_BINARY_DIR}/plumwick.desktop DESTINATION share/applications)
