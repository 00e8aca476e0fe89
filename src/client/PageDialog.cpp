#include "client/PageDialog.h"

#include "browser/BrowserControl.h"
#include "browser/DialogRequest.h"
#include "browser/IeBridge.h"
#include "browser/IeMessage.h"
#include "core/LogAreas.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineSettings>

#include <algorithm>

namespace tolvane {
namespace {

// The title IE gave its dialogs, after the page's own.
QString dialogTitle(const QString& pageTitle) {
    return pageTitle + QStringLiteral(" -- 网页对话框");
}

} // namespace

PageDialog* PageDialog::open(DialogRequest* request, QWidget* opener, const Context& context) {
    auto* dialog = new PageDialog(request, opener, context);
    dialog->place(request->details().features, opener);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

PageDialog::PageDialog(DialogRequest* request, QWidget* opener, const Context& context)
    : QWidget(opener, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_request(request), m_context(context), m_returnValue(IeMessage::undefinedValue()) {
    request->take();
    const DialogRequest::Details& details = request->details();
    setAttribute(Qt::WA_DeleteOnClose);
    if (details.modal)
        setWindowModality(Qt::WindowModal);
    setWindowTitle(dialogTitle(QString()));

    m_browser = new BrowserControl(*m_context.desktop, this);
    m_browser->setSilent(true);
    m_browser->setSystem(m_context.system);
    m_browser->page()->settings()->setAttribute(QWebEngineSettings::ShowScrollBars,
                                                details.features.scroll);
    for (const QUrl& origin : details.origins)
        m_browser->allowNotificationsFrom(origin);
    m_browser->automationObject()->ieBridge()->serveAsDialog(details.arguments, details.features,
                                                             details.nesting);
    new CertificateGate(m_browser->page(), m_context.trusted);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);

    connect(m_browser, &QWebEngineView::titleChanged, this,
            [this](const QString& title) { setWindowTitle(dialogTitle(title)); });
    connect(m_browser->automationObject()->ieBridge(), &IeBridge::closeRequested, this,
            &PageDialog::closeSoon);
    // A page of another origin closes the dialog as a window.
    connect(m_browser, &BrowserControl::WindowClosing, this,
            [this] { closeSoon(IeMessage::undefinedValue()); });
    connect(m_browser, &BrowserControl::downloadRequested, this,
            [this](QWebEngineDownloadRequest* download) {
                if (m_context.download)
                    m_context.download(download);
            });
    connect(m_browser, &BrowserControl::dialogRequested, this,
            [this](DialogRequest* nested) { open(nested, this, m_context); });
    // A dialog whose renderer ended gives nothing back, as one the user closed.
    connect(m_browser->page(), &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                if (status == QWebEnginePage::NormalTerminationStatus)
                    return;
                qCWarning(log::renderer,
                          "the renderer of a page's dialog ended; the dialog closes");
                closeSoon(IeMessage::undefinedValue());
            });
    // The opener's page went: nobody waits for this dialog any more.
    connect(request, &DialogRequest::finished, this, &QWidget::close);
    connect(request, &QObject::destroyed, this, &QWidget::close);
    m_browser->Navigate(details.url);
}

void PageDialog::place(const DialogFeatures& features, QWidget* opener) {
    const QScreen* screen =
        opener && opener->isVisible() ? opener->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen->availableGeometry();
    const QSize size(std::min(features.width, available.width()),
                     std::min(features.height, available.height()));
    if (features.resizable)
        resize(size);
    else
        setFixedSize(size);
    const QRect over =
        opener && opener->isVisible() && features.center ? opener->frameGeometry() : available;
    QPoint corner = over.center() - QPoint(size.width() / 2, size.height() / 2);
    if (features.left)
        corner.setX(*features.left);
    if (features.top)
        corner.setY(*features.top);
    corner.setX(std::clamp(corner.x(), available.left(),
                           std::max(available.left(), available.right() - size.width())));
    corner.setY(std::clamp(corner.y(), available.top(),
                           std::max(available.top(), available.bottom() - size.height())));
    move(corner);
}

void PageDialog::closeSoon(const QJsonValue& returnValue) {
    m_returnValue = returnValue;
    // Not from inside the page's own call.
    QTimer::singleShot(0, this, &QWidget::close);
}

void PageDialog::closeEvent(QCloseEvent* event) {
    if (m_request)
        m_request->finish(m_returnValue);
    event->accept();
}

} // namespace tolvane
