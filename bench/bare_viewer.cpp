// The yardstick of the side-by-side benchmark: a browser view that loads the one address given
// on its command line, with the engine's defaults and nothing else.
#include <QApplication>
#include <QUrl>
#include <QWebEngineView>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: bare_viewer ADDRESS\n");
        return 2;
    }
    QWebEngineView view;
    view.setWindowTitle(QStringLiteral("bare viewer"));
    view.load(QUrl(QString::fromLocal8Bit(argv[1])));
    view.showMaximized();
    return app.exec();
}
