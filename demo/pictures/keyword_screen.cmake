# The keyword dictionary's two screens (drawn by
# pictures/make_keyword_pictures.py into png/keyword): "key_w" the list and
# "key_d" the entry, each a picture, its mask and its id mask, one line each in
# png/keyword/frames.txt. Included by pictures.cmake before CHIP.ARC is packed.
file(STRINGS ${HS_PICTURE_SRC}/keyword/frames.txt keyword_lines)
foreach(line ${keyword_lines})
  string(REPLACE " " ";" parts "${line}")
  list(POP_FRONT parts out_name)
  if(out_name MATCHES "\\.msk$")
    hs_demo_container(${out_name} MASK ${parts})
  else()
    hs_demo_container(${out_name} ${parts})
  endif()
endforeach()
