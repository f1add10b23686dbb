#include "state/keyword_links.h"

namespace hs {

LinkHotspotList g_linkHotspots;

}  // namespace hs
