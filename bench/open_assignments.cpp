// Opens the assignment form, as the host loads and shows it, over the demo data and N generated
// assignments (SQLite, loopback), with the calculated names of every row the grid shows, and
// prints the time of the open, of naming every row of the grid once (as scrolling through all of
// them would), the name queries those sent, and the same reading of the rows without the names;
// the reference is the provider's rows read straight through a connection in the same run.
//
//   bench_open_assignments [assignments, default 10000] [picture.png]
//
// With a picture file the form, as it stands after the open, is also saved there (run it under a
// display server, Xvfb for one, with QT_QPA_PLATFORM=xcb for the desktop's fonts).

#include "BenchSupport.h"

#include "framework/controls/UTervixDBgrid.h"
#include "module/DNmEncar.h"
#include "module/ModuleForms.h"
#include "module/ModuleLoad.h"
#include "module/UNmEncar.h"
#include "platform/core/Exceptions.h"
#include "platform/data/DataSet.h"
#include "platform/ui/DialogService.h"
#include "remote/RemoteConnection.h"
#include "remote/RemoteListener.h"
#include "server/ServerContext.h"
#include "server/db/DbConnection.h"
#include "server/db/DbUtil.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Answers every dialog with its default button and keeps the texts (a benchmark never blocks).
class TDialogosBench final : public IDialogService {
public:
    QStringList textos;
    int MessageDlg(const QString& text, TMsgDlgType, TMsgDlgButtons buttons, const QString&) override {
        textos << text;
        return ButtonResult(MessageDlgDefaultButton(buttons));
    }
    int MessageBox(const QString& text, const QString&, unsigned flags) override {
        textos << text;
        return ButtonResult(MessageBoxDefaultButton(flags));
    }
    bool InputQuery(const QString&, const QString& prompt, QString&) override {
        textos << prompt;
        return false;
    }
    QString OpenFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString SaveFileName(const QString&, const QString&, const QString&) override { return {}; }
    bool ChooseColor(QColor&) override { return false; }
    int ShowModal(QDialog*) override { return 2; } // mrCancel
};

double Ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

// Reads every calculated name of every row of the record once.
void NombrarFilas(TDataSet* ds) {
    QList<TField*> calculados;
    for (TField* f : ds->Fields())
        if (f->FieldKind() == fkCalculated)
            calculados.append(f);
    for (int fila = 0; fila < ds->RowCount(); ++fila)
        ds->WithRecord(fila, [&] {
            for (TField* f : calculados)
                (void)f->AsString();
        });
}

