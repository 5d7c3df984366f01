/*
 * Lets the user type new values for the fields of a query and turns them into typed changes or
 * into a finished UPDATE. The field list is built first from the query and its main table; the
 * dialog then works on its own copy of it. Confirming reads the grid, converts the values and
 * closes the dialog only if they convert and at least one was given, leaving the result in FCampos
 * and FCambios. The two public entry points run that same modal step and differ in what they make
 * of the changes.
 */
#include "features/groupupdate/UGnUpdate.h"

#include "framework/data/SqlText.h"
#include "framework/data/USClientDataSet.h"
#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "platform/data/Fields.h"

#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The order must match the header labels and the list of cell texts that fills each row, since
// cells are addressed by these numbers.
enum Columna { colDescripcion, colCampo, colTipo, colValor };

// An empty answer covers both memo fields and types that cannot be typed in, so a caller has to
// look at the field type to tell them apart.
QString LetraTipo(TFieldType t) {
    switch (t) {
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
        return QStringLiteral("S");
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
        return QStringLiteral("N");
    case TFieldType::ftDate:
    case TFieldType::ftDateTime:
        return QStringLiteral("D");
    default:
        return QString();
    }
}

bool EsEntero(TFieldType t) {
    return t == TFieldType::ftSmallint || t == TFieldType::ftInteger || t == TFieldType::ftLargeint;
}

// The main table of a query: its SMainTable, else the first table of its FROM.
QString TablaPrincipal(SClientDataSet* q) {
    // The result may be empty when the query names no main table and its FROM yields none; each
    // caller has to deal with that.
    QString tabla = q->SMainTable().trimmed().toUpper();
    if (tabla.isEmpty()) {
        const QList<SqlClauses::TTableRef> tablas = SqlClauses::FromTables(q->CommandText());
        if (!tablas.isEmpty())
            tabla = tablas.first().table.trimmed().toUpper();
    }
    return tabla;
}

// The key columns of a query: its fields flagged as key, else the key the server's answer gave
// (fields made in advance carry no flag of their own).
QStringList Llaves(SClientDataSet* q) {
    // The two sources are not merged: one flagged field is enough for the server's definitions to
    // be ignored. Calculated and lookup fields are skipped because they are not columns.
    QStringList out;
    for (TField* f : q->Fields())
        if (f->FieldKind() == fkData && f->ProviderFlags().testFlag(pfInKey))
            out << f->FieldName().toUpper();
    if (out.isEmpty())
        for (const TFieldDef& d : q->FieldDefs())
            if (d.InKey)
                out << d.Name.toUpper();
    return out;
}

} // namespace

TFrmGnUpdate::TFrmGnUpdate(QWidget* owner) : TForm(owner, QStringLiteral("FrmGnUpdate")) {
    SetCaption(QStringLiteral("Tervix %1 - Actualización en Grupo.").arg(QDate::currentDate().year()));
    auto* lay = new QVBoxLayout(this);
    auto* pregunta = new QLabel(QStringLiteral("Desea Continuar con La Actualización en  Grupo"), this);
    pregunta->setObjectName(QStringLiteral("LblPregunta"));
    lay->addWidget(pregunta);
    EdtCampos = new QLineEdit(this);
    EdtCampos->setObjectName(QStringLiteral("EdtCampos"));
    lay->addWidget(EdtCampos);
    StrngGrdUpdate = new QTableWidget(0, 4, this);
    StrngGrdUpdate->setObjectName(QStringLiteral("StrngGrdUpdate"));
    StrngGrdUpdate->setHorizontalHeaderLabels({QStringLiteral("DESCRIPCION"), QStringLiteral("CAMPO"),
                                               QStringLiteral("TIPO"), QStringLiteral("VALOR")});
    StrngGrdUpdate->horizontalHeader()->setStretchLastSection(true);
    StrngGrdUpdate->verticalHeader()->setVisible(false);
    lay->addWidget(StrngGrdUpdate, 1);
    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    BtnSi = new QPushButton(QStringLiteral("Si"), this);
    BtnSi->setObjectName(QStringLiteral("BtnSi"));
    BtnNo = new QPushButton(QStringLiteral("No"), this);
    BtnNo->setObjectName(QStringLiteral("BtnNo"));
    botones->addWidget(BtnSi);
    botones->addWidget(BtnNo);
    lay->addLayout(botones);
    resize(560, 420);
    Connect(EdtCampos, &QLineEdit::textChanged, this, [this](const QString& t) { EdtCamposChange(t); });
    Connect(BtnSi, &QPushButton::clicked, this, [this] { BtnSiClick(); });
    // "No" closes without reading the grid, so FCambios stays as emptied when the dialog was shown
    // and the caller's list keeps its old values.
    Connect(BtnNo, &QPushButton::clicked, this, [this] { SetModalResult(mrNo); });
}

