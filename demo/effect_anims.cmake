# The demo's effect animations: "spark" (pictures/spark.txt, its frames drawn
# by pictures/make_effect_pictures.py) with its pictures and masks, packed
# into the effect archive, where the effect-animation player looks for them.
set(HS_EFFECT_SRC ${CMAKE_CURRENT_SOURCE_DIR}/pictures)
set(HS_EFFECT_OUT ${CMAKE_CURRENT_BINARY_DIR}/effects)
file(MAKE_DIRECTORY ${HS_EFFECT_OUT})

set(spark_pictures)
set(spark_masks)
foreach(k 0 1 2 3)
  list(APPEND spark_pictures ${HS_EFFECT_SRC}/png/spark${k}.png)
  list(APPEND spark_masks ${HS_EFFECT_SRC}/png/spark${k}_m.png)
endforeach()
add_custom_command(
  OUTPUT ${HS_EFFECT_OUT}/spark.yip
  COMMAND hstool yip from-png ${HS_EFFECT_OUT}/spark.yip ${spark_pictures}
  DEPENDS ${spark_pictures} hstool
  COMMENT "Effect pictures spark.yip"
  VERBATIM)
add_custom_command(
  OUTPUT ${HS_EFFECT_OUT}/spark.msk
  COMMAND hstool yip from-png ${HS_EFFECT_OUT}/spark.msk ${spark_masks} --mask
  DEPENDS ${spark_masks} hstool
  COMMENT "Effect masks spark.msk"
  VERBATIM)
add_custom_command(
  OUTPUT ${HS_EFFECT_OUT}/spark.mat
  COMMAND hstool mat ${HS_EFFECT_OUT}/spark.mat ${HS_EFFECT_SRC}/spark.txt
  DEPENDS ${HS_EFFECT_SRC}/spark.txt hstool
  COMMENT "Effect animation spark.mat"
  VERBATIM)
list(APPEND HS_DEMO_EFFECT_MEMBERS ${HS_EFFECT_OUT}/spark.mat ${HS_EFFECT_OUT}/spark.yip ${HS_EFFECT_OUT}/spark.msk)
