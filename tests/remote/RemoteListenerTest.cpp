// The listener and the client connection over loopback, with a small in-test session behind the
// listener (the real server's sessions are tested with the server).
#include "remote/RemoteListener.h"
#include "remote/RemoteConnection.h"

#include <QCborStreamWriter>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace {

// What the sessions of one listener share, so that tests can see across sessions.
struct Shared {
    // Guards the other fields: sessions write them in their connections' threads while the test's
    // thread reads them.
    std::mutex mutex;
    std::condition_variable changed;
    // Nothing sets this back to false, so a Wait that starts after Release returns at once instead
    // of missing the notification.
    bool released = false;
    std::vector<std::pair<std::thread::id, std::thread::id>> lifetimes; // created in, destroyed in
    std::vector<TDeltaRow> lastDelta;
    // The initial -2 is a limit no test sends, so seeing -1, 0 or 5 proves that an apply really
    // got here.
    int lastMaxErrors = -2; // what the last apply carried
    Variant lastCommandText;
};

// The session behind the listener. The method name picks the behaviour, so a test can ask for a
// plain answer, an answer with an error text, an exception, a delay or a wait on another session.
// FStored belongs to one session; what has to be seen across sessions goes through Shared.
class FakeSession : public IAppServer {
public:
    explicit FakeSession(Shared& s) : FShared(s) {}
    ~FakeSession() override {
        std::lock_guard lock(FShared.mutex);
        FShared.lifetimes.emplace_back(FBorn, std::this_thread::get_id());
    }

    TCallResult AS_Call(const QString& method, const VariantList& in) override {
        // Returns the first argument as the result and the whole list as the out arguments, so one
        // call shows that values survive the trip in both directions.
        if (method == QLatin1String("Echo"))
            return {in.isEmpty() ? Variant() : in[0], in, QString()};
        // A refusal is an ordinary answer carrying an error text, unlike Fail below, which raises
        // and reaches the client as an exception.
        if (method == QLatin1String("Refuse"))
            return {Variant(1), {}, QStringLiteral("Usuario o contraseña no válidos")};
        if (method == QLatin1String("Fail"))
            throw EDatabaseError(QStringLiteral("Falla controlada: ñandú"));
        if (method == QLatin1String("Set")) {
            FStored = in.value(0).AsString();
            return {};
        }
        if (method == QLatin1String("Get"))
            return {Variant(FStored), {}, QString()};
        if (method == QLatin1String("Sleep")) {
            std::this_thread::sleep_for(std::chrono::milliseconds(in.value(0).AsInteger()));
            return {Variant("ok"), {}, QString()};
        }
        if (method == QLatin1String("Wait")) { // until another session calls Release
            std::unique_lock lock(FShared.mutex);
            // The predicate is checked under the lock before waiting, so the order of Wait and
            // Release does not matter. The 10 s bound turns a missing release into a different
            // answer text instead of a hang.
            const bool ok =
                FShared.changed.wait_for(lock, std::chrono::seconds(10), [&] { return FShared.released; });
            return {Variant(ok ? "liberado" : "tiempo agotado"), {}, QString()};
        }
        if (method == QLatin1String("Release")) {
            std::lock_guard lock(FShared.mutex);
            FShared.released = true;
            FShared.changed.notify_all();
            return {};
        }
        throw Exception(QStringLiteral("Método desconocido: ") + method);
    }

    // Makes N rows from the parameter of that name, or none without it. Odd rows have a null
    // NOMBRE and ALTA grows by a day per row: with N = 3, row 1 has no name and row 2 holds
    // 45000.25 + 2 = 45002.25. The command text comes back in TEXTO so that the caller can check
    // it arrived.
    TProviderRecords AS_GetRecords(const QString& provider, const QList<TProviderParam>& params,
                                   const Variant& commandText) override {
        if (provider != QLatin1String("Rows"))
            throw Exception(QStringLiteral("Proveedor desconocido: ") + provider);
        int n = 0;
        for (const TProviderParam& p : params)
            if (p.name == QLatin1String("N"))
                n = p.value.AsInteger();
        TProviderRecords r;
        r.fields = {{QStringLiteral("ID"), TFieldType::ftInteger, 0, true, true},
                    {QStringLiteral("NOMBRE"), TFieldType::ftString, 40, false, false},
                    {QStringLiteral("ALTA"), TFieldType::ftDateTime, 0, false, false},
                    {QStringLiteral("TEXTO"), TFieldType::ftMemo, 0, false, false}};
        for (int i = 0; i < n; ++i)
            r.rows.push_back({Variant(i), i % 2 ? Variant::Null() : Variant(QStringLiteral("Fila %1").arg(i)),
                              Variant(TDateTime(45000.25 + i)),
                              commandText.IsNull() ? Variant::Null() : commandText});
        return r;
    }

