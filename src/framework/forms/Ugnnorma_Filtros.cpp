// The master form's date filter, saved filters and column sum.

#include "framework/data/SqlText.h"
#include "framework/forms/Ugnnorma.h"
#include "framework/qbe/UQbeDialogArchivo.h"
#include "framework/qbe/UQbeDialogSql.h"
#include "platform/core/Exceptions.h"
#include "platform/core/IniFiles.h"
#include "platform/core/SysUtils.h"
#include "platform/data/Fields.h"
#include "platform/ui/DialogService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QStyle>

namespace {

// Narrows the rows of the master dataset by rewriting its SELECT text, and totals one of its
// columns. Both filter paths start from gStSqlBaseFiltro, or from the dataset's own command when
// that is empty, let CabezaFiltro cut the text at the company condition, append their own bound
// conditions and hand the result to ReconsultarFiltro, which brings the previous selection back
// when the new one does not open. The saved filters are .qqb files, listed in PpFiltro and read by
// MyPopupHandler. The sum puts the FROM and WHERE of the current command under a SUM and runs it
// on the shared CdsTemporal.
const QString kWhere = QStringLiteral("WHERE");

// A column as a saved query or a field list writes it: a name, optionally qualified.
bool EsNombreColumna(const QString& text) {
    // One qualifier at most: "NOM" and "A.NOM" match, while "A.B.NOM", "SUM(X)" and a name with
    // blanks inside do not. Names that pass are written into statements as they stand, since a
    // column name cannot be bound as a parameter, so loosening this pattern widens what a filter
    // file can put into the SQL.
    static const QRegularExpression kName(
        QStringLiteral("^(?:[A-Za-z_][A-Za-z0-9_]*\\.)?[A-Za-z_][A-Za-z0-9_]*$"));
    return kName.match(text).hasMatch();
}

// Dataset fields are looked up by bare name: "A.NOM" gives "NOM", and a name without a dot comes
// back unchanged.
QString SinCalificador(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.mid(dot + 1);
}

// The text before the top-level ORDER BY (the whole text without one).
QString SinOrden(const QString& sql) {
    const SqlClauses::TClauses c = SqlClauses::Parse(sql);
    return c.orderBy.Present() ? sql.left(c.orderBy.keyword).trimmed() : sql;
}

// Where the filters go into the base command text.
struct TCabezaFiltro {
    // The text kept from the base, up to where the filter's own conditions begin. The rest of the
    // base is dropped, its ORDER BY included.
    QString cabeza;
    // The head ends inside the base's conditions (they stand in front of the company condition):
    // the filter's conditions continue them instead of opening a WHERE.
    bool continua = false;
};

// The cutting rule: the head of the base text `base` for the filters, with `alias` the main
// table's alias and `empresa` the company code.
TCabezaFiltro CabezaFiltro(const QString& base, const QString& alias, const QString& empresa) {
    // With alias A and company 5, "... FROM T A WHERE A.COD_EMPR = 5 ORDER BY A.X" gives the head
    // "... FROM T A " and the filter opens its own WHERE. "... WHERE A.X = B.X AND A.COD_EMPR = 5"
    // gives the head "... WHERE A.X = B.X AND " with continua set, so the join condition survives.
    // Conditions that stand after the company condition are lost in both cases.
    TCabezaFiltro out;
    const qsizetype where = base.indexOf(kWhere, 0, Qt::CaseInsensitive);
    if (where < 0) {
        // Without conditions the head is the whole text; an order of the base would otherwise
        // stand in front of the filter's conditions.
        out.cabeza = SinOrden(base);
        return out;
    }
    // Evens out the spacing before the comparison: for company 5, "COD_EMPR =5" becomes "COD_EMPR
    // = 5", the form that empresaCond has.
    const QString resto =
        base.mid(where + kWhere.size()).replace(QLatin1Char('=') + empresa, QStringLiteral("= ") + empresa);
    const QString empresaCond = (alias.isEmpty() ? QString() : alias.toUpper() + QLatin1Char('.')) +
                                QStringLiteral("COD_EMPR = ") + empresa;
    if (!resto.trimmed().toUpper().startsWith(empresaCond)) {
        const qsizetype at = base.toUpper().indexOf(empresaCond);
        // A base whose conditions lack the company condition has no place for the filter: the
        // head would be empty and the query would not run.
        if (at < 0)
            throw Exception(QStringLiteral("La consulta del programa no tiene la condición de la empresa: no "
                                           "es posible aplicar el filtro."));
        out.cabeza = base.left(at);
        out.continua = true;
        return out;
    }
    out.cabeza = base.left(where);
    return out;
}

// The first condition after the head: WHERE, or nothing when the head's conditions continue.
QString Enlace(const TCabezaFiltro& h) {
    // Callers put a blank between the head and this text, and the first condition directly after
    // it; the blank after WHERE is therefore part of the result.
    return h.continua ? QString() : kWhere + QLatin1Char(' ');
}

// A date edit of the filter panel.
QLineEdit* EditFecha(QWidget* parent, const char* name, int left) {
    // The panel given as parent owns the edit and deletes it. Ten characters hold a date with a
    // four-digit year, such as 31/12/2024.
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(10);
    e->setGeometry(left, 2, 87, 22);
    return e;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Controls and key rules

void TfrmFormaMaestro::ConectarFiltrosYTeclas() {
    // Runs once per form, since each call creates new edits and a new button inside the panel. The
    // fixed size follows from their places: the edits span 2 to 89 and 92 to 179, the button 182
    // to 205, which leaves a margin of 2 within 207; in height, 22 plus 2 above and below makes
    // 26. Widening one control means moving those to its right and the panel's width with them.
    PnlFecFilt->setFixedSize(207, 26);
    // The panel stands over the tool bar's buttons: it paints its own background.
    PnlFecFilt->setAutoFillBackground(true);
    if (auto* marco = qobject_cast<QFrame*>(PnlFecFilt))
        marco->setFrameShape(QFrame::StyledPanel);
    EdtFecIfil = EditFecha(PnlFecFilt, "EdtFecIfil", 2);
    EdtFecFfil = EditFecha(PnlFecFilt, "EdtFecFfil", 92);
    SpFecFiltr = new TSpeedButton(PnlFecFilt, QStringLiteral("SpFecFiltr"));
    SpFecFiltr->setGeometry(182, 2, 23, 22);
    SpFecFiltr->SetHint(QStringLiteral("Ejecutar Filtro"));
    SpFecFiltr->SetGlyph(style()->standardIcon(QStyle::SP_MediaPlay));
    SpFecFiltr->OnMouseEnter = [this](QObject* s) { ObjectMouseEnter(s); };
    SpFecFiltr->OnMouseLeave = [this](QObject* s) { ObjectMouseLeave(s); };
    SpFecFiltr->OnClick = [this](QObject* s) { SpFecFiltrClick(s); };
    ToolBar1->setIconSize(QSize(16, 16));
    TBtnFiltro->SetGlyph(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    PpFiltro->OnPopup = [this](QObject* s) { PpFiltroPopup(s); };
    DBGFrm->OnKeyDown = [this](QObject* s, int& key, Qt::KeyboardModifiers shift) {
        DBGFrmKeyDown(s, key, shift);
    };
    InstalarFiltroEventosMaestro();
}

// ---------------------------------------------------------------------------------------------
// Date filter

void TfrmFormaMaestro::SpFiltroFechaClick(QObject*) {
    // Opens the date panel with both edits set to today, so running it untouched selects today's
    // records.
    ValidarDtsState(MasterDataSet());
    const QString hoy = DateToStr(Date());
    for (QLineEdit* e : {EdtFecIfil, EdtFecFfil}) {
        e->setEnabled(true);
        e->setText(hoy);
    }
    SpFecFiltr->SetEnabled(true);
    // From here on PnlFecFiltMouseMove leaves the edits alone; without the flag, moving the mouse
    // over the panel would put today's date over what the user typed.
    FFiltroFechaMostrado = true;
    SpFecFiltr->SetGlyph(style()->standardIcon(QStyle::SP_DialogApplyButton));
    // setParent hides a widget and resets its position, so the move and the show must come after
    // it. The panel is centred in the height of Panel2: with a height of 40 it stands at (40 - 26)
    // / 2 = 7, and a bar lower than the panel gives 0 instead of a negative place.
    PnlFecFilt->setParent(Panel2);
    PnlFecFilt->move(456, std::max(0, (Panel2->height() - PnlFecFilt->height()) / 2));
    PnlFecFilt->show();
    PnlFecFilt->raise();
    EdtFecIfil->setFocus();
}

void TfrmFormaMaestro::PnlFecFiltMouseMove(QObject*) {
    if (FFiltroFechaMostrado)
        return;
    const QString hoy = DateToStr(Date());
    EdtFecIfil->setText(hoy);
    EdtFecFfil->setText(hoy);
}

bool TfrmFormaMaestro::EdtFecFiltKeyPress(QChar Key) {
    // Returns whether the key may reach the edit; it changes nothing itself. Digits, the date
    // separator of the current format settings and a few control codes pass, among them backspace
    // (8), tab (9) and Return (13). Whether the digits form a date is checked later, by
    // EdtFecFiltExit and SpFecFiltrClick.
    const ushort c = Key.unicode();
    return c == 7 || c == 8 || c == 9 || c == 13 || (c >= '0' && c <= '9') ||
           Key == FormatSettings().DateSeparator;
}

void TfrmFormaMaestro::EdtFecFiltExit(QObject* Sender) {
    auto* edit = qobject_cast<QLineEdit*>(Sender);
    TDateTime d;
    if (!edit || TryStrToDate(edit->text(), d))
        return;
    // The focus goes back before the exception leaves, so the user is in the faulty date once the
    // message is closed.
    edit->setFocus();
    throw Exception(QStringLiteral("Formato de Fecha no Válido"));
}

void TfrmFormaMaestro::SpFecFiltrClick(QObject*) {
    auto* cds = qobject_cast<SClientDataSet*>(MasterDataSet());
    const QString base = gStSqlBaseFiltro.isEmpty() && cds ? cds->CommandText() : gStSqlBaseFiltro;
    const QString alias = cds ? AliasTablaPrincipal(base, cds->SMainTable()) : QString();
    TDateTime inicio, fin;
    // Both dates are parsed again here, because the button can be clicked without EdtFecFiltExit
    // having accepted the texts. Nothing has been changed in the dataset up to the call of
    // ReconsultarFiltro, so a refusal leaves the current selection open.
    if (!TryStrToDate(EdtFecIfil->text(), inicio)) {
        EdtFecIfil->setFocus();
        throw Exception(QStringLiteral("Formato de Fecha no válido"));
    }
    if (!TryStrToDate(EdtFecFfil->text(), fin)) {
        PnlFecFilt->setFocus();
        throw Exception(QStringLiteral("Formato de Fecha no válido"));
    }
    if (fin < inicio)
        throw Exception(QStringLiteral(
            "Fechas de Auditoria inconsistentes: La fecha inicial no puede ser mayor a la final"));
    // The last day counts whole: the filter ends before the next midnight.
    fin = DateOf(fin) + 1;
    const QString a = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    // The company condition is written again because CabezaFiltro cuts the base just before it, or
    // before the WHERE that it leads. Leaving it out would let other companies' records in.
    const QString condicion = a + QStringLiteral("COD_EMPR = :P_COD_EMPR AND ") + a +
                              QStringLiteral("ACT_HORA >= :PDT_ACT_HORA_INIC AND ") + a +
                              QStringLiteral("ACT_HORA < :PDT_ACT_HORA_FINA");
    const QString orden = QStringLiteral("ORDER BY ") + a + QStringLiteral("ACT_HORA");
    const TCabezaFiltro h = CabezaFiltro(base, alias, QString::number(Application().Tag));
    if (cds) {
        TParams valores;
        valores.CreateParam(TFieldType::ftSmallint, QStringLiteral("P_COD_EMPR"))
            ->SetAsSmallInt(int(Application().Tag));
        valores.CreateParam(TFieldType::ftDateTime, QStringLiteral("PDT_ACT_HORA_INIC"))
            ->SetAsDateTime(DateOf(inicio));
        valores.CreateParam(TFieldType::ftDateTime, QStringLiteral("PDT_ACT_HORA_FINA"))->SetAsDateTime(fin);
        ReconsultarFiltro(cds, h.cabeza + QLatin1Char(' ') + Enlace(h) + condicion + QLatin1Char(' ') + orden,
                          valores);
    }
    // Reached only when the query has run: an exception from the checks or from ReconsultarFiltro
    // leaves the panel open with its dates, ready to be corrected.
    PnlFecFilt->hide();
    PnlFecFilt->setParent(PnlMenu);
}

void TfrmFormaMaestro::ReconsultarFiltro(SClientDataSet* cds, const QString& texto, const TParams& valores) {
    // Text and parameter values are taken before anything changes, since the catch block needs
    // both to rebuild the previous selection.
    const QString anterior = cds->CommandText();
    const TParams guardados = cds->Params();
    cds->Close();
    auto poner = [cds](const TParams& desde) {
        // Fills only the parameters that the dataset has for its present text; a value whose name
        // is missing there is passed over. It must therefore run after SetCommandText.
        for (const auto& p : desde)
            if (TParam* q = cds->Params().FindParam(p->Name())) {
                q->SetDataType(p->DataType());
                q->SetValue(p->Value());
            }
    };
    cds->SetCommandText(texto);
    // The order matters: the old values fill the parameters that the kept head still uses, then
    // the filter's values replace those of the same name, such as P_COD_EMPR from an earlier
    // filter.
    poner(guardados);
    poner(valores);
    try {
        cds->Open();
    } catch (...) {
        // The selection the user had comes back; the refusal is shown as it came.
        cds->Close();
        cds->SetCommandText(anterior);
        poner(guardados);
        Guarded([cds] { cds->Open(); });
        throw;
    }
    if (cds->AfterScroll)
        cds->AfterScroll(cds);
}

// ---------------------------------------------------------------------------------------------
// Saved filters

QString TfrmFormaMaestro::CarpetaFiltros() const {
    // The folder depends on the form's object name: a form named frmX reads the filters kept under
    // TfrmX. Renaming the object makes its saved filters disappear from the menu.
    return TQbeConsultasGuardadas(QStringLiteral("T") + objectName()).Carpeta();
}

void TfrmFormaMaestro::TBtnFiltroClick(QObject*) {
    ValidarDtsState(MasterDataSet());
    TMenuItem* root = PpFiltro->Items();
    // The menu is rebuilt on each click, so files added or removed since the last one show up. An
    // item is taken out of the root before it is deleted, and index 0 is always the next one
    // because the list shrinks.
    while (root->Count() > 0) {
        TMenuItem* item = root->Items(0);
        root->Remove(item);
        delete item;
    }
    const QDir dir(CarpetaFiltros());
    if (dir.exists())
        for (const QFileInfo& f : dir.entryInfoList({QStringLiteral("*.qqb")}, QDir::Files, QDir::Name)) {
            // Cuts the four characters of ".qqb" and nothing more, so "a.b.qqb" is listed as
            // "a.b". MyPopupHandler builds the path back from this caption, so the two must stay
            // in step.
            auto* item = new TMenuItem(root, {}, f.fileName().left(f.fileName().size() - 4));
            root->Add(item);
        }
    if (root->Count() == 0) {
        Dialogs().MessageBox(QStringLiteral("No hay filtros guardados para esta forma."),
                             Application().Title(), MB_OK | MB_ICONINFORMATION);
        return;
    }
    PpFiltro->Popup(TlBrComandos->PuntoDesplegable(TBtnFiltro));
}

void TfrmFormaMaestro::PpFiltroPopup(QObject*) {
    TMenuItem* root = PpFiltro->Items();
    // The items are new after each TBtnFiltroClick and carry no handler, so it is attached here,
    // as the menu opens.
    for (int i = 0; i < root->Count(); ++i)
        root->Items(i)->OnClick = [this](QObject* s) { MyPopupHandler(s); };
}

void TfrmFormaMaestro::MyPopupHandler(QObject* Sender) {
    auto* item = qobject_cast<TMenuItem*>(Sender);
    TDataSet* ds = MasterDataSet();
    if (!item || !ds)
        return;
    QString nombre = item->Caption();
    // Takes the accelerator mark out of the caption, "&Ventas" to "Ventas", to get the file's name
    // back.
    if (const qsizetype amp = nombre.indexOf(u'&'); amp >= 0)
        nombre.remove(amp, 1);
    const QString archivo = QDir(CarpetaFiltros()).filePath(nombre + QStringLiteral(".qqb"));
    // Always throws, so the code after a call can count on the check having passed; the use of
    // field below its null check depends on this.
    auto rechazar = [&](const QString& motivo) {
        throw Exception(QStringLiteral("El filtro guardado \"%1\" no es válido: %2").arg(nombre, motivo));
    };

    // The file must read as a settings file: sections, KEY=VALUE lines, comments and blanks.
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        rechazar(QStringLiteral("no se pudo leer el archivo."));
    // A key needs at least one character and a value may be empty: "NOM=" passes, "=5" and a line
    // of plain words do not. One bad line refuses the whole file before any value is read.
    static const QRegularExpression kLine(QStringLiteral("^\\s*(?:$|[;#].*|\\[[^\\]]+\\]\\s*|[^=\\[]+=.*)$"));
    for (const QString& line :
         QString::fromUtf8(f.readAll()).split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))))
        if (!kLine.match(line).hasMatch())
            rechazar(QStringLiteral("la línea \"%1\" no se entiende.").arg(line.trimmed()));
    f.close();

