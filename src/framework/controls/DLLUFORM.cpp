/*
 * Runs a lookup in a modal dialog: lists the rows of the caller's query and hands back the columns
 * of the row accepted. EjecutarCaptura fills the lists and opens the query empty, then FormShow
 * runs it in full or through the criteria button. The Aceptar button and a double-click both pass
 * through BitBtnAceptarClick, which gathers the values in FValores and writes them to the target
 * dataset if it is being edited or inserted. This state lives in members that the next lookup
 * reuses, so it has to be set up before the dialog is shown.
 */
#include "framework/controls/DLLUFORM.h"

#include "framework/controls/QPField.h"
#include "framework/controls/QsCmCod.h"
#include "framework/controls/UQNavegador.h"
#include "framework/controls/UTervixDBgrid.h"
#include "framework/data/USClientDataSet.h"
#include "framework/data/USDataSource.h"
#include "framework/qbe/UQSDBQbe.h"
#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DialogService.h"

#include <QDate>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>
#include <utility>
#include <vector>

TCaptura* Captura = nullptr;

// The year modulo 100 is padded with a zero to two figures: 2024 gives "Versión 24.0 2024" and
// 2005 gives "Versión 05.0 2005".
QString TextoVersionCaptura(int year) {
    return QStringLiteral("Versión ") + QStringLiteral("%1").arg(year % 100, 2, 10, QLatin1Char('0')) +
           QStringLiteral(".0 ") + QString::number(year);
}

namespace {

// Raises a field's Tag by 1000 while the dialog writes it, so the field's own rules know the value
// comes from a lookup; the Tag comes back also when the write is refused.
class TMarcaCaptura {
public:
    // A field with Tag 5 carries 1005 while this object lives and 5 again afterwards. The original
    // number is kept instead of subtracting 1000 later, so a rule that changes the Tag meanwhile
    // does not shift what is restored.
    explicit TMarcaCaptura(TField* field) : FField(field), FTag(field->Tag()) { field->SetTag(FTag + 1000); }
    ~TMarcaCaptura() {
        if (FField)
            FField->SetTag(FTag);
    }
    // A copy would restore the Tag at its own end, while the write being marked could still be
    // running.
    TMarcaCaptura(const TMarcaCaptura&) = delete;
    TMarcaCaptura& operator=(const TMarcaCaptura&) = delete;

private:
    // Weak, because a rule run by the write may destroy the field; the destructor then has nothing
    // to restore.
    QPointer<TField> FField;
    int FTag;
};

// The label belongs to the parent widget, so callers only have to place it in a layout.
QLabel* Etiqueta(QWidget* parent, const QString& name, const QString& caption) {
    auto* l = new QLabel(caption, parent);
    l->setObjectName(name);
    return l;
}

// The values of a record before a pick is copied into it: when a field's rule refuses one of the
// picked values, the fields written before it get their old values back (without their rules, which
// had accepted those values), so the record never keeps half of a refused pick.
class TRegistroAntes {
public:
    // Reads the current row at once, so it must be built before the first write. Only data and
    // calculated fields are kept; fields of other kinds are not restored.
    explicit TRegistroAntes(TDataSet* ds) : FDs(ds), FFila(ds->CurrentRow()) {
        for (TField* f : ds->Fields())
            if (f->FieldKind() == fkData || f->FieldKind() == fkCalculated)
                FValores.push_back({f, ds->RecordValue(FFila, f)});
    }
    void Restaurar() {
        // The saved values belong to row FFila during its open edit. If a rule moved the cursor or
        // ended the edit, writing them now would reach another record or a dataset that is not
        // being edited.
        if (FDs->CurrentRow() != FFila || (FDs->State() != dsEdit && FDs->State() != dsInsert))
            return;
        for (auto& [f, v] : FValores) {
            if (!f || FDs->RecordValue(FFila, f) == v)
                continue;
            auto validar = std::exchange(f->OnValidate, nullptr);
            auto cambio = std::exchange(f->OnChange, nullptr);
            try {
                f->SetValue(v);
            } catch (const Exception&) {
                // A value that cannot go back stays as the refused pick left it.
            }
            // Reached also after a caught refusal, so the field does not lose its handlers when
            // its old value cannot go back.
            f->OnValidate = std::move(validar);
            f->OnChange = std::move(cambio);
        }
    }

private:
    TDataSet* FDs;
    int FFila;
    // Weak field pointers, since a rule may remove a field between the copy and Restaurar, which
    // skips those that are gone.
    std::vector<std::pair<QPointer<TField>, Variant>> FValores;
};

} // namespace