void TFrmGnUpdate::PLsGn_GenerarEstructura(SClientDataSet* pQuery, QList<TArregloCampos>& pLstCampos) {
    // Emptied before anything can fail, so a null query or an exception leaves no fields from an
    // earlier call.
    pLstCampos.clear();
    if (!pQuery)
        return;
    const QString tabla = TablaPrincipal(pQuery);
    if (tabla.isEmpty())
        throw Exception(QStringLiteral("No se ha asignado la tabla principal en la consulta del programa."));
    // The table's columns, read through the generic provider on the query's server.
    SClientDataSet columnas;
    columnas.setObjectName(QStringLiteral("QryColumnas"));
    columnas.SetSAuditFields(false);
    columnas.SetRemoteServer(pQuery->RemoteServer());
    columnas.SetProviderName(QStringLiteral("DtsPTemporal"));
    // The condition is never true, so the answer brings the table's columns without any row.
    columnas.SetCommandText(QStringLiteral("SELECT * FROM ") + tabla + QStringLiteral(" WHERE 1=0"));
    columnas.Open();
    QSet<QString> deLaTabla;
    // The names are copied into a set because the field loop below needs them after this dataset
    // is closed.
    for (TField* f : columnas.Fields())
        deLaTabla.insert(f->FieldName().toUpper());
    columnas.Close();

    static const QSet<QString> kNunca = {QStringLiteral("COD_EMPR"), QStringLiteral("ACT_USUA"),
                                         QStringLiteral("ACT_HORA"), QStringLiteral("ACT_ESTA"),
                                         QStringLiteral("ADJ_GUID"), QStringLiteral("CAS_CONT")};
    const QStringList llaves = Llaves(pQuery);
    for (TField* f : pQuery->Fields()) {
        const QString nombre = f->FieldName().toUpper();
        if (f->FieldKind() != fkData || !f->Visible() || kNunca.contains(nombre) ||
            !deLaTabla.contains(nombre))
            continue;
        // A key column set to one value for every row would collide or move the rows.
        if (llaves.contains(nombre))
            continue;
        // Only the types a typed value can be read as are offered (text, number, date, memo).
        const QString letra = LetraTipo(f->DataType());
        // A memo passes with its empty letter; other types without a letter are left out.
        if (letra.isEmpty() && f->DataType() != TFieldType::ftMemo)
            continue;
        TArregloCampos c;
        c.lStNombCampo = nombre;
        c.lStDescCampo = f->DisplayLabel();
        c.lStTipoCampo = letra;
        c.tipo = f->DataType();
        pLstCampos << c;
    }
}

void TFrmGnUpdate::PLsGn_LiberarEstructura(QList<TArregloCampos>& pLstCampos) {
    pLstCampos.clear();
}