    auto* cds = qobject_cast<SClientDataSet*>(ds);
    const QString base = gStSqlBaseFiltro.isEmpty() && cds ? cds->CommandText() : gStSqlBaseFiltro;
    const QString alias = cds ? AliasTablaPrincipal(base, cds->SMainTable()) : QString();
    const TIniFile ini(archivo);

    // Each saved value gives a condition with its values bound: the text kinds the clerk types
    // by hand (a text, a text with %) here, the rest through the query-by-example grammar, which
    // reads operators, BETWEEN and EXPR( ) and refuses what is not a condition.
    TParams valores;
    QStringList condiciones;
    QList<TArCampos> gramatica;
    int propios = 0;
    for (const QString& clave : ini.ReadSection(QStringLiteral("SQL"))) {
        const QString valor = ini.ReadString(QStringLiteral("SQL"), clave, QString());
        const QString v = valor.toLower();
        // A value that still holds a date mask was never filled in and gives no condition. The
        // skip comes before the field check.
        if (v.trimmed() == QLatin1String("yyyy/mm/dd") || v.contains(QLatin1String("yyyy")) ||
            v.contains(QLatin1String("/yy")) || v.contains(QLatin1String("yy/")))
            continue;
        const QString columna = clave.trimmed();
        // The column name goes into the statement as text, so it must both look like a name and
        // belong to a data field of the open query; calculated and lookup fields are refused.
        // "A.NOM" is looked up as NOM but written with its qualifier.
        TField* field = EsNombreColumna(columna) ? ds->FindField(SinCalificador(columna)) : nullptr;
        if (!field || field->FieldKind() != fkData)
            rechazar(QStringLiteral("\"%1\" no es un campo de la consulta.").arg(columna));
        const TFieldType t = field->DataType();
        const bool fecha = t == TFieldType::ftDate || t == TFieldType::ftDateTime || t == TFieldType::ftTime;
        const bool texto = t == TFieldType::ftString || t == TFieldType::ftFixedChar;
        // The kind letter that the grammar gets with each value. "I" takes whatever is not a date,
        // a text or a memo, so decimal numbers fall there too.
        const QString tipo = fecha                     ? QStringLiteral("D")
                             : texto                   ? QStringLiteral("S")
                             : t == TFieldType::ftMemo ? QStringLiteral("M")
                                                       : QStringLiteral("I");
        const QString s = valor.trimmed();
        const bool operador = s.startsWith(u'<') || s.startsWith(u'>');
        // With alias A, NOM=GARCIA becomes "A.NOM = :PFLT_1" and NOM=GAR% becomes "NOM LIKE
        // :PFLT_1". A text value that starts with < or >, or contains "expr" or "between", goes to
        // the grammar instead.
        if (texto && !operador && !v.contains(QLatin1String("expr")) &&
            !v.contains(QLatin1String("between"))) {
            // The counter gives each condition a parameter of its own, so two text conditions
            // cannot share a value.
            const QString p = QStringLiteral("PFLT_%1").arg(++propios);
            valores.CreateParam(TFieldType::ftString, p)->SetAsString(valor);
            if (valor.contains(u'%'))
                condiciones << columna + QStringLiteral(" LIKE :") + p;
            else
                condiciones << (columna.contains(u'.') || alias.isEmpty()
                                    ? columna
                                    : alias.toUpper() + u'.' + columna) +
                                   QStringLiteral(" = :") + p;
            continue;
        }
        gramatica.append({columna, field->DisplayLabel(), tipo, s});
    }
    TQbeCriteria criterios;
    try {
        criterios =
            QbeAsignarSQL(gramatica, {}, QString(), QString(), QbeDateSettings(DBQbe1->FormatoFecha()));
    } catch (const EQbeCriterio& e) {
        // A value that the grammar refuses ends like the other bad entries, with a message that
        // names the filter.
        rechazar(e.Message());
    }
    if (!criterios.Condition.isEmpty())
        condiciones << criterios.Condition;
    for (const auto& p : criterios.Params)
        valores.AddParam(*p);

