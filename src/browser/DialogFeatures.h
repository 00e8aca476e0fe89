#pragma once

#include <QStringView>

#include <optional>

namespace tolvane {

// The features string of showModalDialog and showModelessDialog, read as IE read it:
// "dialogWidth:30em; dialogHeight:200px; center:yes; resizable:no". Names are case-insensitive,
// pairs are separated by ';' (or ','), a name from its value by ':' (or '='). Lengths are CSS
// lengths in px (the unit when none is given), em (16 px), pt, pc, in, cm or mm, and give the
// size of the dialog's page, not of its frame. Anything not understood is left at its default.
struct DialogFeatures {
    // The size of the page when none is given, and the least one taken.
    static constexpr int DefaultWidth = 560;
    static constexpr int DefaultHeight = 420;
    static constexpr int LeastSize = 100;

    int width = DefaultWidth;
    int height = DefaultHeight;
    // The top left corner of the dialog on the desktop, when given (dialogLeft, dialogTop).
    std::optional<int> left;
    std::optional<int> top;
    bool center = true;     // over its opener, where no corner is given
    bool resizable = false; // the user may change its size
    bool scroll = true;     // the page may show scroll bars

    static DialogFeatures parse(QStringView text);

    bool operator==(const DialogFeatures&) const = default;
};

} // namespace tolvane