QList<TCambioGrupo> TFrmGnUpdate::LeerCambios(const QList<TArregloCampos>& campos) {
    QList<TCambioGrupo> out;
    const TFormatSettings& fs = FormatSettings();
    for (const TArregloCampos& c : campos) {
        const QString v = c.lStValoCampo.trimmed();
        // A blank cell means "leave this column alone", so a column cannot be emptied through the
        // dialog.
        if (v.isEmpty())
            continue;
        TCambioGrupo cambio;
        cambio.campo = c.lStNombCampo;
        cambio.tipo = c.tipo;
        // The field's label, or its name when the label is blank, goes between quotes: BtnSiClick
        // looks for that quoted text to find the row to return to.
        auto rechazar = [&](const QString& espera) {
            throw EConvertError(
                QStringLiteral("El valor de \"%1\" no es válido: %2\r%3")
                    .arg(c.lStDescCampo.trimmed().isEmpty() ? c.lStNombCampo : c.lStDescCampo, v, espera));
        };
        if (c.lStTipoCampo == QLatin1String("N")) {
            double numero = 0;
            TFormatSettings punto = fs;
            punto.DecimalSeparator = u'.';
            // The session's separator is tried first and the point second, so with a decimal comma
            // both "12,5" and "12.5" can be read.
            if (!TryStrToFloat(v, numero, fs) && !TryStrToFloat(v, numero, punto))
                rechazar(QStringLiteral("Se espera un número."));
            if (EsEntero(c.tipo)) {
                // "7.0" is accepted as 7 and "7.5" is rejected. The bound stays just below 2^53
                // (about 9.007e15), up to which a double holds every whole number exactly.
                if (numero != std::floor(numero) || std::fabs(numero) > 9.0e15)
                    rechazar(QStringLiteral("Se espera un número entero."));
                cambio.valor = Variant(qint64(numero));
            } else {
                cambio.valor = Variant(numero);
            }
        } else if (c.lStTipoCampo == QLatin1String("D")) {
            TDateTime fecha;
            // The date with time is tried first, so a typed time is not lost; a plain date in the
            // session's format is the second chance.
            if (!TryStrToDateTime(v, fecha) && !TryStrToDate(v, fecha, fs))
                rechazar(QStringLiteral("Se espera una fecha (%1).").arg(fs.ShortDateFormat));
            cambio.valor = Variant(fecha);
        } else {
            // Text and memo values are stored trimmed, as v was taken above.
            cambio.valor = Variant(v);
        }
        out << cambio;
    }
    return out;
}

bool TFrmGnUpdate::Mostrar(QList<TArregloCampos>& campos) {
    // The dialog edits this copy; the caller's list is replaced only after a confirmed close, so
    // cancelling leaves it untouched.
    FCampos = campos;
    FCambios.clear();
    StrngGrdUpdate->setRowCount(int(campos.size()));
    for (int i = 0; i < campos.size(); ++i) {
        const TArregloCampos& c = campos[i];
        const QStringList celdas{c.lStDescCampo, c.lStNombCampo, c.lStTipoCampo, c.lStValoCampo};
        for (int col = 0; col < 4; ++col) {
            // The grid takes ownership of the item in setItem and deletes it when its row goes
            // away, so nothing is freed here.
            auto* item = new QTableWidgetItem(celdas[col]);
            // Only the value can be typed; the field and type columns cannot even be selected.
            Qt::ItemFlags flags = Qt::ItemIsEnabled;
            if (col == colValor)
                flags |= Qt::ItemIsSelectable | Qt::ItemIsEditable;
            else if (col == colDescripcion)
                flags |= Qt::ItemIsSelectable;
            item->setFlags(flags);
            StrngGrdUpdate->setItem(i, col, item);
        }
    }
    if (!campos.isEmpty())
        StrngGrdUpdate->setCurrentCell(0, colValor);
    // mrOk is set by BtnSiClick after it has stored FCampos and FCambios, so both are filled
    // whenever ok is true.
    const bool ok = ShowModal() == mrOk;
    if (ok)
        campos = FCampos;
    return ok;
}

