#include "browser/FindBar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace tolvane {

FindBar::FindBar(QWebEngineView* browser)
    : QWidget(browser), m_browser(browser), m_field(new QLineEdit(this)),
      m_count(new QLabel(this)) {
    setAutoFillBackground(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 3, 6, 3);
    row->addWidget(new QLabel(tr("查找："), this));
    m_field->setPlaceholderText(tr("在页面中查找"));
    m_field->setClearButtonEnabled(true);
    m_field->setMinimumWidth(220);
    m_field->installEventFilter(this);
    row->addWidget(m_field);
    const auto button = [this, row](Qt::ArrowType arrow, const QString& tip) {
        auto* pressed = new QToolButton(this);
        pressed->setArrowType(arrow);
        pressed->setToolTip(tip);
        pressed->setAutoRaise(true);
        row->addWidget(pressed);
        return pressed;
    };
    connect(button(Qt::UpArrow, tr("上一个 (Shift+Enter)")), &QToolButton::clicked, this,
            &FindBar::findPrevious);
    connect(button(Qt::DownArrow, tr("下一个 (Enter)")), &QToolButton::clicked, this,
            &FindBar::findNext);
    row->addWidget(m_count);
    row->addStretch();
    auto* close = new QToolButton(this);
    close->setText(QStringLiteral("✕"));
    close->setToolTip(tr("关闭 (Esc)"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &FindBar::dismiss);
    row->addWidget(close);
    hide();

    // Find as the user types.
    connect(m_field, &QLineEdit::textEdited, this, [this] { find(false); });
    connect(browser->page(), &QWebEnginePage::findTextFinished, this, &FindBar::showResult);
    // A count of the page before is no count of the next one.
    connect(browser->page(), &QWebEnginePage::loadStarted, m_count, &QLabel::clear);
    browser->installEventFilter(this);
}

void FindBar::open() {
    if (!m_open) {
        m_open = true;
        place();
        show();
        raise();
        if (!m_field->text().isEmpty())
            find(false);
    }
    m_field->setFocus(Qt::ShortcutFocusReason);
    m_field->selectAll();
}

void FindBar::dismiss() {
    if (!m_open)
        return;
    m_open = false;
    const bool hadFocus = isAncestorOf(QApplication::focusWidget());
    // The highlight goes before the page grows back, so the page is drawn anew without it.
    m_browser->findText(QString());
    m_count->clear();
    hide();
    m_browser->setContentsMargins(0, 0, 0, 0);
    if (hadFocus)
        m_browser->setFocus();
}

void FindBar::findNext() {
    if (!m_open)
        open();
    else
        find(false);
}

void FindBar::findPrevious() {
    if (!m_open)
        open();
    else
        find(true);
}

QString FindBar::countText() const {
    return m_count->text();
}

void FindBar::find(bool backwards) {
    if (m_field->text().isEmpty()) {
        m_browser->findText(QString());
        m_count->clear();
        return;
    }
    m_browser->findText(m_field->text(),
                        backwards ? QWebEnginePage::FindBackward : QWebEnginePage::FindFlags());
}

void FindBar::showResult(const QWebEngineFindTextResult& result) {
    if (!m_open || m_field->text().isEmpty())
        return;
    m_count->setText(
        result.numberOfMatches() == 0
            ? tr("无匹配")
            : tr("第 %1 / 共 %2 处").arg(result.activeMatch()).arg(result.numberOfMatches()));
}

void FindBar::place() {
    const int height = sizeHint().height();
    m_browser->setContentsMargins(0, 0, 0, height);
    setGeometry(0, m_browser->height() - height, m_browser->width(), height);
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_browser) {
        if (event->type() == QEvent::Resize && m_open)
            place();
        return false;
    }
    // Enter finds the next match, Shift+Enter the previous one.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            find(key->modifiers().testFlag(Qt::ShiftModifier));
            return true;
        }
    }
    return false;
}

} // namespace tolvane
