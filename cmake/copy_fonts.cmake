# cmake -DCACHE=<fetched fonts> -DDEST=<data/fonts> -P copy_fonts.cmake
file(GLOB _fetched ${CACHE}/*.ttf)
file(GLOB _inter /usr/share/fonts/opentype/inter/Inter-*.otf)
file(GLOB _manrope /usr/share/fonts/truetype/manrope/Manrope-*.ttf)
set(_others
  /usr/share/texmf/fonts/opentype/public/lm-math/latinmodern-math.otf
  /usr/share/fonts/truetype/noto/NotoSansMono-Regular.ttf
  /usr/share/fonts/truetype/noto/NotoSansMono-Bold.ttf)
if(NOT _fetched OR NOT _inter OR NOT _manrope)
  message(FATAL_ERROR "Fonts are missing: run scripts/setup.sh first")
endif()
foreach(_f ${_others})
  if(NOT EXISTS ${_f})
    message(FATAL_ERROR "Font ${_f} is missing: run scripts/setup.sh first")
  endif()
endforeach()
file(MAKE_DIRECTORY ${DEST})
# Copies keep the time stamps, so unchanged fonts are skipped.
file(COPY ${_fetched} ${_inter} ${_manrope} ${_others} DESTINATION ${DEST})
file(COPY /usr/share/texmf/fonts/opentype/public/lm/lmroman10-regular.otf DESTINATION ${DEST}/../mathfonts)
