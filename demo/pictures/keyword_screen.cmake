# The keyword dictionary's two screens (drawn by
# pictures/make_keyword_pictures.py into png/keyword): "key_w" the list and
# "key_d" the entry, each a picture, its mask and its id mask, one line each in
# png/keyword/frames.txt. Included by pictures.cmake before CHIP.ARC is packed.
hs_demo_container_list(${HS_PICTURE_SRC}/keyword/frames.txt)
