// The calculated names of the assignment record: positions, related positions, position states,
// employees, the chain, the movements, the trees and the organisation levels of its three nodes,
// filled for the current record and for every row the grid shows.

#include "module/DNmEncar_Calculados.h"

#include "module/DNmEncar.h"
#include "module/DNmEncar_Apoyo.h"

#include "platform/core/SysUtils.h"
#include "platform/data/IAppServer.h"

using namespace NmEncarApoyo;

// ---------------------------------------------------------------------------------------------
// Look-ups

TBusquedaNombre::TBusquedaNombre(const char* proveedor, const char* parametros, const char* columnas,
                                 bool ultimaFila)
    : FProveedor(QString::fromLatin1(proveedor)),
      FParametros(QString::fromLatin1(parametros).split(u' ', Qt::SkipEmptyParts)),
      FColumnas(QString::fromLatin1(columnas).split(u' ', Qt::SkipEmptyParts)), FUltimaFila(ultimaFila) {}

// Answers from the kept results and asks the server only for a key not seen before. The pointer
// leads into that store, so copy what you need before the next search or a Limpiar, as the callers
// here do.
const std::vector<Variant>* TBusquedaNombre::Buscar(IAppServer* servidor, const VariantList& llave,
                                                    int& consultas) {
    // The separator after each part keeps different keys apart: without it, 1 and 23 would give
    // the same text as 12 and 3.
    QString clave;
    for (const Variant& v : llave) {
        clave += v.AsString();
        clave += QChar(0x1f);
    }
    auto it = FGuardados.constFind(clave);
    if (it == FGuardados.constEnd()) {
        // With no server nothing is stored, so the same key can still be asked for once there is
        // one.
        if (!servidor)
            return nullptr;
        QList<TProviderParam> params;
        for (int i = 0; i < FParametros.size(); ++i)
            params.append({FParametros[i], i < llave.size() ? llave[i] : Variant::Null()});
        // Counts real requests only; a hit in the kept results leaves it unchanged.
        ++consultas;
        const TProviderRecords r = servidor->AS_GetRecords(FProveedor, params, Variant::Null());
        std::optional<std::vector<Variant>> fila;
        if (!r.rows.empty()) {
            const std::vector<Variant>& origen = FUltimaFila ? r.rows.back() : r.rows.front();
            std::vector<Variant> valores;
            // Columns are matched by name without regard to case, and one that the answer lacks
            // stays null. The result thus always has the length and order of FColumnas, which lets
            // callers index it by fixed position.
            for (const QString& c : FColumnas) {
                Variant v = Variant::Null();
                for (int i = 0; i < r.fields.size(); ++i)
                    if (r.fields[i].name.compare(c, Qt::CaseInsensitive) == 0 &&
                        std::size_t(i) < origen.size())
                        v = origen[std::size_t(i)];
                valores.push_back(std::move(v));
            }
            fila = std::move(valores);
        }
        // An unknown code is kept too, as an empty optional, so a grid full of rows with that code
        // costs one request and not one per row.
        it = FGuardados.insert(clave, std::move(fila));
    }
    return it->has_value() ? &**it : nullptr;
}

std::optional<TNodoArbol> TNombresCalculados::Nodo(IAppServer* servidor, qint16 empresa, qint16 arbol,
                                                   const QString& ide, qint32 rmt) {
    // The key follows the parameter order given to Nodos, and the indexes below follow its column
    // order: parent, level number, level code, name.
    const std::vector<Variant>* v = Nodos.Buscar(servidor, {int(empresa), int(arbol), ide, rmt}, Consultas);
    if (!v)
        return std::nullopt;
    TNodoArbol n;
    n.RMT_ANTE = (*v)[0].AsInteger();
    n.NUM_NIVE = (*v)[1].AsInteger();
    n.COD_NIVE = (*v)[2].AsInteger();
    n.NOM_NIVE = (*v)[3].AsString().trimmed();
    return n;
}

void TNombresCalculados::Limpiar() {
    // Only the looked-up names are dropped. The field cache and the request counter stay, since
    // neither depends on what the server answered.
    for (TBusquedaNombre* b :
         {&CargosRelacionados, &Cargos, &Estados, &Empleados, &Cadenas, &Movimientos, &Arboles, &Nodos})
        b->Limpiar();
}

