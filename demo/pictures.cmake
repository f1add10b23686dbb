# The demo's system pictures and masks (what game start-up loads), the message
# window skins, and the small data files beside them. Sources: the PNGs in
# pictures/png, drawn by pictures/make_pictures.py. Every picture and mask goes
# into CHIP.ARC, the archive the picture-archive choice names for these names.
# Other demo parts may add members to CHIP.ARC by appending file paths to
# HS_DEMO_CHIP_MEMBERS before this file is included.
set(HS_PICTURE_SRC ${CMAKE_CURRENT_SOURCE_DIR}/pictures/png)
set(HS_PICTURE_OUT ${CMAKE_CURRENT_BINARY_DIR}/pictures)
file(MAKE_DIRECTORY ${HS_PICTURE_OUT})
if(NOT DEFINED HS_DEMO_CHIP_MEMBERS)
  set(HS_DEMO_CHIP_MEMBERS)
endif()

# hs_demo_picture_command(OUT_NAME yip|yap FLAG FRAME...): the command that
# writes one container; FRAME is a PNG under png/, optionally followed by @X,Y
# for its place over frame 1; FLAG ("" or --mask) goes to hstool.
function(hs_demo_picture_command out_name format flag)
  set(frames)
  set(deps)
  foreach(frame ${ARGN})
    string(REGEX REPLACE "@.*$" "" file ${frame})
    list(APPEND frames ${HS_PICTURE_SRC}/${frame})
    list(APPEND deps ${HS_PICTURE_SRC}/${file})
  endforeach()
  add_custom_command(
    OUTPUT ${HS_PICTURE_OUT}/${out_name}
    COMMAND hstool ${format} from-png ${HS_PICTURE_OUT}/${out_name} ${frames} ${flag}
    DEPENDS ${deps} hstool
    COMMENT "Picture ${out_name}"
    VERBATIM)
endfunction()

# hs_demo_container(OUT_NAME [MASK] FRAME...): a picture or mask of CHIP.ARC.
function(hs_demo_container out_name)
  set(args ${ARGN})
  set(mask_flag "")
  list(FIND args MASK mask_at)
  if(NOT mask_at EQUAL -1)
    list(REMOVE_AT args ${mask_at})
    set(mask_flag --mask)
  endif()
  hs_demo_picture_command(${out_name} yip "${mask_flag}" ${args})
  set(HS_DEMO_CHIP_MEMBERS ${HS_DEMO_CHIP_MEMBERS} ${HS_PICTURE_OUT}/${out_name} PARENT_SCOPE)
endfunction()

# Sprite sheets, icons and full-screen pictures, each with its mask.
foreach(name clkwait snow rain rain3 sun sakura_l sakura_m sakura_s novel tdfilt new chatwnd)
  hs_demo_container(${name}.yip ${name}.png)
  hs_demo_container(${name}.msk MASK ${name}_m.png)
endforeach()
foreach(name rain2 light chatns)
  hs_demo_container(${name}.yip ${name}.png)
endforeach()
hs_demo_container(SaveEf.msk MASK SaveEf_m.png)
hs_demo_container(fog.msk MASK fog_m.png)

# hs_demo_container_list(LIST_FILE): the containers a list names, one a line:
# "OUT_NAME FRAME...", a ".msk" name being a mask.
function(hs_demo_container_list list_file)
  # The list names the pictures: a new list configures the build again.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
  file(STRINGS ${list_file} container_lines)
  foreach(line ${container_lines})
    string(REPLACE " " ";" parts "${line}")
    list(POP_FRONT parts out_name)
    if(out_name MATCHES "\\.msk$")
      hs_demo_container(${out_name} MASK ${parts})
    else()
      hs_demo_container(${out_name} ${parts})
    endif()
  endforeach()
  set(HS_DEMO_CHIP_MEMBERS ${HS_DEMO_CHIP_MEMBERS} PARENT_SCOPE)
endfunction()

# The save and load screens: picture, mask and id mask, one line each in
# png/screens/screens.txt (drawn by pictures/make_screen_pictures.py); the
# backlog screen's likewise in png/backlog/backlog.txt (drawn by
# pictures/make_backlog_pictures.py), with the frame around a hovered voiced
# message, "NmBase.yip" and its alpha "NmBase.msk".
hs_demo_container_list(${HS_PICTURE_SRC}/screens/screens.txt)
hs_demo_container_list(${HS_PICTURE_SRC}/backlog/backlog.txt)