TCaptura::TCaptura(QWidget* owner, const QString& name) : TForm(owner, name) {
    // The first dialog built becomes the shared one. A later instance leaves the pointer alone,
    // and the destructor clears it only when it names the instance being destroyed.
    if (!Captura)
        Captura = this;
    CrearComponentes();
}

TCaptura::~TCaptura() {
    if (Captura == this)
        Captura = nullptr;
    // The dataset goes first, while the controls that watch it still exist.
    if (CdsTmp)
        CdsTmp->Close();
}

// The components are children of the form or of its panel, so Qt destroys them with it. The
// dataset and its data source are made first because the criteria button, the navigator and the
// grid are tied to them further down.
void TCaptura::CrearComponentes() {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);
    resize(720, 470);

    CdsTmp = new SClientDataSet(this);
    CdsTmp->setObjectName(QStringLiteral("CdsTmp"));
    CdsTmp->SetProviderName(QStringLiteral("DtsPTemporal"));
    CdsTmp->SetSAuditFields(false);
    // Called on every opening, so the column titles are applied to the first empty result and
    // again after each re-query.
    CdsTmp->AfterOpen = [this](TDataSet* ds) { CdsTmpAfterOpen(ds); };

    Datos1 = new SDataSource(this);
    Datos1->setObjectName(QStringLiteral("Datos1"));
    Datos1->SetDataSet(CdsTmp);
    Datos1->SetAutoEdit(false);
    Datos1->OnDataChange = [this](TDataSource* s, TField* f) { Datos1DataChange(s, f); };
    Datos1->OnStateChange = [this](TDataSource*) { ActualizarAceptar(); };

    auto* layout = new QVBoxLayout(this);

    // Search row: the column, the incremental search, the value search and the criteria button.
    auto* busqueda = new QHBoxLayout();
    layout->addLayout(busqueda);
    auto* colCampo = new QVBoxLayout();
    colCampo->addWidget(Etiqueta(this, QStringLiteral("LblCampo"), QStringLiteral("Campo")));
    CmbCampos = new TQsCmbCodigo(this, QStringLiteral("CmbCampos"));
    CmbCampos->setMinimumWidth(170);
    CmbCampos->OnChange = [this](QObject* s) { CmbCamposClick(s); };
    colCampo->addWidget(CmbCampos);
    busqueda->addLayout(colCampo);

    auto* colIncremental = new QVBoxLayout();
    colIncremental->addWidget(
        Etiqueta(this, QStringLiteral("LblBusqueda"), QStringLiteral("Busqueda Incremental")));
    edtBusqueda = new QLineEdit(this);
    edtBusqueda->setObjectName(QStringLiteral("edtBusqueda"));
    // The filter sees a key before the edit applies it, which lets edtBusquedaKeyPress keep the
    // text as it was before that key.
    edtBusqueda->installEventFilter(this);
    Connect(edtBusqueda, &QLineEdit::textChanged, this, [this] { edtBusquedaChange(edtBusqueda); });
    colIncremental->addWidget(edtBusqueda);
    busqueda->addLayout(colIncremental);

    auto* colValor = new QVBoxLayout();
    colValor->addWidget(Etiqueta(this, QStringLiteral("LblValor"), QStringLiteral("Busqueda por Valor")));
    auto* filaValor = new QHBoxLayout();
    edtValor = new QLineEdit(this);
    edtValor->setObjectName(QStringLiteral("edtValor"));
    filaValor->addWidget(edtValor);
    SpeedButton1 = new TSpeedButton(this, QStringLiteral("SpeedButton1"));
    SpeedButton1->SetGlyph(QPFieldGlyph());
    SpeedButton1->setFixedSize(24, 22);
    SpeedButton1->OnClick = [this](QObject* s) { SpeedButton1Click(s); };
    filaValor->addWidget(SpeedButton1);
    colValor->addLayout(filaValor);
    busqueda->addLayout(colValor);

    QSDBQbe1 = new TQSDBQbe(this, QStringLiteral("QSDBQbe1"));
    QSDBQbe1->SetCaption(QStringLiteral("Query     "));
    QSDBQbe1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QSDBQbe1->setFixedSize(96, 28);
    QSDBQbe1->SetPermiteFiltro(false);
    QSDBQbe1->SetRefrescar(true);
    QSDBQbe1->SetSQLUpperCase(true);
    QSDBQbe1->SetDataset(CdsTmp);
    // Every re-query of the criteria button keeps the lookup's bound values.
    QSDBQbe1->OnSetupParametros = [this] { AsignarParametros(); };
    busqueda->addWidget(QSDBQbe1, 0, Qt::AlignBottom);

    DBNavigator1 = new TQNavegador(this, QStringLiteral("DBNavigator1"));
    DBNavigator1->SetDataSource(Datos1);
    // Only the four movement buttons are shown, because the rows here are for choosing and not for
    // editing.
    DBNavigator1->SetVisibleButtons(NavButton(nbFirst) | NavButton(nbPrior) | NavButton(nbNext) |
                                    NavButton(nbLast));
    layout->addWidget(DBNavigator1);

    DBGrid1 = new TTervixDBgrid(this, QStringLiteral("DBGrid1"));
    DBGrid1->SetDataSource(Datos1);
    // The grid takes no cell editing and selects whole rows, which leaves the double-click free to
    // mean acceptance.
    DBGrid1->SetReadOnly(true);
    DBGrid1->SetEditing(false);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->SetColorFilaA(QColor(Qt::white));
    DBGrid1->SetColorFilaB(DBGrid1->palette().color(QPalette::ToolTipBase));
    DBGrid1->SetColorFoco(DBGrid1->palette().color(QPalette::Highlight));
    DBGrid1->OnDblClick = [this](QObject* s) { DBGrid1DblClick(s); };
    layout->addWidget(DBGrid1, 1);

    auto* botones = new QHBoxLayout();
    botones->addStretch(1);
    BitBtnAceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    BitBtnAceptar->setObjectName(QStringLiteral("BitBtnAceptar"));
    BitBtnAceptar->setDefault(true);
    BitBtnAceptar->setEnabled(false);
    // A false answer leaves the dialog open, and an exception skips SetModalResult too, so mrOk is
    // set only once every value has been taken.
    Connect(BitBtnAceptar, &QPushButton::clicked, this, [this] {
        if (BitBtnAceptarClick(BitBtnAceptar))
            SetModalResult(mrOk);
    });
    BitBtnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    BitBtnCancelar->setObjectName(QStringLiteral("BitBtnCancelar"));
    // With autoDefault off, Enter does not press this button just because it has the focus;
    // Aceptar stays the default.
    BitBtnCancelar->setAutoDefault(false);
    Connect(BitBtnCancelar, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    BitBtnAyuda = new QPushButton(QStringLiteral("Ayuda"), this);
    BitBtnAyuda->setObjectName(QStringLiteral("BitBtnAyuda"));
    BitBtnAyuda->setAutoDefault(false);
    for (QPushButton* b : {BitBtnAceptar, BitBtnCancelar, BitBtnAyuda})
        botones->addWidget(b);
    layout->addLayout(botones);

    PnlInformacion = new TPanel(this, QStringLiteral("PnlInformacion"));
    PnlInformacion->setFrameShape(QFrame::StyledPanel);
    LblVersion = new TLabel(PnlInformacion, QStringLiteral("LblVersion"));
    LblVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (QLayout* info = PnlInformacion->layout())
        info->addWidget(LblVersion);
    layout->addWidget(PnlInformacion);

    OnShow = [this](QObject* s) { FormShow(s); };
}

