/*
 * Implements a button that filters a dataset by rewriting its command text. The first use saves
 * that text and analyses its tables; every re-query starts again from the saved text, so new
 * criteria replace the earlier ones instead of piling up. A click builds the field list, runs the
 * dialog, keeps what the user typed and then chooses between the plain re-query and the one that
 * also links the contract and employee tables. Both close the dataset, restore the text, add the
 * company condition, raise OnSetupParametros, apply the criteria and reopen. The join and alias
 * flags found by the analysis decide how columns are qualified.
 */
#include "framework/qbe/UQSDBQbe.h"

#include "framework/data/SqlText.h"
#include "platform/core/Exceptions.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/Form.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>

namespace {

const QString kCodEmpr = QStringLiteral("COD_EMPR");

// The button's glyph: a magnifying glass over a small grid (the disabled frame comes from the
// icon itself).
QIcon QbeGlyph() {
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
    for (int i = 0; i < 3; ++i)
        p.drawLine(2, 4 + 4 * i, 12, 4 + 4 * i);
    // Drawn after the grid lines and filled with a half-transparent colour, so the lines still
    // show through the lens.
    p.setPen(QPen(QColor(0x10, 0x40, 0x90), 2));
    p.setBrush(QColor(0xd8, 0xe8, 0xff, 0xa0));
    p.drawEllipse(QRectF(7, 3, 8, 8));
    p.drawLine(QPointF(14, 10), QPointF(18, 17));
    return QIcon(pm);
}

// The type letter of a field in the criteria dialog.
QString TypeLetter(TFieldType t) {
    switch (t) {
    // Fixed-length texts are texts too: written without quotes they would not compare at all.
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
        return QStringLiteral("S");
    case TFieldType::ftDate:
    case TFieldType::ftDateTime:
        return QStringLiteral("D");
    case TFieldType::ftMemo:
        return QStringLiteral("M");
    default:
        return QStringLiteral("I");
    }
}

// The key under which a field's expression is kept between clicks: the column without its
// qualifier, upper case.
QString KeepKey(const QString& column) {
    // For example, e.cod_empl gives COD_EMPL. GenerarListaCampos looks expressions up by the
    // trimmed, upper-case field name, so both forms must stay equal.
    const qsizetype dot = column.indexOf(QLatin1Char('.'));
    return (dot < 0 ? column : column.mid(dot + 1)).trimmed().toUpper();
}

// The query column of each data field of a join's dataset, by the items of its select list. An
// item "X.*" stands for as many fields as its table gives: the items before the first star map
// from the start, those after the last star from the end, and the fields a single star covers
// are qualified with its table. Fields no item names (covered by several stars) get no column
// here and are written by their name.
QStringList ColumnasDeCampos(const QStringList& items, const QStringList& nombres) {
    // For the items A.X, E.*, C.Y and the fields X, P, Q, R, Y, one item stands before the star
    // and one after it. Field 0 gets A.X, field 4 gets C.Y, and fields 1 to 3 get E.P, E.Q and
    // E.R. The result has one entry per field in every case, with an empty text where the column
    // is unknown.
    const int campos = int(nombres.size());
    QStringList out;
    for (int i = 0; i < campos; ++i)
        out << QString();
    int primera = -1, ultima = -1;
    for (int i = 0; i < items.size(); ++i)
        if (items[i].endsWith(QLatin1Char('*'))) {
            if (primera < 0)
                primera = i;
            ultima = i;
        }
    // Without a star, items and fields pair up by position, and fields beyond the last item keep
    // an empty text.
    if (primera < 0) {
        for (int i = 0; i < campos && i < items.size(); ++i)
            out[i] = items[i];
        return out;
    }
    const int antes = primera;
    const int despues = int(items.size()) - ultima - 1;
    // With fewer fields than named items, the ranges filled from the start and from the end would
    // overlap.
    if (antes + despues > campos)
        return out; // the list does not match the fields: nothing can be told
    for (int i = 0; i < antes; ++i)
        out[i] = items[i];
    for (int i = 0; i < despues; ++i)
        out[campos - despues + i] = items[ultima + 1 + i];
    // Only a single star tells which table the middle fields belong to. With two or more, the
    // middle fields stay empty, and so do the items written between the stars.
    if (primera == ultima) {
        const QString estrella = items[primera];
        const QString calificador = estrella.left(estrella.size() - 1); // "E." or empty
        for (int i = antes; i < campos - despues; ++i)
            out[i] = calificador.isEmpty() ? QString() : calificador + nombres[i];
    }
    return out;
}

// The form that owns a control: its nearest form ancestor (an embedded form's window is the
// host's, not the form's), else its window.
QWidget* FormaDe(QWidget* control) {
    // The search starts at the parent, and window() serves only when no ancestor is a TForm.
    for (QWidget* p = control->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<TForm*>(p))
            return p;
    return control->window();
}

} // namespace

