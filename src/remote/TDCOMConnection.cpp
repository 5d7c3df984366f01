/*
 * Turns a computer name and a connection kind into a host and port, opens and closes the remote
 * link with events around each change, and gives datasets a server object that opens the link on
 * demand. Opening and closing pass through SetConnected, except in the destructor, which closes
 * the link directly. Address settings sit in one process-wide table behind a mutex and are read
 * when a connection opens, so a changed setting leaves an open link alone. While the component
 * loads, identity writes keep the link as it is and an open request is only recorded.
 */
#include "remote/TDCOMConnection.h"

#include "remote/ComClasses.h"

#include <QHash>
#include <QMutex>

namespace {

const QString kLoopback = QStringLiteral("127.0.0.1");

struct Settings {
    QMutex mutex;
    QHash<QString, QString> byKind; // upper-case kind → value
};

// Built on first use, so a setting can be stored even from another file's static initializer; C++
// makes that first construction thread-safe.
Settings& TheSettings() {
    static Settings s;
    return s;
}

// Kind "dcom-2" gives ZEL_APPSERVER_DCOM_2. Everything but ASCII letters and digits becomes an
// underscore, so kinds "A-B" and "A_B" share one variable.
QString EnvName(const QString& kind) {
    QString n = QStringLiteral("ZEL_APPSERVER_");
    for (const QChar c : kind.toUpper())
        n += (c.isLetterOrNumber() && c.unicode() < 128) ? c : QChar(u'_');
    return n;
}

int ParsePort(const QString& text, const QString& whole) {
    bool ok = false;
    const int p = text.toInt(&ok);
    if (!ok || p < 1 || p > 65535)
        throw ESocketError(
            QStringLiteral("Puerto no válido en la dirección del servidor de aplicaciones \"%1\"")
                .arg(whole));
    return p;
}

// "host", "host:port", "[v6]", "[v6]:port", a bare IPv6 address, or (when `portAlone`) "port".
void SplitAddress(const QString& text, bool portAlone, QString& host, int& port) {
    // An empty host and port -1 mean "not given"; ServerAddress fills each of them separately.
    host.clear();
    port = -1;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return;
    if (t.startsWith(u'[')) {
        const qsizetype close = t.indexOf(u']');
        if (close < 0)
            throw ESocketError(
                QStringLiteral("Dirección del servidor de aplicaciones no válida \"%1\"").arg(t));
        // For "[::1]:5000" the bracket closes at index 4, so the host is the 3 characters "::1"
        // and the rest is ":5000".
        host = t.mid(1, close - 1);
        const QString rest = t.mid(close + 1);
        if (rest.startsWith(u':'))
            port = ParsePort(rest.mid(1), t);
        else if (!rest.isEmpty())
            throw ESocketError(
                QStringLiteral("Dirección del servidor de aplicaciones no válida \"%1\"").arg(t));
        return;
    }
    const qsizetype colons = t.count(u':');
    // Only a single colon separates host from port. Text with two or more, such as "::1", falls
    // through and is kept whole as an IPv6 host, so a port after such an address needs the
    // brackets.
    if (colons == 1) {
        const qsizetype at = t.indexOf(u':');
        host = t.left(at).trimmed();
        port = ParsePort(t.mid(at + 1).trimmed(), t);
        return;
    }
    // As a setting, "5000" is a port; as a computer name it stays a host, since a machine may have
    // a name made of digits.
    if (colons == 0 && portAlone) {
        bool digits = true;
        for (const QChar c : t)
            digits = digits && c.isDigit();
        if (digits) {
            port = ParsePort(t, t);
            return;
        }
    }
    host = t;
}

} // namespace

// What the client datasets hold as their remote server: it opens the component's connection
// (with its events and its failure text) before the first call, and after a lost one.
class TDCOMConnection::Server : public IAppServer {
public:
    explicit Server(TDCOMConnection* owner) : FOwner(owner) {}

    TProviderRecords AS_GetRecords(const QString& provider, const QList<TProviderParam>& params,
                                   const Variant& commandText) override {
        Ensure();
        return FOwner->FRemote.AS_GetRecords(provider, params, commandText);
    }
    TPackedRecords AS_GetPackedRecords(const QString& provider, const QList<TProviderParam>& params,
                                       const Variant& commandText) override {
        Ensure();
        return FOwner->FRemote.AS_GetPackedRecords(provider, params, commandText);
    }
    TOpenedRecords AS_OpenPackedRecords(const QString& provider, const QList<TProviderParam>& params,
                                        const Variant& commandText) override {
        Ensure();
        return FOwner->FRemote.AS_OpenPackedRecords(provider, params, commandText);
    }
    TApplyResult AS_ApplyUpdates(const QString& provider, const std::vector<TDeltaRow>& delta) override {
        Ensure();
        return FOwner->FRemote.AS_ApplyUpdates(provider, delta);
    }
    TApplyResult AS_ApplyUpdatesMax(const QString& provider, const std::vector<TDeltaRow>& delta,
                                    int maxErrors) override {
        Ensure();
        return FOwner->FRemote.AS_ApplyUpdatesMax(provider, delta, maxErrors);
    }
    TApplyResult AS_ApplyUpdatesEx(const QString& provider, const std::vector<TDeltaRow>& delta,
                                   int maxErrors, const Variant& commandText) override {
        Ensure();
        return FOwner->FRemote.AS_ApplyUpdatesEx(provider, delta, maxErrors, commandText);
    }
    TCallResult AS_Call(const QString& method, const VariantList& in) override {
        Ensure();
        return FOwner->FRemote.AS_Call(method, in);
    }

private:
    // Goes through the virtual SetConnected, so events and derived overrides run. If opening
    // raises, the exception leaves here and the remote call is not made.
    void Ensure() {
        if (!FOwner->Connected())
            FOwner->SetConnected(true);
    }
    TDCOMConnection* FOwner;
};

