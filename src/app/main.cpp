#include "launcher/Tolvane.h"
#include "platform/QtDesktop.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tolvane"));
    QApplication::setOrganizationName(QStringLiteral("Kelvra"));
    // Windows in the notification area are still open windows: only the launcher ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    QIcon icon;
    for (int size : {16, 32, 48, 128})
        icon.addFile(QStringLiteral(":/assets/tolvane-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);

    tolvane::QtDesktop desktop;
    tolvane::Tolvane launcher(desktop);
    launcher.show();
    return app.exec();
}
