/*
 * Keeps the graphs of one program as rows of a server table, with the choices of each chart packed
 * into one JSON value. Each public operation opens a dataset of its own with just that program's
 * rows, works on it and, when it changes something, applies the change before returning. No rows
 * are held between calls, so every operation starts from what the server has at that moment. A
 * missing connection, a vanished graph or a refused update goes up to the caller as
 * std::runtime_error.
 */
#include "suite/ZelrGrafica/DGraficas.h"

#include "platform/core/SysUtils.h"
#include "platform/data/ClientDataSet.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {

const char* const kConsulta = " SELECT * FROM GN_DGRAF  WHERE FOR_DGRA = :P_FOR_DGRA ";

// The plan kept in GRA_PLAN: the chosen columns and the kind of chart.
QByteArray Plan(const TGraficaGuardada& g) {
    return QJsonDocument(QJsonObject{{QStringLiteral("categoria"), g.Categoria},
                                     {QStringLiteral("valor"), g.Valor},
                                     {QStringLiteral("tipo"), g.Tipo}})
        .toJson(QJsonDocument::Compact);
}

// Bytes that are not a JSON object give an empty object here, not an error: both column names come
// out empty and the kind falls back to bars.
void LeerPlan(const QByteArray& bytes, TGraficaGuardada& g) {
    const QJsonObject o = QJsonDocument::fromJson(bytes).object();
    g.Categoria = o.value(QStringLiteral("categoria")).toString();
    g.Valor = o.value(QStringLiteral("valor")).toString();
    g.Tipo = o.value(QStringLiteral("tipo")).toString(QStringLiteral("B"));
}

std::unique_ptr<TClientDataSet> Abrir(IAppServer* servidor, const QString& programa) {
    if (!servidor)
        throw std::runtime_error("No hay conexión con el servidor de aplicaciones.");
    auto cds = std::make_unique<TClientDataSet>();
    cds->SetRemoteServer(servidor);
    cds->SetProviderName(QStringLiteral("DtsPTemporal"));
    cds->SetCommandText(QString::fromLatin1(kConsulta));
    cds->ParamByName(QStringLiteral("P_FOR_DGRA"))->SetAsString(programa);
    cds->Open();
    return cds;
}

// Post changes only the client's copy; this sends it. The first error's text becomes the
// exception's message, empty when the count is above zero but no error is listed.
void Aplicar(TClientDataSet& cds) {
    if (cds.ApplyUpdates(0) > 0) {
        const QString motivo = cds.LastApplyErrors().isEmpty() ? QString() : cds.LastApplyErrors()[0].message;
        throw std::runtime_error(motivo.toStdString());
    }
}

// Edit and Delete act on the current record, so this must come before them.
void Ubicar(TClientDataSet& cds, int numero) {
    if (!cds.Locate(QStringLiteral("RMT_DGRA"), Variant(numero)))
        throw std::runtime_error(QStringLiteral("La gráfica %1 ya no existe.").arg(numero).toStdString());
}

} // namespace

QList<TGraficaGuardada> TDGraficas::Listar() const {
    auto cds = Abrir(FServidor, FPrograma);
    QList<TGraficaGuardada> out;
    for (cds->First(); !cds->Eof(); cds->Next()) {
        TGraficaGuardada g;
        g.Numero = cds->FieldByName(QStringLiteral("RMT_DGRA"))->AsInteger();
        g.Nombre = cds->FieldByName(QStringLiteral("NOM_DGRA"))->AsString().trimmed();
        LeerPlan(cds->FieldByName(QStringLiteral("GRA_PLAN"))->AsBytes(), g);
        out.append(g);
    }
    // The query has no ORDER BY, so the order is made here.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.Numero < b.Numero; });
    return out;
}

int TDGraficas::Insertar(const TGraficaGuardada& g, const QString& usuario) const {
    auto cds = Abrir(FServidor, FPrograma);
    // Starts at 1 for a program without graphs. Kept numbers 1, 2 and 5 give 6: gaps are not
    // filled, but the highest number is used again once its graph is deleted.
    int numero = 1;
    for (cds->First(); !cds->Eof(); cds->Next())
        numero = std::max(numero, cds->FieldByName(QStringLiteral("RMT_DGRA"))->AsInteger() + 1);
    cds->Append();
    cds->FieldByName(QStringLiteral("ACT_USUA"))->SetAsString(usuario);
    cds->FieldByName(QStringLiteral("ACT_HORA"))->SetAsDateTime(Now());
    cds->FieldByName(QStringLiteral("ACT_ESTA"))->SetAsString(QStringLiteral("A"));
    cds->FieldByName(QStringLiteral("FOR_DGRA"))->SetAsString(FPrograma);
    cds->FieldByName(QStringLiteral("RMT_DGRA"))->SetAsInteger(numero);
    cds->FieldByName(QStringLiteral("NOM_DGRA"))->SetAsString(g.Nombre);
    cds->FieldByName(QStringLiteral("GRA_PLAN"))->SetAsBytes(Plan(g));
    cds->Post();
    Aplicar(*cds);
    return numero;
}

void TDGraficas::Actualizar(const TGraficaGuardada& g, bool plan) const {
    auto cds = Abrir(FServidor, FPrograma);
    Ubicar(*cds, g.Numero);
    cds->Edit();
    cds->FieldByName(QStringLiteral("NOM_DGRA"))->SetAsString(g.Nombre);
    // A rename passes false and leaves the stored plan bytes untouched.
    if (plan)
        cds->FieldByName(QStringLiteral("GRA_PLAN"))->SetAsBytes(Plan(g));
    cds->Post();
    Aplicar(*cds);
}

void TDGraficas::Eliminar(int numero) const {
    auto cds = Abrir(FServidor, FPrograma);
    Ubicar(*cds, numero);
    cds->Delete();
    Aplicar(*cds);
}
