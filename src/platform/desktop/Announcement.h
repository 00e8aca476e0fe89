#pragma once

#include <QLabel>

namespace tolvane {

// Makes `widget` an alert to assistive technology: named `text`, described by `details`, so that
// a screen reader reads it out when it shows. Its children stay reachable as before. Call it
// before the widget is first shown. Not for a plain QLabel, which is always static text to
// assistive technology: a label that announces its text is an AlertLabel.
void announceWhenShown(QWidget* widget, const QString& text, const QString& details);

// A label whose text is read out when it shows.
class AlertLabel final : public QLabel {
    Q_OBJECT

public:
    AlertLabel(const QString& text, QWidget* parent);
};

} // namespace tolvane