// ---------------------------------------------------------------------------------------------
// Lookups

int TCaptura::LlamarCaptura(TQPField* button) {
    if (!button)
        return 0;
    FBoAbrir = button->Tag == 0;
    // BitBtnAceptarClick reads the button's LookUpField and sets its LookUpValue through this
    // pointer, so it must be set before the modal run. The button's lists are dereferenced in the
    // call below and must all exist; Valores is the one that receives the result.
    gQPFieldActivo = button;
    return EjecutarCaptura(button->RemoteServer(), button->DataSet(), *button->SQL(), button->Titulo(),
                           *button->Titulos(), *button->Valores(), *button->Destino(), *button->Variables(),
                           button->Params());
}

int TCaptura::EjecutarCaptura(IAppServer* server, TDataSet* dataSet, const TStringList& sql,
                              const QString& title, const TStringList& titles, TStringList& values,
                              const TStringList& destination, const TStringList& variables,
                              const TParams& params) {
    // Set by a double-click acceptance; a flag left from an earlier lookup must not make this one
    // look accepted.
    gBoAceptadoDobleClic = false;
    FRestaurando = false;
    // 1. The lists of this lookup.
    FVariables.Clear();
    // If this list is still empty at the end, nothing was taken and the caller's values keep their
    // content.
    FValores.Clear();
    FDestino.Clear();
    FVariables.Assign(variables);
    FDestino.Assign(destination);
    FDataSet = dataSet;
    SetCaption(title);
    // Kept in a member because AsignarParametros needs them again whenever the criteria button
    // re-queries.
    FParams = params;

    // The dataset is open only while the dialog is: closed on every way out.
    struct TCierre {
        // A destructor also runs when the query or the dialog raises, which a plain Close at the
        // end of the method would not cover.
        SClientDataSet* cds;
        ~TCierre() {
            if (cds)
                cds->Close();
        }
    } cierre{CdsTmp};

    // 2. The query.
    CdsTmp->Close();
    // Server and text change only while the dataset is closed, and the parameters are bound after
    // the new text is in place, since they are looked up by name in the dataset.
    CdsTmp->SetRemoteServer(server);
    CdsTmp->SetCommandText(QString());
    CdsTmp->SetCommandText(sql.Text());
    AsignarParametros();

    // 3. - 5. The criteria button over the query.
    QSDBQbe1->SetDataset(CdsTmp);
    // Must be filled before Qquery opens the dataset, because CdsTmpAfterOpen labels the columns
    // from it.
    gSlTitulosCaptura.Assign(titles);
    bool conCondicion = false;
    // One line with WHERE in any letter case is enough. The lines "select A from T" and "where B =
    // 1" give Tag 1 and the condition " AND 1=0"; the first line alone gives Tag 0 and " WHERE
    // 1=0".
    for (int i = 0; i < sql.Count(); ++i)
        if (sql[i].toUpper().contains(QLatin1String("WHERE")))
            conCondicion = true;
    QSDBQbe1->Tag = conCondicion ? 1 : 0;
    // A blank system format would leave the criteria without a date pattern, so day, month and
    // year is used instead.
    QString formato = FormatSettings().ShortDateFormat.trimmed();
    if (formato.isEmpty())
        formato = QStringLiteral("dd/MM/yyyy");
    QSDBQbe1->SetFormatoFecha(formato);
    QSDBQbe1->SetRefrescar(true);
    QSDBQbe1->Inicializar(false);

    // 6. Opened empty, for its columns. The button puts the condition into the WHERE of the main
    // statement, whatever the query holds in its sub-selects.
    QSDBQbe1->Qquery(conCondicion ? QStringLiteral(" AND 1=0") : QStringLiteral(" WHERE 1=0"));

    // 7. The dialog.
    DBGrid1->setEnabled(true);
    // FormShow runs inside this call, so the real query happens here and an error in it also
    // passes through the closing guard above.
    const int modal = ShowModal();
    const int result = (modal == mrOk || gBoAceptadoDobleClic) ? 1 : 0;

    // 8. The values taken go back to the caller.
    if (!FValores.IsEmpty()) {
        // AddStrings appends, so the caller's old values go first. The new ones stand in the order
        // of FVariables.
        values.Clear();
        values.AddStrings(FValores);
    }
    return result;
}

