/*
 * Checks, over a live server, what a client receives when it asks a provider for records: field
 * metadata, row values, fault texts, streamed answers and reads inside a save unit. The fixture's
 * shared connection, Conn(), serves the ordinary requests, mostly through Temporal, which sends
 * the client's own SQL to the DtsPTemporal provider. RawClient works below that connection, frame
 * by frame, so a test can count the frames of an answer or leave them unread. Other sessions come
 * from Server().Connect() and show what is visible or still locked outside the first one.
 */
#include "support/ServerFixture.h"

#include "remote/Protocol.h"
#include "remote/RemoteListener.h"

#include <QElapsedTimer>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// A client over a plain socket, so that nothing reads what the server sends unless asked: it
// logs in, sends requests and reads their frames one by one.
class RawClient {
public:
    // Connects over loopback and logs in before returning, so a constructed client can send
    // requests at once. A failed connection or a refused login throws. The login uses request id
    // 1; the tests number their own requests from 2 because each answer is decoded against the id
    // it belongs to.
    explicit RawClient(quint16 port) {
        FFd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // With a 20 second receive timeout, a silent server makes recv return -1, which Next turns
        // into an exception, so the test fails instead of hanging.
        timeval tv{20, 0};
        ::setsockopt(FFd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        if (::connect(FFd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            throw std::runtime_error("no connection");
        Send(Wire::EncodeCallRequest(1, QStringLiteral("ProgramLogin"),
                                     {QString(), QStringLiteral("DEMO"), QStringLiteral("demo"),
                                      QStringLiteral("C"), 1, QStringLiteral("QNmEncar"),
                                      QStringLiteral("127.0.0.1"), QStringLiteral("SOCKET")}));
        // Result 0 means the login was accepted. Reading this answer here also leaves the next
        // frame to be the answer to the caller's first request.
        if (Wire::DecodeCallAnswer(Next(), 1).result.AsInteger() != 0)
            throw std::runtime_error("login refused");
    }
    ~RawClient() { Close(); }
    // May be called more than once: FFd becomes -1 after the close, so the destructor does not
    // close a descriptor number that the process may have reused meanwhile.
    void Close() {
        if (FFd >= 0)
            ::close(FFd);
        FFd = -1;
    }
    // Frames the payload and loops, because send may accept only part of the bytes: if 1000 of
    // 1500 are taken, the next pass starts at offset 1000 with 500 left. MSG_NOSIGNAL turns a
    // write to a closed connection into an error return instead of a SIGPIPE that would kill the
    // test process.
    void Send(const QByteArray& payload) {
        const QByteArray f = Wire::Frame(payload);
        for (qsizetype at = 0; at < f.size();) {
            const ssize_t n = ::send(FFd, f.constData() + at, size_t(f.size() - at), MSG_NOSIGNAL);
            if (n <= 0)
                throw std::runtime_error("send failed");
            at += n;
        }
    }
    // Returns the next whole payload, blocking only when the bytes already buffered hold no
    // complete frame. One recv can bring part of a frame or several at once, so FReader is asked
    // first and the socket is read only when it has nothing to give.
    QByteArray Next() {
        QByteArray payload;
        while (!FReader.Next(payload)) {
            char buf[65536];
            const ssize_t n = ::recv(FFd, buf, sizeof buf, 0);
            // Zero means the server closed the connection; a negative value is an error or the
            // expired receive timeout. Both end the wait with an exception.
            if (n <= 0)
                throw std::runtime_error("connection ended");
            FReader.Append(QByteArray(buf, n));
        }
        return payload;
    }

private:
    int FFd = -1;
    // Keeps the bytes left over between calls of Next; a local reader would lose the start of a
    // following frame that arrived in the same recv.
    Wire::FrameReader FReader;
};

// The assignments of the demo data with their company's name, picture and tax number: texts with
// accents, fixed texts, money, dates, numbers and nulls.
const char kAssignments[] =
    "SELECT E.*, P.NOM_EMPR, P.BMP_REPO, P.NIT_EMPR FROM NM_ENCAR E, GN_EMPRE P WHERE P.COD_EMPR = "
    "E.COD_EMPR ORDER BY E.COD_EMPR, E.RMT_ENCA";

class RecordsTest : public ServerDbTest {
protected:
    // Runs the client's SQL on the shared connection, so a query made while that connection has a
    // save unit open runs inside the unit.
    TProviderRecords Temporal(const QString& sql, const QList<TProviderParam>& params = {}) {
        return Conn().AS_GetRecords(QStringLiteral("DtsPTemporal"), params, Variant(sql));
    }
    // Finds a field by exact name and throws if there is none. The result refers into r.fields, so
    // r must outlive it: pass a named variable rather than a temporary answer.
    static const TProviderField& Field(const TProviderRecords& r, const char* name) {
        for (const TProviderField& f : r.fields)
            if (f.name == QLatin1String(name))
                return f;
        throw std::runtime_error(std::string("no field ") + name);
    }
    // Returns the message of the Exception that f throws, or an empty string if f ends normally,
    // so an empty result means the request was accepted. Exceptions of other types pass through
    // and fail the test.
    static QString FaultOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const Exception& e) {
            return e.Message();
        }
        return {};
    }
};

TEST_P(RecordsTest, CompanyProviderAnswersOneRowWithItsMetadata) {
    const TProviderRecords r =
        Conn().AS_GetRecords(QStringLiteral("DtsGnEmpre"), {{QStringLiteral("PSM_COD_EMPR"), 2}}, Variant());
    // An ASSERT, since the checks below index rows[0] and must not run on an empty answer.
    ASSERT_EQ(r.rows.size(), 1u);
    QStringList names;
    for (const TProviderField& f : r.fields)
        names.append(f.name);
    // Compares the whole list, order included; the numeric column indexes used on the row below
    // rely on this order.
    EXPECT_EQ(names, (QStringList{"COD_EMPR", "INI_EMPR", "NOM_EMPR", "BMP_REPO", "NIT_EMPR", "PAI_EMPR",
                                  "COD_MONE"}));
    struct Expect {
        const char* name;
        TFieldType type;
        int size;
        bool required, key;
    };
    const Expect expected[] = {
        {"COD_EMPR", TFieldType::ftSmallint, 0, true, true},
        {"INI_EMPR", TFieldType::ftFixedChar, 10, false, false},
        {"NOM_EMPR", TFieldType::ftFixedChar, 80, true, false},
        {"BMP_REPO", TFieldType::ftBlob, 0, false, false},
        {"NIT_EMPR", TFieldType::ftFloat, 0, false, false},
        {"PAI_EMPR", TFieldType::ftSmallint, 0, false, false},
        {"COD_MONE", TFieldType::ftSmallint, 0, false, false},
    };
    for (const Expect& e : expected) {
        const TProviderField& f = Field(r, e.name);
        EXPECT_EQ(f.type, e.type) << e.name;
        EXPECT_EQ(f.size, e.size) << e.name;
        EXPECT_EQ(f.required, e.required) << e.name;
        EXPECT_EQ(f.key, e.key) << e.name;
    }
    // Indexes follow the name list above: 0 is COD_EMPR, 2 NOM_EMPR, 3 BMP_REPO and 4 NIT_EMPR.
    EXPECT_EQ(r.rows[0][0].AsInteger(), 2);
    EXPECT_EQ(r.rows[0][2].AsString(), QStringLiteral("SERVICIOS DE DEMOSTRACION DOS LTDA"));
    EXPECT_TRUE(r.rows[0][3].IsNull());
    EXPECT_DOUBLE_EQ(r.rows[0][4].AsFloat(), 800654321.0);
}

TEST_P(RecordsTest, AlwaysFalseConditionStillAnswersTheFieldsWithKeysTypesAndSizes) {
    // The condition lets no row through, so names, types, sizes and keys cannot be inferred from
    // values and must come from the metadata.
    const TProviderRecords r = Temporal(QStringLiteral("SELECT * FROM GN_NOTAS WHERE 1 = 0"));
    EXPECT_TRUE(r.rows.empty());
    ASSERT_EQ(r.fields.size(), 24);
    struct Expect {
        const char* name;
        TFieldType type;
        int size;
        bool required, key;
    };
    const Expect expected[] = {
        {"FOR_NOTA", TFieldType::ftFixedChar, 50, true, true},
        {"RMT_NOTA", TFieldType::ftInteger, 0, true, true},
        {"FEC_ALER", TFieldType::ftDateTime, 0, false, false},
        {"TEM_NOTA", TFieldType::ftFixedChar, 50, true, false},
        {"LIT_NOTA", TFieldType::ftMemo, 0, false, false},
        {"ACT_ESTA", TFieldType::ftFixedChar, 1, false, false},
    };
    for (const Expect& e : expected) {
        const TProviderField& f = Field(r, e.name);
        EXPECT_EQ(f.type, e.type) << e.name;
        EXPECT_EQ(f.size, e.size) << e.name;
        EXPECT_EQ(f.required, e.required) << e.name;
        EXPECT_EQ(f.key, e.key) << e.name;
    }
    // The generated key of the audit table is not a required field for the client.
    const TProviderRecords logbo = Temporal(QStringLiteral("SELECT * FROM GN_LOGBO WHERE 1 = 0"));
    // The key RMT_LOGB is not the first column here, which is why it is looked up by name below.
    EXPECT_EQ(logbo.fields[0].name, QStringLiteral("LOG_TIPO"));
    EXPECT_EQ(Field(logbo, "RMT_LOGB").type, TFieldType::ftLargeint);
    EXPECT_FALSE(Field(logbo, "RMT_LOGB").required);
    EXPECT_TRUE(Field(logbo, "RMT_LOGB").key);
}

TEST_P(RecordsTest, ParametersBindByNameOnceEvenWhenRepeated) {
    // The values are given in another order than the text uses them, p_no differs in letter case
    // from :P_NO, P_EMPR fills two places with one value, and UNUSED matches nothing and must be
    // ignored. Binding by position would put AUDITOR in the company comparison.
    const TProviderRecords r = Temporal(
        QStringLiteral(
            "SELECT COD_USUA FROM GN_UEMPR WHERE (COD_EMPR = :P_EMPR OR :P_EMPR = 0) AND COD_USUA <> :P_NO "
            "ORDER BY COD_USUA"),
        {{QStringLiteral("p_no"), QStringLiteral("AUDITOR")},
         {QStringLiteral("P_EMPR"), 2},
         {QStringLiteral("UNUSED"), 7}});
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[0][0].AsString(), QStringLiteral("DEMO"));
    EXPECT_EQ(r.rows[1][0].AsString(), QStringLiteral("DIGITA"));
}

