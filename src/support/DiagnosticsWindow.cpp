#include "support/DiagnosticsWindow.h"

#include "core/DiagnosticsReport.h"
#include "platform/desktop/Desktop.h"
#include "support/Diagnostics.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace tolvane {

DiagnosticsWindow::DiagnosticsWindow(Desktop& desktop, const QString& report,
                                     const QDateTime& madeAt, QWidget* parent)
    : QDialog(parent), m_desktop(desktop), m_madeAt(madeAt), m_text(new QPlainTextEdit(this)),
      m_copy(new QPushButton(QStringLiteral("复制"), this)),
      m_save(new QPushButton(QStringLiteral("保存…"), this)) {
    setWindowTitle(QStringLiteral("诊断信息"));
    resize(760, 560);
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_text->setPlainText(report);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(m_copy, QDialogButtonBox::ActionRole);
    buttons->addButton(m_save, QDialogButtonBox::ActionRole);
    buttons->addButton(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_copy, &QPushButton::clicked, this, &DiagnosticsWindow::copy);
    connect(m_save, &QPushButton::clicked, this, &DiagnosticsWindow::save);
    auto* column = new QVBoxLayout(this);
    column->addWidget(m_text);
    column->addWidget(buttons);
}

void DiagnosticsWindow::showFor(Desktop& desktop, QWidget* parent) {
    const DiagnosticsState state = Diagnostics::gather(desktop, true);
    auto* window =
        new DiagnosticsWindow(desktop, DiagnosticsReport::text(state), state.madeAt, parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}

QString DiagnosticsWindow::report() const {
    return m_text->toPlainText();
}

void DiagnosticsWindow::copy() {
    QGuiApplication::clipboard()->setText(report());
}

bool DiagnosticsWindow::save() {
    const QString folder =
        m_desktop.downloadFolder().isEmpty() ? QDir::homePath() : m_desktop.downloadFolder();
    const QString path =
        m_desktop.saveFileName(this, QStringLiteral("保存诊断信息"),
                               QDir(folder).filePath(DiagnosticsReport::fileName(m_madeAt)),
                               QStringLiteral("文本文件 (*.txt)"));
    if (path.isEmpty())
        return false;
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(report().toUtf8()) >= 0 && file.commit())
        return true;
    m_desktop.messageBox(this,
                         QStringLiteral("诊断信息无法保存到：\r%1\r\r%2")
                             .arg(QDir::toNativeSeparators(path), file.errorString()),
                         Buttons::Ok, BoxIcon::Information, QStringLiteral("诊断信息"));
    return false;
}

QAction* addDiagnosticsItem(QMenu* menu, Desktop& desktop, QWidget* window) {
    QAction* item = menu->addAction(QStringLiteral("诊断信息"));
    QObject::connect(item, &QAction::triggered, window,
                     [&desktop, window] { DiagnosticsWindow::showFor(desktop, window); });
    return item;
}

} // namespace tolvane
