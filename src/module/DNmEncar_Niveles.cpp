// The organisation levels of the assignment's nodes: the walk from a node up to the top of its
// tree, which gives the seven level codes or names, and the node validations of the destination
// and of the replaced employee that fill their level codes.

#include "module/DNmEncar.h"
#include "module/DNmEncar_Apoyo.h"
#include "module/DNmEncar_Calculados.h"

#include "framework/data/USClientDataSet.h"

using namespace NmEncarApoyo;

std::optional<TRecorridoNiveles> RecorrerNiveles(const TLeerNodo& leer, qint32 rmtNive) {
    std::optional<TNodoArbol> nodo = leer(rmtNive);
    if (!nodo)
        return std::nullopt;
    TRecorridoNiveles out;
    // A node that says it sits below level 7 fills the seventh slot: there are no others, and the
    // walk stays within seven steps whatever the tree's rows say.
    for (int k = std::min(nodo->NUM_NIVE, 7); k > 0; --k) {
        out.codigos[std::size_t(k - 1)] = nodo->COD_NIVE;
        out.nombres[std::size_t(k - 1)] = nodo->NOM_NIVE;
        if (k == 1)
            break;
        nodo = leer(nodo->RMT_ANTE);
        if (!nodo)
            break;
    }
    return out;
}

void TDtmNmEncar::CalculaNiveles(int pInCodArbo, int pInRmtNive, const QString& pStIdeArbo,
                                 const QString& pStTipCalc, const QString& pStNameCamp) {
    TDataSet* ds = QryNmEncar;
    const bool calculando = ds->State() == dsCalcFields;
    const qint16 empresa = Nulo(ds, "COD_EMPR") ? Empresa() : qint16(F(ds, "COD_EMPR")->AsInteger());
    const QString ide = pStIdeArbo.trimmed();
    TLeerNodo leer;
    if (calculando) {
        leer = [&](qint32 rmt) {
            return Nombres().Nodo(RemoteServer(), empresa, qint16(pInCodArbo), ide, rmt);
        };
    } else {
        leer = [&](qint32 rmt) -> std::optional<TNodoArbol> {
            Reabrir(QryGnAnive, {int(empresa), pInCodArbo, ide, rmt});
            if (QryGnAnive->IsEmpty())
                return std::nullopt;
            TNodoArbol n;
            n.RMT_ANTE = Col(QryGnAnive, "RMT_ANTE").AsInteger();
            n.NUM_NIVE = Col(QryGnAnive, "NUM_NIVE").AsInteger();
            n.COD_NIVE = Col(QryGnAnive, "COD_NIVE").AsInteger();
            n.NOM_NIVE = Col(QryGnAnive, "NOM_NIVE").AsString().trimmed();
            return n;
        };
    }
    const std::optional<TRecorridoNiveles> niveles = RecorrerNiveles(leer, pInRmtNive);
    if (!niveles || !(calculando || Editando(ds)))
        return;
    const bool codigos = pStTipCalc == QLatin1String("N");
    for (int i = 1; i <= 7; ++i) {
        const QString campo = QString(pStNameCamp).replace(u'#', QString::number(i));
        TField* f = calculando ? Nombres().Campo(ds, campo) : F(ds, campo);
        if (codigos)
            f->SetAsInteger(niveles->codigos[std::size_t(i - 1)]);
        else
            f->SetAsString(niveles->nombres[std::size_t(i - 1)]);
    }
}

void TDtmNmEncar::QryNmEncarRMT_NIVGValidate(TField* Sender) {
    TDataSet* ds = Sender->DataSet();
    if (Sender->IsNull())
        return;
    CalculaNiveles(F(ds, "COD_ARBG")->AsInteger(), Sender->AsInteger(), T(ds, "IDE_ARBG"),
                   QStringLiteral("N"), QStringLiteral("COD_NI#G"));
}

void TDtmNmEncar::QryNmEncarRMT_NIVRValidate(TField* Sender) {
    TDataSet* ds = Sender->DataSet();
    if (gStBrenf224 != QLatin1String("S") || Sender->IsNull())
        return;
    CalculaNiveles(F(ds, "COD_ARBR")->AsInteger(), Sender->AsInteger(), T(ds, "IDE_ARBR"),
                   QStringLiteral("N"), QStringLiteral("COD_NI#R"));
}