TQSDBQbe::TQSDBQbe(QWidget* parent, const QString& name) : TSpeedButton(parent, name) {
    SetFlat(true);
    setFixedSize(28, 28);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(QSize(20, 20));
    SetGlyph(QbeGlyph());
    SetHint(QStringLiteral("Query By Example"));
}

TQSDBQbe::~TQSDBQbe() = default;

// Only the pointer changes. The saved text, the analysis and the field list remain those of the
// previous dataset until Inicializar is called.
void TQSDBQbe::SetDataset(TDataSet* ds) {
    if (FDataset != ds)
        FDataset = ds;
}

// Null both when there is no dataset and when it is of another class. The re-query methods then
// just close and reopen it, since there is no command text to rewrite.
TClientDataSet* TQSDBQbe::ClientDataSet() const {
    return qobject_cast<TClientDataSet*>(FDataset.data());
}

// A blank code and "0" both mean that no company is chosen, in which case no company condition is
// written.
bool TQSDBQbe::CompanyIsSet() const {
    const QString code = FCodEmpr.trimmed();
    return !code.isEmpty() && code != QLatin1String("0");
}

// Gives an empty text without a company. With the code " 12 " and the qualifier e it gives
// E.COD_EMPR = 12. The re-query methods also call it just for its exception, before they close the
// dataset.
QString TQSDBQbe::CondicionEmpresa(const QString& qualifier) const {
    if (!CompanyIsSet())
        return {};
    // The code goes into the text, so it must be a number and nothing else.
    bool ok = false;
    // The number must also fit a short, so 40000 is refused like a text. The condition is written
    // from the parsed number, not from the typed characters.
    const short code = FCodEmpr.trimmed().toShort(&ok);
    if (!ok)
        throw Exception(QStringLiteral("El código de empresa \"%1\" no es válido.").arg(FCodEmpr.trimmed()));
    const QString prefix = qualifier.isEmpty() ? QString() : qualifier + QLatin1Char('.');
    return (prefix + kCodEmpr + QStringLiteral(" = ") + QString::number(code)).toUpper();
}

// ---------------------------------------------------------------------------------------------
// Reading the query

void TQSDBQbe::SaveQuery() {
    if (const TClientDataSet* cds = ClientDataSet())
        FSQLOrig = cds->CommandText();
}

// Does the work of Inicializar once, but without clearing the field list or the flags, so it
// changes nothing when the button has already been initialised.
void TQSDBQbe::EnsureSaved() {
    if (FInicializo)
        return;
    // With FRefrescar the analysis is left to the re-query methods, which repeat it each time
    // after restoring the text.
    if (!FRefrescar)
        AnalizarConsulta();
    SaveQuery();
    FInicializo = true;
}

// Starts the button afresh: the expressions kept from earlier clicks are dropped, and the present
// command text becomes the base of later re-queries. Call it while the dataset holds its base
// query, because conditions already added to the text would become part of that base.
void TQSDBQbe::Inicializar(bool Auditor) {
    gArCampos.clear();
    gSiCantCampos = 0;
    FAuditor = Auditor;
    // AnalizarConsulta only ever raises these two flags, so they have to be lowered here before a
    // new query is analysed.
    FExJoin = false;
    FExAlias = false;
    if (!FRefrescar)
        AnalizarConsulta();
    SaveQuery();
    FInicializo = true;
}