// Matches by name: a bound value whose name the current query does not have is skipped without a
// message.
void TCaptura::AsignarParametros() {
    for (const auto& p : FParams)
        if (TParam* q = CdsTmp->Params().FindParam(p->Name())) {
            q->SetDataType(p->DataType());
            q->SetValue(p->Value());
        }
}

// An open dataset without rows, such as the one left by the 1=0 condition, also keeps the button
// off, as there is no row to copy.
void TCaptura::ActualizarAceptar() {
    BitBtnAceptar->setEnabled(CdsTmp->Active() && CdsTmp->RecordCount() > 0);
}

// ---------------------------------------------------------------------------------------------
// Handlers

void TCaptura::FormShow(QObject*) {
    QSDBQbe1->SetFlat(false);
    LblVersion->SetCaption(TextoVersionCaptura(QDate::currentDate().year()));
    // This query replaces the empty opening made by EjecutarCaptura. It comes before the combo is
    // filled, which reads the dataset's fields.
    if (FBoAbrir)
        QSDBQbe1->Qquery(QString());
    else
        QSDBQbe1->Click();

    CmbCampos->Clear();
    const bool conTitulos = gSlTitulosCaptura.Count() > 0;
    const TFields& fields = CdsTmp->Fields();
    for (int i = 0; i < fields.Count(); ++i) {
        // The item's code is the field name, which edtBusquedaChange uses to find the column. A
        // column beyond the last title shows its field name instead.
        const QString name = fields[i]->FieldName();
        const QString item = conTitulos && i < gSlTitulosCaptura.Count() ? gSlTitulosCaptura[i] : name;
        CmbCampos->AddItem(item, name);
    }
    if (CmbCampos->count() > 0)
        CmbCampos->SetItemIndex(0);
    // Clearing raises textChanged, but edtBusquedaChange returns at once on an empty text, so no
    // search starts.
    edtBusqueda->clear();
    edtValor->clear();
    ActualizarAceptar();
}

