// Saves 1,000 new assignments through the module's real save path (the record check, the save
// unit, the apply, the detail row and the audit trail) over loopback, on SQLite and (when
// ZEL_TEST_PG names a database) on PostgreSQL, and prints p50/p95 per save and the requests (round
// trips) per new assignment, from the new record to its committed save, and of those in the save
// itself, with what the first two asked for; the reference is a single-row apply through the same
// connection in the same run.
//
//   bench_save_assignments [saves, default 1000]

#include "framework/data/USClientDataSet.h"
#include "framework/forms/UGnLibre.h"
#include "framework/forms/UQDatasetLog.h"
#include "framework/forms/USessionWrites.h"
#include "module/DNmEncar.h"
#include "platform/core/Exceptions.h"
#include "platform/data/UnitBatch.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogService.h"
#include "remote/RemoteConnection.h"
#include "remote/RemoteListener.h"
#include "server/ServerContext.h"
#include "server/db/DbConnection.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The connection as the module sees it, counting the requests it sends.
class TContador final : public IAppServer {
public:
    explicit TContador(IAppServer& s) : FS(s) {}
    long requests = 0;
    QStringList seen; // what the requests asked for, in order
    TProviderRecords AS_GetRecords(const QString& p, const QList<TProviderParam>& params,
                                   const Variant& text) override {
        Note(QStringLiteral("records ") + p);
        return FS.AS_GetRecords(p, params, text);
    }
    TPackedRecords AS_GetPackedRecords(const QString& p, const QList<TProviderParam>& params,
                                       const Variant& text) override {
        Note(QStringLiteral("records ") + p);
        return FS.AS_GetPackedRecords(p, params, text);
    }
    TApplyResult AS_ApplyUpdates(const QString& p, const std::vector<TDeltaRow>& d) override {
        Note(QStringLiteral("apply ") + p);
        return FS.AS_ApplyUpdates(p, d);
    }
    TApplyResult AS_ApplyUpdatesEx(const QString& p, const std::vector<TDeltaRow>& d, int maxErrors,
                                   const Variant& text) override {
        Note(QStringLiteral("apply ") + p);
        return FS.AS_ApplyUpdatesEx(p, d, maxErrors, text);
    }
    TCallResult AS_Call(const QString& m, const VariantList& in) override {
        QString what = QStringLiteral("call ") + m;
        // The requests a save unit's begin, its commit or a batch carries.
        if (!in.isEmpty() &&
            (m == QLatin1String(UnitBatch::kBegin) || m == QLatin1String(UnitBatch::kCommit) ||
             m == QLatin1String(UnitBatch::kBatch)))
            for (const UnitBatch::TItem& i : UnitBatch::DecodeItems(in[0]))
                what += (i.apply ? QStringLiteral(" + apply ") : QStringLiteral(" + call ")) + i.name;
        Note(what);
        return FS.AS_Call(m, in);
    }

private:
    void Note(const QString& what) {
        ++requests;
        seen << what;
    }
    IAppServer& FS;
};

// A save that asks anything is not the save measured: every question is answered Yes and
// counted, and its text printed once.
class TSinPreguntas final : public IDialogService {
public:
    int shown = 0;
    int MessageDlg(const QString& text, TMsgDlgType, TMsgDlgButtons, const QString&) override {
        return Note(text, mrYes);
    }
    int MessageBox(const QString& text, const QString&, unsigned) override { return Note(text, IDYES); }
    bool InputQuery(const QString&, const QString& prompt, QString&) override { return Note(prompt, 0) != 0; }
    QString OpenFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString SaveFileName(const QString&, const QString&, const QString&) override { return {}; }
    bool ChooseColor(QColor&) override { return false; }
    int ShowModal(QDialog*) override { return Note(QStringLiteral("(modal form)"), mrCancel); }

private:
    int Note(const QString& text, int answer) {
        if (shown++ == 0)
            std::fprintf(stderr, "asked: %s\n", text.toUtf8().constData());
        return answer;
    }
};

double Percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