// Works on the dataset's current command text, so it must run while that text is the base query. A
// dataset without command text is analysed as an empty one.
void TQSDBQbe::AnalizarConsulta() {
    GStTabEmpr.clear();
    FTablaPrincipal.clear();
    const TClientDataSet* cds = ClientDataSet();
    const QString text = cds ? cds->CommandText() : QString();
    const QString from = SqlClauses::FromClause(text).toUpper();
    FBoBiEmple = from.contains(QLatin1String("BI_EMPLE"));
    FBoNmContr = from.contains(QLatin1String("NM_CONTR"));
    const QList<SqlClauses::TTableRef> tables = SqlClauses::FromTables(text);
    if (tables.size() > 1)
        FExJoin = true;
    if (!tables.isEmpty()) {
        const SqlClauses::TTableRef& first = tables.first();
        FTablaPrincipal = first.table;
        if (!first.alias.isEmpty())
            FExAlias = true;
        // The first table supplies the qualifier for the company condition, for columns of an
        // aliased query and for the keys of the filter subquery.
        GStTabEmpr = first.Qualifier();
    }
    if (FExJoin) {
        FCampos.clear();
        for (const QString& item : SqlClauses::SplitList(SqlClauses::SelectList(text))) {
            const QString column = SqlClauses::SelectItemExpression(item);
            if (!column.toUpper().contains(QLatin1String("DISTINCT")))
                FCampos.append(column);
        }
    }
}

// Rebuilds the field list from the dataset's present fields while carrying over the expressions
// typed before. It is run on each click, so changes in visibility or in the excluded names take
// effect the next time the dialog opens.
void TQSDBQbe::GenerarListaCampos() {
    TDataSet* ds = Dataset();
    if (!ds)
        return;
    const QString casCont = QStringLiteral("CAS_CONT");
    const TField* cas = ds->FindField(casCont);
    // CAS_CONT is offered only while its field is visible. Each branch undoes what the other did
    // on an earlier click, and the check before appending keeps the name from being added twice.
    if (cas && cas->Visible()) {
        FExcluirCampos.removeIf(
            [&](const QString& s) { return s.trimmed().compare(casCont, Qt::CaseInsensitive) == 0; });
    } else if (!FExcluirCampos.contains(casCont, Qt::CaseInsensitive)) {
        FExcluirCampos.append(casCont);
    }

    // Collected before the list is cleared. The key has no qualifier, so an expression survives
    // when the same column is written E.COD_EMPL one time and COD_EMPL the next.
    QHash<QString, QString> kept;
    for (const TArCampos& c : std::as_const(gArCampos))
        if (!c.lStValoCampo.trimmed().isEmpty())
            kept.insert(KeepKey(c.lStNombCampo), c.lStValoCampo);
    gArCampos.clear();

    static const QStringList kAudit = {QStringLiteral("ACT_USUA"), QStringLiteral("ACT_HORA"),
                                       QStringLiteral("ACT_ESTA")};
    QStringList datos;
    // Only data fields come from the query's columns; calculated or lookup fields would shift the
    // pairing with the select list.
    for (TField* f : ds->Fields())
        if (f->FieldKind() == fkData)
            datos << f->FieldName();
    const QStringList columnas = FExJoin ? ColumnasDeCampos(FCampos, datos) : QStringList();
    int position = -1; // position of the field among the query's columns
    for (TField* f : ds->Fields()) {
        if (f->FieldKind() != fkData)
            continue;
        // Counted before the exclusions below, because an excluded field still takes up a column.
        // If the second of three fields is hidden, the third must still read position 2.
        ++position;
        const QString name = f->FieldName();
        const QString upper = name.toUpper();
        // The company column is offered only when FRefrescar is set; its usual condition comes
        // from CondicionEmpresa.
        if (upper == kCodEmpr && !FRefrescar)
            continue;
        if (f->DataType() == TFieldType::ftBlob || !f->Visible() || upper == QLatin1String("ADJ_GUID"))
            continue;
        if (FExcluirCampos.contains(name.trimmed(), Qt::CaseInsensitive))
            continue;
        // The audit columns appear only after Inicializar was called with true.
        if (!FAuditor && kAudit.contains(upper))
            continue;
        TArCampos c;
        // A join uses the column as the select list writes it, or the bare field name when
        // ColumnasDeCampos found none. A single table with an alias gives names such as
        // E.COD_EMPL, and one without gives the plain name.
        if (FExJoin) {
            const QString item = columnas.value(position);
            c.lStNombCampo = item.isEmpty() ? name : item;
        } else if (FExAlias) {
            c.lStNombCampo = GStTabEmpr + QLatin1Char('.') + name;
        } else {
            c.lStNombCampo = name;
        }
        c.lStTipoCampo = TypeLetter(f->DataType());
        c.lStValoCampo = kept.value(name.trimmed().toUpper());
        c.lStDescCampo = f->DisplayLabel();
        gArCampos.append(c);
    }
    gSiCantCampos = qint16(gArCampos.size());
}

