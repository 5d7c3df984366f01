// A bounded random fuzz loop of the wire decoder (frames, requests, answers, values), for a build
// with sanitizers: `fuzz_frames [ITERATIONS [SEED]]`. Every input must decode or be refused with
// the protocol's exception; anything else (another exception, a sanitizer report) fails.

#include "remote/Protocol.h"

#include <QBuffer>
#include <QRandomGenerator>

#include <cstdio>
#include <cstdlib>

namespace {

// The frames of a streamed records answer (header, chunks, end mark) to request 2.
std::vector<QByteArray> StreamedFrames() {
    // The row loop below must yield more than one frame: Seeds() takes the first, the one at index
    // 1 and the last.
    std::vector<QByteArray> frames;
    Wire::RecordsWriter w(2, true, 1024, Wire::kDefaultMaxFrameBytes,
                          [&](const QByteArray& p) { frames.push_back(p); });
    w.SetFields({{QStringLiteral("A"), TFieldType::ftInteger, 0, true, true},
                 {QStringLiteral("B"), TFieldType::ftFixedChar, 4, false, false}});
    for (int i = 0; i < 300; ++i) {
        w.Value(Variant(i));
        // The length counts UTF-8 bytes, not characters: two for ñ and one for u.
        w.Text("ñu", 3);
        w.EndRow();
    }
    w.Finish();
    return frames;
}

// Builds valid payloads of the different message kinds as starting points for Mutate. The numbers
// 1, 2 and 3 given to the call, records and apply answers are the ones Decode passes back, so a
// lightly damaged answer can get past its head into the deeper parsing. Change both sides
// together.
QList<QByteArray> Seeds() {
    TDeltaRow row;
    row.kind = TUpdateKind::ukModify;
    row.oldValues = {{QStringLiteral("COD_EMPR"), Variant(1)},
                     {QStringLiteral("NOM"), Variant(QStringLiteral("ñandú"))}};
    row.newValues = {{QStringLiteral("FEC"),
                      Variant(TDateTime::FromQDateTime(QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5))))},
                     {QStringLiteral("VAL"), Variant::Currency(12.5)}};
    TProviderRecords rec;
    rec.fields.append(TProviderField{QStringLiteral("A"), TFieldType::ftInteger, 0, true, true});
    rec.rows.push_back({Variant(1)});
    TCallResult call;
    call.result = 0;
    call.out = {Variant(VariantList{Variant(1), Variant(QByteArray("xy"))})};
    TApplyResult apply;
    apply.applied = 1;
    apply.errors.append({0, QStringLiteral("no")});
    return {Wire::EncodeCallRequest(
                1, QStringLiteral("ProgramLogin"),
                {Variant(QString()), Variant(QStringLiteral("DEMO")), Variant(2.5), Variant::Null()}),
            Wire::EncodeRecordsRequest(2, QStringLiteral("DtsPTemporal"), {{QStringLiteral("P"), Variant(3)}},
                                       Variant(QStringLiteral("SELECT 1"))),
            Wire::EncodeApplyRequest(3, QStringLiteral("DtsPNmEncar"), {row}, 4,
                                     Variant(QStringLiteral("SELECT *"))),
            Wire::EncodeRecordsAnswer(2, rec),
            Wire::EncodeCallAnswer(1, call),
            Wire::EncodeApplyAnswer(3, apply),
            Wire::EncodeFault(5, QStringLiteral("x")),
            StreamedFrames().front(),
            StreamedFrames()[1],
            StreamedFrames().back()};
}

// Works on its own copy, so the seed list stays intact. Makes one to five edits, since the upper
// bound of bounded() is excluded, and stops early once a truncation at 0 has emptied the array and
// left no position to pick.
QByteArray Mutate(QRandomGenerator& rng, QByteArray b) {
    const int edits = int(rng.bounded(1, 6));
    for (int k = 0; k < edits && !b.isEmpty(); ++k) {
        const int at = int(rng.bounded(b.size()));
        switch (rng.bounded(5)) {
        case 0:
            b[at] = char(rng.bounded(256));
            break;
        case 1:
            // Flips exactly one bit, shifting 1 by 0 to 7.
            b[at] = char(b[at] ^ (1 << rng.bounded(8)));
            break;
        case 2:
            b.truncate(at);
            break;
        case 3:
            b.insert(at, char(rng.bounded(256)));
            break;
        default: // a large count in a head
            // Inserted rather than written over, so the bytes that followed are still there to be
            // read as the contents of the false count.
            b.insert(at, QByteArray::fromHex(rng.bounded(2) ? "9bffffffffffffffff" : "7a7fffffff"));
            break;
        }
    }
    return b;
}