TEST_P(RecordsTest, TextsWrittenForOtherEnginesRunOnBoth) {
    // Upper case of a number column, trimmed texts and the flags query, as the clients write them.
    EXPECT_EQ(
        Temporal(QStringLiteral("SELECT COD_LANG\r\nFROM GN_EMPRE\r\nWHERE UPPER(COD_EMPR) = :PSM_COD_EMPR"),
                 {{QStringLiteral("PSM_COD_EMPR"), 1}})
            .rows.size(),
        1u);
    EXPECT_EQ(Temporal(QStringLiteral("SELECT NOM_USUA, USU_MBOX  FROM GN_USUAR  WHERE (UPPER (COD_USUA) = "
                                      "UPPER (:P_COD_USUA)) "),
                       {{QStringLiteral("P_COD_USUA"), QStringLiteral("demo")}})
                  .rows.size(),
              1u);
    // This provider is called without any SQL from the client. A count answers one row even when
    // nothing matches, so the expected result is one row holding 0, not an empty answer.
    const TProviderRecords count = Conn().AS_GetRecords(QStringLiteral("DtsPExiste"),
                                                        {{QStringLiteral("P_FOR_NOTA"), QStringLiteral("%")},
                                                         {QStringLiteral("P_USU_NOTA"), QStringLiteral("%")}},
                                                        Variant());
    ASSERT_EQ(count.rows.size(), 1u);
    EXPECT_EQ(count.fields[0].name, QStringLiteral("EXISTE"));
    EXPECT_EQ(count.fields[0].type, TFieldType::ftLargeint);
    EXPECT_EQ(count.rows[0][0].AsInteger(), 0);
    // Letter case of accented texts.
    EXPECT_EQ(Temporal(QStringLiteral("SELECT UPPER(NOM_EMPR) AS N FROM GN_EMPRE WHERE COD_EMPR = 1"))
                  .rows[0][0]
                  .AsString(),
              QStringLiteral("COMPAÑIA DE DEMOSTRACION UNO S.A."));
    EXPECT_EQ(Temporal(QStringLiteral("SELECT LOWER(NOM_EMPR) AS N FROM GN_EMPRE WHERE COD_EMPR = 1"))
                  .rows[0][0]
                  .AsString(),
              QStringLiteral("compañia de demostracion uno s.a."));
}

