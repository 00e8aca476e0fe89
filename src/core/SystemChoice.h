#pragma once

#include <QString>

namespace tolvane {

// The launcher's hand-off of the system chosen last: the caption of the product label that
// was clicked. A client window takes the key once, when it is created, and keeps it.
class SystemChoice final {
public:
    const QString& key() const { return m_key; }
    void choose(const QString& key) { m_key = key; }

private:
    QString m_key;
};

} // namespace tolvane
