/*
 * Raw bytes go to the server over a plain socket, bypassing the client class, to see that input it
 * cannot accept is answered with a fault and costs that connection alone. The helper gives every
 * outcome other than a fault followed by a close a text in angle brackets, so the test needs to
 * look only at the first character.
 */
#include "support/ServerFixture.h"

#include "remote/Protocol.h"

#include <QTcpSocket>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// Sends raw bytes and returns the fault text the server answers before it closes the connection.
QString FaultForRawBytes(quint16 port, const QByteArray& bytes) {
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!s.waitForConnected(5000))
        return QStringLiteral("<no connection>");
    s.write(bytes);
    s.waitForBytesWritten(5000);
    Wire::FrameReader reader;
    QByteArray payload;
    // Next yields nothing until a whole frame is in, so what arrives is appended and tried again.
    // The 5 seconds limit each wait, not the whole answer.
    while (!reader.Next(payload)) {
        if (!s.waitForReadyRead(5000))
            return QStringLiteral("<no answer>");
        reader.Append(s.readAll());
    }
    try {
        Wire::DecodeCallAnswer(payload, 1);
    } catch (const Wire::EProtocolError& e) {
        return QStringLiteral("<protocol error> ") + e.Message();
    } catch (const Exception& e) {
        // The server closes this connection after the fault.
        s.waitForDisconnected(5000);
        return s.state() == QAbstractSocket::UnconnectedState ? e.Message() : QStringLiteral("<still open>");
    }
    return QStringLiteral("<no fault>");
}

TEST(FramesTest, MalformedAndOversizedFramesCloseOnlyTheirConnection) {
    ServerFixture server;
    RemoteConnection& other = server.Conn();

    QByteArray oversized(4, '\0');
    // Announces 2147483647 bytes and sends none of them, so the fault has to come from the header
    // alone.
    qToBigEndian<quint32>(0x7fffffff, oversized.data());
    EXPECT_FALSE(FaultForRawBytes(server.Port(), oversized).startsWith(u'<'));
    EXPECT_FALSE(
        FaultForRawBytes(server.Port(), Wire::Frame(QByteArray("\xff\xfe not cbor", 12))).startsWith(u'<'));

    // The logged-in session goes on being served.
    const TProviderRecords r =
        other.AS_GetRecords(QStringLiteral("DtsGnEmpre"), {{QStringLiteral("PSM_COD_EMPR"), 1}}, Variant());
    EXPECT_EQ(r.rows.size(), 1u);
}

} // namespace
