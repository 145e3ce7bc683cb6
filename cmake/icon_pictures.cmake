# The program's icon is drawn once, as the vector picture src/res/app_icon.svg; every size that
# a desktop or Windows shows is rendered from it with rsvg-convert (librsvg2-bin).
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(ICON_SOURCE ${PROJECT_SOURCE_DIR}/src/res/app_icon.svg)

# Renders the icon at each size into folder/quillmere-SIZE.png and puts the files' paths,
# in the order of the sizes, into the variable named by out.
function(render_icon_pictures out folder)
  set(pictures)
  foreach(size ${ARGN})
    set(picture ${folder}/quillmere-${size}.png)
    add_custom_command(OUTPUT ${picture}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --output ${picture} ${ICON_SOURCE}
      DEPENDS ${ICON_SOURCE}
      COMMENT "Rendering the icon at ${size} px"
      VERBATIM)
    list(APPEND pictures ${picture})
  endforeach()
  set(${out} ${pictures} PARENT_SCOPE)
endfunction()
