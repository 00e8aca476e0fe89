#include "browser/ScriptsAfterCrash.h"

#include "core/LogAreas.h"

#include <QPointer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineScript>

namespace tolvane {

ScriptsAfterCrash::ScriptsAfterCrash(QWebEnginePage* page, std::function<bool(const QUrl&)> served)
    : QObject(page), m_page(page), m_served(std::move(served)) {
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status) {
                if (status != QWebEnginePage::NormalTerminationStatus)
                    m_rendererEnded = true;
            });
    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& load) {
        if (load.status() == QWebEngineLoadingInfo::LoadSucceededStatus)
            loaded(load.url());
    });
}

void ScriptsAfterCrash::loaded(const QUrl& url) {
    if (!m_bringBack.isEmpty()) {
        m_page->load(std::exchange(m_bringBack, QUrl()));
        return;
    }
    if (!m_rendererEnded || !m_served(url))
        return;
    m_rendererEnded = false;
    // Both of the program's worlds: the bridge's own, and the page's, where it gave IE's names.
    const QPointer<ScriptsAfterCrash> self(this);
    m_page->runJavaScript(
        QStringLiteral("typeof window.%1").arg(QLatin1String(Mark)),
        QWebEngineScript::ApplicationWorld, [self, url](const QVariant& bridge) {
            if (!self)
                return;
            self->m_page->runJavaScript(
                QStringLiteral("typeof window.showModalDialog"), QWebEngineScript::MainWorld,
                [self, url, bridge](const QVariant& page) {
                    if (!self || self->m_page->url() != url ||
                        (bridge.toString() == QLatin1String("boolean") &&
                         page.toString() == QLatin1String("function")))
                        return;
                    qCWarning(log::renderer,
                              "%s came back without the program's scripts; loaded again in a "
                              "frame of its own",
                              qUtf8Printable(log::safeAddress(url.toString())));
                    self->m_bringBack = url;
                    self->m_page->setUrl(QUrl(QStringLiteral("data:text/html,")));
                });
        });
}

} // namespace tolvane
