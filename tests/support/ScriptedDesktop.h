#pragma once

#include "platform/desktop/Desktop.h"

#include <QList>
#include <QMap>
#include <QQueue>
#include <QUrl>

namespace tolvane::test {

struct ShownMessage {
    QString prompt;
    Buttons buttons;
    BoxIcon icon;
    QString title;
};

struct ShownInput {
    QString prompt;
    QString title;
    QString defaultAnswer;
};

struct ShownUpdate {
    QString version;
    QString date;
    QString changes;
};

struct StartedProgram {
    QString program;
    QStringList arguments;
};

// Answers the program's dialogs from queues and records every call. A box that finds no
// answer waiting, and an answer left unused at the end, fail the test.
class ScriptedDesktop final : public Desktop {
public:
    ~ScriptedDesktop() override;

    QQueue<Answer> messageAnswers;
    QQueue<QString> inputAnswers;
    QQueue<std::optional<Credentials>> loginAnswers;
    QQueue<QString> saveAnswers; // the paths a save dialog picks; the empty text cancels
    QStringList saveSuggestions; // what each save dialog offered
    QQueue<UpdateChoice> updateAnswers;
    QQueue<bool> restartAnswers; // true: "立即重新启动"

    QList<ShownMessage> messages;
    QList<ShownInput> inputs;
    QStringList logins;         // the prompts of the login boxes
    QList<ShownUpdate> updates; // the boxes that offered a new version
    int restartBoxes = 0;
    int printPreviews = 0;
    // A print preview prints to this PDF file, as a user who picks a PDF printer would; with none
    // it is cancelled.
    QString printToPdf;
    QList<StartedProgram> started;
    QList<QUrl> opened;
    QStringList openedFiles;   // what openFile was asked to open
    QStringList shownInFolder; // what showInFolder was asked to show
    int endCount = 0;
    int runningCopyCalls = 0;

    QString folder;
    QString configFolder; // the user's configuration folder; none when empty
    QString downloads;
    QString baseName = QStringLiteral("tolvane");
    QMap<QString, QString> variables;
    int copies = 1;
    bool notificationArea = true;
    bool startSucceeds = true;

    QString inputBox(QWidget* parent, const QString& prompt, const QString& title,
                     const QString& defaultAnswer) override;
    std::optional<Credentials> loginBox(QWidget* parent, const QString& prompt) override;
    QString saveFileName(QWidget* parent, const QString& title, const QString& suggested,
                         const QString& filter) override;
    UpdateChoice updateBox(QWidget* parent, const QString& version, const QString& date,
                           const QString& changes) override;
    bool restartBox(QWidget* parent) override;
    bool printPreview(QWidget* parent, QPrinter& printer,
                      const std::function<void(QPrinter&)>& paint) override;
    bool startProgram(const QString& program, const QStringList& arguments) override;
    bool openUrl(const QUrl& url) override;
    bool openFile(const QString& path) override {
        openedFiles.append(path);
        return true;
    }
    bool showInFolder(const QString& path) override {
        shownInFolder.append(path);
        return true;
    }
    QString environment(const QString& name) const override;
    QString programFolder() const override { return folder; }
    QString programBaseName() const override { return baseName; }
    QString userConfigFolder() const override { return configFolder; }
    QString downloadFolder() const override { return downloads; }
    bool hasNotificationArea() const override { return notificationArea; }
    int runningCopies() override { return copies; }
    void callRunningCopy() override { ++runningCopyCalls; }
    void endProcess() override { ++endCount; }

protected:
    Answer showMessage(QWidget* parent, const QString& prompt, Buttons buttons, BoxIcon icon,
                       const QString& title) override;
};

} // namespace tolvane::test
