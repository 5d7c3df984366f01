/*
 * Checks how a connection picks the server it talks to, and when it opens, closes and raises its
 * events. The address test only sets names and settings and reads back the host and port, without
 * opening anything. The event test starts a listener in the same process, passes its port to the
 * connection through the address setting, and makes a call whose answer is its own argument.
 * Settings outlive the connection objects, so both tests go through a guard that clears them at
 * the end of its scope.
 */
#include "remote/RemoteListener.h"
#include "remote/TDCOMConnection.h"

#include <gtest/gtest.h>

namespace {

class EchoSession : public IAppServer {
public:
    TProviderRecords AS_GetRecords(const QString&, const QList<TProviderParam>&, const Variant&) override {
        return {};
    }
    TApplyResult AS_ApplyUpdates(const QString&, const std::vector<TDeltaRow>&) override { return {}; }
    // The first argument comes back as the result, which shows that a value went out and returned.
    // With no arguments value(0) gives a default Variant instead of reading past the list.
    TCallResult AS_Call(const QString&, const VariantList& in) override {
        return {in.value(0), {}, QString()};
    }
};

// Address settings are process-wide: each test leaves them as it found them.
struct SettingGuard {
    QStringList kinds;
    ~SettingGuard() {
        for (const QString& k : kinds)
            TDCOMConnection::SetAddressSetting(k, QString());
    }
    void Set(const QString& kind, const QString& value) {
        // Noted before it is applied, so the destructor clears the kind even if applying it
        // throws.
        kinds << kind;
        TDCOMConnection::SetAddressSetting(kind, value);
    }
};

} // namespace

TEST(DCOMConnectionAddress, ComputerNameAndKindSettingPickTheServer) {
    struct Case {
        const char* computer;
        const char* kind;
        const char* setting; // for that kind; nullptr: none
        const char* host;
        quint16 port;
    };
    const Case cases[] = {
        {"", "DCOM", nullptr, "127.0.0.1", 47110},
        {"srvnomina", "DCOM", nullptr, "srvnomina", 47110},
        {"srvnomina:5000", "DCOM", "otro:6000", "srvnomina", 5000},
        {"srvnomina", "DCOM", "otro:6000", "srvnomina", 6000},
        {"", "DCOM", "otro:6000", "otro", 6000},
        {"", "SOCKET", "6001", "127.0.0.1", 6001},
        {"  ", "WEB", "[::1]:6002", "::1", 6002},
        {"[::1]:6003", "DCOM", nullptr, "::1", 6003},
    };
    for (const Case& c : cases) {
        // One guard per case, so its setting is cleared before the next case runs.
        SettingGuard guard;
        if (c.setting)
            guard.Set(QLatin1String(c.kind), QLatin1String(c.setting));
        TDCOMConnection conn;
        conn.SetConnectionKind(QLatin1String(c.kind));
        conn.SetComputerName(QLatin1String(c.computer));
        const TDCOMConnection::TAddress a = conn.ServerAddress();
        EXPECT_EQ(a.host, QLatin1String(c.host)) << c.computer << " / " << c.kind;
        EXPECT_EQ(a.port, c.port) << c.computer << " / " << c.kind;
    }
    TDCOMConnection bad;
    // The name is accepted as it stands; the bad port shows only when the address is asked for.
    bad.SetComputerName(QStringLiteral("srv:puerto"));
    EXPECT_THROW(bad.ServerAddress(), ESocketError);
}

TEST(DCOMConnectionEvents, OpenCloseAndTheServerInterfaceConnectOnDemand) {
    RemoteListener listener([] { return std::make_unique<EchoSession>(); }, TListenerOptions{});
    listener.Start();
    SettingGuard guard;
    guard.Set(QStringLiteral("DCOM"), QStringLiteral("127.0.0.1:%1").arg(listener.Port()));

    // Declared before conn so that it is destroyed after it: a parent that went first would delete
    // a child living on the stack.
    QObject form;
    TDCOMConnection conn(&form, QStringLiteral("DCOMCnction"));
    EXPECT_EQ(form.findChild<TDCOMConnection*>(QStringLiteral("DCOMCnction")), &conn);
    QStringList events;
    conn.BeforeConnect = [&](QObject* s) { events << QStringLiteral("BeforeConnect:") + s->objectName(); };
    conn.AfterConnect = [&](QObject*) { events << QStringLiteral("AfterConnect"); };
    conn.BeforeDisconnect = [&](QObject*) { events << QStringLiteral("BeforeDisconnect"); };
    conn.AfterDisconnect = [&](QObject*) { events << QStringLiteral("AfterDisconnect"); };

    // A call through the server interface opens the connection first, with its events.
    EXPECT_EQ(conn.AppServer()->AS_Call(QStringLiteral("Eco"), {Variant(4)}).result.AsInteger(), 4);
    EXPECT_TRUE(conn.Connected());
    conn.Open();                                                               // already open: nothing
    conn.SetComputerName(QStringLiteral("127.0.0.1:%1").arg(listener.Port())); // another address closes
    EXPECT_FALSE(conn.Connected());
    conn.Close(); // already closed: nothing
    // Exactly four entries: the second Open and the Close on a closed connection added none.
    EXPECT_EQ(events,
              QStringList({QStringLiteral("BeforeConnect:DCOMCnction"), QStringLiteral("AfterConnect"),
                           QStringLiteral("BeforeDisconnect"), QStringLiteral("AfterDisconnect")}));

    // While loading, an open waits until loading ends.
    events.clear();
    conn.SetLoading(true);
    conn.SetConnected(true);
    EXPECT_FALSE(conn.Connected());
    conn.SetLoading(false);
    EXPECT_TRUE(conn.Connected());
    EXPECT_EQ(events.size(), 2);
}
