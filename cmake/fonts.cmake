# Copies every font the program registers at start into data/fonts. The copy
# runs at build time, so fonts fetched after the first configure arrive too.
if(DEFINED ENV{PLUMWICK_FONT_CACHE})
  set(PLUMWICK_FONT_CACHE $ENV{PLUMWICK_FONT_CACHE})
elseif(DEFINED ENV{XDG_CACHE_HOME})
  set(PLUMWICK_FONT_CACHE $ENV{XDG_CACHE_HOME}/plumwick/fonts)
else()
  set(PLUMWICK_FONT_CACHE $ENV{HOME}/.cache/plumwick/fonts)
endif()

add_custom_target(fonts ALL
  COMMAND ${CMAKE_COMMAND} -DCACHE=${PLUMWICK_FONT_CACHE} -DDEST=${PLUMWICK_DATA_DIR}/fonts
    -P ${CMAKE_CURRENT_LIST_DIR}/copy_fonts.cmake
  COMMENT "Copying the fonts into data/fonts" VERBATIM)