void TCaptura::CdsTmpAfterOpen(TDataSet* DataSet) {
    // Having no titles is accepted and the columns keep their own labels. Otherwise there must be
    // one per column: 3 titles for 4 columns show the message and set no label.
    const int titulos = gSlTitulosCaptura.Count();
    if (titulos > 0 && titulos != DataSet->FieldCount()) {
        ShowMessage(QStringLiteral("[Error en TITULOS][Falta definicion de titulos]"));
    } else {
        for (int i = 0; i < titulos; ++i)
            DataSet->Fields()[i]->SetDisplayLabel(gSlTitulosCaptura[i]);
    }
    // The titles were set after the grid read the columns: repaint them.
    if (const int columns = DBGrid1->GridModel()->columnCount(); columns > 0)
        emit DBGrid1->GridModel()->headerDataChanged(Qt::Horizontal, 0, columns - 1);
    // One pixel wider and back again makes the grid go through a resize while ending at the size
    // it had.
    DBGrid1->resize(DBGrid1->width() + 1, DBGrid1->height());
    DBGrid1->resize(DBGrid1->width() - 1, DBGrid1->height());
}

void TCaptura::Datos1DataChange(TDataSource*, TField*) {
    ActualizarAceptar();
}

// Uses the same acceptance as the button, so a list error or a refused value leaves the dialog
// open and the flag unset.
void TCaptura::DBGrid1DblClick(QObject* Sender) {
    if (!CdsTmp->Active() || CdsTmp->RecordCount() < 1)
        return;
    if (!BitBtnAceptarClick(Sender))
        return;
    gBoAceptadoDobleClic = true;
    SetModalResult(mrOk);
}

// Both texts were meant for the previous column, so they are dropped when another one is chosen.
void TCaptura::CmbCamposClick(QObject*) {
    edtBusqueda->clear();
    edtValor->clear();
}

void TCaptura::edtBusquedaKeyPress(QObject*) {
    gStUltimaBusqueda = edtBusqueda->text();
}

void TCaptura::edtBusquedaChange(QObject*) {
    // Set while a refused text is being replaced below; that setText raises textChanged again and
    // would otherwise start a second search.
    if (FRestaurando)
        return;
    const QString text = edtBusqueda->text();
    if (text.isEmpty() || !CdsTmp->Active())
        return;
    TField* field = CdsTmp->FindField(CmbCampos->CodigoActual());
    if (!field)
        return;
    // Only tests the text; the converted value is dropped. In a whole-number column, typing "a"
    // after "12" makes "12a" fail, and "12" comes back.
    try {
        (void)field->ConvertValue(Variant(text));
    } catch (const Exception&) {
        // Not a value of the column's type: the text typed before stays, silently.
        FRestaurando = true;
        edtBusqueda->setText(gStUltimaBusqueda);
        edtValor->clear();
        FRestaurando = false;
        return;
    }
    // Moves to a row whose column begins with the text, whatever the letter case: "mad" finds
    // "Madrid".
    CdsTmp->Locate(field->FieldName(), Variant(text), TLocateOptions(loCaseInsensitive | loPartialKey));
}

void TCaptura::SpeedButton1Click(QObject* Sender) {
    // No key press in the search edit precedes this change, so its text is saved here as the one
    // to return to if the value is refused. Since setText raises no textChanged for an equal text,
    // that case calls the search directly; otherwise the change itself runs it.
    gStUltimaBusqueda = edtBusqueda->text();
    if (edtBusqueda->text() == edtValor->text())
        edtBusquedaChange(Sender);
    else
        edtBusqueda->setText(edtValor->text());
}

