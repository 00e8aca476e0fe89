#pragma once

#include "platform/desktop/Desktop.h"

#include <functional>
#include <memory>

class QInputDialog;
class QMessageBox;

namespace tolvane {

class RunningCopy;

// The desktop services on the real desktop.
class QtDesktop final : public Desktop {
public:
    // `copies` is this program's line to its other copies, or none.
    explicit QtDesktop(RunningCopy* copies = nullptr) : m_copies(copies) {}

    QString inputBox(QWidget* parent, const QString& prompt, const QString& title,
                     const QString& defaultAnswer) override;
    QString saveFileName(QWidget* parent, const QString& title, const QString& suggested,
                         const QString& filter) override;
    std::optional<Credentials> loginBox(QWidget* parent, const QString& prompt) override;
    UpdateChoice updateBox(QWidget* parent, const QString& version, const QString& date,
                           const QString& changes) override;
    bool restartBox(QWidget* parent) override;
    bool printPreview(QWidget* parent, QPrinter& printer,
                      const std::function<void(QPrinter&)>& paint) override;
    bool startProgram(const QString& program, const QStringList& arguments) override;
    bool openUrl(const QUrl& url) override;
    bool openFile(const QString& path) override;
    bool showInFolder(const QString& path) override;
    QString environment(const QString& name) const override;
    QString programFolder() const override;
    QString programBaseName() const override;
    QString userConfigFolder() const override;
    QString downloadFolder() const override;
    bool hasNotificationArea() const override;
    int runningCopies() override;
    void callRunningCopy() override;
    void endProcess() override;
    // `step` runs first when the process ends, while the windows are as the user left them.
    void whenEnding(std::function<void()> step) { m_whenEnding = std::move(step); }

    // How long the end of the process may take before it is cut short.
    static constexpr int EndDeadlineMs = 3000;

protected:
    Answer showMessage(QWidget* parent, const QString& prompt, Buttons buttons, BoxIcon icon,
                       const QString& title) override;

private:
    RunningCopy* m_copies = nullptr;
    bool m_ending = false;
    std::function<void()> m_whenEnding;
};

// Message texts use a lone carriage return as a line break; widgets want line feeds.
QString toDisplayLines(const QString& text);

// The boxes as the user sees them, built apart from being shown so that tests can read them.
std::unique_ptr<QMessageBox> makeMessageBox(QWidget* parent, const QString& prompt, Buttons buttons,
                                            BoxIcon icon, const QString& title);
std::unique_ptr<QMessageBox> makeUpdateBox(QWidget* parent, const QString& version,
                                           const QString& date, const QString& changes);
std::unique_ptr<QMessageBox> makeRestartBox(QWidget* parent);
std::unique_ptr<QInputDialog> makeInputBox(QWidget* parent, const QString& prompt,
                                           const QString& title, const QString& defaultAnswer);

} // namespace tolvane