TEST_P(RecordsTest, RefusedRequestsNameTheirCause) {
    // Each request is refused for a different reason, and the exact text is compared because it
    // reaches the client as the exception's message.
    EXPECT_EQ(FaultOf([&] { Conn().AS_GetRecords(QStringLiteral("DtsPNoExiste"), {}, Variant()); }),
              QStringLiteral("El proveedor \"DtsPNoExiste\" no existe en el servidor."));
    EXPECT_EQ(FaultOf([&] { Conn().AS_GetRecords(QStringLiteral("DtsPTemporal"), {}, Variant()); }),
              QStringLiteral("El proveedor \"DtsPTemporal\" necesita el texto de la consulta."));
    EXPECT_EQ(FaultOf([&] {
                  Conn().AS_GetRecords(QStringLiteral("DtsPGnUempr"),
                                       {{QStringLiteral("P_COD_USUA"), "DEMO"}},
                                       Variant(QStringLiteral("SELECT * FROM GN_USCLA")));
              }),
              QStringLiteral("El proveedor \"DtsPGnUempr\" no admite un texto de consulta del cliente."));
    // The text names :X but no parameter is passed; the refusal must name the missing parameter
    // instead of running the query with a null.
    EXPECT_EQ(FaultOf([&] { Temporal(QStringLiteral("SELECT * FROM GN_EMPRE WHERE COD_EMPR = :X")); }),
              QStringLiteral("Falta el valor del parámetro X del proveedor \"DtsPTemporal\"."));
    EXPECT_EQ(FaultOf([&] { Temporal(QStringLiteral("DELETE FROM GN_NOTAS")); }),
              QStringLiteral("Solo se permiten consultas (SELECT) para leer registros."));
    EXPECT_EQ(FaultOf([&] { Temporal(QStringLiteral("SELECT 1 FROM GN_EMPRE; DELETE FROM GN_NOTAS")); }),
              QStringLiteral("Solo se permite una sentencia SQL por solicitud."));
    // Only the prefix is compared; the detail after the colon is left open.
    EXPECT_TRUE(FaultOf([&] {
                    Temporal(QStringLiteral("SELECT NO_COLUMN FROM GN_EMPRE"));
                }).startsWith(QStringLiteral("Error en la consulta del proveedor \"DtsPTemporal\": ")));
    // A query whose text changes data is refused by the engine too.
    EXPECT_FALSE(FaultOf([&] {
                     Temporal(QStringLiteral("WITH X AS (DELETE FROM GN_NOTAS RETURNING 1) SELECT * FROM X"));
                 }).isEmpty());
}

