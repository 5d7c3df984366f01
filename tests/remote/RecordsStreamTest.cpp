/*
 * Checks that a client reading a streamed records answer gives up quickly when the stream goes
 * bad, either on a chunk length over the frame limit or when the connection ends between chunks.
 * StreamStart builds real frames with Wire::RecordsWriter, the test appends an impossible length
 * or nothing, and OneReplyServer sends those bytes once a request arrives. RemoteConnection must
 * then raise ESocketError long before its call timeout and end up disconnected.
 */
#include "remote/RemoteConnection.h"

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

// A server of the test's own on a plain socket: it reads the first request, answers with `reply`
// and then closes the connection (`close`) or keeps it until the client leaves.
class OneReplyServer {
public:
    OneReplyServer(QByteArray reply, bool close) : FReply(std::move(reply)), FClose(close) {
        FListen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(FListen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(FListen, 1);
        // The zeroed address asked for port 0, so bind took a free port, and getsockname reads
        // back which one.
        socklen_t len = sizeof a;
        ::getsockname(FListen, reinterpret_cast<sockaddr*>(&a), &len);
        FPort = ntohs(a.sin_port);
        FThread = std::thread([this] {
            const int c = ::accept(FListen, nullptr, nullptr);
            if (c < 0)
                return;
            char buf[4096];
            if (::recv(c, buf, sizeof buf, 0) > 0) {
                ::send(c, FReply.constData(), size_t(FReply.size()), MSG_NOSIGNAL);
                // When FClose is false this blocks until the client hangs up, so the client must
                // be gone before the destructor joins the thread.
                while (!FClose && ::recv(c, buf, sizeof buf, 0) > 0) {
                }
            }
            ::close(c);
        });
    }
    // The shutdown wakes an accept that no client ever reached, so the join cannot hang on it.
    ~OneReplyServer() {
        ::shutdown(FListen, SHUT_RDWR);
        FThread.join();
        ::close(FListen);
    }
    quint16 Port() const { return FPort; }

private:
    QByteArray FReply;
    bool FClose;
    int FListen = -1;
    quint16 FPort = 0;
    std::thread FThread;
};

// The first frames of a streamed answer to request 1: its header and a chunk of rows.
std::vector<QByteArray> StreamStart() {
    std::vector<QByteArray> frames;
    Wire::RecordsWriter w(1, true, 1024, Wire::kDefaultMaxFrameBytes,
                          [&](const QByteArray& p) { frames.push_back(p); });
    w.SetFields({{QStringLiteral("A"), TFieldType::ftInteger, 0, true, true}});
    for (int i = 0; i < 1000; ++i) {
        w.Value(Variant(i));
        w.EndRow();
    }
    w.Finish();
    // Whatever the writer emitted after these two frames is left out, so the answer never reaches
    // its end.
    return {frames[0], frames[1]};
}

} // namespace

TEST(RecordsStream, AChunkOverTheFrameLimitOrAStreamCutShortDropsTheConnectionAtOnce) {
    const std::vector<QByteArray> start = StreamStart();
    // The bytes 7f ff ff ff form a big-endian length of 2147483647, with no payload behind it.
    QByteArray oversize(4, '\0');
    oversize[0] = char(0x7f);
    oversize[1] = oversize[2] = oversize[3] = char(0xff);
    struct Case {
        const char* name;
        QByteArray reply;
        const char* detail;
    };
    const Case cases[] = {
        {"a chunk announced over 64 MiB", Wire::Frame(start[0]) + Wire::Frame(start[1]) + oversize,
         "respuesta no válida"},
        {"the server ends the connection in the middle", Wire::Frame(start[0]) + Wire::Frame(start[1]),
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case with a detail keeps the connection open, so the client has to refuse by itself.
        OneReplyServer server(c.reply, !c.detail);
        TRemoteOptions o;
        // Twice the 10 s bound checked below, so a client that merely timed out would fail the
        // test.
        o.callTimeoutMs = 20000;
        RemoteConnection conn(QStringLiteral("127.0.0.1"), server.Port(), o);
        QElapsedTimer t;
        t.start();
        QString text;
        try {
            conn.AS_GetPackedRecords(QStringLiteral("X"), {}, Variant());
            ADD_FAILURE() << "no error";
        } catch (const ESocketError& e) {
            text = e.Message();
        }
        EXPECT_TRUE(text.startsWith(QStringLiteral("Se perdió la conexión con el servidor de aplicaciones")))
            << text.toStdString();
        if (c.detail) {
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.detail))) << text.toStdString();
        }
        EXPECT_LT(t.elapsed(), 10000) << "refused at once, not at the call's time limit";
        EXPECT_FALSE(conn.Connected());
    }
}
