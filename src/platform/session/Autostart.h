#pragma once

#include <QString>

#include <memory>

namespace tolvane {

// Whether the program starts, quietly in the background, when the user logs in to the system.
// Each operating system keeps that in its own place: the desktop's autostart folder of the user
// on Linux, the user's Run key on Windows.
class Autostart {
public:
    virtual ~Autostart() = default;

    // Read afresh from where the system keeps it.
    virtual bool isEnabled() const = 0;
    // Turns it on or off: empty when done, else what went wrong, naming the place.
    virtual QString setEnabled(bool enabled) = 0;

    // For this program as it runs now, started with BackgroundOption.
    static std::unique_ptr<Autostart> forThisProgram();
    static constexpr char BackgroundOption[] = "--background";
};

} // namespace tolvane