    TApplyResult AS_ApplyUpdatesEx(const QString& provider, const std::vector<TDeltaRow>& delta,
                                   int maxErrors, const Variant& commandText) override {
        {
            // The inner block releases the mutex before AS_ApplyUpdates locks it again; std::mutex
            // is not recursive, so holding it across that call would deadlock.
            std::lock_guard lock(FShared.mutex);
            FShared.lastMaxErrors = maxErrors;
            FShared.lastCommandText = commandText;
        }
        return AS_ApplyUpdates(provider, delta);
    }

    // A row counts as refused when its new NOMBRE is OCUPADO, and its error carries the row's
    // index in the delta. Each row is either applied or refused, so the two counts add up to the
    // delta's size. The error limit has no effect here; it is only recorded.
    TApplyResult AS_ApplyUpdates(const QString&, const std::vector<TDeltaRow>& delta) override {
        {
            std::lock_guard lock(FShared.mutex);
            FShared.lastDelta = delta;
        }
        TApplyResult r;
        for (size_t i = 0; i < delta.size(); ++i) {
            bool busy = false;
            for (const auto& [name, value] : delta[i].newValues)
                busy =
                    busy || (name == QLatin1String("NOMBRE") && value.AsString() == QLatin1String("OCUPADO"));
            if (busy)
                r.errors.append({int(i), QStringLiteral("El registro fue modificado por otro usuario")});
            else
                ++r.applied;
        }
        return r;
    }

private:
    Shared& FShared;
    // The initializer runs in the thread that constructs the session, which the destructor later
    // pairs with the thread it runs in.
    std::thread::id FBorn = std::this_thread::get_id();
    QString FStored;
};

// A low limit lets a test go over it with a request of some 16 KiB.
constexpr qint64 kTestMaxFrame = 16 * 1024;

class RemoteListenerTest : public ::testing::Test {
protected:
    void SetUp() override { StartListener(); }

    // Port 0 takes any free port, which Client and Raw read back through Port(); a fixed port lets
    // a test bring the server back where it was. The frame limit is overwritten whatever the
    // options say, so the size tests hold for TLS listeners too.
    void StartListener(quint16 port = 0, TListenerOptions options = {}) {
        options.port = port;
        options.maxFrameBytes = kTestMaxFrame;
        listener = std::make_unique<RemoteListener>([this] { return std::make_unique<FakeSession>(shared); },
                                                    options,
                                                    [this](const QString& line) {
                                                        std::lock_guard lock(logMutex);
                                                        log.append(line);
                                                    });
        listener->Start();
    }

    // Does not connect: the first call on the returned connection does, which is why most tests
    // call straight away.
    std::unique_ptr<RemoteConnection> Client(TRemoteOptions o = {}) {
        return std::make_unique<RemoteConnection>(QStringLiteral("127.0.0.1"), listener->Port(), o);
    }

    // Returns a copy taken under the lock, so the caller can filter it while the listener goes on
    // logging.
    QStringList Log() {
        std::lock_guard lock(logMutex);
        return log;
    }