TEST_P(RecordsTest, AnswerOfManyFramesArrivesWholeAndLikeTheSingleFrameOne) {
    // The reference: the assignments as a client that asks for no stream reads them, in one frame.
    RawClient raw(Server().Port());
    // The stream argument is left out here, so the whole answer comes back as one frame and a
    // single Next reads it.
    raw.Send(Wire::EncodeRecordsRequest(2, QStringLiteral("DtsPTemporal"), {},
                                        Variant(QString::fromLatin1(kAssignments))));
    const QByteArray single = raw.Next();
    const TPackedRecords ref = Wire::DecodePackedRecordsAnswer(single, 2);
    ASSERT_GE(ref.rows.size(), 2u);
    bool accents = false, nulls = false;
    for (const PackedRow& row : ref.rows)
        for (int k = 0; k < row.Count(); ++k) {
            // Both flags accumulate over all cells. The type is tested before Get, so only string
            // cells are read as text.
            nulls = nulls || row.IsEmptyOrNull(k);
            accents = accents || (row.Type(k) == TVarType::String && row.Get(k).AsString().contains(u'Ñ'));
        }
    // Guards the test data itself: without an accented text and a null in the reference, the
    // comparison further down would pass without covering those cases.
    EXPECT_TRUE(accents && nulls);

    // The same rows over and over, to many chunks of rows.
    const int times = int(qMax<qsizetype>(2, 24 * 256 * 1024 / single.size()));
    // N yields 1 to VECES and is crossed with the reference query. Sorting by N.I first makes the
    // result the reference rows repeated block after block in their original order, with the block
    // number added in front as VUELTA.
    const QString many =
        QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < :VECES) "
                       "SELECT N.I AS VUELTA, E.*, P.NOM_EMPR, P.BMP_REPO, P.NIT_EMPR FROM N, NM_ENCAR E, "
                       "GN_EMPRE P WHERE P.COD_EMPR = E.COD_EMPR ORDER BY N.I, E.COD_EMPR, E.RMT_ENCA");
    // The repeat count aims at about 24 times 256 KiB of packed rows, judged by the size of the
    // single frame. If that frame had 4096 bytes, 6291456 / 4096 would give 1536 repetitions; the
    // minimum of 2 applies when the frame is very large.
    const QList<TProviderParam> params = {{QStringLiteral("VECES"), times}};
    // The final true asks for a streamed answer, unlike request 2.
    raw.Send(Wire::EncodeRecordsRequest(3, QStringLiteral("DtsPTemporal"), params, Variant(many), true));
    Wire::RecordsReader framed(3);
    // Feed returns true on the frame that completes the answer, and that one is not counted, so a
    // count of 10 means 11 frames arrived.
    int frames = 0;
    while (!framed.Feed(raw.Next()))
        ++frames;
    EXPECT_TRUE(framed.Streamed());
    EXPECT_GE(frames, 10);

    // The same query again through the ordinary client, whose reassembled rows are then compared
    // with the reference.
    const TPackedRecords got =
        Conn().AS_GetPackedRecords(QStringLiteral("DtsPTemporal"), params, Variant(many));
    ASSERT_EQ(got.rows.size(), ref.rows.size() * size_t(times));
    ASSERT_EQ(got.fields.size(), ref.fields.size() + 1);
    // Position k of the reference is k + 1 here, because VUELTA takes position 0.
    for (qsizetype k = 0; k < ref.fields.size(); ++k) {
        EXPECT_EQ(got.fields[k + 1].name, ref.fields[k].name);
        EXPECT_EQ(got.fields[k + 1].type, ref.fields[k].type) << ref.fields[k].name.toStdString();
        EXPECT_EQ(got.fields[k + 1].size, ref.fields[k].size) << ref.fields[k].name.toStdString();
    }
    // Row i repeats reference row i % n in block i / n + 1. With 5 reference rows, row 12 must
    // equal reference row 2 and carry VUELTA 3. A lost, doubled or swapped chunk breaks one of the
    // two checks.
    for (size_t i = 0; i < got.rows.size(); ++i) {
        const PackedRow& row = got.rows[i];
        const PackedRow& want = ref.rows[i % ref.rows.size()];
        ASSERT_EQ(row.Get(0).AsInteger(), int(i / ref.rows.size()) + 1);
        for (int k = 0; k < want.Count(); ++k)
            ASSERT_TRUE(row.Get(k + 1).SameAs(want.Get(k)))
                << "row " << i << " field " << ref.fields[k].name.toStdString() << ": "
                << row.Get(k + 1).AsString().toStdString() << " / " << want.Get(k).AsString().toStdString();
    }
}

