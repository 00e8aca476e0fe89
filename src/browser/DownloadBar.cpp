#include "browser/DownloadBar.h"

#include "browser/Download.h"
#include "browser/DownloadManager.h"
#include "browser/DownloadRules.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tolvane {
namespace {

constexpr int ProgressSteps = 1000;

} // namespace

DownloadRow::DownloadRow(Download* download, DownloadManager* manager, QWidget* parent)
    : QWidget(parent), m_download(download), m_manager(manager) {
    setObjectName(QStringLiteral("downloadRow"));
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(4, 1, 4, 1);
    m_text = new QLabel(download->fileName(), this);
    m_text->setObjectName(QStringLiteral("downloadText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    line->addWidget(m_text, 1);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("downloadProgress"));
    m_progress->setTextVisible(false);
    m_progress->setFixedWidth(180);
    m_progress->setAccessibleName(QStringLiteral("下载进度"));
    line->addWidget(m_progress);
    m_amount = new QLabel(this);
    m_amount->setObjectName(QStringLiteral("downloadAmount"));
    line->addWidget(m_amount);
    m_cancel = button(QStringLiteral("取消"), QStringLiteral("cancelDownload"));
    connect(m_cancel, &QPushButton::clicked, download, &Download::cancel);
    connect(download, &Download::progressed, this, &DownloadRow::showProgress);
    connect(download, &Download::finished, this, &DownloadRow::showEnd);
    if (download->isRunning())
        showProgress();
    else
        showEnd();
}

QPushButton* DownloadRow::button(const QString& text, const QString& name) {
    auto* pushed = new QPushButton(text, this);
    pushed->setObjectName(name);
    pushed->setAccessibleName(text);
    pushed->setFocusPolicy(Qt::TabFocus);
    layout()->addWidget(pushed);
    return pushed;
}

void DownloadRow::showProgress() {
    if (!m_download)
        return;
    const qint64 total = m_download->total();
    if (total > 0) {
        m_progress->setRange(0, ProgressSteps);
        m_progress->setValue(static_cast<int>(m_download->received() * ProgressSteps / total));
    } else {
        m_progress->setRange(0, 0); // busy: the size is unknown
    }
    m_amount->setText(DownloadRules::amountText(m_download->received(), total) +
                      QStringLiteral("，") +
                      DownloadRules::speedText(m_download->bytesPerSecond()));
}

void DownloadRow::showEnd() {
    if (!m_download)
        return;
    delete m_progress;
    m_progress = nullptr;
    delete m_amount;
    m_amount = nullptr;
    delete m_cancel;
    m_cancel = nullptr;
    Download* download = m_download;
    switch (download->state()) {
    case Download::State::Done: {
        m_text->setText(QStringLiteral("已下载到 ") + QDir::toNativeSeparators(download->path()));
        // A program or script is only shown in its folder, never started from here.
        if (!DownloadRules::isProgram(download->path()))
            connect(button(QStringLiteral("打开"), QStringLiteral("openDownload")),
                    &QPushButton::clicked, this, [this] { m_manager->open(m_download); });
        connect(button(QStringLiteral("打开所在文件夹"), QStringLiteral("showDownloadInFolder")),
                &QPushButton::clicked, this, [this] { m_manager->showInFolder(m_download); });
        break;
    }
    case Download::State::Failed:
        m_text->setText(download->fileName() + QStringLiteral(" 下载失败：") + download->failure());
        break;
    case Download::State::Cancelled:
        m_text->setText(QStringLiteral("已取消下载 ") + download->fileName());
        break;
    case Download::State::Running:
        break;
    }
    QPushButton* close = button(QStringLiteral("×"), QStringLiteral("closeDownload"));
    close->setAccessibleName(QStringLiteral("关闭"));
    close->setToolTip(QStringLiteral("关闭"));
    close->setFlat(true);
    connect(close, &QPushButton::clicked, this, &DownloadRow::closeRequested);
}

DownloadBar::DownloadBar(DownloadManager* manager, QWidget* parent)
    : QWidget(parent), m_manager(manager) {
    setObjectName(QStringLiteral("downloadBar"));
    setAccessibleName(QStringLiteral("下载"));
    m_rows = new QVBoxLayout(this);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    connect(manager, &DownloadManager::started, this, &DownloadBar::add);
    connect(manager, &DownloadManager::finished, this, &DownloadBar::dropOldFinished);
    hide();
}

QList<DownloadRow*> DownloadBar::rows() const {
    return findChildren<DownloadRow*>(QString(), Qt::FindDirectChildrenOnly);
}

void DownloadBar::add(Download* download) {
    auto* row = new DownloadRow(download, m_manager, this);
    connect(row, &DownloadRow::closeRequested, this, [this, row] { remove(row); });
    m_rows->addWidget(row);
    show();
    Q_EMIT rowsChanged(static_cast<int>(rows().size()));
}

void DownloadBar::remove(DownloadRow* row) {
    m_manager->letGo(row->download());
    m_rows->removeWidget(row);
    row->setParent(nullptr);
    row->deleteLater();
    const int left = static_cast<int>(rows().size());
    setVisible(left > 0);
    Q_EMIT rowsChanged(left);
}

void DownloadBar::dropOldFinished() {
    QList<DownloadRow*> finished;
    for (DownloadRow* row : rows())
        if (row->download() && !row->download()->isRunning())
            finished.append(row);
    // Rows are kept in the order they came.
    std::sort(finished.begin(), finished.end(), [this](DownloadRow* a, DownloadRow* b) {
        return m_rows->indexOf(a) < m_rows->indexOf(b);
    });
    while (finished.size() > FinishedRowsKept)
        remove(finished.takeFirst());
}

} // namespace tolvane