# Message window skins 0 (normal), 1 (simple) and 10 (the script's).
foreach(style 0 1 10)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${HS_PICTURE_SRC}/skin${style}/frames.txt)
  file(STRINGS ${HS_PICTURE_SRC}/skin${style}/frames.txt skin_lines)
  set(pictures)
  set(masks)
  foreach(line ${skin_lines})
    string(REPLACE " " ";" parts "${line}")
    list(GET parts 0 file)
    list(GET parts 1 x)
    list(GET parts 2 y)
    string(REPLACE "f" "m" mask_file ${file})
    list(APPEND pictures skin${style}/${file}@${x},${y})
    list(APPEND masks skin${style}/${mask_file}@${x},${y})
  endforeach()
  hs_demo_container(WinBase${style}.yip ${pictures})
  hs_demo_container(WinBase${style}.msk MASK ${masks})
  hs_demo_container(Winip${style}.msk MASK skin${style}/hit.png)
  foreach(k 0 1 2)
    hs_demo_container(SelWnd${style}${k}.yip skin${style}/sel${k}.png)
    hs_demo_container(SelWnd${style}${k}.msk MASK skin${style}/selm${k}.png)
  endforeach()
endforeach()

# The demo scene: the background and the sprite overlay's mark come through
# the picture archive; picture-layer pictures and animations through the
# letter archive of their first character ("Chip_c.arc", "Chip_l.arc").
hs_demo_container(sky.yip sky.png)
hs_demo_container(sky.mos MASK sky_mos.png)
# The title's background (pictures/make_title_picture.py).
hs_demo_container(title.yip title.png)
hs_demo_container(mark.yip mark.png)
hs_demo_container(mark.msk MASK mark_m.png)
# The transitions' second background and the rule image of the rule-image wipe.
hs_demo_container(room.yip room.png)
hs_demo_container(wipe.msk MASK wipe_m.png)
# The face beside the message window.
hs_demo_container(face_a.yip face_a.png)
hs_demo_container(face_a.msk MASK face_a_m.png)
# The screen's decorations: the two framing pictures of the frame overlay
# and the overlay picture the effects scene lays over everything.
foreach(name sepfrm tvfrm signal)
  hs_demo_container(${name}.yip ${name}.png)
  hs_demo_container(${name}.msk MASK ${name}_m.png)
endforeach()
set(chip_members ${HS_DEMO_CHIP_MEMBERS})
foreach(name chara_a chara_b corner)
  hs_demo_container(${name}.yip ${name}.png)
  hs_demo_container(${name}.msk MASK ${name}_m.png)
endforeach()
hs_demo_container(lamp.yip lamp.png lamp_f1.png@40,40 lamp_f2.png@40,40 lamp_f3.png@40,40)
hs_demo_container(lamp.msk MASK lamp_m.png)
set(HS_DEMO_CHIP_MEMBERS ${chip_members})
add_custom_command(
  OUTPUT ${HS_PICTURE_OUT}/lamp.anm
  COMMAND hstool anm ${HS_PICTURE_OUT}/lamp.anm ${CMAKE_CURRENT_SOURCE_DIR}/pictures/lamp.txt
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/pictures/lamp.txt hstool
  COMMENT "Animation lamp.anm"
  VERBATIM)
hs_demo_archive(Chip_c.arc "the demo's characters and the door marks' corner"
  ${HS_PICTURE_OUT}/chara_a.yip ${HS_PICTURE_OUT}/chara_a.msk ${HS_PICTURE_OUT}/chara_b.yip ${HS_PICTURE_OUT}/chara_b.msk
  ${HS_PICTURE_OUT}/corner.yip ${HS_PICTURE_OUT}/corner.msk)
hs_demo_archive(Chip_l.arc "the demo's lantern"
  ${HS_PICTURE_OUT}/lamp.yip ${HS_PICTURE_OUT}/lamp.msk ${HS_PICTURE_OUT}/lamp.anm)

# The image-map choice: its picture, its id mask and its definition.
hs_demo_container(imap.yip imap.png)
hs_demo_container(imap.msk MASK imap_m.png)
add_custom_command(
  OUTPUT ${HS_PICTURE_OUT}/imap.tbl
  COMMAND hstool tbl ${HS_PICTURE_OUT}/imap.tbl ${CMAKE_CURRENT_SOURCE_DIR}/pictures/imap.txt
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/pictures/imap.txt hstool
  COMMENT "Image-map definition imap.tbl"
  VERBATIM)
list(APPEND HS_DEMO_CHIP_MEMBERS ${HS_PICTURE_OUT}/imap.tbl)

# The weather's clip over the room: the rain is seen only through the window.
add_custom_command(
  OUTPUT ${HS_PICTURE_OUT}/rainwin.fil
  COMMAND hstool fil ${HS_PICTURE_OUT}/rainwin.fil ${HS_PICTURE_SRC}/room_clip.png
  DEPENDS ${HS_PICTURE_SRC}/room_clip.png hstool
  COMMENT "Weather clip rainwin.fil"
  VERBATIM)