    // Sends raw bytes on a connection of its own; returns the first answer frame and whether the
    // server then closed the connection.
    QByteArray Raw(const QByteArray& bytes, bool& closed) {
        QTcpSocket s;
        s.connectToHost(QStringLiteral("127.0.0.1"), listener->Port());
        EXPECT_TRUE(s.waitForConnected(3000));
        s.write(bytes);
        s.waitForBytesWritten(3000);
        Wire::FrameReader reader;
        QByteArray payload;
        QElapsedTimer t;
        t.start();
        while (!reader.Next(payload) && t.elapsed() < 5000) {
            // Gives up only when nothing is buffered, nothing arrives in 200 ms and the peer is
            // gone. An answer that came together with the close is therefore still read.
            if (s.bytesAvailable() == 0 && !s.waitForReadyRead(200) &&
                s.state() != QAbstractSocket::ConnectedState)
                break;
            reader.Append(s.readAll());
        }
        // Drains the socket until the server closes it, within the same 5 s as the loop above. If
        // the server keeps the connection open, time runs out and `closed` ends up false.
        while (s.state() == QAbstractSocket::ConnectedState && t.elapsed() < 5000) {
            if (s.waitForReadyRead(100))
                s.readAll();
        }
        closed = s.state() != QAbstractSocket::ConnectedState;
        return payload;
    }

    // The listener must stay the last member. Members are destroyed in reverse order, so it goes
    // first, while the shared state and the log that its sessions and callback refer to still
    // exist.
    Shared shared;
    std::mutex logMutex;
    QStringList log;
    std::unique_ptr<RemoteListener> listener;
};

Variant Echo(RemoteConnection& c, const Variant& v) {
    return c.AS_Call(QStringLiteral("Echo"), {v}).result;
}

} // namespace

TEST_F(RemoteListenerTest, CallRecordsAndApplyRoundTrip) {
    auto c = Client();
    // A string, an array holding a date, and a null: nesting and null must survive as well as
    // plain values.
    const VariantList in{Variant("ADMIN"), Variant({Variant(1), Variant(TDateTime(45000.5))}),
                         Variant::Null()};
    TCallResult r = c->AS_Call(QStringLiteral("Echo"), in);
    EXPECT_TRUE(r.result.SameAs(in[0]));
    ASSERT_EQ(r.out.size(), 3);
    EXPECT_TRUE(r.out[1].SameAs(in[1]));
    EXPECT_TRUE(r.out[2].IsNull());

    const TProviderRecords rec =
        c->AS_GetRecords(QStringLiteral("Rows"), {{QStringLiteral("N"), Variant(3)}}, Variant("select *"));
    ASSERT_EQ(rec.fields.size(), 4);
    EXPECT_TRUE(rec.fields[0].key);
    EXPECT_EQ(rec.fields[1].size, 40);
    EXPECT_EQ(rec.fields[2].type, TFieldType::ftDateTime);
    ASSERT_EQ(rec.rows.size(), 3u);
    EXPECT_TRUE(rec.rows[1][1].IsNull());
    EXPECT_TRUE(rec.rows[2][2].SameAs(Variant(TDateTime(45002.25))));
    EXPECT_EQ(rec.rows[0][3].AsString(), QStringLiteral("select *"));

    std::vector<TDeltaRow> delta(2);
    delta[0].kind = TUpdateKind::ukInsert;
    delta[0].newValues = {{QStringLiteral("ID"), Variant(9)}, {QStringLiteral("NOMBRE"), Variant("Nueve")}};
    delta[1].kind = TUpdateKind::ukModify;
    delta[1].oldValues = {{QStringLiteral("ID"), Variant(1)}};
    delta[1].newValues = {{QStringLiteral("NOMBRE"), Variant("OCUPADO")}};
    const TApplyResult a = c->AS_ApplyUpdates(QStringLiteral("Rows"), delta);
    EXPECT_EQ(a.applied, 1);
    ASSERT_EQ(a.errors.size(), 1);
    // The index points into the delta sent: row 0 was applied and row 1, with NOMBRE set to
    // OCUPADO, was refused.
    EXPECT_EQ(a.errors[0].row, 1);
    EXPECT_EQ(a.errors[0].message, QStringLiteral("El registro fue modificado por otro usuario"));
    std::lock_guard lock(shared.mutex);
    ASSERT_EQ(shared.lastDelta.size(), 2u);
    EXPECT_EQ(shared.lastDelta[1].oldValues[0].first, QStringLiteral("ID"));
}

