#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QPrinter;
class QUrl;
class QWidget;

namespace tolvane {

enum class Buttons { Ok, YesNo };
enum class BoxIcon { None, Information };
// The values are those the program's message boxes have always returned.
enum class Answer { Ok = 1, Yes = 6, No = 7 };
// The answers to the box that offers a new version: "更新", "以后再说", "跳过此版本".
enum class UpdateChoice { Update, Later, Skip };

struct Credentials {
    QString user;
    QString password;
};

// A box that was given no title of its own bears this one.
inline constexpr char ApplicationTitle[] = "Tolvane";

// The desktop services the windows use: dialogs, starting programs, facts about the running
// program, the census of running copies and the end of the process. The real implementation
// talks to the desktop; tests use a scripted one that answers the dialogs.
class Desktop {
public:
    virtual ~Desktop() = default;

    // A modal message box. A carriage return in the prompt starts a new line.
    Answer messageBox(QWidget* parent, const QString& prompt, Buttons buttons, BoxIcon icon,
                      const QString& title = QString());
    // A modal input box: the text entered, or the empty text when cancelled.
    virtual QString inputBox(QWidget* parent, const QString& prompt, const QString& title,
                             const QString& defaultAnswer) = 0;

    // A modal login box for a server that asks who the user is; nothing when cancelled.
    virtual std::optional<Credentials> loginBox(QWidget* parent, const QString& prompt) = 0;
    // A modal dialog that asks where to save a file, offering `suggested` (a full path): the path
    // chosen, or the empty text when cancelled.
    virtual QString saveFileName(QWidget* parent, const QString& title, const QString& suggested,
                                 const QString& filter) = 0;
    // The modal box that offers the new version `version` (released on `date`) and says what
    // changed in it (plain text).
    virtual UpdateChoice updateBox(QWidget* parent, const QString& version, const QString& date,
                                   const QString& changes) = 0;
    // The modal box that says the program was updated while it ran, with "立即重新启动" and
    // "以后再说": true for a restart now.
    virtual bool restartBox(QWidget* parent) = 0;
    // The modal print preview of a document that `paint` draws onto a printer, as often as the
    // preview needs it. The user picks the printer, paper, orientation and margins there, sees the
    // pages, and prints (with `printer`) or cancels. True when the document was printed.
    virtual bool printPreview(QWidget* parent, QPrinter& printer,
                              const std::function<void(QPrinter&)>& paint) = 0;

    // Starts a program from its path and arguments, without a shell and without waiting.
    virtual bool startProgram(const QString& program, const QStringList& arguments) = 0;
    // Opens a web address in the user's own browser.
    virtual bool openUrl(const QUrl& url) = 0;
    // Opens a file with the desktop's program for its type.
    virtual bool openFile(const QString& path) = 0;
    // Shows the folder that holds a file in the desktop's file manager, the file picked out
    // where the file manager can.
    virtual bool showInFolder(const QString& path) = 0;

    // The value of an environment variable, empty when it is not set.
    virtual QString environment(const QString& name) const = 0;
    // The running program's folder, without a trailing separator.
    virtual QString programFolder() const = 0;
    // The running program file's name without folder and extension.
    virtual QString programBaseName() const = 0;
    // The user's own configuration folder for this program (it need not exist yet).
    virtual QString userConfigFolder() const = 0;

    // Where downloads are saved.
    virtual QString downloadFolder() const = 0;
    // Whether the desktop has a notification area that can hold an icon.
    virtual bool hasNotificationArea() const = 0;

    // How many copies of this program the current user runs, this one included.
    virtual int runningCopies() = 0;
    // Asks the copy of this program that the current user started first to bring its windows
    // forward. Nothing happens when no such copy listens.
    virtual void callRunningCopy() = 0;
    // Ends the process: no window is asked to confirm its close. Notification icons and the
    // windows go at once; the call returns, and the process ends once the caller has returned
    // to the event loop and the browsers have written what they hold.
    virtual void endProcess() = 0;

protected:
    virtual Answer showMessage(QWidget* parent, const QString& prompt, Buttons buttons,
                               BoxIcon icon, const QString& title) = 0;
};

} // namespace tolvane
