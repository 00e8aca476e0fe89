#include "browser/RunSoon.h"

#include <QTimer>

namespace tolvane {

void runSoon(QObject* context, std::function<void()> work) {
    auto* timer = new QTimer(context);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, context, [timer, work = std::move(work)] {
        timer->deleteLater();
        work();
    });
    timer->start(0);
}

} // namespace tolvane