    QStringList orden;
    for (const QString& clave : ini.ReadSection(QStringLiteral("ORDER"))) {
        const QString entrada = ini.ReadString(QStringLiteral("ORDER"), clave, QString());
        // An entry "NOM - DESC" splits into the column NOM and the direction DESC, 3 being the
        // length of " - "; an entry without that separator is a column alone. Both parts enter the
        // statement as text, hence the check of the name, the field and the two allowed
        // directions.
        const qsizetype guion = entrada.lastIndexOf(QLatin1String(" - "));
        const QString columna = (guion < 0 ? entrada : entrada.left(guion)).trimmed();
        const QString dir = guion < 0 ? QString() : entrada.mid(guion + 3).trimmed().toUpper();
        if (!EsNombreColumna(columna) || !ds->FindField(SinCalificador(columna)) ||
            (!dir.isEmpty() && dir != QLatin1String("ASC") && dir != QLatin1String("DESC")))
            rechazar(
                QStringLiteral("el orden \"%1\" no es una columna de la consulta.").arg(entrada.trimmed()));
        orden << (dir.isEmpty() ? columna : columna + u' ' + dir);
    }

    // The company condition always leads, bound like the rest: without it a filter with no
    // conditions would show every company's records.
    const TCabezaFiltro h = CabezaFiltro(base, alias, QString::number(Application().Tag));
    // Being put in unconditionally, it also keeps the list from being empty, so the join below
    // never leaves a WHERE with nothing after it.
    condiciones.prepend((alias.isEmpty() ? QString() : alias + u'.') +
                        QStringLiteral("COD_EMPR = :P_COD_EMPR"));
    valores.CreateParam(TFieldType::ftSmallint, QStringLiteral("P_COD_EMPR"))
        ->SetAsSmallInt(int(Application().Tag));
    const QString texto = h.cabeza + u' ' + Enlace(h) + condiciones.join(QStringLiteral(" AND ")) +
                          (orden.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + orden.join(u','));
    if (cds)
        ReconsultarFiltro(cds, texto, valores);
    else
        ds->Open();
    if (DBGFrm->isVisible())
        DBGFrm->setFocus();
}