TEST_F(RemoteListenerTest, ApplyCarriesItsErrorLimitAndCommandText) {
    auto c = Client();
    std::vector<TDeltaRow> delta(1);
    delta[0].kind = TUpdateKind::ukInsert;
    delta[0].newValues = {{QStringLiteral("ID"), Variant(1)}};
    const QString text = QStringLiteral("SELECT * FROM GN_NOTAS WHERE FOR_NOTA = :P");
    struct Case {
        const char* what;
        std::function<TApplyResult()> apply;
        int maxErrors;
        QString commandText; // empty: none reached the session
    };
    // The plain apply also arrives at the session through AS_ApplyUpdatesEx, with a limit of -1
    // and a null text, so all the cases can be checked on the same two recorded fields.
    const Case cases[] = {
        {"plain", [&] { return c->AS_ApplyUpdates(QStringLiteral("Rows"), delta); }, -1, {}},
        {"limit 0", [&] { return c->AS_ApplyUpdatesMax(QStringLiteral("Rows"), delta, 0); }, 0, {}},
        {"limit and text",
         [&] { return c->AS_ApplyUpdatesEx(QStringLiteral("Rows"), delta, 5, Variant(text)); }, 5, text},
        {"no limit, null text",
         [&] { return c->AS_ApplyUpdatesEx(QStringLiteral("Rows"), delta, -1, Variant::Null()); },
         -1,
         {}},
    };
    for (const Case& k : cases) {
        // The apply has to finish before the lock below is taken, because the session locks the
        // same mutex in its own thread to record what it got.
        EXPECT_EQ(k.apply().applied, 1) << k.what;
        std::lock_guard lock(shared.mutex);
        EXPECT_EQ(shared.lastMaxErrors, k.maxErrors) << k.what;
        if (k.commandText.isEmpty())
            EXPECT_TRUE(shared.lastCommandText.IsNull()) << k.what;
        else
            EXPECT_EQ(shared.lastCommandText.AsString(), k.commandText) << k.what;
    }
}

TEST_F(RemoteListenerTest, CallByNameGivesOutArrayAndErrorText) {
    auto c = Client();
    Variant out;
    // Starts with a text so that the check below proves a successful call clears it.
    QString error = QStringLiteral("previous");
    const Variant result =
        CallByName(*c, QStringLiteral("Echo"), VarArrayOf({Variant("a"), Variant(2)}), out, error);
    EXPECT_EQ(result.AsString(), QStringLiteral("a"));
    ASSERT_TRUE(out.IsArray());
    // Two arguments went in, so the out array runs from 0 to 1. The refusal further down has no
    // out arguments and must replace this array with an empty one, whose high bound is -1.
    EXPECT_EQ(out.HighBound(), 1);
    EXPECT_EQ(out[1].AsInteger(), 2);
    EXPECT_TRUE(error.isEmpty());

    EXPECT_EQ(CallByName(*c, QStringLiteral("Refuse"), VarArrayOf({}), out, error).AsInteger(), 1);
    EXPECT_EQ(error, QStringLiteral("Usuario o contraseña no válidos"));
    EXPECT_EQ(out.HighBound(), -1);
}

TEST_F(RemoteListenerTest, FaultCarriesTheServerTextAndTheConnectionStays) {
    auto c = Client();
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* text;
    };
    const Case cases[] = {
        {"call raising", [&] { c->AS_Call(QStringLiteral("Fail"), {}); }, "Falla controlada: ñandú"},
        {"unknown provider", [&] { c->AS_GetRecords(QStringLiteral("DtsPNada"), {}, Variant()); },
         "Proveedor desconocido: DtsPNada"},
    };
    for (const Case& k : cases) {
        try {
            k.call();
            ADD_FAILURE() << k.what << ": no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(k.text)) << k.what;
        }
        // A fault is an answer like any other, so the connection must survive it, and the Echo
        // after it shows that requests and answers are still in step.
        EXPECT_TRUE(c->Connected()) << k.what;
        EXPECT_EQ(Echo(*c, Variant(5)).AsInteger(), 5) << k.what;
    }
}