list(APPEND HS_DEMO_CHIP_MEMBERS ${HS_PICTURE_OUT}/rainwin.fil)

# The yes/no question of each type 1 to 7: its box, the yes and no buttons,
# then both highlighted, with a mask each, and the buttons' hit mask.
foreach(type 1 2 3 4 5 6 7)
  hs_demo_container(yesno${type}.yip yesno_box${type}.png yesno_yes.png@37,170 yesno_no.png@217,170
                    yesno_yes_sel.png@37,170 yesno_no_sel.png@217,170)
  hs_demo_container(yesno${type}.msk MASK yesno_box_m.png yesno_button_m.png@37,170 yesno_button_m.png@217,170
                    yesno_button_m.png@37,170 yesno_button_m.png@217,170)
endforeach()
hs_demo_container(yesnoip.msk MASK yesnoip_m.png)

# The shortcut menu: its backdrop, each item plain then lit, item 6 greyed
# for the title screen; a mask for each frame (the backdrop's over the game)
# and the items' id mask. Item places as in make_pictures.py.
set(shortcut_frames shortcut_bg.png)
set(shortcut_masks shortcut_bg_m.png)
foreach(item "1 60 220" "2 200 220" "3 340 220" "4 480 220" "5 620 220" "6 340 330" "7 480 330" "8 620 330")
  string(REPLACE " " ";" parts "${item}")
  list(GET parts 0 id)
  list(GET parts 1 x)
  list(GET parts 2 y)
  list(APPEND shortcut_frames shortcut${id}.png@${x},${y} shortcut${id}_lit.png@${x},${y})
  list(APPEND shortcut_masks shortcut_item_m.png@${x},${y} shortcut_item_m.png@${x},${y})
endforeach()
list(APPEND shortcut_frames shortcut6_off.png@340,330)
list(APPEND shortcut_masks shortcut_item_m.png@340,330)
hs_demo_container(shortcut.yip ${shortcut_frames})
hs_demo_container(shortcut.msk MASK ${shortcut_masks})
hs_demo_container(shortip.msk MASK shortip_m.png)

include(${CMAKE_CURRENT_SOURCE_DIR}/pictures/config_screen.cmake)
include(${CMAKE_CURRENT_SOURCE_DIR}/pictures/keyword_screen.cmake)
hs_demo_archive(CHIP.ARC "the demo pictures" ${HS_DEMO_CHIP_MEMBERS})

# The fairy trail's sparks, read from the effect archive.
hs_demo_picture_command(fairy.yip yip "" fairy.png)
hs_demo_picture_command(fairy.msk yip --mask fairy_m.png)
list(APPEND HS_DEMO_EFFECT_MEMBERS ${HS_PICTURE_OUT}/fairy.yip ${HS_PICTURE_OUT}/fairy.msk)

# The chip layer's pictures (alpha containers): the 3D yes/no box of each
# question type 1 to 7 (the box, then the yes and no buttons, then both
# selected) and its screen filter.
set(chip3d_members)
function(hs_demo_alpha out_name)
  hs_demo_picture_command(${out_name} yap "" ${ARGN})
endfunction()
hs_demo_alpha(tdfilt.yap yesno3d_filter.png)
list(APPEND chip3d_members ${HS_PICTURE_OUT}/tdfilt.yap)
foreach(type 1 2 3 4 5 6 7)
  hs_demo_alpha(YesNo${type}.yap yesno3d_box${type}.png yesno3d_yes.png@42,190 yesno3d_no.png@202,190
                yesno3d_yes_sel.png@42,190 yesno3d_no_sel.png@202,190)
  list(APPEND chip3d_members ${HS_PICTURE_OUT}/YesNo${type}.yap)
endforeach()
hs_demo_archive(Chip_3D.arc "the chip layer's pictures" ${chip3d_members})

# The dictionary texts and the voice pan table, loose in the install folder.
add_custom_command(
  OUTPUT ${HS_DEMO_DATA_DIR}/tips.dat
  COMMAND hstool tips ${HS_DEMO_DATA_DIR}/tips.dat ${CMAKE_CURRENT_SOURCE_DIR}/pictures/tips.txt
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/pictures/tips.txt hstool
  COMMENT "Dictionary texts tips.dat"
  VERBATIM)
add_custom_command(
  OUTPUT ${HS_DEMO_DATA_DIR}/pan.dat
  COMMAND hstool pan ${HS_DEMO_DATA_DIR}/pan.dat ${CMAKE_CURRENT_SOURCE_DIR}/pictures/pan.txt
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/pictures/pan.txt hstool
  COMMENT "Voice pan table pan.dat"
  VERBATIM)
list(APPEND HS_DEMO_OUTPUTS ${HS_DEMO_DATA_DIR}/tips.dat ${HS_DEMO_DATA_DIR}/pan.dat)
