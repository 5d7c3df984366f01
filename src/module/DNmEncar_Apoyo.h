#pragma once

// Small helpers shared by the replaced-side rules of the assignment data module: field access by
// name, re-runs with every value bound, ad-hoc statements on CdsTempo and the undo of a refused
// write.

#include "module/DNmEncar.h"

#include "framework/forms/UGnLibre.h"
#include "platform/core/Exceptions.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/data/Params.h"

#include <QList>
#include <QPair>
#include <QStringList>

#include <vector>

namespace NmEncarApoyo {

inline TField* F(TDataSet* ds, const char* campo) {
    return ds->FieldByName(QString::fromLatin1(campo));
}
inline TField* F(TDataSet* ds, const QString& campo) {
    return ds->FieldByName(campo);
}
inline QString T(TDataSet* ds, const char* campo) {
    return F(ds, campo)->AsString().trimmed();
}
inline bool Nulo(TDataSet* ds, const char* campo) {
    return F(ds, campo)->IsNull();
}
inline bool Editando(TDataSet* ds) {
    return ds->State() == dsEdit || ds->State() == dsInsert;
}
inline TDateTime SoloFecha(TDateTime d) {
    return TDateTime(d.DatePart());
}
// A column of the current row, Null when the dataset has no row or no such column.
inline Variant Col(TDataSet* ds, const QString& campo) {
    if (!ds->Active() || ds->IsEmpty())
        return Variant::Null();
    const TField* f = ds->FindField(campo);
    return f ? f->Value() : Variant::Null();
}
inline Variant Col(TDataSet* ds, const char* campo) {
    return Col(ds, QString::fromLatin1(campo));
}
// Numbers of values that may be null (a null counts as 0).
inline double Num(const Variant& v) {
    return v.IsEmptyOrNull() ? 0.0 : v.AsFloat();
}
inline int Ent(const Variant& v) {
    return v.IsEmptyOrNull() ? 0 : v.AsInteger();
}
// A value that counts as given: neither null nor 0.
inline bool Dado(const Variant& v) {
    return !v.IsEmptyOrNull() && v.AsFloat() != 0;
}

[[noreturn]] inline void Rechazar(const QString& mensaje) {
    throw Exception(mensaje);
}

// Re-runs a parameterised dataset with every value bound by position, null values included (a
// re-run that kept a previous value would answer for another employee or contract).
inline void Reabrir(TClientDataSet* ds, const VariantList& valores) {
    ds->Close();
    for (int i = 0; i < valores.size() && i < ds->Params().Count(); ++i) {
        if (valores[i].IsEmptyOrNull())
            ds->Params()[i]->SetValue(Variant::Null());
        else
            TDtmGnLibre::AsignarParametro(ds->Params()[i], valores[i]);
    }
    ds->Open();
    if (!ds->IsEmpty())
        ds->First();
}

using TValores = QList<QPair<QString, Variant>>;

// An ad-hoc statement: the text and its values bound by parameter name.
inline void Consultar(TClientDataSet* ds, const QStringList& lineas, const TValores& valores) {
    ds->Close();
    ds->SetFiltered(false);
    ds->SetFilter(QString());
    ds->SetCommandText(lineas.join(u'\n'));
    for (const auto& [nombre, valor] : valores)
        if (TParam* p = ds->Params().FindParam(nombre))
            p->SetValue(valor);
    ds->Open();
}

// The record's data and calculated values at construction; Restaurar puts them back without running
// the fields' rules (they were the values before the refused write) together with the replaced placement and
// the names flag.
class TInstantanea {
public:
    explicit TInstantanea(TDataSet* ds) : FDs(ds), FUbicacion(gUbicacionReemplazo), FCalc(gBoCalcNombres) {
        const int fila = ds->CurrentRow();
        // The calculated names too: a rule may have shown the refused employee's before refusing.
        for (TField* f : ds->Fields())
            if (f->FieldKind() == fkData || f->FieldKind() == fkCalculated)
                FValores.push_back({f, ds->RecordValue(fila, f)});
    }
    void Restaurar() {
        if (Editando(FDs)) {
            const int fila = FDs->CurrentRow();
            for (auto& [f, v] : FValores) {
                if (FDs->RecordValue(fila, f) == v)
                    continue;
                auto validar = f->OnValidate;
                auto cambio = f->OnChange;
                f->OnValidate = nullptr;
                f->OnChange = nullptr;
                try {
                    f->SetValue(v);
                } catch (...) {
                }
                f->OnValidate = validar;
                f->OnChange = cambio;
            }
        }
        gUbicacionReemplazo = FUbicacion;
        gBoCalcNombres = FCalc;
    }

private:
    TDataSet* FDs;
    std::vector<std::pair<TField*, Variant>> FValores;
    TUbicacion FUbicacion;
    bool FCalc;
};

} // namespace NmEncarApoyo