// Gives the same bytes to every decoder whatever their kind. Each attempt has its own try block,
// so a refusal by one does not keep the next from running. Only Exception is caught; other types
// pass through to main, which is how a failure is reported, not by the return value.
bool Decode(const QByteArray& payload) {
    try {
        Wire::DecodeRequest(payload);
    } catch (const Exception&) {
    }
    for (int which = 0; which < 3; ++which) {
        try {
            if (which == 0)
                Wire::DecodeCallAnswer(payload, 1);
            else if (which == 1)
                Wire::DecodeRecordsAnswer(payload, 2);
            else
                Wire::DecodeApplyAnswer(payload, 3);
        } catch (const Exception&) {
        }
    }
    try {
        Wire::DecodeValue(payload);
    } catch (const Exception&) {
    }
    // As the first frame of a records answer, and as a later frame of a streamed one.
    static const QByteArray header = StreamedFrames().front();
    // A new reader for each pass keeps the state left by a refused frame out of the next one. In
    // the second pass the valid header goes in first, so the payload is read as a continuation.
    for (int later = 0; later < 2; ++later) {
        try {
            Wire::RecordsReader reader(2);
            if (later)
                reader.Feed(header);
            reader.Feed(payload);
        } catch (const Exception&) {
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const long iterations = argc > 1 ? std::atol(argv[1]) : 100000;
    // The fixed default seed makes plain runs repeat the same inputs; a failing run is repeated
    // with the same two arguments.
    QRandomGenerator rng(argc > 2 ? quint32(std::atol(argv[2])) : 20240501u);
    const QList<QByteArray> seeds = Seeds();
    try {
        for (long i = 0; i < iterations; ++i) {
            QByteArray payload;
            // Inputs 0, 5, 10 and so on are pure noise of 0 to 95 bytes; the other four in five
            // are damaged seeds, which get further into the decoders.
            if (i % 5 == 0) {
                payload.resize(int(rng.bounded(96)));
                for (char& c : payload)
                    c = char(rng.bounded(256));
            } else {
                payload = Mutate(rng, seeds[int(rng.bounded(seeds.size()))]);
            }
            Decode(payload);
            // The same bytes through the frame reader, in random pieces, with a small limit.
            Wire::FrameReader reader(64 * 1024);
            // About one stream in four is damaged after framing, so the frame's own bytes are hit
            // too; the rest arrive well framed.
            const QByteArray stream =
                (rng.bounded(4) == 0 ? Mutate(rng, Wire::Frame(payload)) : Wire::Frame(payload));
            try {
                for (int at = 0; at < stream.size();) {
                    // Pieces are 1 to 16 bytes and may run past the end, where mid() cuts them:
                    // with 20 bytes, a piece of 9 at 16 yields 4 and at becomes 25, ending the
                    // loop.
                    const int n = int(rng.bounded(1, 17));
                    reader.Append(stream.mid(at, n));
                    at += n;
                    QByteArray whole;
                    // One piece may complete several frames or none, so the reader is drained
                    // before the next piece. A refusal by the reader drops the rest of this stream
                    // only.
                    while (reader.Next(whole))
                        Decode(whole);
                }
            } catch (const Exception&) {
            }
        }
    } catch (const std::exception& e) {
        // Refusals by the decoders are caught where they arise, so this is for other types such as
        // std::bad_alloc. The exit status of 1 marks the run as failed.
        std::fprintf(stderr, "fuzz_frames: unexpected exception: %s\n", e.what());
        return 1;
    }
    std::printf("fuzz_frames: %ld inputs decoded or refused\n", iterations);
    return 0;
}
