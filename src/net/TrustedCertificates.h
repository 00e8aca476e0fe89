#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

namespace tolvane {

// One certificate the user chose to trust: exactly this one (by SHA-256 fingerprint), at
// exactly this host and port.
struct TrustedCertificate {
    QString host; // as in a web address, lower case, an IPv6 address without brackets
    quint16 port = 0;
    QByteArray sha256;

    bool operator==(const TrustedCertificate&) const = default;
};

// The host and port of `url` as a trusted certificate names them: the host in its ASCII form.
QPair<QString, quint16> certificatePlace(const QUrl& url);

// The fingerprints in `trusted` for `host` and `port`.
QList<QByteArray> fingerprintsAt(const QList<TrustedCertificate>& trusted, const QString& host,
                                 quint16 port);

// The certificates the user trusted, per system, kept in one file of the user's configuration
// folder so that they outlive a restart and an upgrade. The file is replaced in one step when
// it changes. One that does not parse counts as holding nothing, and is never overwritten: the
// next trust renames it aside first (with the date and time in its name), so that nothing
// another system trusted is lost without a trace.
class TrustedCertificates final {
public:
    explicit TrustedCertificates(const QString& userConfigFolder);

    QString filePath() const { return m_path; }

    QList<TrustedCertificate> forSystem(const QString& system) const;
    // Trusts `certificate` for `system`, in place of one it trusted at the same host and port.
    // The text is empty when it was saved, else it names the file and the reason. When the file
    // did not parse, `setAside` gets the path it was renamed to (else it is emptied), for the
    // user to be told once.
    QString trust(const QString& system, const TrustedCertificate& certificate,
                  QString* setAside = nullptr);
    // Forgets every certificate trusted for `system`; the text as for trust(). A file that does
    // not parse is left as it is.
    QString forget(const QString& system);

private:
    QString m_path;
};

} // namespace tolvane
