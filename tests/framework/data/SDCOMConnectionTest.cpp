/*
 * Drives an SDCOMConnection against a RemoteListener in the same process and checks how its server
 * GUID and server name follow each other, which changes drop an open connection and what text a
 * failed open raises. The fixture gives the connection the listener's port and counts
 * AfterDisconnect calls; Reopen sets the count back to zero, so a check sees only the drops caused
 * by the setter after it. The last test uses a port nobody listens on and a static address
 * setting, which it has to clear again.
 */
#include "framework/data/USDCOMConnection.h"
#include "remote/RemoteListener.h"

#include <QTcpServer>

#include <gtest/gtest.h>

namespace {

const QString kDmrGuid = QStringLiteral("{45A118D2-AAB9-4867-B9E3-5F29926A8275}");
const QString kDmrName = QStringLiteral("QNmEncar.QNmEncarDmr");
const QString kBdGuid = QStringLiteral("{352BF8CF-5981-4E2C-9BAD-4CCAC93E56E8}");
const QString kBdName = QStringLiteral("QNmEncarBD.QNmEncar");

// Gives an empty answer to each request, because these tests need a session that exists, not one
// that returns data.
class IdleSession : public IAppServer {
public:
    TProviderRecords AS_GetRecords(const QString&, const QList<TProviderParam>&, const Variant&) override {
        return {};
    }
    TApplyResult AS_ApplyUpdates(const QString&, const std::vector<TDeltaRow>&) override { return {}; }
    TCallResult AS_Call(const QString&, const VariantList&) override { return {}; }
};

// A connection of the master form's name, open on a listener of its own, counting disconnects.
class SDCOMConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        listener.Start();
        conn.SetComputerName(QStringLiteral("127.0.0.1:%1").arg(listener.Port()));
        conn.AfterDisconnect = [this](QObject*) { ++disconnects; };
    }
    // The count is zeroed last, so a disconnect during the reopening is not charged to the step
    // under test. A failed assertion here leaves only this helper, not the calling test.
    void Reopen() {
        conn.Open();
        ASSERT_TRUE(conn.Connected());
        disconnects = 0;
    }

    // Members are destroyed in reverse order, so conn goes while its listener still exists.
    RemoteListener listener{[] { return std::make_unique<IdleSession>(); }, TListenerOptions{}};
    SDCOMConnection conn{nullptr, QStringLiteral("DCOMCnction")};
    int disconnects = 0;
};

// With no port given, listen takes a free one from the system. The number is read while the probe
// is open; the socket closes as the function returns, which leaves a port without a listener.
quint16 ClosedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

} // namespace

TEST_F(SDCOMConnectionTest, ServerGUIDNetReadBack) {
    struct Case {
        const char* what;
        QString written;
        QString readBack;
    };
    // A GUID whose first three groups are zero reads back as empty even with digits in the last
    // two, while a single 1 in the first group keeps the whole value. Lower case comes back in
    // upper case.
    const Case cases[] = {
        {"empty", QString(), QString()},
        {"head groups zero", QStringLiteral("{00000000-0000-0000-1234-567890ABCDEF}"), QString()},
        {"lower case", QStringLiteral("{45a118d2-aab9-4867-b9e3-5f29926a8275}"), kDmrGuid},
        {"only the first group set", QStringLiteral("{00000001-0000-0000-0000-000000000000}"),
         QStringLiteral("{00000001-0000-0000-0000-000000000000}")},
    };
    for (const Case& c : cases) {
        conn.SetServerGUIDNet(c.written);
        EXPECT_EQ(conn.ServerGUIDNet(), c.readBack) << c.what;
    }
    for (const char* bad :
         {"45A118D2-AAB9-4867-B9E3-5F29926A8275", "{45A118D2-AAB9-4867-B9E3-5F29926A82}", "{x}"})
        EXPECT_THROW(conn.SetServerGUIDNet(QLatin1String(bad)), EConvertError) << bad;
}