// ---------------------------------------------------------------------------------------------
// Click

void TQSDBQbe::Click() {
    // The inherited click runs before the dataset is checked, so a dataset assigned during it is
    // already seen here.
    TSpeedButton::Click();
    if (!Dataset())
        return;
    EnsureSaved();
    // The button's own factory wins over the shared one. If both are empty the click ends here
    // without a message.
    const TQbeDialogFactory factory = FDialogFactory ? FDialogFactory : QbeCriteriaDialogFactory();
    if (!factory)
        return;
    FStTabla = GStTabEmpr;
    std::unique_ptr<IQbeCriteriaDialog> dialog = factory(FormaDe(this));
    if (!dialog)
        return;
    GenerarListaCampos();

    TQbeDialogState st;
    st.FBoBiEmple = FBoBiEmple;
    st.FBoNmContr = FBoNmContr;
    st.PermiteFiltro = FPermiteFiltro;
    st.PregTodo = FPregTodo;
    st.Restingir = FRestingir;
    // True only when no company is chosen and Tag is 0.
    st.ClausulaWhere = !CompanyIsSet() && Tag == 0;
    st.FStTabla = FStTabla;
    st.FormatoFecha = FFormatoFecha;
    st.Campos = gArCampos;
    st.FStValorIndicador = FStValorIndicador;
    st.FBoFiltroAdicionalContr = FBoFiltroAdicionalContr;
    st.FBoFiltroAdicionalEmple = FBoFiltroAdicionalEmple;
    st.Valores = FValores;

    TQbeCriteria criteria;
    const bool accepted = dialog->FboGn_LlamarQBE(st, criteria);
    // The dialog is destroyed before the re-query, so it is gone while the dataset reopens or an
    // error is raised.
    dialog.reset();

    // Expressions are matched by position, so the dialog must keep the order of the entries. The
    // double limit covers a list that comes back with a different length.
    for (int i = 0; i < gArCampos.size() && i < st.Campos.size(); ++i)
        gArCampos[i].lStValoCampo = st.Campos[i].lStValoCampo;
    // Copied before the test for acceptance, so what the user typed is still there on the next
    // click after a cancel.
    FStValorIndicador = st.FStValorIndicador;
    FBoFiltroAdicionalContr = st.FBoFiltroAdicionalContr;
    FBoFiltroAdicionalEmple = st.FBoFiltroAdicionalEmple;
    FValores = st.Valores;
    // Kept apart from FFormatoFecha: the next dialog is again given the button's own format, while
    // DateSettings prefers the one last returned.
    FFormatoDialogo = st.FormatoFecha;
    if (!accepted)
        return;
    // Either extra block or a status letter needs the linked tables; otherwise the criteria can go
    // straight into the query.
    if (FBoFiltroAdicionalContr || FBoFiltroAdicionalEmple || !FStValorIndicador.isEmpty())
        QqueryJoin(criteria);
    else
        Qquery(criteria);
}

// ---------------------------------------------------------------------------------------------
// Re-queries

TFormatSettings TQSDBQbe::DateSettings() const {
    // Starts from a copy of the session's settings, so the change of format stays local to the
    // reading of these filters.
    TFormatSettings fs = FormatSettings();
    const QString format = (FFormatoDialogo.trimmed().isEmpty() ? FFormatoFecha : FFormatoDialogo).trimmed();
    if (!format.isEmpty()) {
        fs.ShortDateFormat = format;
        // The first character that is not a letter becomes the separator: dd/mm/yyyy gives a
        // slash. A format made only of letters leaves the session's separator in place.
        for (QChar c : format)
            if (!c.isLetter()) {
                fs.DateSeparator = c;
                break;
            }
    }
    return fs;
}

