#include "platform/QtDesktop.h"

#include "platform/ProcessCensus.h"
#include "platform/TrayIcon.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QUrl>

#include <cstdlib>

namespace tolvane {

QString toDisplayLines(const QString& text) {
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return lines;
}

Answer QtDesktop::showMessage(QWidget* parent, const QString& prompt, Buttons buttons, BoxIcon icon,
                              const QString& title) {
    QMessageBox box(icon == BoxIcon::Information ? QMessageBox::Information : QMessageBox::NoIcon,
                    title, toDisplayLines(prompt), QMessageBox::NoButton, parent);
    if (buttons == Buttons::Ok) {
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        return Answer::Ok;
    }
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

QString QtDesktop::inputBox(QWidget* parent, const QString& prompt, const QString& title,
                            const QString& defaultAnswer) {
    bool accepted = false;
    const QString answer = QInputDialog::getText(parent, title, toDisplayLines(prompt),
                                                 QLineEdit::Normal, defaultAnswer, &accepted);
    return accepted ? answer : QString();
}

bool QtDesktop::startProgram(const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments);
}

bool QtDesktop::openUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

QString QtDesktop::environment(const QString& name) const { return qEnvironmentVariable(name.toUtf8().constData()); }

QString QtDesktop::programFolder() const { return QCoreApplication::applicationDirPath(); }

QString QtDesktop::programBaseName() const {
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

bool QtDesktop::hasNotificationArea() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

int QtDesktop::runningCopies() {
    const QString programFile = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return ProcessCensus::create()->countRunning(programFile);
}

void QtDesktop::endProcess() {
    TrayIcon::removeAll();
    std::_Exit(0);
}

} // namespace tolvane