TEST_F(SDCOMConnectionTest, ServerGUIDNetLooksUpTheNameAndAlwaysDisconnects) {
    conn.SetServerNameNet(QStringLiteral("Otro.Nombre"));
    Reopen();
    conn.SetServerGUIDNet(QStringLiteral("{11111111-2222-3333-4444-555555555555}")); // not registered
    EXPECT_EQ(conn.ServerNameNet(), QStringLiteral("Otro.Nombre"));
    EXPECT_EQ(disconnects, 1);

    conn.SetServerGUIDNet(kBdGuid);
    EXPECT_EQ(conn.ServerNameNet(), kBdName);

    Reopen();
    conn.SetServerGUIDNet(kBdGuid); // the same value disconnects too
    EXPECT_FALSE(conn.Connected());
    EXPECT_EQ(disconnects, 1);

    Reopen();
    conn.SetLoading(true); // from the form description: no disconnect
    // Loading holds back only the disconnect here: the name still changes to the one registered
    // for the GUID, unlike in the name setter, which skips the look-up too.
    conn.SetServerGUIDNet(kDmrGuid);
    conn.SetLoading(false);
    EXPECT_TRUE(conn.Connected());
    EXPECT_EQ(conn.ServerNameNet(), kDmrName);
}

TEST_F(SDCOMConnectionTest, ServerNameNetRules) {
    conn.SetServerNameNet(kDmrName);
    EXPECT_EQ(conn.ServerGUIDNet(), kDmrGuid);

    Reopen();
    conn.SetServerNameNet(kDmrName); // same value: nothing happens
    EXPECT_TRUE(conn.Connected());
    EXPECT_EQ(disconnects, 0);

    conn.SetServerNameNet(
        QStringLiteral("qnmencarbd.qnmencar")); // names are looked up without regard to case
    EXPECT_FALSE(conn.Connected());
    EXPECT_EQ(disconnects, 1);
    EXPECT_EQ(conn.ServerGUIDNet(), kBdGuid);

    conn.SetServerNameNet(QStringLiteral("Sin.Registro")); // unknown name: the id becomes zero
    EXPECT_EQ(conn.ServerGUIDNet(), QString());
    EXPECT_EQ(conn.ServerNameNet(), QStringLiteral("Sin.Registro"));

    Reopen();
    conn.SetLoading(true); // while loading the name is stored without look-up or disconnect
    // The GUID is still empty from the unknown name above. That it stays empty after a registered
    // name is set shows that the look-up was skipped.
    conn.SetServerNameNet(kDmrName);
    conn.SetLoading(false);
    EXPECT_TRUE(conn.Connected());
    EXPECT_EQ(conn.ServerGUIDNet(), QString());
    EXPECT_EQ(conn.ServerNameNet(), kDmrName);

    conn.SetPublicKeyToken(QStringLiteral("B77A5C561934E089"));
    EXPECT_EQ(conn.PublicKeyToken(), QStringLiteral("B77A5C561934E089"));
}

TEST_F(SDCOMConnectionTest, FailedConnectionIsOneMessageWithLoneCRBreaks) {
    const quint16 closed = ClosedPort();
    // The setting is static, so it reaches conn without being passed to it. It supplies the
    // address when the computer name is blank, which is why all three cases expect the same closed
    // port in the error text.
    TDCOMConnection::SetAddressSetting(QStringLiteral("DCOM"), QStringLiteral("127.0.0.1:%1").arg(closed));
    conn.SetServerName(kDmrName);

    struct Case {
        QString computer;
        QString line2;
    };
    const Case cases[] = {
        {QString(), QStringLiteral("ComputerName: LocalMachine")},
        {QStringLiteral("   "), QStringLiteral("ComputerName: LocalMachine")},
        {QStringLiteral("127.0.0.1:%1").arg(closed),
         QStringLiteral("ComputerName: 127.0.0.1:%1").arg(closed)},
    };
    for (const Case& c : cases) {
        conn.SetComputerName(c.computer);
        try {
            conn.Open();
            ADD_FAILURE() << "connected to a closed port";
        } catch (const EAbort&) {
            ADD_FAILURE() << "silent abort";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.ClassName(), "Exception");
            const QString head = QStringLiteral("SDCOM DCOMCnction. Non successful connection Server!\r\r") +
                                 c.line2 + QStringLiteral("\rServer Name: ") + kDmrName +
                                 QStringLiteral("\r\rError message:\rNo se pudo conectar con el servidor de "
                                                "aplicaciones en 127.0.0.1:%1: ")
                                     .arg(closed);
            EXPECT_TRUE(e.Message().startsWith(head)) << e.Message().toStdString();
            EXPECT_FALSE(e.Message().contains(u'\n'));
        }
    }
    TDCOMConnection::SetAddressSetting(QStringLiteral("DCOM"), QString());

    // The silent abort of a handler passes unchanged.
    conn.SetComputerName(QStringLiteral("127.0.0.1:%1").arg(closed));
    conn.BeforeConnect = [](QObject*) { Abort(); };
    EXPECT_THROW(conn.Open(), EAbort);
}
