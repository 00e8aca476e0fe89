#pragma once

#include <QString>
#include <QStringList>

#include <array>

namespace tolvane {

// Which picture replaces a client window's own icon.
enum class WindowIcon { Own, Img1, Img2 };

struct CatalogueEntry {
    QString key;       // empty for the default entry
    int launcherLabel; // index into the launcher's label array L
    WindowIcon icon;
    QString addressFile;   // file name in the program's folder
    QString addressSuffix; // follows the server address in the system's web address
    int serverMenuEntry;   // index into the server-settings menu S, -1 for none
    QString name;          // what users call the system, in Chinese; empty for the default
};

// One entry of the server-settings menu S: its caption and the port its prompt names.
struct ServerMenuItem {
    QString caption;
    quint16 port;
};

class SystemCatalogue final {
public:
    // The entry whose key equals `key` exactly (case-sensitive, nothing trimmed), or the default.
    static const CatalogueEntry& lookup(const QString& key);
    static const CatalogueEntry& defaultEntry();
    // The web systems' entries, in the order of the table.
    static const std::array<CatalogueEntry, 4>& entries();
    static QStringList keys();
    // The key that `text` names when case is ignored, in the catalogue's own spelling; empty
    // when it names none. For what users type (a command line), not for the launcher's choice.
    static QString keyIgnoringCase(const QString& text);

    // "Kelvra" + key + "客户端", with the key inserted unchanged.
    static QString windowCaption(const QString& key);

    static const std::array<ServerMenuItem, 3>& serverMenu();
};

} // namespace tolvane