void TFrmGnUpdate::EdtCamposChange(const QString& texto) {
    // Clearing the search box leaves the current cell where it is.
    if (texto.isEmpty())
        return;
    // The first row whose description contains the text wins, in grid order and ignoring case:
    // "nom" finds "Primer Nombre".
    for (int i = 0; i < StrngGrdUpdate->rowCount(); ++i)
        if (StrngGrdUpdate->item(i, colDescripcion)->text().contains(texto, Qt::CaseInsensitive)) {
            StrngGrdUpdate->setCurrentCell(i, colValor);
            StrngGrdUpdate->scrollToItem(StrngGrdUpdate->item(i, colValor), QAbstractItemView::PositionAtTop);
            return;
        }
}

void TFrmGnUpdate::BtnSiClick() {
    // A value being typed counts: its editor hands it to the grid when it loses the focus.
    BtnSi->setFocus();
    // The values are gathered in a local copy, so an attempt that does not convert leaves FCampos
    // as it was.
    QList<TArregloCampos> campos = FCampos;
    for (int i = 0; i < campos.size() && i < StrngGrdUpdate->rowCount(); ++i)
        campos[i].lStValoCampo = StrngGrdUpdate->item(i, colValor)->text();
    QList<TCambioGrupo> cambios;
    try {
        cambios = LeerCambios(campos);
    } catch (const EConvertError& e) {
        // The dialog stays on the value that does not read, so the user can mend it.
        for (int i = 0; i < campos.size(); ++i)
            if (e.Message().contains(QLatin1Char('"') + campos[i].lStDescCampo + QLatin1Char('"')) ||
                e.Message().contains(QLatin1Char('"') + campos[i].lStNombCampo + QLatin1Char('"'))) {
                // The row is found by the quoted label or name in the message, and the search
                // stops at the first row that matches.
                StrngGrdUpdate->setCurrentCell(i, colValor);
                break;
            }
        Dialogs().MessageBox(e.Message(), Caption(), MB_OK | MB_ICONERROR);
        return;
    }
    if (cambios.isEmpty()) {
        Dialogs().MessageBox(QStringLiteral("No Existen Modificaciones Para Actualizar!!!"), Caption(),
                             MB_OK | MB_ICONERROR);
        return;
    }
    // Stored only once everything has been read, and before the modal result, because Mostrar
    // picks them up as soon as the dialog closes.
    FCampos = campos;
    FCambios = cambios;
    SetModalResult(mrOk);
}

bool TFrmGnUpdate::FboGn_EstructurarUpdate(QList<TArregloCampos>& pArCamposUpdate, SClientDataSet* pQuery,
                                           TSentenciaGrupo& pSQL) {
    // Reset first, so a cancelled dialog or a null query leaves an empty statement and not that of
    // an earlier call.
    pSQL = TSentenciaGrupo();
    if (!pQuery || !Mostrar(pArCamposUpdate))
        return false;
    TSeleccionGrupo sel;
    sel.sql = pQuery->CommandText();
    sel.tablaPrincipal = TablaPrincipal(pQuery);
    sel.llaves = Llaves(pQuery);
    FStMainTable = sel.tablaPrincipal;
    bool act[3] = {false, false, false};
    int i = 0;
    for (const char* a : {"ACT_USUA", "ACT_HORA", "ACT_ESTA"})
        act[i++] = pQuery->FindField(QString::fromLatin1(a)) != nullptr;
    // The audit columns are set as a group: a query showing ACT_USUA and ACT_HORA but not ACT_ESTA
    // gets none of the three assignments.
    sel.auditoria = act[0] && act[1] && act[2];
    // This can still raise after the dialog has closed; by then the caller's list already holds
    // the typed values.
    pSQL = ConstruirSentenciaGrupo(sel, FCambios);
    return true;
}

bool TFrmGnUpdate::FboGn_EstructurarCambios(QList<TArregloCampos>& pArCamposUpdate,
                                            QList<TCambioGrupo>& pArCamposCambio) {
    pArCamposCambio.clear();
    if (!Mostrar(pArCamposUpdate))
        return false;
    pArCamposCambio = FCambios;
    return true;
}
