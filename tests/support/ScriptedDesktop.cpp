#include "ScriptedDesktop.h"

#include <QPrinter>

#include <gtest/gtest.h>

namespace tolvane::test {

ScriptedDesktop::~ScriptedDesktop() {
    EXPECT_TRUE(messageAnswers.isEmpty())
        << messageAnswers.size() << " message answer(s) left unused";
    EXPECT_TRUE(inputAnswers.isEmpty()) << inputAnswers.size() << " input answer(s) left unused";
    EXPECT_TRUE(loginAnswers.isEmpty()) << loginAnswers.size() << " login answer(s) left unused";
    EXPECT_TRUE(saveAnswers.isEmpty()) << saveAnswers.size() << " save answer(s) left unused";
    EXPECT_TRUE(updateAnswers.isEmpty()) << updateAnswers.size() << " update answer(s) left unused";
    EXPECT_TRUE(restartAnswers.isEmpty())
        << restartAnswers.size() << " restart answer(s) left unused";
}

Answer ScriptedDesktop::showMessage(QWidget*, const QString& prompt, Buttons buttons, BoxIcon icon,
                                    const QString& title) {
    messages.append({prompt, buttons, icon, title});
    if (buttons == Buttons::Ok)
        return Answer::Ok;
    if (messageAnswers.isEmpty()) {
        ADD_FAILURE() << "unexpected message box: " << title.toStdString() << " / "
                      << prompt.toStdString();
        return Answer::No;
    }
    return messageAnswers.dequeue();
}

QString ScriptedDesktop::saveFileName(QWidget*, const QString& title, const QString& suggested,
                                      const QString&) {
    saveSuggestions.append(suggested);
    if (saveAnswers.isEmpty()) {
        ADD_FAILURE() << "unexpected save dialog: " << title.toStdString();
        return QString();
    }
    return saveAnswers.dequeue();
}

QString ScriptedDesktop::inputBox(QWidget*, const QString& prompt, const QString& title,
                                  const QString& defaultAnswer) {
    inputs.append({prompt, title, defaultAnswer});
    if (inputAnswers.isEmpty()) {
        ADD_FAILURE() << "unexpected input box: " << title.toStdString();
        return QString();
    }
    return inputAnswers.dequeue();
}

std::optional<Credentials> ScriptedDesktop::loginBox(QWidget*, const QString& prompt) {
    logins.append(prompt);
    if (loginAnswers.isEmpty()) {
        ADD_FAILURE() << "unexpected login box: " << prompt.toStdString();
        return std::nullopt;
    }
    return loginAnswers.dequeue();
}

UpdateChoice ScriptedDesktop::updateBox(QWidget*, const QString& version, const QString& date,
                                        const QString& changes) {
    updates.append({version, date, changes});
    if (updateAnswers.isEmpty()) {
        ADD_FAILURE() << "unexpected update box: " << version.toStdString();
        return UpdateChoice::Later;
    }
    return updateAnswers.dequeue();
}

bool ScriptedDesktop::restartBox(QWidget*) {
    ++restartBoxes;
    if (restartAnswers.isEmpty()) {
        ADD_FAILURE() << "unexpected restart box";
        return false;
    }
    return restartAnswers.dequeue();
}

bool ScriptedDesktop::printPreview(QWidget*, QPrinter& printer,
                                   const std::function<void(QPrinter&)>& paint) {
    ++printPreviews;
    if (printToPdf.isEmpty())
        return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(printToPdf);
    paint(printer);
    return true;
}

bool ScriptedDesktop::startProgram(const QString& program, const QStringList& arguments) {
    started.append({program, arguments});
    return startSucceeds;
}

bool ScriptedDesktop::openUrl(const QUrl& url) {
    opened.append(url);
    return true;
}

QString ScriptedDesktop::environment(const QString& name) const {
    return variables.value(name);
}

} // namespace tolvane::test