// Adds to the current command text, so the caller must have restored the base text first. An empty
// condition or order leaves that part of the query as it is.
void TQSDBQbe::ApplyCriteria(TClientDataSet* cds, const TQbeCriteria& criteria) {
    QString text = cds->CommandText();
    const QString condition = criteria.Condition.trimmed();
    // The parentheses keep an OR typed by the user together; without them, A OR B beside the
    // company condition could let through rows of other companies.
    if (!condition.isEmpty())
        text = SqlClauses::InsertCondition(text, SqlClauses::Parenthesize(condition));
    if (!criteria.OrderBy.trimmed().isEmpty())
        text = SqlClauses::SetOrderBy(text, criteria.OrderBy);
    if (text != cds->CommandText())
        cds->SetCommandText(text);
    // Done after the text is set, because values go into the dataset's own parameter list. A name
    // that is not in that list is skipped.
    for (const auto& p : criteria.Params)
        if (TParam* q = cds->Params().FindParam(p->Name())) {
            q->SetDataType(p->DataType());
            q->SetValue(p->Value());
        }
}

// The caller must have checked that there is a dataset. Errors that concern the query are raised
// again with the command text added, so the message shows the criteria that failed.
void TQSDBQbe::OpenDataset() {
    TDataSet* ds = Dataset();
    try {
        ds->Open();
    } catch (const EAbort&) {
        throw;
    } catch (const ESocketError&) {
        throw;
    } catch (const EOutOfMemory&) {
        throw;
    } catch (const EOutOfResources&) {
        throw;
    } catch (const Exception& e) {
        const TClientDataSet* cds = ClientDataSet();
        FMensajeError = e.Message() + QStringLiteral("\rCriterio de Busqueda :\r") +
                        (cds ? cds->CommandText().trimmed() : QString());
        throw Exception(FMensajeError);
    }
}

// For criteria given as one text: the condition and the order are separated, and no parameters go
// with them.
void TQSDBQbe::Qquery(const QString& pStConsulta) {
    const SqlClauses::TCriteriaText split = SqlClauses::SplitCriteria(pStConsulta);
    TQbeCriteria criteria;
    criteria.Condition = split.condition;
    criteria.OrderBy = split.orderBy;
    Qquery(criteria);
}

void TQSDBQbe::Qquery(const TQbeCriteria& criteria) {
    TDataSet* ds = Dataset();
    if (!ds)
        return;
    TClientDataSet* cds = ClientDataSet();
    // Without a command text there is nowhere to put the criteria, so the dataset is only
    // reopened.
    if (!cds) {
        ds->Close();
        OpenDataset();
        return;
    }
    (void)CondicionEmpresa(QString()); // a bad company code is refused before the dataset closes
    // A form that re-queries before initialising the button: the query it has now is the one to keep.
    EnsureSaved();
    ds->Close();
    cds->SetCommandText(FSQLOrig);
    // The analysis must follow the restoring of the text; before it, the command text could still
    // hold the previous criteria.
    if (FRefrescar)
        AnalizarConsulta();
    // The qualifier is written only for a join or an alias; a query on one plain table gets
    // COD_EMPR by itself.
    const QString company = CondicionEmpresa(FExJoin || FExAlias ? GStTabEmpr : QString());
    if (!company.isEmpty())
        cds->SetCommandText(SqlClauses::InsertCondition(cds->CommandText(), company));
    // Raised when the base text and the company condition are in place and before the criteria.
    // ApplyCriteria reads the command text again, so changes the handler makes to it are kept.
    if (OnSetupParametros)
        OnSetupParametros();
    ApplyCriteria(cds, criteria);
    OpenDataset();
}

