/*
 * Builds a plain-text report on the renderer and writes it to info.txt. FormatDeviceReport
 * assembles the whole text in memory from the record it is given, so it can be used without
 * touching a file, and the two write functions add only the path and the output. Fields the host
 * cannot answer are printed as fixed values, which keeps the layout the same.
 */
#include "platform/device_report.h"

#include <cstdarg>
#include <cstdio>

#include "host/paths.h"

namespace hs {
namespace {

// The attribute lets the compiler check the arguments against the format string; 2 and 3 are the
// positions of the format and the first variable argument.
void Append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string& out, const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // vsnprintf returns the length the full text needs, not what it stored: for 600 characters
    // only the 511 in the buffer are appended. An error (negative) or empty result adds nothing.
    if (n > 0) out.append(line, size_t(n) < sizeof line ? size_t(n) : sizeof line - 1);
}

}  // namespace

std::string FormatDeviceReport(const RenderDeviceReport& r) {
    std::string out;
    if (r.exists) {
        // The host has no vendor, device or driver-version records: those
        // fields are 0 and the version line is left out, as for an empty answer.
        out += "DEVICEIDENTIFIER -------------------------------------------------------------\n";
        Append(out, "Description      : %s\n", r.rendererName.c_str());
        Append(out, "Driver           : %s\n", r.videoDriver.c_str());
        Append(out, "VendorId         : 0x%08x\n", 0u);
        Append(out, "DeviceId         : 0x%08x\n", 0u);
        Append(out, "SubSysId         : 0x%08x\n", 0u);
        Append(out, "Revision         : %d\n", 0);
        Append(out, "DeviceIdentifier : 0x%08x\n", 0u);
        Append(out, "WHQLLevel        : %d\n", 0);

        out += "D3DDEVICEDESC ----------------------------------------------------------------\n";
        Append(out, "DevCaps          : 0x%08x\n", r.rendererFlags);
        // The depth is printed in hexadecimal, so 32 appears as 0x00000020.
        Append(out, "RenderBitDepth   : 0x%08x\n", unsigned(r.depth));
        Append(out, "ZBufferBitDepth  : 0x%08x\n", 0u);
        Append(out, "AspectRatio      : %d\n", 0);
        Append(out, "MaxAnisotropy    : %d\n", 0);
        Append(out, "ExtentsAdjust    : %d\n", 0);
        Append(out, "TextureOpCaps    : 0x%08x\n", 0u);
        Append(out, "MinTextureSize   : %dx%d\n", 1, 1);
        Append(out, "MaxTextureSize   : %dx%d\n", r.maxTextureWidth, r.maxTextureHeight);
        // A hardware renderer stands for the HAL device, the software one for
        // the RGB rasteriser.
        out += r.accelerated ? "deviceGUID       : HAL\n" : "deviceGUID       : RGB\n";
    }
    // This section stands outside the test above, so a report without a renderer still has it and
    // is never empty.
    out += "VRAM -------------------------------------------------------------------------\n";
    Append(out, "Total           : %u\n", 0u);
    Append(out, "Free            : %u\n", 0u);
    return out;
}

bool WriteDeviceReportTo(const std::string& utf8Path, const RenderDeviceReport& report) {
    return WriteFileAtomic(utf8Path, FormatDeviceReport(report));
}

void WriteDeviceReport() {
    const std::string& folder = WorkingFolder();
    // With no working folder the relative name puts the file in the process's current directory.
    const std::string path = folder.empty() ? std::string("info.txt") : folder + "/info.txt";
    WriteDeviceReportTo(path, GetRenderDeviceReport());
}

}  // namespace hs