TEST_P(RecordsTest, AClientThatStopsReadingHoldsTheServerAtAChunkAndItsDropFreesTheCursor) {
    // About 200 MB of rows, far more than the sockets can hold between the two ends.
    const QString text =
        QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < "
                       "400000) SELECT I, '%1' AS T FROM N")
            .arg(QString(500, u'x'));
    // Held by pointer so that reset() can close the socket at a chosen moment, while the answer is
    // still unfinished.
    auto stalled = std::make_unique<RawClient>(Server().Port());
    // Next is never called after this request, so the unread answer fills the socket buffers and
    // the server has to stop sending.
    stalled->Send(Wire::EncodeRecordsRequest(2, QStringLiteral("DtsPTemporal"), {}, Variant(text), true));
    const TListenerOptions defaults;
    // The server fills what the sockets hold, then waits: its queue stays at about a chunk.
    QElapsedTimer t;
    t.start();
    // A fixed wait, since there is no event to wait for: the point is that the queue does not grow
    // while the client stays silent.
    while (t.elapsed() < 3000)
        QThread::msleep(100);
    // Shows that an answer really was queued; without it the upper limit below would also hold for
    // a server that had sent nothing.
    EXPECT_GT(Server().Listener().PeakQueuedBytes(), 0);
    EXPECT_LE(Server().Listener().PeakQueuedBytes(), 2 * defaults.streamChunkBytes);
    EXPECT_FALSE(Server().LogLines().join(u'\n').contains(QLatin1String("op=records")))
        << "the answer cannot have been sent whole";

    // The client goes away in the middle: the server drops the answer, its cursor and its session.
    stalled.reset();
    // Polls the log for up to 20 seconds, because the server notices the closed socket on its own
    // time. Returns false when the time runs out, and the caller's EXPECT then reports it.
    auto logged = [&](const char* what) {
        QElapsedTimer w;
        w.start();
        while (w.elapsed() < 20000) {
            if (Server().LogLines().join(u'\n').contains(QLatin1String(what)))
                return true;
            QThread::msleep(20);
        }
        return false;
    };
    EXPECT_TRUE(logged("fault=lost")) << Server().LogLines().join(u'\n').toStdString();
    EXPECT_TRUE(logged(" closed"));

    // Another session writes and reads at once.
    auto other = Server().Connect();
    // The SQL text comes first, then the values in the order of the placeholders: the name for
    // :NOM, 1 for :COD. The write also shows that the abandoned read no longer blocks other
    // sessions.
    const TCallResult w =
        other->AS_Call(QStringLiteral("EjecutarSQL"),
                       {QStringLiteral("update GN_EMPRE set NOM_EMPR = :NOM where COD_EMPR = :COD"),
                        QStringLiteral("Peña Norte"), 1});
    EXPECT_EQ(w.result.AsInteger(), 0) << w.error.toStdString();
    const TProviderRecords r =
        other->AS_GetRecords(QStringLiteral("DtsGnEmpre"), {{QStringLiteral("PSM_COD_EMPR"), 1}}, Variant());
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][2].AsString(), QStringLiteral("Peña Norte"));
}

