/*
 * Pins the window title's array size, terminating zero included, at compile time.
 */
#include "resources/names.h"

static_assert(sizeof(hs::kWindowTitle) == 15, "title is 14 CP932 bytes");