TDCOMConnection::TDCOMConnection(QObject* owner, const QString& name)
    : QObject(owner), FRemote(kLoopback, Wire::kDefaultPort, TRemoteOptions::FromEnvironment()),
      FAppServer(std::make_unique<Server>(this)) {
    setObjectName(name);
}

// Closes the link without raising the disconnect events.
TDCOMConnection::~TDCOMConnection() {
    FRemote.Disconnect();
}

void TDCOMConnection::SetComputerName(const QString& value) {
    if (value == FComputerName)
        return;
    // Closing comes before the new name is stored, so disconnect handlers still see the old one.
    if (!FLoading)
        SetConnected(false);
    FComputerName = value;
}

void TDCOMConnection::SetConnectionKind(const QString& kind) {
    if (kind == FKind)
        return;
    if (!FLoading)
        SetConnected(false);
    FKind = kind;
}

bool TDCOMConnection::Connected() const {
    return FRemote.Connected();
}

void TDCOMConnection::SetConnected(bool value) {
    if (FLoading) {
        FStreamedConnected = value;
        return;
    }
    if (value == Connected())
        return;
    if (value) {
        // Runs before the address is worked out, so a handler can still change the computer name
        // or kind for this connection. If DoConnect then raises, AfterConnect is not called.
        if (BeforeConnect)
            BeforeConnect(this);
        DoConnect();
        if (AfterConnect)
            AfterConnect(this);
    } else {
        if (BeforeDisconnect)
            BeforeDisconnect(this);
        DoDisconnect();
        if (AfterDisconnect)
            AfterDisconnect(this);
    }
}

void TDCOMConnection::DoConnect() {
    const TAddress a = ServerAddress();
    FRemote.SetAddress(a.host, a.port);
    FRemote.Connect();
}

void TDCOMConnection::DoDisconnect() {
    FRemote.Disconnect();
}

void TDCOMConnection::SetLoading(bool value) {
    if (value == FLoading)
        return;
    // Must be cleared before SetConnected below, which would otherwise just record the request
    // again.
    FLoading = value;
    if (!value && FStreamedConnected) {
        // Reset before opening, so a failed attempt is not repeated by a later loading cycle.
        FStreamedConnected = false;
        SetConnected(true);
    }
}

TDCOMConnection::TAddress TDCOMConnection::ServerAddress() const {
    QString settingHost, computerHost;
    int settingPort = -1, computerPort = -1;
    SplitAddress(AddressSetting(FKind), true, settingHost, settingPort);
    SplitAddress(FComputerName, false, computerHost, computerPort);
    TAddress a;
    // Host and port are chosen independently: name "alpha" with setting "beta:5000" gives
    // alpha:5000, while "alpha:6000" keeps its own port.
    a.host = !computerHost.isEmpty() ? computerHost : !settingHost.isEmpty() ? settingHost : kLoopback;
    a.port = quint16(computerPort > 0 ? computerPort : settingPort > 0 ? settingPort : Wire::kDefaultPort);
    return a;
}

void TDCOMConnection::SetAddressSetting(const QString& kind, const QString& value) {
    Settings& s = TheSettings();
    QMutexLocker lock(&s.mutex);
    if (value.trimmed().isEmpty())
        s.byKind.remove(kind.toUpper());
    else
        s.byKind.insert(kind.toUpper(), value.trimmed());
}

QString TDCOMConnection::AddressSetting(const QString& kind) {
    {
        Settings& s = TheSettings();
        QMutexLocker lock(&s.mutex);
        const auto it = s.byKind.constFind(kind.toUpper());
        // The copy to return is made while the lock is still held.
        if (it != s.byKind.constEnd())
            return *it;
    }
    // EnvName yields ASCII only, so the Latin-1 conversion loses nothing. A blank variable counts
    // as unset and the general one is tried.
    const QString byKind = qEnvironmentVariable(EnvName(kind).toLatin1().constData()).trimmed();
    if (!byKind.isEmpty())
        return byKind;
    return qEnvironmentVariable("ZEL_APPSERVER").trimmed();
}

QString TDCOMConnection::ReadGUID(const TClassIdentity& id) {
    return GUIDHeadIsZero(id.guid) ? QString() : GUIDToString(id.guid);
}

void TDCOMConnection::WriteGUID(TClassIdentity& id, const QString& value) {
    // There is no test for an unchanged id: writing the same one also closes the connection.
    if (!FLoading)
        SetConnected(false);
    if (value.isEmpty()) {
        id.guid = QUuid();
        return;
    }
    // A malformed text raises before the assignment, so the old id stays, though the connection is
    // already closed.
    id.guid = StringToGUID(value);
    QString name;
    if (ComClasses::ProgIDFromCLSID(id.guid, name))
        id.name = name;
}

void TDCOMConnection::WriteName(TClassIdentity& id, const QString& value) {
    if (value == id.name)
        return;
    // While loading, the name is stored without a lookup, so an id already read from the form is
    // not overwritten.
    if (!FLoading) {
        SetConnected(false);
        QUuid guid;
        if (!ComClasses::CLSIDFromProgID(value, guid))
            guid = QUuid();
        // An unregistered name gets a zero id, so the previous server's id is not left beside the
        // new name.
        id.guid = guid;
    }
    id.name = value;
}