TEST_F(RemoteListenerTest, MalformedOrOversizedFrameClosesOnlyThatConnection) {
    auto other = Client();
    ASSERT_EQ(Echo(*other, Variant("antes")).AsString(), QStringLiteral("antes"));

    struct Case {
        const char* what;
        QByteArray bytes;
    };
    QByteArray notAMap;
    {
        // An empty array is well-formed CBOR, so this case gets past the parser and fails only
        // because the top level is not a map.
        QCborStreamWriter w(&notAMap);
        w.startArray(0);
        w.endArray();
    }
    // Only the four length bytes are sent, announcing 16 * 1024 + 1 = 16385. The listener must
    // refuse on the length alone, since no payload will ever follow.
    const quint32 big = qToBigEndian(quint32(kTestMaxFrame + 1));
    const Case cases[] = {
        {"not CBOR", Wire::Frame(QByteArray("\xff\xfe garbage", 10))},
        {"not a map", Wire::Frame(notAMap)},
        {"over the limit", QByteArray(reinterpret_cast<const char*>(&big), 4)},
    };
    for (const Case& k : cases) {
        bool closed = false;
        const QByteArray answer = Raw(k.bytes, closed);
        EXPECT_TRUE(closed) << k.what;
        try {
            // The refusal is sent as a frame before the close, so decoding it as the answer to
            // request 1 has to raise the fault.
            Wire::DecodeCallAnswer(answer, 1);
            ADD_FAILURE() << k.what << ": no fault";
        } catch (const Wire::EClosingFault& e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Trama no válida: "))) << k.what;
        }
        EXPECT_EQ(Echo(*other, Variant(k.what)).AsString(), QLatin1String(k.what)); // the other keeps working
    }

    // The client's own request over the limit: the fault reaches it, its connection ends, the next
    // call connects again.
    auto c = Client();
    try {
        // The text alone is 16384 characters, the whole limit, so the rest of the request puts the
        // frame over it.
        Echo(*c, Variant(QString(int(kTestMaxFrame), u'x')));
        ADD_FAILURE() << "no exception for an oversized request";
    } catch (const ESocketError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("por encima del máximo")))
            << e.Message().toStdString();
    }
    EXPECT_FALSE(c->Connected());
    EXPECT_EQ(Echo(*c, Variant(1)).AsInteger(), 1);
}

TEST_F(RemoteListenerTest, SessionsRunAtOnceEachWithItsOwnState) {
    auto a = Client(), b = Client();
    a->AS_Call(QStringLiteral("Set"), {Variant("A")});
    b->AS_Call(QStringLiteral("Set"), {Variant("B")});
    EXPECT_EQ(a->AS_Call(QStringLiteral("Get"), {}).result.AsString(), QStringLiteral("A"));
    EXPECT_EQ(b->AS_Call(QStringLiteral("Get"), {}).result.AsString(), QStringLiteral("B"));

    // One session waits inside a call until the other session's call releases it: both must be
    // served at the same time.
    QString waited;
    const quint16 port = listener->Port();
    std::thread t([&] {
        RemoteConnection c(QStringLiteral("127.0.0.1"), port);
        waited = c.AS_Call(QStringLiteral("Wait"), {}).result.AsString();
    });
    // Gives Wait time to reach the server first, so that the two calls overlap. If it arrives late
    // it still succeeds, because `released` stays true.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    b->AS_Call(QStringLiteral("Release"), {});
    // The join must come before `waited` is read, since the other thread writes it.
    t.join();
    EXPECT_EQ(waited, QStringLiteral("liberado"));

    // Each session is made and destroyed in its connection's thread, not the caller's.
    a.reset();
    b.reset();
    // The count below relies on the sessions being gone once Stop returns: those of a, b and the
    // waiting thread make three. The mutex is taken only afterwards because the session
    // destructors need it.
    listener->Stop();
    std::lock_guard lock(shared.mutex);
    ASSERT_EQ(shared.lifetimes.size(), 3u);
    for (const auto& [born, died] : shared.lifetimes) {
        EXPECT_EQ(born, died);
        EXPECT_NE(born, std::this_thread::get_id());
    }
}

