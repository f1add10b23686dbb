# The configuration screen's pictures (drawn by pictures/make_config_pictures.py
# into png/config): "cfgbg.yip" with its 92 frames at their places, "cfgbg.msk"
# with the background's alpha and one alpha per frame after it, and the three
# pages' button masks. Included by pictures.cmake before CHIP.ARC is packed.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${HS_PICTURE_SRC}/config/frames.txt)
file(STRINGS ${HS_PICTURE_SRC}/config/frames.txt config_lines)
set(config_pictures)
set(config_masks)
foreach(line ${config_lines})
  string(REPLACE " " ";" parts "${line}")
  list(GET parts 0 name)
  list(GET parts 1 x)
  list(GET parts 2 y)
  list(APPEND config_pictures config/${name}.png@${x},${y})
  list(APPEND config_masks config/${name}_m.png@${x},${y})
endforeach()
hs_demo_container(cfgbg.yip ${config_pictures})
hs_demo_container(cfgbg.msk MASK ${config_masks})
foreach(page 1 2 3)
  hs_demo_container(cfg_p${page}m.msk MASK config/ids${page}.png)
endforeach()
