# Copies every font the program registers at start into data/fonts.
if(DEFINED ENV{PLUMWICK_FONT_CACHE})
  set(PLUMWICK_FONT_CACHE $ENV{PLUMWICK_FONT_CACHE})
elseif(DEFINED ENV{XDG_CACHE_HOME})
  set(PLUMWICK_FONT_CACHE $ENV{XDG_CACHE_HOME}/plumwick/fonts)
else()
  set(PLUMWICK_FONT_CACHE $ENV{HOME}/.cache/plumwick/fonts)
endif()

file(GLOB _fetched ${PLUMWICK_FONT_CACHE}/*.ttf)
file(GLOB _inter /usr/share/fonts/opentype/inter/Inter-*.otf)
file(GLOB _manrope /usr/share/fonts/truetype/manrope/Manrope-*.ttf)
set(_others
  /usr/share/texmf/fonts/opentype/public/lm-math/latinmodern-math.otf
  /usr/share/fonts/truetype/noto/NotoSansMono-Regular.ttf
  /usr/share/fonts/truetype/noto/NotoSansMono-Bold.ttf)
if(NOT _fetched OR NOT _inter OR NOT _manrope)
  message(FATAL_ERROR "Fonts are missing: run scripts/setup.sh first")
endif()
foreach(_f ${_fetched} ${_inter} ${_manrope} ${_others})
  if(NOT EXISTS ${_f})
    message(FATAL_ERROR "Font ${_f} is missing: run scripts/setup.sh first")
  endif()
  file(COPY ${_f} DESTINATION ${PLUMWICK_DATA_DIR}/fonts)
endforeach()
