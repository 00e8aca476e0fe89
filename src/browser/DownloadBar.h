#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace tolvane {

class Download;
class DownloadManager;

// One download in the status bar. While it runs: its name, a progress bar (a busy bar while the
// size is unknown), the amount and the speed, and "取消". At the end: where it went, with "打开"
// (not for a program or script) and "打开所在文件夹"; or that it failed or was cancelled.
class DownloadRow final : public QWidget {
    Q_OBJECT

public:
    DownloadRow(Download* download, DownloadManager* manager, QWidget* parent);

    Download* download() const { return m_download; }

Q_SIGNALS:
    // The user closed the row of a finished download.
    void closeRequested();

private:
    void showProgress();
    void showEnd();
    QPushButton* button(const QString& text, const QString& name);

    QPointer<Download> m_download;
    DownloadManager* m_manager;
    QLabel* m_text = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_amount = nullptr;
    QPushButton* m_cancel = nullptr;
};

// The downloads of a client window, one row each, newest last; the finished ones stay until
// the user closes them, the oldest going once too many have gathered.
class DownloadBar final : public QWidget {
    Q_OBJECT

public:
    DownloadBar(DownloadManager* manager, QWidget* parent);

    QList<DownloadRow*> rows() const;

    static constexpr int FinishedRowsKept = 10;

Q_SIGNALS:
    // The number of rows changed; the bar is worth showing while there are any.
    void rowsChanged(int count);

private:
    void add(Download* download);
    void remove(DownloadRow* row);
    void dropOldFinished();

    DownloadManager* m_manager;
    QVBoxLayout* m_rows = nullptr;
};

} // namespace tolvane