TEST_F(RemoteListenerTest, DroppedConnectionRaisesThenTheNextCallReconnects) {
    auto c = Client();
    int reconnects = 0;
    c->OnReconnect = [&] { ++reconnects; };
    ASSERT_EQ(Echo(*c, Variant(1)).AsInteger(), 1);

    const quint16 port = listener->Port();
    // The old listener has to release the port before the new one can take it, so it is destroyed
    // first instead of being replaced by the assignment in StartListener.
    listener.reset(); // the server goes away, then comes back on the same port
    StartListener(port);

    try {
        // The client still holds the connection to the old listener. This call must raise and not
        // be quietly sent again; the next one reconnects, which makes the count exactly 1.
        Echo(*c, Variant(2));
        ADD_FAILURE() << "no exception for the lost connection";
    } catch (const ESocketError& e) {
        EXPECT_TRUE(e.Message().startsWith(
            QStringLiteral("Se perdió la conexión con el servidor de aplicaciones (127.0.0.1:%1)").arg(port)))
            << e.Message().toStdString();
    }
    EXPECT_EQ(Echo(*c, Variant(3)).AsInteger(), 3);
    EXPECT_EQ(reconnects, 1);
    c->Disconnect();
    EXPECT_EQ(Echo(*c, Variant(4)).AsInteger(), 4);
    EXPECT_EQ(reconnects, 1); // a connection closed on purpose is no lost one
}

TEST_F(RemoteListenerTest, TimeoutsGiveClearErrors) {
    // Nothing listens on the port: refused at once, within the connect timeout.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        // The probe closes at the end of this block, which leaves a port number that was free a
        // moment ago and has no listener.
        closedPort = probe.serverPort();
    }
    TRemoteOptions o;
    o.connectTimeoutMs = 3000;
    RemoteConnection refused(QStringLiteral("127.0.0.1"), closedPort, o);
    QElapsedTimer t;
    t.start();
    try {
        refused.Connect();
        ADD_FAILURE() << "connected to a closed port";
    } catch (const ESocketError& e) {
        EXPECT_TRUE(e.Message().startsWith(
            QStringLiteral("No se pudo conectar con el servidor de aplicaciones en 127.0.0.1:%1: ")
                .arg(closedPort)))
            << e.Message().toStdString();
    }
    EXPECT_LT(t.elapsed(), 3000);

    // A peer that accepts but never answers the TLS handshake: the connect timeout ends the wait.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    o.connectTimeoutMs = 300;
    o.tls = true;
    RemoteConnection mute(QStringLiteral("127.0.0.1"), silent.serverPort(), o);
    EXPECT_THROW(
        {
            try {
                mute.Connect();
            } catch (const ESocketError& e) {
                EXPECT_TRUE(e.Message().endsWith(QStringLiteral("no respondió en 300 ms")))
                    << e.Message().toStdString();
                // Thrown again so that EXPECT_THROW sees it; the inner catch is there only to
                // check the text.
                throw;
            }
        },
        ESocketError);

    // A call that outlasts the call timeout: the connection is dropped, the next call works.
    TRemoteOptions quick;
    quick.callTimeoutMs = 300;
    auto c = Client(quick);
    try {
        // The session sleeps five times the 300 ms limit. Its thread may still be asleep when the
        // Echo below is served, so that call needs a new connection with a session of its own.
        c->AS_Call(QStringLiteral("Sleep"), {Variant(1500)});
        ADD_FAILURE() << "no timeout";
    } catch (const ESocketError& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("El servidor de aplicaciones (127.0.0.1:%1) no respondió en 300 ms; se "
                                 "cerró la conexión")
                      .arg(listener->Port()));
    }
    EXPECT_FALSE(c->Connected());
    EXPECT_EQ(Echo(*c, Variant(7)).AsInteger(), 7);
}

