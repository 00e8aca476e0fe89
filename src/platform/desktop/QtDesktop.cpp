#include "platform/desktop/QtDesktop.h"

#include "core/CommandLine.h"
#include "platform/desktop/FileManager.h"
#include "platform/session/ProcessCensus.h"
#include "platform/session/RunningCopy.h"
#include "platform/tray/TrayIcon.h"
#include "platform/tray/TrayKind.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>

namespace tolvane {

QString toDisplayLines(const QString& text) {
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return lines;
}

std::unique_ptr<QMessageBox> makeMessageBox(QWidget* parent, const QString& prompt, Buttons buttons,
                                            BoxIcon icon, const QString& title) {
    auto box = std::make_unique<QMessageBox>(
        icon == BoxIcon::Information ? QMessageBox::Information : QMessageBox::NoIcon, title,
        toDisplayLines(prompt), QMessageBox::NoButton, parent);
    if (buttons == Buttons::Ok) {
        box->setStandardButtons(QMessageBox::Ok);
        return box;
    }
    box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box->setDefaultButton(QMessageBox::Yes);
    box->setEscapeButton(QMessageBox::No);
    return box;
}

std::unique_ptr<QMessageBox> makeUpdateBox(QWidget* parent, const QString& version,
                                           const QString& date, const QString& changes) {
    auto box = std::make_unique<QMessageBox>(
        QMessageBox::Information, QStringLiteral("发现新版本 %1").arg(version),
        QStringLiteral("Tolvane %1（%2）").arg(version, date), QMessageBox::NoButton, parent);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(QStringLiteral("更新内容：\n") + toDisplayLines(changes));
    QAbstractButton* update = box->addButton(QStringLiteral("更新"), QMessageBox::AcceptRole);
    box->addButton(QStringLiteral("以后再说"), QMessageBox::RejectRole);
    box->addButton(QStringLiteral("跳过此版本"), QMessageBox::DestructiveRole);
    box->setDefaultButton(qobject_cast<QPushButton*>(update));
    return box;
}

std::unique_ptr<QMessageBox> makeRestartBox(QWidget* parent) {
    auto box = std::make_unique<QMessageBox>(
        QMessageBox::Information, QString::fromUtf8(ApplicationTitle),
        QStringLiteral("Tolvane 已更新，重新启动以完成更新"), QMessageBox::NoButton, parent);
    box->setTextFormat(Qt::PlainText);
    QAbstractButton* restart =
        box->addButton(QStringLiteral("立即重新启动"), QMessageBox::AcceptRole);
    box->addButton(QStringLiteral("以后再说"), QMessageBox::RejectRole);
    box->setDefaultButton(qobject_cast<QPushButton*>(restart));
    return box;
}

std::unique_ptr<QInputDialog> makeInputBox(QWidget* parent, const QString& prompt,
                                           const QString& title, const QString& defaultAnswer) {
    auto box = std::make_unique<QInputDialog>(parent);
    box->setWindowTitle(title);
    box->setLabelText(toDisplayLines(prompt));
    box->setTextEchoMode(QLineEdit::Normal);
    box->setTextValue(defaultAnswer);
    return box;
}

Answer QtDesktop::showMessage(QWidget* parent, const QString& prompt, Buttons buttons, BoxIcon icon,
                              const QString& title) {
    const auto box = makeMessageBox(parent, prompt, buttons, icon, title);
    const int result = box->exec();
    if (buttons == Buttons::Ok)
        return Answer::Ok;
    return result == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

UpdateChoice QtDesktop::updateBox(QWidget* parent, const QString& version, const QString& date,
                                  const QString& changes) {
    const auto box = makeUpdateBox(parent, version, date, changes);
    box->exec();
    const QString chosen = box->clickedButton() ? box->clickedButton()->text() : QString();
    if (chosen == QStringLiteral("更新"))
        return UpdateChoice::Update;
    if (chosen == QStringLiteral("跳过此版本"))
        return UpdateChoice::Skip;
    return UpdateChoice::Later;
}

bool QtDesktop::restartBox(QWidget* parent) {
    const auto box = makeRestartBox(parent);
    box->exec();
    return box->clickedButton() && box->buttonRole(box->clickedButton()) == QMessageBox::AcceptRole;
}

QString QtDesktop::inputBox(QWidget* parent, const QString& prompt, const QString& title,
                            const QString& defaultAnswer) {
    const auto box = makeInputBox(parent, prompt, title, defaultAnswer);
    return box->exec() == QDialog::Accepted ? box->textValue() : QString();
}

QString QtDesktop::saveFileName(QWidget* parent, const QString& title, const QString& suggested,
                                const QString& filter) {
    return QFileDialog::getSaveFileName(parent, title, suggested, filter);
}

std::optional<Credentials> QtDesktop::loginBox(QWidget* parent, const QString& prompt) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QCoreApplication::translate("QtDesktop", "登录"));
    auto* form = new QFormLayout(&dialog);
    auto* text = new QLabel(toDisplayLines(prompt));
    text->setWordWrap(true);
    form->addRow(text);
    auto* user = new QLineEdit;
    auto* password = new QLineEdit;
    password->setEchoMode(QLineEdit::Password);
    form->addRow(QCoreApplication::translate("QtDesktop", "用户名："), user);
    form->addRow(QCoreApplication::translate("QtDesktop", "密码："), password);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return Credentials{user->text(), password->text()};
}