// ---------------------------------------------------------------------------------------------
// Column sum

void TfrmFormaMaestro::SumatoriaColumnaClick(QObject*) {
    TDataSet* ds = MasterDataSet();
    auto* cds = qobject_cast<TClientDataSet*>(ds);
    TField* field = nullptr;
    // The window remembers its focus widget while a menu is open, so the column is the one the
    // user was in: the field of a focused edit, or the grid's selected column when the focus is on
    // the grid or on a widget inside it.
    QWidget* foco = window()->focusWidget();
    if (auto* edit = qobject_cast<TDBEdit*>(foco))
        field = edit->Field();
    else if (foco && (foco == DBGFrm || DBGFrm->isAncestorOf(foco)))
        field = DBGFrm->SelectedField();
    const auto numerico = [](TFieldType t) {
        return t == TFieldType::ftSmallint || t == TFieldType::ftInteger || t == TFieldType::ftFloat ||
               t == TFieldType::ftCurrency;
    };
    // An edit can belong to another dataset, whose field is not in this query, and a calculated
    // field has no column for the server to add up; both are refused.
    if (!cds || !cds->Active() || cds->IsEmpty() || !field || field->DataSet() != ds ||
        field->FieldKind() != fkData || !numerico(field->DataType()) || !EsNombreColumna(field->FieldName()))
        throw Exception(QStringLiteral("Funcionalidad No Aplica Para Este Tipo de Dato!!!"));
    const QString comando = cds->CommandText();
    const SqlClauses::TClauses c = SqlClauses::Parse(comando);
    if (!c.from.Present())
        throw Exception(QStringLiteral("Funcionalidad No Aplica Para Este Tipo de Dato!!!"));
    // The ORDER BY is left out because a sum has one row and the ordering columns are not in it.
    // "SELECT A.VAL FROM T A WHERE A.X = 1 ORDER BY A.NOM" becomes "SELECT SUM(A.VAL)" followed by
    // "FROM T A WHERE A.X = 1".
    const int hasta = c.orderBy.Present() ? c.orderBy.keyword : c.end;
    auto* sds = qobject_cast<SClientDataSet*>(cds);
    const QString alias = sds ? AliasTablaPrincipal(comando, sds->SMainTable()) : QString();
    // The field's own column of the main table when the query gives it an alias.
    const QString texto = QStringLiteral(" SELECT SUM(") + (alias.isEmpty() ? QString() : alias + u'.') +
                          field->FieldName() + QStringLiteral(")\r\n") +
                          comando.mid(c.from.keyword, hasta - c.from.keyword).trimmed();
    Variant suma;
    ConsultaTemporal(
        texto,
        [cds](TParams& params) {
            // The kept WHERE uses the same parameter names as the open query, so their values are
            // copied from it and the sum covers the selection on screen.
            for (const auto& p : params)
                if (TParam* q = cds->Params().FindParam(p->Name())) {
                    p->SetDataType(q->DataType());
                    p->SetValue(q->Value());
                }
        },
        [&suma](TClientDataSet& ds) {
            if (!ds.IsEmpty())
                suma = ds.Fields()[0]->Value();
        });
    // SUM gives null when each value of the column is null; no message is shown then.
    if (suma.IsEmptyOrNull())
        return;
    Dialogs().MessageBox(field->DisplayLabel() + QStringLiteral(" : ") +
                             FormatFloat(QStringLiteral("#,###.##"), suma.AsFloat()),
                         Application().Title(), MB_OK | MB_ICONINFORMATION);
}

void TfrmFormaMaestro::ConsultaTemporal(const QString& texto, const std::function<void(TParams&)>& parametros,
                                        const std::function<void(TClientDataSet&)>& leer) {
    // CdsTemporal is shared with RegistrarLogGrupo, so neither callback may start another
    // ConsultaTemporal or write an audit row: that would close the dataset under the running one.
    CdsTemporal->Close();
    CdsTemporal->SetCommandText(texto);
    struct TLimpiar {
        SClientDataSet* cds;
        // Runs on each way out, also when Open or a callback throws, and leaves CdsTemporal closed
        // and without text. What leer wants to keep it must copy out during its call, as the sum
        // does with its value.
        ~TLimpiar() {
            cds->Close();
            cds->SetCommandText(QString());
        }
    } limpiar{CdsTemporal};
    // An empty parametros is allowed for a text without parameters; leer is called unchecked and
    // must be given.
    if (parametros)
        parametros(CdsTemporal->Params());
    CdsTemporal->Open();
    leer(*CdsTemporal);
}
