/*
 * Builds in-memory datasets for the export tests and runs outside programs to read exported files
 * back. PythonJson puts its script in a temporary file, runs it through Ejecutar and parses what
 * it prints. Problems are recorded as test failures without throwing, so a caller carries on with
 * an empty or partial result.
 */
#include "ExportTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>

#include <gtest/gtest.h>

TClientDataSet* DatasetPrueba(QObject* owner, const QString& nombre,
                              std::initializer_list<CampoPrueba> campos) {
    auto* ds = new TClientDataSet(owner);
    ds->setObjectName(nombre);
    for (const CampoPrueba& c : campos) {
        TField* f = ds->CreateField(QString::fromUtf8(c.nombre), c.tipo, c.tamano, c.clase);
        if (*c.etiqueta)
            f->SetDisplayLabel(QString::fromUtf8(c.etiqueta));
    }
    ds->CreateDataSet();
    return ds;
}

void AgregarFila(TDataSet* ds, const std::vector<Variant>& valores) {
    ds->Append();
    std::size_t i = 0;
    for (TField* f : ds->Fields()) {
        // The index advances only on data fields, so other kinds use up no value. Missing trailing
        // values leave their fields unset, and surplus ones are ignored.
        if (f->FieldKind() != fkData)
            continue;
        if (i < valores.size())
            f->SetValue(valores[i]);
        ++i;
    }
    ds->Post();
}

QByteArray Ejecutar(const QString& programa, const QStringList& args, int segundos) {
    QProcess p;
    p.start(programa, args);
    if (!p.waitForStarted(10000)) {
        ADD_FAILURE() << "cannot start " << programa.toStdString();
        return {};
    }
    if (!p.waitForFinished(segundos * 1000)) {
        p.kill();
        // Waiting again after the kill lets the process really end before its QProcess object is
        // destroyed.
        p.waitForFinished();
        ADD_FAILURE() << programa.toStdString() << " did not end";
        return {};
    }
    const QByteArray salida = p.readAllStandardOutput();
    // An error exit marks the test as failed, yet the output is still returned.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        ADD_FAILURE() << programa.toStdString() << " " << args.join(u' ').toStdString()
                      << " failed: " << p.readAllStandardError().toStdString();
    return salida;
}

QString Python3() {
    return QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                 : QStringLiteral("python3");
}

QJsonDocument PythonJson(const QString& script, const QStringList& args) {
    QTemporaryFile f(QDir::tempPath() + QStringLiteral("/lector-XXXXXX.py"));
    EXPECT_TRUE(f.open());
    f.write(script.toUtf8());
    // The file stays open while Python reads it, so buffered text must reach the disk first. It is
    // deleted when f goes out of scope.
    f.flush();
    QJsonParseError err{};
    const QJsonDocument doc =
        QJsonDocument::fromJson(Ejecutar(Python3(), QStringList{f.fileName()} + args), &err);
    EXPECT_EQ(err.error, QJsonParseError::NoError) << err.errorString().toStdString();
    return doc;
}

QStringList ArchivosEn(const QString& carpeta) {
    return QDir(carpeta).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}
