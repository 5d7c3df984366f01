#pragma once

#include "framework/controls/UGnEspera.h"
#include "platform/data/DataSet.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QTemporaryFile;
class QWidget;

// What the file exports share: the wait form with its cancel button, the dataset taken away
// from its controls and scroll handlers while it is read, the temporary file that replaces the
// target only when complete, and the pacing of the window events during the rows.

// The wait form of an export: shown at once with `texto`, modal for the application (so that
// nothing else starts while the rows are written) and with a "&Cancelar" button that calls
// `alCancelar`; closing the form cancels too. Freed with the object.
class TEsperaExportacion {
public:
    TEsperaExportacion(QWidget* owner, const QString& texto, std::function<void()> alCancelar);
    ~TEsperaExportacion();
    TEsperaExportacion(const TEsperaExportacion&) = delete;
    TEsperaExportacion& operator=(const TEsperaExportacion&) = delete;

    void Cerrar();
    TFrmEspera* Forma() const { return FForma.data(); }

private:
    QPointer<TFrmEspera> FForma;
};

// The dataset's controls disabled and its scroll handlers (and, when asked, its calculated-
// fields handler) detached for the object's lifetime; all are put back however it ends, and,
// when asked, the dataset goes to its first record before its controls come back.
class TDatasetDesconectado {
public:
    explicit TDatasetDesconectado(TDataSet* ds, bool sinCalculados = false, bool alPrimero = false);
    ~TDatasetDesconectado();
    TDatasetDesconectado(const TDatasetDesconectado&) = delete;
    TDatasetDesconectado& operator=(const TDatasetDesconectado&) = delete;

private:
    QPointer<TDataSet> FDataSet;
    bool FSinCalculados;
    bool FAlPrimero;
    TDataSetNotifyEvent FDataSetBeforeScroll, FDataSetAfterScroll, FDataSetCalcFields;
};

// A temporary file in the target's folder. Reemplazar puts it in place of the target in one
// step; otherwise it is removed when the object goes, so a failed export leaves no file and the
// previous file of that name stays as it was.
class TArchivoTemporal {
public:
    // Raises when the folder cannot be written.
    explicit TArchivoTemporal(const QString& destino);
    ~TArchivoTemporal();
    TArchivoTemporal(const TArchivoTemporal&) = delete;
    TArchivoTemporal& operator=(const TArchivoTemporal&) = delete;

    QString Nombre() const;
    // Raises when the rename fails (the temporary file is then removed).
    void Reemplazar();

private:
    QString FDestino;
    std::unique_ptr<QTemporaryFile> FArchivo;
};

// Runs the pending window events at most every 50 ms, so a long loop keeps the windows painted
// and the cancel button alive without paying for the event loop on every row.
class TRefrescoUI {
public:
    TRefrescoUI() { FReloj.start(); }
    void Procesar();
    // After row `fila` (from 0), every 64 rows: the window events, then `progreso` with the rows
    // done, then the silent abort when `cancelado` was set meanwhile (by the wait form's button).
    void Fila(int fila, const std::function<void(int)>& progreso, const bool& cancelado);

private:
    QElapsedTimer FReloj;
};
