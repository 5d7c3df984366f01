/*
 * Gives forms their common services: remote calls, translation, export lists, guards, an option
 * dialog, text slicing and control layout. A remote call packs a function name and its inputs into
 * one array and splits the reply into an error text and results. Translation reads a language code
 * and a service address through a temporary dataset, fetches one document and loads it into the
 * shared translator and the form's own ones, which then translate the objects passed to Traducir.
 * Two global lists live outside the forms: one owns named objects, the other records datasets to
 * export.
 */
#include "framework/forms/UCliAncestro.h"

#include "framework/translation/ITranslator.h"
#include "platform/core/SysUtils.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Controls.h"
#include "remote/RemoteConnection.h"
#include "remote/TDCOMConnection.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QButtonGroup>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

// Searched by name for the shared translator; while it is null, translation goes on with the
// form's own translators alone.
std::unique_ptr<TQListComponents> gListComponents;
// Stays null until ExportarConDetalle_Agregar needs it; a removal before that does nothing.
std::unique_ptr<TQDatasetToExportList> gDatasetsToExport;

namespace {

const QString kSharedTranslatorName = QStringLiteral("QLngDefiTervix");

// The command text of a dataset as its lines give it (each line followed by CR LF).
QString LinesText(const QStringList& lines) {
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

// Both sides of a name comparison go through here, so " abc " and "ABC" identify the same item.
QString NormalName(const QString& name) {
    return AnsiUpperCase(Trim(name));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TQListComponents

TQListComponents::~TQListComponents() {
    // Freed in reverse so that an item never outlives one added after it that may refer to it.
    for (auto it = FItems.rbegin(); it != FItems.rend(); ++it)
        delete it->data();
}

// Adds a bare object as a placeholder. It has no name, so ItemByName passes over it until it is
// named or replaced through SetItems.
int TQListComponents::Add() {
    return Add(new QObject());
}

int TQListComponents::Add(QObject* item) {
    // The list takes ownership but holds guarded pointers: an item deleted elsewhere leaves a null
    // slot, so the other indexes stay valid and the destructor does not delete it again.
    FItems.emplace_back(item);
    return Count() - 1;
}

QObject* TQListComponents::Items(int index) const {
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return FItems[std::size_t(index)].data();
}

void TQListComponents::SetItems(int index, QObject* item) {
    Items(index); // range check
    QPointer<QObject>& slot = FItems[std::size_t(index)];
    // Setting the same object again must return here, because the code below would otherwise
    // delete the object it has just stored.
    if (slot.data() == item)
        return;
    QObject* old = slot.data();
    // The slot takes the new object before the old one dies, so code run by that deletion already
    // finds the new one.
    slot = item;
    delete old;
}

int TQListComponents::IndexOf(const QObject* item) const {
    for (int i = 0; i < Count(); ++i)
        if (FItems[std::size_t(i)].data() == item)
            return i;
    return -1;
}

void TQListComponents::Delete(int index) {
    QObject* old = Items(index);
    // The slot goes before the object does, so a destructor that looks into the list no longer
    // finds it. Later items move down by one index.
    FItems.erase(FItems.begin() + index);
    delete old;
}

QObject* TQListComponents::ItemByName(const QString& aName) const {
    const QString wanted = NormalName(aName);
    if (wanted.isEmpty()) // a blank name identifies nothing (placeholders have none)
        return nullptr;
    for (const auto& item : FItems)
        if (item && NormalName(item->objectName()) == wanted)
            return item.data();
    return nullptr;
}

bool TQListComponents::ItemIs(const QString& aName, const QMetaObject& aClass) const {
    const QObject* item = ItemByName(aName);
    // An object of a derived class also counts as being of the class; an unknown name answers
    // false.
    return item && item->metaObject()->inherits(&aClass);
}

bool TQListComponents::ItemIs(int aIndex, const QMetaObject& aClass) const {
    // Unlike Items, an index out of range is answered with false and raises nothing.
    if (aIndex < 0 || aIndex >= Count())
        return false;
    const QObject* item = FItems[std::size_t(aIndex)].data();
    return item && item->metaObject()->inherits(&aClass);
}

// ---------------------------------------------------------------------------------------------
// Export-detail list

TClientDataSet* TQDatasetToExportItem::DataSet() const {
    return FDataSet.data();
}

void TQDatasetToExportItem::SetDataSet(TClientDataSet* dataSet) {
    FDataSet = dataSet;
    // Keeps the command text as it stands at this moment; later changes to the dataset's command
    // do not reach this copy.
    FSQLInicial = dataSet ? Trim(dataSet->CommandText()) : QString();
}

int TQDatasetToExportList::Add(TClientDataSet* aDataset, const QString& aTitulo,
                               TNotifyEvent aOnBeforeExport) {
    // A dataset is listed once. Adding it again returns the existing index and ignores the new
    // title and handler; to change them, delete the entry first.
    const int existing = IndexOf(aDataset);
    if (existing >= 0)
        return existing;
    auto item = std::make_unique<TQDatasetToExportItem>();
    item->Titulo = Trim(aTitulo);
    item->SetDataSet(aDataset);
    item->OnBeforeExport = std::move(aOnBeforeExport);
    FItems.push_back(std::move(item));
    return Count() - 1;
}

int TQDatasetToExportList::IndexOf(const TClientDataSet* aDataset) const {
    for (int i = 0; i < Count(); ++i)
        if (FItems[std::size_t(i)]->DataSet() == aDataset)
            return i;
    return -1;
}

void TQDatasetToExportList::Delete(int index) {
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    FItems.erase(FItems.begin() + index);
}

QStringList TQDatasetToExportList::Titulos(const QStringList& leading) const {
    QStringList titles;
    for (const QString& entry : leading)
        if (!Trim(entry).isEmpty())
            titles << Trim(entry);
    // Blank leading entries were dropped above, but a dataset with a blank title still gets its
    // line. Positions therefore map back to datasets: with two leading titles kept, position 3 is
    // the dataset at index 1.
    for (const auto& item : FItems)
        titles << Trim(item->Titulo);
    return titles;
}

// ---------------------------------------------------------------------------------------------
// TFrmCliAncestro

TFrmCliAncestro::TFrmCliAncestro(QWidget* parent, const QString& name) : TForm(parent, name) {
    SetCaption(QStringLiteral("FrmCliAncestro"));
    QFont f = font();
    f.setFamily(QStringLiteral("Tahoma"));
    setFont(f);
}

TFrmCliAncestro::~TFrmCliAncestro() = default;

// ---- remote functions

int TFrmCliAncestro::ExecRemoteFunction(TDCOMConnection* DCOMConn, const QString& FunctionName,
                                        const Variant& pDataIn, Variant& pDataOut, QString& pStError) {
    // Both outputs are cleared first, so values of an earlier call cannot pass for this one's. The
    // same variable must therefore not serve as input and output here. The TS variants clear just
    // the error text, and leave pDataOut as it was when the call fails before a reply arrives.
    pDataOut = Variant();
    pStError.clear();
    return ExecRemoteFunctionTS(DCOMConn, FunctionName, pDataIn, pDataOut, pStError);
}

int TFrmCliAncestro::ExecRemoteFunctionTS(TDCOMConnection* DCOMConn, const QString& FunctionName,
                                          const Variant& pDataIn, Variant& pDataOut, QString& pStError) {
    // A null connection becomes a null server, which the overload below reports as a failed call
    // with code 1.
    return ExecRemoteFunctionTS(DCOMConn ? DCOMConn->AppServer() : nullptr, FunctionName, pDataIn, pDataOut,
                                pStError);
}

int TFrmCliAncestro::ExecRemoteFunctionTS(IAppServer* Server, const QString& FunctionName,
                                          const Variant& pDataIn, Variant& pDataOut, QString& pStError) {
    // The answer is the server's own code, or 1 when an exception stopped the call. Exceptions end
    // here as text in pStError, so callers test the result and need no handler.
    pStError.clear();
    QString failure;
    try {
        // Request: [function name, the input's elements...]; an input that is no array, or an
        // empty one, sends the name alone.
        const int n = (pDataIn.IsArray() && pDataIn.Count() > 0) ? pDataIn.Count() : 0;
        VariantList request;
        request.reserve(n + 1);
        request << Variant(FunctionName);
        for (int i = 0; i < n; ++i)
            request << pDataIn[i];

        if (!Server)
            throw Exception(QStringLiteral("No hay conexión con el servidor de aplicaciones"));
        Variant reply;
        QString callError;
        const int result =
            CallByName(*Server, QStringLiteral("Generic"), Variant(request), reply, callError).AsInteger();

        // Reply: [error text, results...].
        pDataOut = Variant(VariantList());
        if (reply.IsArray()) {
            // A reply of ["", 10, 20] has high bound 2: element 0 becomes the error text and
            // pDataOut becomes [10, 20]. A reply holding just the text leaves pDataOut an empty
            // array.
            const int h = reply.HighBound();
            if (h >= 0)
                pStError = reply[0].AsString();
            if (h >= 1) {
                VariantList out;
                out.reserve(h);
                for (int i = 1; i <= h; ++i)
                    out << reply[i];
                pDataOut = Variant(out);
            }
        }
        // The text inside the reply wins; the error of the call itself is used when the reply
        // brought none.
        if (Trim(pStError).isEmpty() && !callError.isEmpty())
            pStError = callError;
        return result;
    } catch (const Exception& e) {
        failure = e.Message();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("Error desconocido");
    }
    // A server text read before the exception came is kept; the general message fills in when
    // there is none.
    if (Trim(pStError).isEmpty())
        pStError =
            QStringLiteral("Error al llamar la función remota '%1'\r\nError: %2").arg(FunctionName, failure);
    return 1;
}

// ---- translation

int TFrmCliAncestro::LeerCodigoIdioma(TClientDataSet* pCdsTemporal, const QStringList& lines,
                                      const QString& paramName, const Variant& value) {
    // The dataset is closed before its command changes and again after reading, so the caller can
    // reuse it for the next query. The command is set before the parameter is looked up, because
    // the parameter comes from that text. No row or a null code gives 0, which CargarDiccionarios
    // takes as no language.
    pCdsTemporal->Close();
    pCdsTemporal->SetCommandText(LinesText(lines));
    pCdsTemporal->ParamByName(paramName)->SetValue(value);
    pCdsTemporal->Open();
    int code = 0;
    if (!pCdsTemporal->IsEmpty()) {
        TField* f = pCdsTemporal->FieldByName(QStringLiteral("COD_LANG"));
        if (!f->IsNull())
            code = f->AsInteger();
    }
    pCdsTemporal->Close();
    return code;
}

void TFrmCliAncestro::InicLanguage(TClientDataSet* pCdsTemporal, const QString& gStCodiUsua,
                                   const QString& gStNombProg) {
    if (!pCdsTemporal)
        return;
    // The column is compared upper-cased, so the code is too: a code typed in lower case would
    // otherwise never find its user.
    const int lang = LeerCodigoIdioma(pCdsTemporal,
                                      {QStringLiteral("SELECT COD_LANG"), QStringLiteral("FROM GN_USUAR"),
                                       QStringLiteral("WHERE UPPER(COD_USUA) = :PST_COD_USUA")},
                                      QStringLiteral("PST_COD_USUA"), Variant(AnsiUpperCase(gStCodiUsua)));
    CargarDiccionarios(pCdsTemporal, lang, gStNombProg);
}

void TFrmCliAncestro::InicLanguage(TClientDataSet* pCdsTemporal, qint16 gSmCodEmpr,
                                   const QString& gStNombProg) {
    if (!pCdsTemporal)
        return;
    const int lang = LeerCodigoIdioma(pCdsTemporal,
                                      {QStringLiteral("SELECT COD_LANG"), QStringLiteral("FROM GN_EMPRE"),
                                       QStringLiteral("WHERE UPPER(COD_EMPR) = :PSM_COD_EMPR")},
                                      QStringLiteral("PSM_COD_EMPR"), Variant(int(gSmCodEmpr)));
    CargarDiccionarios(pCdsTemporal, lang, gStNombProg);
}

void TFrmCliAncestro::CargarDiccionarios(TClientDataSet* pCdsTemporal, int pInCodLang,
                                         const QString& pStNombProg) {
    pCdsTemporal->Close();
    pCdsTemporal->SetCommandText(
        LinesText({QStringLiteral("SELECT WES_URLU"), QStringLiteral("FROM GN_WEBSE"),
                   QStringLiteral("WHERE UPPER(TIP_SERV) = :PST_TIP_SERV")}));
    pCdsTemporal->ParamByName(QStringLiteral("PST_TIP_SERV"))->SetAsString(QStringLiteral("EML"));
    pCdsTemporal->Open();
    QString url;
    TField* fUrl = pCdsTemporal->FieldByName(QStringLiteral("WES_URLU"));
    // Takes the first address that is not blank after trimming; the rows after it are not read.
    for (pCdsTemporal->First(); !pCdsTemporal->Eof(); pCdsTemporal->Next()) {
        url = Trim(fUrl->AsString());
        if (!url.isEmpty())
            break;
    }
    pCdsTemporal->Close();

    // Both a positive language code and an address are needed. The test comes after the close, so
    // the temporary dataset is handed back closed on this path too.
    if (pInCodLang <= 0 || url.isEmpty())
        return;

    // A missing or failing service leaves the texts as they are.
    try {
        QObject* shared = SharedTranslator();
        const TTranslationClientFactory& factory = TranslationClientFactory();
        if (!factory)
            return;
        std::unique_ptr<ITranslationClient> client = factory(url);
        if (!client)
            return;
        Variant out;
        QString error;
        if (client->Especificacion(VarArrayOf({Variant(pInCodLang), Variant(pStNombProg)}), out, error) != 0)
            return;
        // The service may answer with an array, whose first element is then the document, or with
        // the document itself.
        const QString document = (out.IsArray() && out.Count() > 0) ? out[0].AsString() : out.AsString();
        if (ITranslator* t = AsTranslator(shared))
            t->SetJsonText(document);
        // No null check is needed in this loop: OwnTranslators returns just the components that
        // AsTranslator accepts.
        for (QObject* own : OwnTranslators())
            AsTranslator(own)->SetJsonText(document);
    } catch (...) {
    }
}

QObject* TFrmCliAncestro::SharedTranslator() {
    return gListComponents ? gListComponents->ItemByName(kSharedTranslatorName) : nullptr;
}

QList<QObject*> TFrmCliAncestro::OwnTranslators() const {
    QList<QObject*> result;
    QObject* shared = SharedTranslator();
    // The shared translator is left out even when this form owns it; otherwise it would be loaded
    // and applied twice.
    for (QObject* c : Components())
        if (c != shared && AsTranslator(c))
            result << c;
    return result;
}

void TFrmCliAncestro::TraducirObjeto(QObject* target) {
    if (!target)
        return;
    // The shared translator goes first, so the form's own translations are applied on top of the
    // shared ones.
    if (ITranslator* t = AsTranslator(SharedTranslator()))
        t->Translate(target);
    for (QObject* own : OwnTranslators())
        AsTranslator(own)->Translate(target);
}

void TFrmCliAncestro::Traducir(TForm* aForm) {
    TraducirObjeto(aForm);
}

void TFrmCliAncestro::Traducir(QObject* aDataModule) {
    TraducirObjeto(aDataModule);
}

// ---- guards and helpers

void TFrmCliAncestro::ValidarDtsState(TDataSet* pDtsValidar) {
    // A null dataset passes, as does one in any state other than edit or insert.
    if (pDtsValidar && (pDtsValidar->State() == dsEdit || pDtsValidar->State() == dsInsert))
        throw TervixException(
            QStringLiteral("Hay cambios pendientes que deben ser aplicados y/o cancelados antes "
                           "de continuar. Valide por favor."));
}

void TFrmCliAncestro::ObtenerDiccParams(TClientDataSet* pDataset, std::unique_ptr<TDiccParams>& pDiccParams) {
    if (!pDataset || pDataset->Params().Count() == 0) {
        // Null tells the caller that there are no parameters; an empty dictionary is not returned.
        pDiccParams.reset();
        return;
    }
    // Filled aside and moved into the caller's pointer at the end, so an exception on the way
    // leaves the earlier dictionary in place.
    auto dicc = std::make_unique<TDiccParams>();
    for (const auto& p : pDataset->Params()) {
        TQParams entry;
        entry.VAL_PARA = p->Value();
        switch (p->DataType()) {
        case TFieldType::ftString:
            entry.TIP_DATO = TipDato::varString;
            break;
        case TFieldType::ftSmallint:
            entry.TIP_DATO = TipDato::varSmallint;
            break;
        case TFieldType::ftInteger:
            entry.TIP_DATO = TipDato::varInteger;
            break;
        case TFieldType::ftBoolean:
            entry.TIP_DATO = TipDato::varBoolean;
            break;
        case TFieldType::ftFloat:
            entry.TIP_DATO = TipDato::varDouble;
            break;
        case TFieldType::ftDate:
        case TFieldType::ftTime:
        case TFieldType::ftDateTime:
            entry.TIP_DATO = TipDato::varDate;
            break;
        default:
            // A type without a code of its own is marked as a plain variant; its value is still
            // passed on.
            entry.TIP_DATO = TipDato::varVariant;
            break;
        }
        dicc->insert(p->Name(), entry);
    }
    pDiccParams = std::move(dicc);
}

int TFrmCliAncestro::InputOptionSelect(const QString& title, const QStringList& options, int defaultIndex,
                                       const QString& groupCaption) {
    // Built at each call and freed afterwards; parented to this form so it shows centred on it.
    auto dlg = std::make_unique<TForm>(this, QStringLiteral("dlgInputSelect"));
    dlg->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    dlg->setSizeGripEnabled(false);
    dlg->SetCaption(Trim(title));
    dlg->setMinimumSize(287, 102);
    int clientWidth = 287;
    int clientHeight = 102;
    const QFontMetrics fm(dlg->font());
    const int captionWidth = fm.horizontalAdvance(dlg->Caption());

    auto* group = new QGroupBox(dlg.get());
    group->setObjectName(QStringLiteral("rdgTipSele"));
    group->setTitle(Trim(groupCaption).isEmpty() ? QStringLiteral("Seleccione una opción")
                                                 : Trim(groupCaption));
    QRect g(8, 8, 185, 24);
    // The box grows to the widest of its title, the dialog caption and the options. The 32 extra
    // pixels leave room beside the text: an option 200 pixels wide makes the box 232, up from 185.
    g.setWidth(std::max(g.width(), fm.horizontalAdvance(group->title()) + 32));
    g.setWidth(std::max(g.width(), captionWidth));

    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(8, fm.height(), 8, 2);
    layout->setSpacing(0);
    auto* buttons = new QButtonGroup(group);
    buttons->setExclusive(true);
    int count = 0;
    for (const QString& option : options) {
        auto* radio = new QRadioButton(Trim(option), group);
        radio->setObjectName(QStringLiteral("rdgTipSele%1").arg(count));
        layout->addWidget(radio);
        // The button's id is the option's position in the list, and this id is what the method
        // returns.
        buttons->addButton(radio, count);
        ++count;
        // Each option gets 28 pixels, so three options make the box 84 high; an empty list keeps
        // the initial 24.
        g.setHeight(28 * count);
        g.setWidth(std::max(g.width(), fm.horizontalAdvance(Trim(option)) + 32));
    }
    group->setGeometry(g);
    if (defaultIndex >= 0 && defaultIndex < count)
        buttons->button(defaultIndex)->setChecked(true);

    auto* ok = new QPushButton(QStringLiteral("Aceptar"), dlg.get());
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setGeometry(g.left() + g.width() + 8, 8, 75, 25);
    ok->setDefault(true);
    ok->setIcon(ok->style()->standardIcon(QStyle::SP_DialogOkButton));
    auto* cancel = new QPushButton(QStringLiteral("Cancelar"), dlg.get());
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setGeometry(ok->x(), ok->y() + ok->height() + 8, 75, 25);
    cancel->setIcon(cancel->style()->standardIcon(QStyle::SP_DialogCancelButton));
    TForm* form = dlg.get();
    Connect(ok, &QPushButton::clicked, form, [form] { form->SetModalResult(mrOk); });
    Connect(cancel, &QPushButton::clicked, form, [form] { form->SetModalResult(mrCancel); });
    QWidget::setTabOrder(group, ok);
    QWidget::setTabOrder(ok, cancel);

    // QRect::bottom lies one pixel inside the rectangle, hence the 1; the 8 is the lower margin.
    // Five options give a box 140 high that starts at 8, so the dialog becomes 156 high.
    clientHeight = std::max(clientHeight, g.bottom() + 1 + 8);
    // The 24 covers three gaps of 8: before the box, between box and buttons, and after the
    // buttons. A box of 185 needs 185 + 75 + 24 = 284, so the minimum of 287 holds.
    clientWidth = std::max(clientWidth, std::max(captionWidth + 64, g.width() + ok->width() + 24));
    dlg->setFixedSize(clientWidth, clientHeight);

    const int answer = dlg->ShowModal();
    // The button group belongs to the dialog, so the choice is read while the dialog still exists.
    // The answer is -1 on cancel, and also when OK is pressed with no option checked, which can
    // happen when defaultIndex is out of range.
    return answer == mrOk ? buttons->checkedId() : -1;
}

QString TFrmCliAncestro::CopyFromTo(const QString& S, const QString& A, const QString& B, bool IncludeAB) {
    // "BOF" and "EOF" stand for the ends of the text and count as empty marks.
    const bool fromStart = A == QLatin1String("BOF");
    const bool toEnd = B == QLatin1String("EOF");
    const QString a = fromStart ? QString() : A;
    const QString b = toEnd ? QString() : B;
    // Positions count from 1, and 0 means not found. For "x[ab]y" with the marks "[" and "]",
    // start is 2 and end is 5: the result is "ab", or "[ab]" with IncludeAB. With "EOF" the end
    // lies one past the last character, so "k=v" cut from "=" gives "v".
    const int start = fromStart ? 1 : Pos(a, S);
    if (start == 0)
        return {};
    // B is looked for after A, so a B that also stands before A does not cut the text short.
    const int end = toEnd ? Length(S) + 1 : PosEx(b, S, start + Length(a));
    if (end == 0)
        return {};
    if (IncludeAB)
        return Copy(S, start, end + Length(b) - start);
    return Copy(S, start + Length(a), end - start - Length(a));
}

void TFrmCliAncestro::ExportarConDetalle_Agregar(TClientDataSet* aDataSet, const QString& aTitulo,
                                                 TNotifyEvent aOnBeforeExport) {
    if (!gDatasetsToExport)
        gDatasetsToExport = std::make_unique<TQDatasetToExportList>();
    gDatasetsToExport->Add(aDataSet, aTitulo, std::move(aOnBeforeExport));
}

void TFrmCliAncestro::ExportarConDetalle_Eliminar(TClientDataSet* aDataSet) {
    if (!gDatasetsToExport)
        return;
    // A dataset that was not added gives -1, on which Delete would raise, so removing it is simply
    // ignored.
    const int i = gDatasetsToExport->IndexOf(aDataSet);
    if (i >= 0)
        gDatasetsToExport->Delete(i);
}

TFrmCliAncestro::TDialogFactory& TFrmCliAncestro::LinkedLibrariesDialogFactory() {
    // One factory serves all forms: assigning through the returned reference installs it, and
    // while it is unset MostrarLibreriasVinculadas shows nothing.
    static TDialogFactory factory;
    return factory;
}

void TFrmCliAncestro::MostrarLibreriasVinculadas(QObject* /*Sender*/) {
    const TDialogFactory& factory = LinkedLibrariesDialogFactory();
    if (!factory)
        return;
    // The pointer owns the dialog, so it is freed when this call ends and does not wait for the
    // form to be destroyed.
    std::unique_ptr<QDialog> dlg(factory(this));
    if (dlg)
        Dialogs().ShowModal(dlg.get());
}

Variant TFrmCliAncestro::ValOfVarArray(const Variant& Value, int ValIndex) {
    return ValOfVarArray(Value, ValIndex, Variant::Null());
}

Variant TFrmCliAncestro::ValOfVarArray(const Variant& Value, int ValIndex, const Variant& DefaultValue) {
    Variant result = Variant::Null();
    if (!DefaultValue.IsEmptyOrNull())
        result = DefaultValue;
    // The default stands in for a value that is no array, an index outside it and an element that
    // is empty or null. With [5, Null] and default 9, index 0 gives 5 while indexes 1 and 2 give
    // 9. An empty default comes back as Null.
    if (Value.IsArray() && ValIndex >= 0 && Value.HighBound() >= ValIndex && !Value[ValIndex].IsEmptyOrNull())
        result = Value[ValIndex];
    return result;
}

void TFrmCliAncestro::CenterControl(QWidget* aControl, QWidget* aParent, bool doVertical) {
    if (!aControl || !aParent)
        return;
    // Each half is rounded down on its own: a parent 101 wide and a control 50 wide give 50 - 25 =
    // 25. The move counts from the control's own parent, so aParent has to be that widget for the
    // result to be centred.
    const int left = aParent->width() / 2 - aControl->width() / 2;
    const int top = doVertical ? aParent->height() / 2 - aControl->height() / 2 : aControl->y();
    aControl->move(left, top);
}

namespace {

// Controls whose children are their own parts (an edit inside a spin box, the viewport of a
// list): they are enabled as one piece.
bool IsLeafControl(const QWidget* w) {
    // QScrollArea is the exception among scrolling widgets: it holds other controls, so the walk
    // goes into it.
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QLabel*>(w) ||
           (qobject_cast<const QAbstractScrollArea*>(w) && !qobject_cast<const QScrollArea*>(w));
}

// Gives a control its colour when it has one of its own: a "Color" property, a panel's colour,
// the base colour of an input control or the background of a group box.
void SetControlColor(QWidget* w, const QColor& color) {
    // The first match wins, and a writable "Color" property comes before the checks by class.
    // Controls that match nothing, such as plain buttons and labels, keep their colours.
    const int idx = w->metaObject()->indexOfProperty("Color");
    if (idx >= 0 && w->metaObject()->property(idx).isWritable()) {
        w->setProperty("Color", color);
        return;
    }
    if (auto* panel = qobject_cast<TPanel*>(w)) {
        panel->SetColor(color);
        return;
    }
    QPalette::ColorRole role;
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w) ||
        qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
        qobject_cast<QAbstractItemView*>(w))
        role = QPalette::Base;
    else if (qobject_cast<QGroupBox*>(w))
        role = QPalette::Window;
    else
        return;
    QPalette p = w->palette();
    p.setColor(role, color);
    w->setPalette(p);
    // A child widget does not normally paint its own background, so without this the new window
    // colour might not show.
    if (role == QPalette::Window)
        w->setAutoFillBackground(true);
}

void PropagateEnableTo(QWidget* control, bool value, const QColor& enabledColor,
                       const QColor& disabledColor) {
    // Children are set one by one, since Qt keeps a child that was disabled explicitly disabled
    // when its parent is enabled again. Undoing a call with false therefore takes a call with
    // true, which also enables children that were disabled beforehand for another reason.
    if (!IsLeafControl(control)) {
        const QList<QWidget*> children = control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (QWidget* child : children) {
            // A dialog or other window parented to the control is not part of its surface and
            // keeps its state.
            if (child->isWindow())
                continue;
            PropagateEnableTo(child, value, enabledColor, disabledColor);
        }
    }
    control->setEnabled(value);
    const QColor& color = value ? enabledColor : disabledColor;
    // An invalid colour means that the control's present colour stays.
    if (color.isValid())
        SetControlColor(control, color);
}

} // namespace

void TFrmCliAncestro::PropagateEnable(QWidget* pControl, bool Value, const QColor& aClEnabled,
                                      const QColor& aClDisabled) {
    if (pControl)
        PropagateEnableTo(pControl, Value, aClEnabled, aClDisabled);
}

void TFrmCliAncestro::PropagateEnable(const QList<QWidget*>& pControls, bool Value, const QColor& aClEnabled,
                                      const QColor& aClDisabled) {
    // Null entries are skipped by the overload for one control.
    for (QWidget* c : pControls)
        PropagateEnable(c, Value, aClEnabled, aClDisabled);
}

void TFrmCliAncestro::SetPageControlTab(QTabWidget* aPageControl, int aPageIndex, bool ActivePageTabVisible,
                                        bool HideTabs) {
    if (!aPageControl)
        return;
    // Qt paints every widget double-buffered, so nothing is needed against flicker.
    if (HideTabs)
        for (int i = 0; i < aPageControl->count(); ++i)
            if (aPageControl->isTabVisible(i))
                aPageControl->setTabVisible(i, false);
    // The page is chosen after the hiding, because Qt moves to another page when the current tab
    // is hidden. An index out of range leaves the page as it is.
    if (aPageIndex >= 0 && aPageIndex < aPageControl->count())
        aPageControl->setCurrentIndex(aPageIndex);
    if (aPageControl->currentIndex() >= 0)
        aPageControl->setTabVisible(aPageControl->currentIndex(), ActivePageTabVisible);
}