TEST_P(RecordsTest, AReadInsideASaveUnitSeesItsWritesAndAFailedReadLeavesTheUnitWhole) {
    // The same connection that Temporal uses. The unit belongs to its connection, so the writes
    // made through c and the reads made through name() share one transaction.
    RemoteConnection& c = Conn();
    auto call = [&](const QString& method, const VariantList& in = {}) {
        const TCallResult r = c.AS_Call(method, in);
        EXPECT_EQ(r.result.AsInteger(), 0) << method.toStdString() << ": " << r.error.toStdString();
    };
    // Queries the server again on each call, so the checks before and after the failed read see
    // the current state and not a stored value.
    auto name = [&] {
        return Temporal(QStringLiteral("SELECT NOM_EMPR FROM GN_EMPRE WHERE COD_EMPR = 1"))
            .rows.at(0)
            .at(0)
            .AsString();
    };
    call(QString::fromLatin1(Wire::kBeginUnit));
    call(QStringLiteral("EjecutarSQL"),
         {QStringLiteral("update GN_EMPRE set NOM_EMPR = :NOM where COD_EMPR = :COD"),
          QStringLiteral("Compañía en la unidad"), 1});
    EXPECT_EQ(name(), QStringLiteral("Compañía en la unidad"));
    // The failed query must not abort the surrounding transaction: if it did, the next read and
    // the commit would fail too.
    EXPECT_TRUE(FaultOf([&] {
                    Temporal(QStringLiteral("SELECT NO_COLUMN FROM GN_EMPRE"));
                }).startsWith(QStringLiteral("Error en la consulta del proveedor")));
    // The unit goes on after the refused read: its write is still there and commits.
    EXPECT_EQ(name(), QStringLiteral("Compañía en la unidad"));
    call(QString::fromLatin1(Wire::kCommitUnit));
    auto other = Server().Connect();
    // Read from a second connection, so the value can only come from committed data.
    EXPECT_EQ(other
                  ->AS_GetRecords(QStringLiteral("DtsPTemporal"), {},
                                  Variant(QStringLiteral("SELECT NOM_EMPR FROM GN_EMPRE WHERE COD_EMPR = 1")))
                  .rows.at(0)
                  .at(0)
                  .AsString(),
              QStringLiteral("Compañía en la unidad"));
}

// Parameterised tests run only when their suite is instantiated, so the fixture has to be named
// here.
ZEL_SERVER_DB_TESTS(RecordsTest);

} // namespace