TField* TNombresCalculados::Campo(TDataSet* ds, const QString& nombre) {
    // The cached pointers belong to one dataset, so a different one empties the cache. They hold
    // only as long as that dataset keeps the same field objects.
    if (ds != FDataSet) {
        FCampos.clear();
        FDataSet = ds;
    }
    auto it = FCampos.constFind(nombre);
    if (it == FCampos.constEnd())
        it = FCampos.insert(nombre, ds->FieldByName(nombre));
    return *it;
}

TNombresCalculados& TDtmNmEncar::Nombres() {
    // Created on first use; the counter and the clearing below test the pointer themselves, so
    // asking for them does not create it.
    if (!FNombres)
        FNombres = new TNombresCalculados(this);
    return *FNombres;
}

int TDtmNmEncar::ConsultasNombres() const {
    return FNombres ? FNombres->Consultas : 0;
}

void TDtmNmEncar::LimpiarNombres() {
    if (FNombres)
        FNombres->Limpiar();
}

// ---------------------------------------------------------------------------------------------
// The calculation

void TDtmNmEncar::QryNmEncarCalcFields(TDataSet* DataSet) {
    TDataSet* ds = DataSet;
    TNombresCalculados& n = Nombres();
    IAppServer* servidor = RemoteServer();
    int& consultas = n.Consultas;
    // Every name is looked up in the record's own company: the grid holds the rows of every
    // company the user works with.
    auto F = [&](TDataSet*, const auto& campo) { return n.Campo(ds, QString::fromLatin1(campo)); };
    // These local versions hide the shared helpers of the same names and go through the field
    // cache, since this code runs for every row shown. Their dataset argument is ignored; ds is
    // always used.
    auto Nulo = [&](TDataSet*, const char* campo) { return F(ds, campo)->IsNull(); };
    auto T = [&](TDataSet*, const char* campo) { return F(ds, campo)->AsString().trimmed(); };
    auto Poner = [&](TDataSet*, const char* campo, const Variant& v) {
        TField* f = F(ds, campo);
        // Clearing on null matters: a code that was removed or is unknown must not leave an
        // earlier name standing.
        if (v.IsEmptyOrNull())
            f->Clear();
        else
            f->SetAsString(v.AsString().trimmed());
    };
    // A record without a company yet, such as a new one, falls back to the session's company.
    const int empresa = Nulo(ds, "COD_EMPR") ? int(Empresa()) : F(ds, "COD_EMPR")->AsInteger();

    // The first kept column of `b` for a code, Null when the field is empty or the code unknown.
    auto nombre = [&](TBusquedaNombre& b, const char* campo, int columna = 0) -> Variant {
        TField* f = F(ds, campo);
        if (f->IsNull() || f->AsString().trimmed().isEmpty())
            return Variant::Null();
        // Numeric codes keep their value, while the rest are trimmed, so padded and unpadded forms
        // of one code share a single kept result.
        const Variant llave = f->DataType() == TFieldType::ftFloat ||
                                      f->DataType() == TFieldType::ftSmallint ||
                                      f->DataType() == TFieldType::ftInteger
                                  ? f->Value()
                                  : Variant(f->AsString().trimmed());
        const std::vector<Variant>* v = b.Buscar(servidor, {empresa, llave}, consultas);
        return v ? (*v)[std::size_t(columna)] : Variant::Null();
    };
    auto persona = [&](const char* campo, const char* nom, const char* ape, const char* tipo = nullptr,
                       const char* interno = nullptr) {
        // Unlike the single names, an empty or unknown employee returns here without touching the
        // target fields. One search serves up to four of them, and the optional ones are skipped
        // when no field name is passed.
        if (Nulo(ds, campo))
            return;
        const std::vector<Variant>* v =
            n.Empleados.Buscar(servidor, {empresa, F(ds, campo)->Value()}, consultas);
        if (!v)
            return;
        Poner(ds, nom, (*v)[0]);
        Poner(ds, ape, (*v)[1]);
        if (tipo)
            Poner(ds, tipo, (*v)[2]);
        if (interno)
            Poner(ds, interno, (*v)[3]);
    };

    Poner(ds, "DtfNmbCRGREML", nombre(n.CargosRelacionados, "CRG_REML"));
    Poner(ds, "DtfNmbCRGREMR", nombre(n.CargosRelacionados, "CRG_REMR"));
    Poner(ds, "DtfNmbCargo", nombre(n.Cargos, "COD_CARG"));
    Poner(ds, "DtfNmbCargoR", nombre(n.Cargos, "COD_CARR"));
    static const char* const kEstados[][2] = {{"COD_ESCA", "DtfNmbEscar"},   {"COD_ECPA", "DtfNmbEscarPA"},
                                              {"COD_ESCR", "DTfNMbEscarR"},  {"COD_ECPN", "DtfNmbEscarPN"},
                                              {"COD_ECRA", "DtfNmbEscarRA"}, {"COD_EPRA", "DtfNmbEscarRPA"},
                                              {"COD_ECRN", "DtfNmbEscarRN"}, {"COD_EPRN", "DtfNmbEscarRPN"}};
    // The eight codes share one look-up, so a state that repeats within the row or in other rows
    // of the same company is requested once.
    for (const auto& [codigo, campo] : kEstados)
        Poner(ds, campo, nombre(n.Estados, codigo));
    // The employee rules switch the employees' names off while they write the record.
    if (gBoCalcNombres) {
        persona("COD_EMPL", "DtfNmbEmpleado", "DtfApeEmpleado", "DtfTipDocu", "DtfCodInte");
        persona("COD_EMRE", "DtfNmbEmpleadoR", "DtfApeEmpleadoR", nullptr, "DtfCodInteR");
    }
    Poner(ds, "DtfNmbCade", nombre(n.Cadenas, "SEC_CADE"));
    persona("COD_PARV", "DtfNmbParv", "DtfApeParv");
    Poner(ds, "DtfNmbCodMovi", nombre(n.Movimientos, "COD_MOVI"));
    Poner(ds, "DtfNmbCodMovf", nombre(n.Movimientos, "COD_MOVF"));
    persona("COD_AUTE", "DtfNmbAute", "DtfApeAute");
    Poner(ds, "DtfNmbArbolE", nombre(n.Arboles, "COD_ARBO"));

    // The employee's levels: the name of each level whose code the record holds on the way up
    // from its node (as the tree module names them).
    if (!Nulo(ds, "COD_ARBO") && !Nulo(ds, "RMT_NIVE")) {
        const qint16 arbol = qint16(F(ds, "COD_ARBO")->AsInteger());
        const QString ide = T(ds, "IDE_ARBO");
        const auto niveles =
            RecorrerNiveles([&](qint32 rmt) { return n.Nodo(servidor, qint16(empresa), arbol, ide, rmt); },
                            F(ds, "RMT_NIVE")->AsInteger());
        if (niveles)
            for (int i = 1; i <= 7; ++i) {
                TField* codigo = n.Campo(ds, QStringLiteral("COD_NIV%1").arg(i));
                const std::size_t k = std::size_t(i - 1);
                // A level is named only when the record's own code agrees with the one found in
                // the tree. If COD_NIV2 holds 5 and the walk finds 5, its name is shown; if the
                // walk finds 7, or the code is 0, the field is left alone.
                if (!codigo->IsNull() && codigo->AsInteger() == niveles->codigos[k] &&
                    niveles->codigos[k] != 0)
                    n.Campo(ds, QStringLiteral("DtfNmbNiv%1").arg(i))->SetAsString(niveles->nombres[k]);
            }
    }

    if (!Nulo(ds, "COD_ARBG")) {
        CalculaNiveles(F(ds, "COD_ARBG")->AsInteger(), F(ds, "RMT_NIVG")->AsInteger(), T(ds, "IDE_ARBG"),
                       QStringLiteral("M"), QStringLiteral("DtfNmbNivG#"));
        Poner(ds, "DtfNmbArboD", nombre(n.Arboles, "COD_ARBG"));
    }
    if (!Nulo(ds, "COD_ARBR")) {
        Poner(ds, "DtfNmbArbolER", nombre(n.Arboles, "COD_ARBR"));
        CalculaNiveles(F(ds, "COD_ARBR")->AsInteger(), F(ds, "RMT_NIVR")->AsInteger(), T(ds, "IDE_ARBR"),
                       QStringLiteral("M"), QStringLiteral("DtfNmbNivRE#"));
    }
}

// ---------------------------------------------------------------------------------------------
// The report's variables

bool TDtmNmEncar::frxRNmEncarGetValue(const QString& VarName, Variant& Value) const {
    // The result tells the caller whether the name was recognised; for any other name Value is
    // left untouched and false is returned.
    if (VarName == QLatin1String("gStDateFormat"))
        Value = FormatSettings().ShortDateFormat;
    else if (VarName == QLatin1String("gSmCodEmpr"))
        Value = int(Empresa());
    else if (VarName == QLatin1String("gStCodUsua"))
        Value = Vista().CodUsua();
    else if (VarName == QLatin1String("gStNomProg"))
        Value = QStringLiteral("QNmEncar");
    else
        return false;
    return true;
}
