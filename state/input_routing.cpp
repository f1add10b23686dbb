#include "state/input_routing.h"

namespace hs {

InputRoutingState g_inputRouting;

}  // namespace hs
