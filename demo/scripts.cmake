# The demo's scenario scripts: every scripts/*.hsa is assembled by hstool into
# a compiled script, and all of them are packed into KEL.ARC with the table of
# text colour names.
file(GLOB HS_DEMO_SCRIPT_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/scripts/*.hsa)
set(HS_DEMO_SCRIPT_DIR ${CMAKE_CURRENT_BINARY_DIR}/scripts)
file(MAKE_DIRECTORY ${HS_DEMO_SCRIPT_DIR})

set(HS_DEMO_SCRIPTS)
foreach(source ${HS_DEMO_SCRIPT_SOURCES})
  get_filename_component(base ${source} NAME_WE)
  set(compiled ${HS_DEMO_SCRIPT_DIR}/${base}.ysc)
  add_custom_command(
    OUTPUT ${compiled}
    COMMAND hstool asm ${source} ${compiled}
    DEPENDS ${source} hstool
    COMMENT "Assembling script ${base}"
    VERBATIM)
  list(APPEND HS_DEMO_SCRIPTS ${compiled})
endforeach()

hs_demo_archive(KEL.ARC "the demo scripts and colour names" ${HS_DEMO_SCRIPTS}
                ${CMAKE_CURRENT_SOURCE_DIR}/txtcolor.def)