bool QtDesktop::printPreview(QWidget* parent, QPrinter& printer,
                             const std::function<void(QPrinter&)>& paint) {
    QPrintPreviewDialog dialog(&printer, parent);
    // Room to see the pages.
    if (parent)
        dialog.resize(parent->window()->size() * 0.85);
    // Drawing may wait for the document (a page prints asynchronously); a change the user makes
    // meanwhile is drawn once the drawing under way has finished. From a timer, not a queued
    // call: the browser engine's own work does not go on in an event loop nested in one.
    QTimer redraw;
    redraw.setSingleShot(true);
    QObject::connect(&redraw, &QTimer::timeout, &dialog, [&dialog] {
        if (auto* preview = dialog.findChild<QPrintPreviewWidget*>())
            preview->updatePreview();
    });
    bool drawing = false;
    bool changed = false;
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* target) {
        if (std::exchange(drawing, true)) {
            changed = true;
            return;
        }
        paint(*target);
        drawing = false;
        if (std::exchange(changed, false))
            redraw.start(0);
    });
    return dialog.exec() == QDialog::Accepted;
}

bool QtDesktop::startProgram(const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments);
}

bool QtDesktop::openUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

bool QtDesktop::openFile(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool QtDesktop::showInFolder(const QString& path) {
    return revealInFileManager(path);
}

QString QtDesktop::environment(const QString& name) const {
    return qEnvironmentVariable(name.toUtf8().constData());
}

QString QtDesktop::programFolder() const {
    return QCoreApplication::applicationDirPath();
}

QString QtDesktop::programBaseName() const {
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

QString QtDesktop::userConfigFolder() const {
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

QString QtDesktop::downloadFolder() const {
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

bool QtDesktop::hasNotificationArea() const {
    return currentTrayKind() != TrayKind::None;
}

int QtDesktop::runningCopies() {
    const QString programFile = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // A copy that prints the diagnostics report shows no window and ends by itself: it is no
    // running copy.
    return ProcessCensus::create()->countRunning(programFile,
                                                 QLatin1String(CommandLine::DiagnoseOption));
}

void QtDesktop::callRunningCopy() {
    if (m_copies)
        m_copies->askToComeForward();
}

void QtDesktop::endProcess() {
    if (m_ending)
        return;
    m_ending = true;
    // A renderer or a disk that hangs cannot keep the process alive.
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(EndDeadlineMs));
        std::_Exit(0);
    }).detach();
    if (m_whenEnding)
        m_whenEnding();
    TrayIcon::removeAll();
    const QWidgetList windows = QApplication::topLevelWidgets();
    QList<QPointer<QWidget>> shown(windows.cbegin(), windows.cend());
    for (const QPointer<QWidget>& window : shown)
        if (window)
            window->hide();
    // Every event loop ends, nested ones (an open box) included, and no new one starts; main()
    // then shuts the browsers down and returns.
    QCoreApplication::exit(0);
}

} // namespace tolvane