void Run(const char* engine, const QString& url, int saves) {
    TServerOptions o;
    o.dbUrl = url;
    o.demoHashIterations = 1000;
    o.demoData = true; // the demo user and companies
    TServerContext ctx(o);
    ctx.EnsureDatabase();
    RemoteListener listener([&ctx] { return ctx.NewSession(); }, TListenerOptions{});
    listener.Start();
    RemoteConnection conn(QStringLiteral("127.0.0.1"), listener.Port());
    const TCallResult login =
        conn.AS_Call(QStringLiteral("ProgramLogin"),
                     {QString(), QStringLiteral("DEMO"), QStringLiteral("demo"), QStringLiteral("C"), 1,
                      QStringLiteral("QNmEncar"), QStringLiteral("127.0.0.1"), QStringLiteral("SOCKET")});
    if (login.result.AsInteger() != 0)
        throw Exception(login.error);
    TContador server(conn);
    // The datasets' server as the forms give it to them: the session's write-counting server
    // (it carries the save unit's begin and commit), over the counted connection.
    TWriteCountingAppServer session(&server);

    // Reference: one single-row insert apply per request.
    std::vector<double> ref;
    for (int i = 1; i <= saves; ++i) {
        TDeltaRow r;
        r.kind = TUpdateKind::ukInsert;
        r.newValues = {{QStringLiteral("FOR_NOTA"), QStringLiteral("BENCH")},
                       {QStringLiteral("RMT_NOTA"), i},
                       {QStringLiteral("TEM_NOTA"), QStringLiteral("Nota")}};
        QElapsedTimer t;
        t.start();
        conn.AS_ApplyUpdates(QStringLiteral("DtsPGnNotas"), {r});
        ref.push_back(t.nsecsElapsed() / 1e6);
    }

    TDtmGnLibre libre;
    TDtmNmEncar dtm;
    dtm.SetRemoteServer(&session);
    dtm.VistaSinForma().FCodUsua = QStringLiteral("DEMO");
    // The mail goes after the commit and is not part of the save measured.
    dtm.EnviarNotificacion = nullptr;
    Application().Tag = 1;
    TQDatasetLogList logs(&dtm, QStringLiteral("DEMO"));
    logs.Add(dtm.QryNmEncar);
    DtmGnLibre->ReConsultar(dtm.QryNmParen, {1}, true);
    dtm.QryNmEncar->Open();
    TDataSet* q = dtm.QryNmEncar;
    auto f = [q](const char* c) { return q->FieldByName(QString::fromLatin1(c)); };
    std::vector<double> times;
    long requests = 0, posting = 0;
    int failed = 0;
    const QDate base(2030, 1, 1);
    for (int i = 0; i < saves; ++i) {
        const TDateTime day = TDateTime::FromQDate(base.addDays(i));
        // The whole new assignment: from the new record to its committed save.
        const long before = server.requests;
        server.seen.clear();
        q->Insert();
        f("FEC_IENC")->SetAsDateTime(day);
        f("FEC_FENC")->SetAsDateTime(day);
        f("FEC_INIC")->SetAsDateTime(day);
        f("FEC_FINA")->SetAsDateTime(day);
        f("COD_EMPL")->SetAsFloat(79456123);
        f("NRO_CONT")->SetAsString(QStringLiteral("2015-0012"));
        f("COD_CARG")->SetAsString(QStringLiteral("DG0001"));
        f("SUE_BASI")->SetAsFloat(14800000);
        f("RMT_PLAN")->SetAsInteger(1);
        f("COD_ESCA")->SetAsString(QStringLiteral("2"));
        f("COD_EMRE")->SetAsFloat(1019876543);
        f("NRO_CONR")->SetAsString(QStringLiteral("2021-0027"));
        f("COD_CARR")->SetAsString(QStringLiteral("PU2044"));
        f("SUE_BASR")->SetAsFloat(4700000);
        f("RMT_PLAR")->SetAsInteger(7);
        f("COD_ESCR")->SetAsString(QStringLiteral("5"));
        f("TIP_ACTU")->SetAsString(QStringLiteral("N"));
        f("RMT_NIVG")->SetAsInteger(1);
        const long atPost = server.requests;
        QElapsedTimer t;
        t.start();
        try {
            q->Post();
        } catch (const Exception& e) {
            if (failed++ == 0)
                std::fprintf(stderr, "%s: %s\n", engine, e.Message().toUtf8().constData());
            q->Cancel();
            continue;
        }
        times.push_back(t.nsecsElapsed() / 1e6);
        requests += server.requests - before;
        posting += server.requests - atPost;
        if (i < 2)
            std::printf("%-10s new assignment %d: %ld requests (%s)\n", engine, i + 1,
                        server.requests - before,
                        server.seen.join(QStringLiteral(", ")).toUtf8().constData());
    }
    const double p50 = Percentile(times, 0.5), p95 = Percentile(times, 0.95);
    const double r50 = Percentile(ref, 0.5), r95 = Percentile(ref, 0.95);
    const double n = times.empty() ? 1.0 : double(times.size());
    std::printf("%-10s %d saves (%d refused): p50 %.2f ms (%.1fx a single-row apply), p95 %.2f ms (%.1fx), "
                "%.1f requests per new assignment, %.1f of them in its save\n",
                engine, int(times.size()), failed, p50, r50 > 0 ? p50 / r50 : 0, p95, r95 > 0 ? p95 / r95 : 0,
                double(requests) / n, double(posting) / n);
    std::printf("%-10s single-row apply: p50 %.2f ms, p95 %.2f ms\n", engine, r50, r95);
    Application().Tag = 0;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TSinPreguntas dialogos;
    SetDialogService(&dialogos);
    const int saves = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
    try {
        QTemporaryDir dir;
        Run("sqlite", QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("bench.db")), saves);
        const QString pg = qEnvironmentVariable("ZEL_TEST_PG");
        if (pg.isEmpty()) {
            std::printf("postgresql: skipped (ZEL_TEST_PG is not set)\n");
            return 0;
        }
        // A schema of its own, dropped at the end.
        const QString schema = QStringLiteral("zs_%1_%2")
                                   .arg(QCoreApplication::applicationPid())
                                   .arg(QRandomGenerator::global()->generate() & 0xffff);
        QUrl u(pg);
        QUrlQuery q(u);
        q.addQueryItem(QStringLiteral("schema"), schema);
        u.setQuery(q);
        Run("postgresql", u.toString(), saves);
        OpenDatabase(pg)->ExecScript(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(schema));
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.Message().toUtf8().constData());
        return 1;
    }
    if (dialogos.shown > 0)
        std::printf("%d questions answered during the saves\n", dialogos.shown);
    SetDialogService(nullptr);
    return 0;
}