// Works in three passes: it checks the lists, resolves the target fields, and only then writes.
// Checks added later belong in the first two, while the record is still untouched.
bool TCaptura::BitBtnAceptarClick(QObject*) {
    // Each acceptance starts afresh: a refused earlier attempt leaves nothing behind.
    FValores.Clear();
    TDataSet* destino = FDataSet.data();
    TQPField* boton = gQPFieldActivo.data();

    // Pairs a column of the query with the name of its target field, which stays empty when the
    // lookup has no target dataset.
    struct TPaso {
        TField* origen;
        QString campo;
    };
    std::vector<TPaso> pasos;
    // Every line of the button's lists is checked before anything is written, so a mistake in
    // them never leaves the record half filled.
    for (int i = 0; i < FVariables.Count(); ++i) {
        const QString v = FVariables[i].trimmed().toUpper();
        if (v.isEmpty()) {
            ShowMessage(QStringLiteral("[Error en VARIABLES][Linea (") + QString::number(i + 1) +
                        QStringLiteral(") vacia ]"));
            return false;
        }
        // The trimmed upper-case name replaces the line in the dialog's own list, so " cod "
        // becomes "COD"; the caller's list keeps its spelling.
        FVariables.SetStrings(i, v);
        TField* origen = CdsTmp->FindField(v);
        if (!origen) {
            ShowMessage(QStringLiteral("[Error en VARIABLES][no existe variable <") + v +
                        QStringLiteral("> en Query ]"));
            return false;
        }
        TPaso paso{origen, {}};
        if (destino) {
            const QString d = i < FDestino.Count() ? FDestino[i].trimmed().toUpper() : QString();
            if (i < FDestino.Count())
                FDestino.SetStrings(i, d);
            if (d.isEmpty()) {
                ShowMessage(QStringLiteral("[Error en DESTINO][Linea (") + QString::number(i + 1) +
                            QStringLiteral(") vacia ]"));
                return false;
            }
            paso.campo = d;
        }
        pasos.push_back(paso);
    }

    // When the dataset is merely being browsed no field is written, yet the values still reach the
    // caller through FValores.
    const bool escribe = destino && (destino->State() == dsEdit || destino->State() == dsInsert);
    std::vector<TField*> campos;
    TField* lookUp = nullptr;
    if (escribe) {
        // Optional: when the button names no such field, LookUpValue is set to an empty string
        // before each write.
        const QString lookUpField = boton ? boton->LookUpField.trimmed() : QString();
        if (!lookUpField.isEmpty()) {
            lookUp = CdsTmp->FindField(lookUpField);
            if (!lookUp) {
                ShowMessage(QStringLiteral(" Error de parametrización de componente [") +
                            boton->objectName() + QStringLiteral("] campo LookUpField [") +
                            boton->LookUpField + QStringLiteral("] no encontrado en query de consulta"));
                return false;
            }
        }
        // A target field the dataset does not have is refused here, before any write.
        for (const TPaso& paso : pasos)
            campos.push_back(destino->FieldByName(paso.campo));
    }

    // Built only when there will be writes, and ahead of the loop, so that it holds the values
    // from before the first one.
    std::optional<TRegistroAntes> antes;
    if (escribe)
        antes.emplace(destino);
    for (std::size_t i = 0; i < pasos.size(); ++i) {
        const QString valor = pasos[i].origen->AsString();
        FValores.Add(valor);
        if (!escribe)
            continue;
        // Set ahead of the write, so a rule that SetAsString triggers can already read it from the
        // button.
        if (boton)
            boton->LookUpValue = lookUp ? lookUp->AsString() : QString();
        // Declared outside the try, so the Tag is still raised while the catch blocks run and
        // comes back when this step is left.
        TMarcaCaptura marca(campos[i]);
        try {
            campos[i]->SetAsString(valor);
        } catch (const EAbort&) {
            // A rule that asked and was declined decided what the record keeps.
            throw;
        } catch (const Exception&) {
            // If the third of three targets is refused, the first two get their old values back
            // here. The rethrow then keeps the dialog from closing as accepted.
            antes->Restaurar();
            throw;
        }
    }
    return true;
}

bool TCaptura::eventFilter(QObject* watched, QEvent* event) {
    // The key is noted but not consumed; the event goes on to the base class.
    if (watched == edtBusqueda && event->type() == QEvent::KeyPress)
        Guarded([this] { edtBusquedaKeyPress(edtBusqueda); });
    return TForm::eventFilter(watched, event);
}