// A blank value gives an empty text and uses up no parameter number. The result is always in
// parentheses, so it can be joined to others with AND.
QString TQSDBQbe::AgregarCondicion(const TQbeExtraFilter& row, const QString& value, TQbeParamSink& params,
                                   const TFormatSettings& fs) const {
    const QString v = value.trimmed();
    if (v.isEmpty())
        return {};
    const QString column =
        QString::fromLatin1(row.table) + QLatin1Char('.') + QString::fromLatin1(row.column);
    // ven% typed for FCodCarg gives (UPPER(NM_CONTR.COD_CARG) LIKE UPPER(:QBEF_1)). Operators are
    // not interpreted in these rows; they would be part of the pattern.
    if (row.upperLike)
        return QStringLiteral("(UPPER(") + column + QStringLiteral(") LIKE UPPER(") +
               params.Add(v, TFieldType::ftString) + QStringLiteral("))");
    // Here operators are read: >= 100 typed for FCodCcos gives (NM_CONTR.COD_CCOS >= :QBEF_1).
    return QLatin1Char('(') +
           QbeValueCondition(column, row.kind, v, params, fs, QString::fromUtf8(row.caption)) +
           QLatin1Char(')');
}

void TQSDBQbe::QqueryJoin(const QString& pStConsulta) {
    const SqlClauses::TCriteriaText split = SqlClauses::SplitCriteria(pStConsulta);
    TQbeCriteria criteria;
    criteria.Condition = split.condition;
    criteria.OrderBy = split.orderBy;
    QqueryJoin(criteria);
}

