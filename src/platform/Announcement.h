#pragma once

class QString;
class QWidget;

namespace tolvane {

// Makes `widget` an alert to assistive technology: named `text`, described by `details`, so that
// a screen reader reads it out when it shows. Its children stay reachable as before. Call it
// before the widget is first shown.
void announceWhenShown(QWidget* widget, const QString& text, const QString& details);

} // namespace tolvane