void Run(const char* engine, const QString& url, int rows, const QString& picture) {
    TServerOptions o;
    o.dbUrl = url;
    o.demoHashIterations = 1000;
    o.demoData = true;
    TServerContext ctx(o);
    ctx.EnsureDatabase();
    ctx.Seed(rows);
    RemoteListener listener([&ctx] { return ctx.NewSession(); }, TListenerOptions{});
    listener.Start();
    TDialogosBench dialogs;
    SetDialogService(&dialogs);

    // Reference: the record's rows through a connection of their own.
    RemoteConnection conn(QStringLiteral("127.0.0.1"), listener.Port());
    const TCallResult login =
        conn.AS_Call(QStringLiteral("ProgramLogin"),
                     {QString(), QStringLiteral("DEMO"), QStringLiteral("demo"), QStringLiteral("C"), 1,
                      QStringLiteral("QNmEncar"), QStringLiteral("127.0.0.1"), QStringLiteral("SOCKET")});
    if (login.result.AsInteger() != 0)
        throw Exception(login.error);
    QElapsedTimer t;
    t.start();
    const TProviderRecords ref = conn.AS_GetRecords(QStringLiteral("DtsPNmEncar"), {}, Variant::Null());
    const double msRef = Ms(t);

    LoadModule({QStringLiteral("x"), QStringLiteral("DCOM"), QString(),
                QStringLiteral("127.0.0.1:%1").arg(listener.Port()), QStringLiteral("DEMO"),
                QStringLiteral("demo"), QStringLiteral("1CSSSSSSSSS"), QString(), QStringLiteral("1.0;")});
    auto* form = qobject_cast<TFrmNmEncar*>(ModuleObjects().MainForm());
    if (!form)
        throw Exception(QStringLiteral("the module made no assignment form"));
    form->resize(1200, 800);
    form->show();
    QApplication::processEvents();
    // The company that holds the generated assignments.
    const QString empresa =
        Db::Scalar(*ctx.OpenDb(), QStringLiteral("SELECT COD_EMPR FROM NM_ENCAR GROUP BY COD_EMPR "
                                                 "ORDER BY COUNT(*) DESC"))
            .AsString();
    const int index = form->cmbEmpresa->Codigos().IndexOf(empresa);
    if (index < 0)
        throw Exception(QStringLiteral("the user has no company %1").arg(empresa));
    form->cmbEmpresa->SetItemIndex(index);
    form->cmbEmpresaChange(form->cmbEmpresa);
    // The open: the form's query of every assignment of the company, the grid painted.
    t.restart();
    form->DBQbe1->Qquery(QString());
    QApplication::processEvents();
    const double msOpen = Ms(t);
    if (!picture.isEmpty() && !form->grab().save(picture))
        throw Exception(QStringLiteral("the picture could not be written"));
    TDataSet* q = DtmNmEncar->QryNmEncar;
    const int shown = q->RowCount();
    const int queriesOpen = DtmNmEncar->ConsultasNombres();

    t.restart();
    NombrarFilas(q);
    const double msAll = Ms(t);
    const int queriesAll = DtmNmEncar->ConsultasNombres();
    t.restart();
    NombrarFilas(q);
    const double msAgain = Ms(t);

    // The same rows without the names.
    const auto calc = q->OnCalcFields;
    q->OnCalcFields = nullptr;
    t.restart();
    NombrarFilas(q);
    const double msSinNombres = Ms(t);
    q->OnCalcFields = calc;

    std::printf("%-10s rows read by the provider: %zu in %.1f ms (reference)\n", engine, ref.rows.size(),
                msRef);
    std::printf("%-10s form open over %d rows, names on: %.1f ms (%.2fx the reference), %d name queries\n",
                engine, shown, msOpen, msRef > 0 ? msOpen / msRef : 0, queriesOpen);
    std::printf("%-10s every row named once: %.1f ms (%.2fx), %d name queries in all (%.2f per row)\n",
                engine, msAll, msRef > 0 ? msAll / msRef : 0, queriesAll,
                shown ? double(queriesAll) / shown : 0);
    std::printf("%-10s every row named again (cached): %.1f ms (%.2fx); without names: %.1f ms (%.2fx)\n",
                engine, msAgain, msRef > 0 ? msAgain / msRef : 0, msSinNombres,
                msRef > 0 ? msSinNombres / msRef : 0);
    if (!dialogs.textos.isEmpty())
        std::printf("dialogs shown: %s\n", dialogs.textos.join(QStringLiteral(" | ")).toUtf8().constData());
    form->close();
    UnloadModule();
    SetDialogService(nullptr);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    const QString picture = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    try {
        QTemporaryDir dir, version;
        qputenv("ZEL_VERSION_DIR", version.path().toLocal8Bit());
        Run("sqlite", QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("bench.db")), rows, picture);
        const QString pg = qEnvironmentVariable("ZEL_TEST_PG");
        if (pg.isEmpty()) {
            std::printf("postgresql: skipped (ZEL_TEST_PG is not set)\n");
            return 0;
        }
        // A schema of its own, dropped at the end.
        QString schema;
        const QString url = Bench::SchemaUrl(pg, "zo", schema);
        Run("postgresql", url, rows, QString());
        OpenDatabase(pg)->ExecScript(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(schema));
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.Message().toUtf8().constData());
        return 1;
    }
    return 0;
}
