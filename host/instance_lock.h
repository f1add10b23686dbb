// The single-instance lock: one running copy per user and name.
#pragma once

#include <string>

namespace hs {

// Takes the lock named `nameUtf8` for the rest of the process. False when
// another copy of this user holds it. A lock that cannot be made at all
// (no folder to put it in) lets the program run rather than refuse it.
bool AcquireInstanceLock(const std::string& nameUtf8);
// Whether this process holds the lock: no other copy of this user can be
// writing the game's files meanwhile.
bool HoldsInstanceLock();

// The folder the lock lives in: $XDG_RUNTIME_DIR, else a folder of this
// user's own in the temporary folder (made private; refused when another
// user owns it or it is a link). Empty when neither can be had.
std::string InstanceLockFolder();

}  // namespace hs
