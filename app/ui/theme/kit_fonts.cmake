# The kit's typefaces and icon font come from Debian packages (fonts-inter,
# fonts-material-design-icons-iconfont, installed by scripts/setup.sh). They
# are copied into the build tree at configure time and embedded into App as
# resources; nothing binary is committed. A missing file is skipped and the
# kit falls back to the system font.
set(_kivo_font_sources
  /usr/share/fonts/opentype/inter/Inter-Regular.otf
  /usr/share/fonts/opentype/inter/Inter-Medium.otf
  /usr/share/fonts/opentype/inter/Inter-SemiBold.otf
  /usr/share/fonts/opentype/inter/Inter-Bold.otf
  /usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf
  /usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss)
set(_kivo_font_dir ${CMAKE_CURRENT_BINARY_DIR}/kivo_fonts)
set(_kivo_font_files)
foreach(_src IN LISTS _kivo_font_sources)
  if(EXISTS ${_src})
    get_filename_component(_name ${_src} NAME)
    if(_name STREQUAL "_variables.scss")
      set(_name "icon-codepoints.txt")
    endif()
    configure_file(${_src} ${_kivo_font_dir}/${_name} COPYONLY)
    list(APPEND _kivo_font_files ${_kivo_font_dir}/${_name})
  else()
    message(STATUS "Kivo: ${_src} not found; the kit uses the system font instead")
  endif()
endforeach()
if(_kivo_font_files)
  # Uncompressed, so the font database reads them in place (ui/fonts.cpp).
  qt_add_resources(App kivo_fonts PREFIX "/kivo/fonts" BASE ${_kivo_font_dir} FILES ${_kivo_font_files}
                   OPTIONS --no-compress)
endif()
