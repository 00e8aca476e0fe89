#pragma once

class QWidget;

namespace tolvane {

class BrowserControl;
class Desktop;

// The browser engine warmed up ahead of the first client window: once the first window of the
// program has been painted and the program is idle, the engine starts, the shared profile is
// made, and one browser with its renderer process is put aside. The first client window takes
// that browser instead of paying for all of it inside the user's click.
class SpareBrowser final {
public:
    // Prepares the spare once `firstWindow` has painted itself for the first time.
    static void prepareAfterFirstPaint(QWidget* firstWindow, Desktop& desktop);
    // Prepares the spare now, unless there is one.
    static void prepare(Desktop& desktop);
    // The spare, handed to `parent`, or a new browser when there is none (or it was made for
    // another desktop). The next window makes its own again: an idle renderer costs memory.
    static BrowserControl* take(Desktop& desktop, QWidget* parent);
    // Deletes an unused spare (before the shared profile goes).
    static void discard();
};

} // namespace tolvane
