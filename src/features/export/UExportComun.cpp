/*
 * Supports an export's row loop with a wait form, a dataset detached from its handlers, a
 * temporary output file and a paced window refresh. The first three set up in the constructor and
 * clean up in the destructor, so a return and an exception undo them alike. A cancel travels by
 * flag: Procesar lets the button's click arrive, the caller's callback is to set the flag, and
 * Fila then reads it and aborts. Reemplazar has to come after the writer has finished with the
 * file.
 */
#include "features/export/UExportComun.h"

#include "framework/controls/UGnEspera.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Application.h"

#include <QDir>
#include <QFileInfo>
#include <QLayout>
#include <QPushButton>
#include <QTemporaryFile>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The process's file creation mask, as the kernel reports it (022 when it cannot be read).
mode_t MascaraCreacion() {
    QFile estado(QStringLiteral("/proc/self/status"));
    if (estado.open(QIODevice::ReadOnly))
        for (const QByteArray& linea : estado.readAll().split('\n'))
            if (linea.startsWith("Umask:")) {
                bool ok = false;
                // The mask is octal text after the six characters of "Umask:", so "0022" must give
                // 022 (18 in decimal), not 22.
                const uint m = linea.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(m);
            }
    return 022;
}

} // namespace

TEsperaExportacion::TEsperaExportacion(QWidget* owner, const QString& texto,
                                       std::function<void()> alCancelar) {
    FForma = new TFrmEspera(owner);
    FForma->Label1->SetCaption(texto);
    auto* cancelar = new QPushButton(QStringLiteral("&Cancelar"), FForma);
    cancelar->setObjectName(QStringLiteral("BtnCancelar"));
    FForma->layout()->addWidget(cancelar);
    FForma->setFixedSize(267, 110);
    QObject::connect(cancelar, &QPushButton::clicked, FForma, [alCancelar] { alCancelar(); });
    QObject::connect(FForma, &QDialog::rejected, FForma, [alCancelar] { alCancelar(); });
    FForma->setWindowModality(Qt::ApplicationModal);
    FForma->show();
}

TEsperaExportacion::~TEsperaExportacion() {
    Cerrar();
}

void TEsperaExportacion::Cerrar() {
    if (FForma) {
        // Disconnected first, so that closing the form from code cannot reach alCancelar as if the
        // user had cancelled.
        QObject::disconnect(FForma, &QDialog::rejected, FForma, nullptr);
        FForma->hide();
        // Deleting the form clears the QPointer, so the destructor's call after an explicit Cerrar
        // finds null and does nothing.
        delete FForma.data();
    }
}

TDatasetDesconectado::TDatasetDesconectado(TDataSet* ds, bool sinCalculados, bool alPrimero)
    : FDataSet(ds), FSinCalculados(sinCalculados), FAlPrimero(alPrimero) {
    ds->DisableControls();
    FDataSetBeforeScroll = std::exchange(ds->BeforeScroll, nullptr);
    FDataSetAfterScroll = std::exchange(ds->AfterScroll, nullptr);
    if (sinCalculados)
        FDataSetCalcFields = std::exchange(ds->OnCalcFields, nullptr);
}

TDatasetDesconectado::~TDatasetDesconectado() {
    if (!FDataSet)
        return;
    // The handlers return before First, so they are in place for that move, while the controls are
    // still disabled.
    FDataSet->BeforeScroll = FDataSetBeforeScroll;
    FDataSet->AfterScroll = FDataSetAfterScroll;
    if (FSinCalculados)
        FDataSet->OnCalcFields = FDataSetCalcFields;
    if (FAlPrimero && FDataSet->Active()) {
        // Cleanup runs while an error may be on its way out: the move must not replace it.
        try {
            FDataSet->First();
        } catch (...) {
        }
    }
    FDataSet->EnableControls();
}

TArchivoTemporal::TArchivoTemporal(const QString& destino) : FDestino(QFileInfo(destino).absoluteFilePath()) {
    const QFileInfo info(FDestino);
    // For "/tmp/a.xlsx" the template is "/tmp/.a.xlsx.XXXXXX", whose X's Qt replaces. The same
    // folder keeps the later rename within one file system, where it can replace the target in one
    // step.
    FArchivo = std::make_unique<QTemporaryFile>(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                                                QStringLiteral(".XXXXXX"));
    if (!FArchivo->open())
        throw EInOutError(QStringLiteral("No fue posible escribir el archivo ") +
                          QDir::toNativeSeparators(FDestino) + QStringLiteral(": ") +
                          FArchivo->errorString());
    // Closing keeps the name and the automatic removal, so a writer can open the file by Nombre.
    FArchivo->close();
}

TArchivoTemporal::~TArchivoTemporal() = default;

QString TArchivoTemporal::Nombre() const {
    return FArchivo->fileName();
}

void TArchivoTemporal::Reemplazar() {
    // The temporary file was made private; the export gets the permissions of a new file. The
    // mask is read, not set and restored: other threads may be creating files meanwhile.
    ::chmod(QFile::encodeName(Nombre()).constData(), 0666 & ~MascaraCreacion());
    if (std::rename(QFile::encodeName(Nombre()).constData(), QFile::encodeName(FDestino).constData()) != 0)
        throw EInOutError(QStringLiteral("No fue posible guardar el archivo ") +
                          QDir::toNativeSeparators(FDestino) + QStringLiteral(": ") +
                          QString::fromLocal8Bit(std::strerror(errno)));
    // Switched off after the rename has succeeded: the old name is gone by then, while a failed
    // rename still leaves the file to be removed.
    FArchivo->setAutoRemove(false);
}

void TRefrescoUI::Procesar() {
    if (FReloj.elapsed() >= 50) {
        Application().ProcessMessages();
        FReloj.restart();
    }
}

void TRefrescoUI::Fila(int fila, const std::function<void(int)>& progreso, const bool& cancelado) {
    // Rows 63, 127 and so on pass, which report 64 and 128 rows done.
    if ((fila & 63) != 63)
        return;
    Procesar();
    if (progreso)
        progreso(fila + 1);
    // The flag is a reference, so a cancel set during Procesar or progreso is seen here at once.
    if (cancelado)
        Abort();
}
