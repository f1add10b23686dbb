// Message boxes on the desktop. Without a desktop (the dummy video driver, no
// display) the text goes to standard error instead.
#pragma once

#include <string>

namespace hs {

class HostWindow;

class MessageBoxHost {
public:
    virtual ~MessageBoxHost() = default;
    // Shows caption and text (UTF-8) with an error icon or none, owned by
    // `owner` when given. Returns 1 (the only button is OK).
    virtual int Show(HostWindow* owner, bool errorIcon, const std::string& captionUtf8,
                     const std::string& textUtf8) = 0;
    // Shows the same without waiting for the player: the program goes on
    // while it stands, and the program's end closes it. Where nothing can
    // stand beside the program, it is shown as Show shows it.
    virtual void Notify(HostWindow* owner, bool errorIcon, const std::string& captionUtf8,
                        const std::string& textUtf8) {
        Show(owner, errorIcon, captionUtf8, textUtf8);
    }
};

// The desktop's message boxes: GTK's, SDL's where GTK cannot start, and
// standard error when headless. A box never holds off SIGINT or SIGTERM.
MessageBoxHost& SdlMessageBoxes();
// The message boxes the program shows with: the one installed, SDL's when none is.
void SetMessageBoxHost(MessageBoxHost* host);
MessageBoxHost& MessageBoxes();

// True when no desktop can show a message box.
bool HostIsHeadless();

// A notice stands in a process of its own: the program started again with
// these arguments, which shows the box and ends when it is answered, or when
// the program ends, however it ends.
bool IsNoticeProcess(int argc, const char* const* argv);
int RunNoticeProcess(int argc, const char* const* argv);
// Reaps the notices of this program that were answered; the frame loop
// calls it, so that none lingers as a zombie while the game runs.
void ReapEndedNotices();
// Closes the notices of this program that still stand (the program ends).
void CloseNotices();

}  // namespace hs
