// "info.txt": a plain-text description of the renderer, written when a
// Direct3D-style layer fails.
#pragma once

#include <string>

#include "platform/render_device.h"

namespace hs {

// The report's text for what the renderer says about itself.
std::string FormatDeviceReport(const RenderDeviceReport& report);

// Writes "info.txt" in the engine's working folder (the install folder), whole,
// from GetRenderDeviceReport(); a failure ends the report silently.
void WriteDeviceReport();
// The same into a given file; false when it could not be written.
bool WriteDeviceReportTo(const std::string& utf8Path, const RenderDeviceReport& report);

}  // namespace hs