// Works like Qquery, with one more condition between the company and the criteria: the row's keys
// must be among those that a subquery over NM_CONTR, BI_EMPLE or both selects. Values are read
// first, the text is built next, and parameters are filled only once the text that names them is
// set.
void TQSDBQbe::QqueryJoin(const TQbeCriteria& criteria) {
    TDataSet* ds = Dataset();
    if (!ds)
        return;
    gStDriver = QStringLiteral("MSSQL");
    TClientDataSet* cds = ClientDataSet();
    if (!cds) {
        ds->Close();
        OpenDataset();
        return;
    }

    // Everything the user typed is read before the dataset is touched: a value that does not
    // read leaves the dataset as it was.
    (void)CondicionEmpresa(QString());
    const bool hasCodEmpr = ds->FindField(kCodEmpr) != nullptr;
    bool contractNumber = false;
    // Judged by the field list of the last click, so a contract number that was excluded from that
    // list does not count, and neither does one when no list was built.
    for (const TArCampos& c : std::as_const(gArCampos))
        if (c.lStNombCampo.toUpper().contains(QLatin1String("NRO_CONT")))
            contractNumber = true;
    // Status letters alone are enough to bring in the contract table. A switched-on block whose
    // values are all blank is not.
    const bool contractBlock =
        (FBoFiltroAdicionalContr && FValores.AnyContract()) || !FStValorIndicador.isEmpty();
    const bool employeeBlock = FBoFiltroAdicionalEmple && FValores.AnyEmployee();

    TParams extraParams;
    // This prefix differs from the dialog's QBE, so both sets of parameters can stand in one
    // query.
    TQbeParamSink sink(extraParams, QStringLiteral("QBEF"));
    const TFormatSettings fs = DateSettings();
    QStringList contractConditions, employeeConditions;
    const auto& rows = QbeExtraFilters();
    for (int i = 0; i < kQbeExtraFilters; ++i) {
        const bool contractRow = i < kQbeContractFilters;
        // When only status letters opened the contract block, its typed values are left out: they
        // count only while FBoFiltroAdicionalContr is set.
        if ((contractRow && (!contractBlock || !FBoFiltroAdicionalContr)) || (!contractRow && !employeeBlock))
            continue;
        const QString c = AgregarCondicion(rows[std::size_t(i)], FValores[i], sink, fs);
        if (!c.isEmpty())
            (contractRow ? contractConditions : employeeConditions).append(c);
    }
    if (contractBlock) {
        QStringList letters;
        // The text is built from this fixed list and not from the indicator itself, so other
        // characters in it are ignored. The indicator AP gives NM_CONTR.IND_ACTI IN ('A','P').
        for (const char* l : {"A", "I", "P", "J", "B"})
            if (FStValorIndicador.contains(QLatin1String(l)))
                letters << QStringLiteral("'%1'").arg(QLatin1String(l));
        if (!letters.isEmpty())
            contractConditions << QStringLiteral("NM_CONTR.IND_ACTI IN (") + letters.join(QLatin1Char(',')) +
                                      QLatin1Char(')');
    }

    EnsureSaved();
    ds->Close();
    cds->SetCommandText(FSQLOrig);
    if (FRefrescar)
        AnalizarConsulta();
    const QString mainTable = FTablaPrincipal;
    // The name that qualifies the key columns: the qualifier found by the analysis, or the table
    // name when there is none.
    const QString a = GStTabEmpr.isEmpty() ? mainTable : GStTabEmpr;
    QString text = cds->CommandText();
    const QString company = CondicionEmpresa(FExJoin || FExAlias ? GStTabEmpr : QString());
    text = SqlClauses::InsertCondition(text, company);

    if (contractBlock || employeeBlock) {
        if (mainTable.isEmpty())
            throw Exception(
                QStringLiteral("No se pueden aplicar los filtros de contratos y empleados: la consulta "
                               "no indica su tabla."));
        // The rows of the query whose employee (and contract, when the query has the contract
        // number) is among those that the filters select, without repeating any row.
        QStringList keys;
        if (hasCodEmpr)
            keys << a + QStringLiteral(".COD_EMPR");
        keys << a + QStringLiteral(".COD_EMPL");
        if (contractNumber)
            keys << a + QStringLiteral(".NRO_CONT");
        // The alias is written only when it differs from the table name. The subquery reuses the
        // outer name, and inside it that name means the inner table.
        QStringList tables{mainTable.compare(a, Qt::CaseInsensitive) == 0 ? mainTable
                                                                          : mainTable + QLatin1Char(' ') + a};
        QStringList conditions;
        // Always qualified here, unlike the outer condition, because COD_EMPR also exists in the
        // linked tables.
        const QString innerCompany = CondicionEmpresa(a);
        if (!innerCompany.isEmpty())
            conditions << innerCompany;
        if (contractBlock) {
            tables << QStringLiteral("NM_CONTR");
            conditions << a + QStringLiteral(".COD_EMPR = NM_CONTR.COD_EMPR")
                       << a + QStringLiteral(".COD_EMPL = NM_CONTR.COD_EMPL");
            // Without the contract number the link is by employee only, so one matching contract
            // selects all of that employee's rows.
            if (contractNumber)
                conditions << a + QStringLiteral(".NRO_CONT = NM_CONTR.NRO_CONT");
            conditions << contractConditions;
        }
        if (employeeBlock) {
            tables << QStringLiteral("BI_EMPLE");
            // Employee codes repeat across companies: the company always takes part in the link.
            if (hasCodEmpr)
                conditions << a + QStringLiteral(".COD_EMPR = BI_EMPLE.COD_EMPR");
            conditions << a + QStringLiteral(".COD_EMPL = BI_EMPLE.COD_EMPL");
            conditions << employeeConditions;
        }
        // The WHERE part is never empty, because whichever block brought us here has added its
        // link conditions.
        const QString inner = QStringLiteral("SELECT DISTINCT ") + keys.join(QStringLiteral(", ")) +
                              QStringLiteral(" FROM ") + tables.join(QStringLiteral(", ")) +
                              QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
        const QString left = keys.size() == 1
                                 ? keys.first()
                                 : QLatin1Char('(') + keys.join(QStringLiteral(", ")) + QLatin1Char(')');
        text = SqlClauses::InsertCondition(text, left + QStringLiteral(" IN (") + inner + QLatin1Char(')'));
    }
    cds->SetCommandText(text);
    // Filled before OnSetupParametros is raised, so the handler already finds the extra filters'
    // values in place.
    for (const auto& p : extraParams)
        if (TParam* q = cds->Params().FindParam(p->Name())) {
            q->SetDataType(p->DataType());
            q->SetValue(p->Value());
        }
    if (OnSetupParametros)
        OnSetupParametros();
    // The criteria go in last, on top of the text that already holds the company and the extra
    // filters, so they can only narrow that selection.
    ApplyCriteria(cds, criteria);
    OpenDataset();
}