TEST_F(RemoteListenerTest, LogHasOneLinePerRequestAndNoArgumentValues) {
    auto c = Client();
    c->AS_Call(QStringLiteral("Echo"), {Variant("USR"), Variant("secreto-123")});
    c->AS_GetRecords(QStringLiteral("Rows"), {{QStringLiteral("N"), Variant(2)}}, Variant());
    EXPECT_ANY_THROW(c->AS_Call(QStringLiteral("Fail"), {}));
    // Read without waiting, so a request's line has to be in the log by the time the client has
    // its answer.
    const QStringList lines = Log();
    EXPECT_EQ(
        lines.filter(QRegularExpression(QStringLiteral("^session=\\d+ op=call method=Echo rows=- ms=\\d+$")))
            .size(),
        1)
        << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines
                  .filter(QRegularExpression(
                      QStringLiteral("^session=\\d+ op=records provider=Rows rows=2 ms=\\d+$")))
                  .size(),
              1);
    // A failed request has the word fault where a successful one has its row count.
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("op=call method=Fail fault ms="))).size(), 1);
    EXPECT_TRUE(lines.filter(QStringLiteral("secreto")).isEmpty());
    EXPECT_TRUE(lines.filter(QStringLiteral("ñandú")).isEmpty()); // fault texts stay out of the log too
}

TEST_F(RemoteListenerTest, StartFailsClearlyAndASessionThatCannotOpenIsReported) {
    TListenerOptions same;
    same.port = listener->Port();
    // The factory returns null but is never reached, because Start must fail on the port the
    // fixture's listener already holds.
    RemoteListener busy([] { return std::unique_ptr<IAppServer>(); }, same);
    try {
        busy.Start();
        ADD_FAILURE() << "listened on a busy port";
    } catch (const Exception& e) {
        EXPECT_TRUE(
            e.Message().startsWith(QStringLiteral("No se pudo escuchar en 127.0.0.1:%1").arg(same.port)));
    }

    // Listening works here and only opening a session fails, so the error shows up in the client's
    // first call, with the factory's text after the listener's own.
    RemoteListener broken(
        []() -> std::unique_ptr<IAppServer> {
            throw Exception(QStringLiteral("base de datos no disponible"));
        },
        TListenerOptions{});
    broken.Start();
    RemoteConnection c(QStringLiteral("127.0.0.1"), broken.Port());
    try {
        c.AS_Call(QStringLiteral("Echo"), {});
        ADD_FAILURE() << "no fault";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("No se pudo abrir la sesión en el servidor de aplicaciones: base de "
                                 "datos no disponible"));
    }
}

TEST_F(RemoteListenerTest, TlsWithTheServerCertificateCheckedAgainstTheConfiguredAuthority) {
    QTemporaryDir dir;
    const QString cert = dir.filePath(QStringLiteral("cert.pem")),
                  key = dir.filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), key,
                   QStringLiteral("-out"), cert, QStringLiteral("-days"), QStringLiteral("2"),
                   QStringLiteral("-subj"), QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost")});
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
        GTEST_SKIP() << "openssl is not available to make a test certificate";

    TListenerOptions options;
    options.tlsCertFile = cert;
    options.tlsKeyFile = key;
    // SetUp already started a listener without TLS; it is dropped and one with the certificate
    // takes its place on a new port.
    listener.reset();
    StartListener(0, options);

    TRemoteOptions trusted;
    trusted.tls = true;
    trusted.caFile = cert;
    auto c = Client(trusted);
    EXPECT_EQ(Echo(*c, Variant("cifrado")).AsString(), QStringLiteral("cifrado"));

    TRemoteOptions untrusted;
    untrusted.tls = true; // the system's authorities do not know this certificate
    auto u = Client(untrusted);
    try {
        u->Connect();
        ADD_FAILURE() << "an unknown certificate was accepted";
    } catch (const ESocketError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("certificado del servidor rechazado")))
            << e.Message().toStdString();
    }

    TRemoteOptions clear;
    // Bounds the wait in case the listener sits waiting for a TLS handshake that this client never
    // starts. Either way the call must end in ESocketError.
    clear.callTimeoutMs = 5000;
    auto plain = Client(clear); // a client without TLS gets no service from a TLS listener
    EXPECT_THROW(Echo(*plain, Variant(1)), ESocketError);
}
