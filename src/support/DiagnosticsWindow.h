#pragma once

#include <QDateTime>
#include <QDialog>

class QAction;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace tolvane {

class Desktop;

// 帮助 → "诊断信息": the diagnostics report as plain text, to copy to the clipboard ("复制") or
// save in a text file named with the date ("保存…") for the maker's support.
class DiagnosticsWindow final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY(DiagnosticsWindow)

public:
    DiagnosticsWindow(Desktop& desktop, const QString& report, const QDateTime& madeAt,
                      QWidget* parent = nullptr);

    // Gathers the running program's report and shows it in a window of its own.
    static void showFor(Desktop& desktop, QWidget* parent);

    QString report() const;
    QPushButton* copyButton() const { return m_copy; }
    QPushButton* saveButton() const { return m_save; }

    void copy();
    // Asks where, then writes the report there (UTF-8); true when it was written.
    bool save();

private:
    Desktop& m_desktop;
    QDateTime m_madeAt;
    QPlainTextEdit* m_text;
    QPushButton* m_copy;
    QPushButton* m_save;
};

// Adds "诊断信息" to `menu`: it shows the running program's report over `window`.
QAction* addDiagnosticsItem(QMenu* menu, Desktop& desktop, QWidget* window);

} // namespace tolvane
