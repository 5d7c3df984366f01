/*
 * Translates captions, hints, item lists, report memos and field labels of a form or data module
 * with dictionaries read from a JSON document. Translate parses the document when needed, gathers
 * the target's descendants once with Traducibles and runs Pasada for each dictionary that has
 * entries: by current text, by field name, then by label key for the controls listed in
 * FControles. The Leer and Escribir functions hide the differences between component classes, and
 * each pair must agree on the property it handles. Stored keys and lookups both go through Clave,
 * so they match regardless of case and outer blanks.
 */
#include "framework/translation/UQLngDefi.h"

#include "framework/controls/QPField.h"
#include "framework/controls/QsFecha.h"
#include "framework/data/USProvider.h"
#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "platform/data/Component.h"
#include "platform/data/DataSource.h"
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBNavigator.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLabel>
#include <QListWidget>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextDocument>

#include <algorithm>

// ---- TQLanguage and the override collections

QJsonObject TQLanguage::ToJson() const {
    return QJsonObject{{QStringLiteral("TRA_DUCC"), TRA_DUCC}};
}

QString TQLngCollectionItem::DisplayName() const {
    return QString();
}

int TQLngOwnedCollection::CountActivos() const {
    return int(std::count_if(FItems.begin(), FItems.end(), [](const auto& i) { return i->Activo; }));
}

// Takes ownership of the item, which must not be null, and returns a pointer that is good until
// the item is deleted or the list cleared. An index out of range is moved to the nearest end: in a
// list of three, 10 appends and -1 inserts at the front.
TQLngCollectionItem* TQLngOwnedCollection::InsertItem(int index, std::unique_ptr<TQLngCollectionItem> item) {
    index = std::clamp(index, 0, Count());
    TQLngCollectionItem* raw = item.get();
    FItems.insert(FItems.begin() + index, std::move(item));
    Renumber();
    return raw;
}

// Unlike InsertItem, an index out of range raises instead of being adjusted.
void TQLngOwnedCollection::Delete(int index) {
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    FItems.erase(FItems.begin() + index);
    Renumber();
}

void TQLngOwnedCollection::Clear() {
    FItems.clear();
}

// Restores the rule that an item's FIndex equals its position, so it must follow every insertion
// or removal that shifts items.
void TQLngOwnedCollection::Renumber() {
    for (std::size_t i = 0; i < FItems.size(); ++i)
        FItems[i]->FIndex = int(i);
}

// The control's name serves as label key only while Etiqueta is blank; a key that was already set
// survives a change of control, and a null control leaves it alone.
void TQLngGdControlItem::SetControl(QObject* control) {
    FControl = control;
    if (control && Trim(Etiqueta).isEmpty())
        Etiqueta = control->objectName();
}

void TQLngGdControlItem::Assign(const TQLngGdControlItem& source) {
    SetControl(source.Control());
}

// Gives "Control 2" without a control, "TOTAL (lblTotal)" with a label key, and just "lblTotal"
// when the key is blank.
QString TQLngGdControlItem::DisplayName() const {
    if (!FControl)
        return QStringLiteral("Control %1").arg(Index());
    if (!Trim(Etiqueta).isEmpty())
        return QStringLiteral("%1 (%2)").arg(Etiqueta, FControl->objectName());
    return FControl->objectName();
}

TQLngGdControlItem* TQLngGdControlList::Insert(int index) {
    // The cast is valid because InsertItem returns the very item created here.
    return static_cast<TQLngGdControlItem*>(InsertItem(index, std::make_unique<TQLngGdControlItem>()));
}

// ---- what the passes read and write of a component

namespace {

// The one normal form of keys: " Nombre " and "NOMBRE" both become "NOMBRE". Dictionary entries
// and searches must both use it or they would not meet.
QString Clave(const QString& text) {
    return AnsiUpperCase(Trim(text));
}

// The tab widget and index of a tab page (the page's caption is its tab's text).
QTabWidget* PestanaDe(QObject* c, int& index) {
    // QTabWidget keeps its pages in an internal QStackedWidget, so the tab widget is the page's
    // grandparent. A child of the stack that is not a page has index -1 and is answered with
    // nullptr.
    auto* w = qobject_cast<QWidget*>(c);
    auto* pila = w ? qobject_cast<QStackedWidget*>(w->parentWidget()) : nullptr;
    auto* tabs = pila ? qobject_cast<QTabWidget*>(pila->parentWidget()) : nullptr;
    index = tabs ? tabs->indexOf(w) : -1;
    return index >= 0 ? tabs : nullptr;
}

// The caption of the components that show one. A data label shows its field's value, not a
// caption, so it has none.
bool LeerCaption(QObject* c, QString& out) {
    // Tab pages come first because a page can itself be a group box or a panel, and the tab's text
    // is what counts as its caption. When the answer is false the component has no caption to
    // translate and out is left untouched.
    int tab = -1;
    if (QTabWidget* tabs = PestanaDe(c, tab))
        return out = tabs->tabText(tab), true;
    if (qobject_cast<TDBText*>(c))
        return false;
    if (auto* l = qobject_cast<QLabel*>(c))
        return out = l->text(), true;
    if (auto* b = qobject_cast<QAbstractButton*>(c))
        return out = b->text(), true;
    if (auto* g = qobject_cast<QGroupBox*>(c))
        return out = g->title(), true;
    if (auto* a = qobject_cast<QAction*>(c))
        return out = a->text(), true;
    if (auto* p = qobject_cast<TPanel*>(c))
        return out = p->Caption(), true;
    // A plain child widget has a window title that nobody sees, so only real windows count.
    if (auto* w = qobject_cast<QWidget*>(c); w && w->isWindow())
        return out = w->windowTitle(), true;
    return false;
}

void EscribirCaption(QObject* c, const QString& text) {
    // Called after LeerCaption has succeeded or for a label, so the last branch is reached only by
    // windows. The menu item test precedes the button and action tests so that a menu item's
    // caption goes through its own setter.
    int tab = -1;
    if (QTabWidget* tabs = PestanaDe(c, tab))
        tabs->setTabText(tab, text);
    else if (auto* l = qobject_cast<QLabel*>(c)) {
        // A plain caption stays plain even when its translation looks like markup.
        if (l->textFormat() == Qt::AutoText && !Qt::mightBeRichText(l->text()))
            l->setTextFormat(Qt::PlainText);
        l->setText(text);
    } else if (auto* m = dynamic_cast<TMenuItem*>(c))
        m->SetCaption(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(c))
        b->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(c))
        g->setTitle(text);
    else if (auto* a = qobject_cast<QAction*>(c))
        a->setText(text);
    else if (auto* p = qobject_cast<TPanel*>(c))
        p->SetCaption(text);
    else if (auto* w = qobject_cast<QWidget*>(c))
        w->setWindowTitle(text);
}

bool LeerHint(QObject* c, QString& out) {
    if (auto* m = dynamic_cast<TMenuItem*>(c))
        return out = m->Hint(), true;
    // Qt answers the action's text when no tooltip was set, so this can return the caption,
    // already translated if the caption was handled before.
    if (auto* a = qobject_cast<QAction*>(c))
        return out = a->toolTip(), true;
    if (qobject_cast<QWidget*>(c))
        return out = ControlHint(c), true;
    return false;
}

void EscribirHint(QObject* c, const QString& text) {
    if (auto* m = dynamic_cast<TMenuItem*>(c))
        m->SetHint(text);
    else if (auto* a = qobject_cast<QAction*>(c))
        a->setToolTip(text);
    else
        SetControlHint(c, text);
}

// The item list of a component: combo and list boxes, or a published string-list property
// "Items" or else "Titulos".
bool LeerItems(QObject* c, QStringList& out) {
    // Fills out with a copy of the texts, so later writes to the component do not change the list
    // being worked from. EscribirItem must try the same sources in the same order, or an index
    // would point into another list.
    if (auto* cb = qobject_cast<QComboBox*>(c)) {
        out.clear();
        for (int i = 0; i < cb->count(); ++i)
            out << cb->itemText(i);
        return true;
    }
    if (auto* lw = qobject_cast<QListWidget*>(c)) {
        out.clear();
        for (int i = 0; i < lw->count(); ++i)
            out << lw->item(i)->text();
        return true;
    }
    if (auto* rg = qobject_cast<TDBRadioGroup*>(c))
        return out = rg->Items(), true;
    for (const char* name : {"Items", "Titulos"}) {
        const QVariant v = c->property(name);
        // The property must hold exactly a QStringList; one of another type under the same name is
        // passed over.
        if (v.isValid() && v.metaType() == QMetaType::fromType<QStringList>())
            return out = v.toStringList(), true;
    }
    return false;
}

// The index must lie within the list that LeerItems returned, as nothing here checks it.
void EscribirItem(QObject* c, int i, const QString& text) {
    if (auto* cb = qobject_cast<QComboBox*>(c))
        cb->setItemText(i, text);
    else if (auto* lw = qobject_cast<QListWidget*>(c))
        lw->item(i)->setText(text);
    else if (auto* rg = qobject_cast<TDBRadioGroup*>(c)) {
        // Single items cannot be set on this control, so the whole list is read, changed and set
        // again. This may rebuild its buttons, which is why the passes hold their components
        // through QPointer.
        QStringList items = rg->Items();
        items[i] = text;
        rg->SetItems(items);
    } else
        for (const char* name : {"Items", "Titulos"}) {
            const QVariant v = c->property(name);
            if (v.isValid() && v.metaType() == QMetaType::fromType<QStringList>()) {
                QStringList items = v.toStringList();
                items[i] = text;
                c->setProperty(name, items);
                return;
            }
        }
}

bool LeerItemIndex(QObject* c, int& out) {
    if (auto* cb = qobject_cast<QComboBox*>(c))
        return out = cb->currentIndex(), true;
    if (auto* lw = qobject_cast<QListWidget*>(c))
        return out = lw->currentRow(), true;
    // Other components, the radio group among them, are reached through an "ItemIndex" property if
    // they have one.
    const QVariant v = c->property("ItemIndex");
    if (v.isValid())
        return out = v.toInt(), true;
    return false;
}

void EscribirItemIndex(QObject* c, int index) {
    if (auto* cb = qobject_cast<QComboBox*>(c))
        cb->setCurrentIndex(index);
    else if (auto* lw = qobject_cast<QListWidget*>(c))
        lw->setCurrentRow(index);
    else
        c->setProperty("ItemIndex", index);
}

// Answers true as soon as the class matches, even when its data source is null, so the chain in
// FuenteDe stops at the first fitting class.
template <class T> bool FuenteSi(QObject* c, TDataSource*& out) {
    if (auto* x = dynamic_cast<T*>(c))
        return out = x->DataSource(), true;
    return false;
}

TDataSource* FuenteDe(QObject* c) {
    TDataSource* s = nullptr;
    // The chain is run for its effect on s; its result is not needed, as s stays null when no
    // class fits.
    FuenteSi<TDBEdit>(c, s) || FuenteSi<TDBMemo>(c, s) || FuenteSi<TDBCheckBox>(c, s) ||
        FuenteSi<TDBComboBox>(c, s) || FuenteSi<TDBRadioGroup>(c, s) || FuenteSi<TDBText>(c, s) ||
        FuenteSi<TDBGrid>(c, s) || FuenteSi<TDBNavigator>(c, s) || FuenteSi<TQsFecha>(c, s);
    return s;
}

// The dataset of a component: its DataSet, or else the dataset of its DataSource.
TDataSet* DatasetDe(QObject* c) {
    if (auto* s = qobject_cast<TDataSource*>(c))
        return s->DataSet();
    if (auto* p = dynamic_cast<TQPField*>(c))
        return p->DataSet();
    if (TDataSource* s = FuenteDe(c))
        return s->DataSet();
    return nullptr;
}

// The DataField of a data-aware control, or nothing.
bool LeerDataField(QObject* c, QString& out) {
    if (!c)
        return false;
    if (auto* x = dynamic_cast<TDBEdit*>(c))
        return out = x->DataField(), true;
    if (auto* x = dynamic_cast<TDBMemo*>(c))
        return out = x->DataField(), true;
    if (auto* x = dynamic_cast<TDBCheckBox*>(c))
        return out = x->DataField(), true;
    if (auto* x = dynamic_cast<TDBComboBox*>(c))
        return out = x->DataField(), true;
    if (auto* x = dynamic_cast<TDBRadioGroup*>(c))
        return out = x->DataField(), true;
    if (auto* x = dynamic_cast<TDBText*>(c))
        return out = x->DataField(), true;
    return false;
}

// What a pass visits: the target's components (its named objects) and, in their places, the
// unnamed labels, buttons, group boxes and tab pages that forms create without a name, nearest
// level first, each level in creation order.
QList<QPointer<QObject>> Traducibles(const QObject* target) {
    // Weak pointers, because writing to one component may destroy others that are still in the
    // list.
    QList<QPointer<QObject>> out;
    QList<QObject*> nivel = target->children();
    while (!nivel.isEmpty()) {
        QList<QObject*> siguiente;
        // Walks level by level: a target with children A and B, where A holds A1, gives A, B, A1.
        // The children of objects left out are still visited, while the target itself is not part
        // of the list.
        for (QObject* o : nivel) {
            int tab = -1;
            if (!o->objectName().isEmpty() || qobject_cast<QLabel*>(o) || qobject_cast<QAbstractButton*>(o) ||
                qobject_cast<QGroupBox*>(o) || PestanaDe(o, tab))
                out.append(o);
            siguiente.append(o->children());
        }
        nivel = std::move(siguiente);
    }
    return out;
}

// Expects a member such as "texto" holding an object whose "traducciones" list has entries like
// original "Nombre" and traducido "Name". A missing member gives an empty dictionary, which makes
// Translate skip that pass, but a member of the wrong shape raises.
QHash<QString, TQLanguage> ConstruirDiccionario(const QJsonObject& root, const QString& member) {
    QHash<QString, TQLanguage> dict;
    if (!root.contains(member))
        return dict;
    const QJsonValue kind = root.value(member);
    if (!kind.isObject() || !kind.toObject().value(QStringLiteral("traducciones")).isArray())
        throw EConvertError(
            QStringLiteral("El diccionario \"%1\" no tiene la lista \"traducciones\".").arg(member));
    for (const QJsonValue& entry : kind.toObject().value(QStringLiteral("traducciones")).toArray()) {
        if (!entry.isObject())
            throw EConvertError(
                QStringLiteral("Una traducción del diccionario \"%1\" no es un objeto.").arg(member));
        const QJsonObject e = entry.toObject();
        // A repeated key replaces the earlier one, so with "Nombre" and then "NOMBRE" the second
        // translation is kept.
        dict.insert(Clave(e.value(QStringLiteral("original")).toString()),
                    TQLanguage(Trim(e.value(QStringLiteral("traducido")).toString())));
    }
    return dict;
}

} // namespace

// ---- TQLngDefi

TQLngDefi::TQLngDefi(QObject* owner, const QString& name) : QObject(owner), FControles(this) {
    setObjectName(name);
}

TQLngDefi::~TQLngDefi() = default;

void TQLngDefi::ConstruirDiccionarios() {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(FJsonText.toUtf8(), &error);
    // A document that parses but whose root is an array is refused as well, with its own message
    // because the parser reports no error for it.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw EConvertError(QStringLiteral("El documento de traducción no es un documento JSON válido: %1")
                                .arg(error.error != QJsonParseError::NoError
                                         ? error.errorString()
                                         : QStringLiteral("se esperaba un objeto")));
    const QJsonObject root = doc.object();
    // Built aside, so that a failure leaves the component as it was.
    auto texto = ConstruirDiccionario(root, QStringLiteral("texto"));
    auto etiqueta = ConstruirDiccionario(root, QStringLiteral("etiqueta"));
    auto campo = ConstruirDiccionario(root, QStringLiteral("campo"));
    FDcTextoPlano = std::move(texto);
    FDcEtiquetas = std::move(etiqueta);
    FDcCampos = std::move(campo);
    // Set last, so after a failed parse the next Translate tries the document again.
    FBoDiccionarios = true;
}

// Does nothing without a target or a document. A malformed document raises before any component is
// touched.
void TQLngDefi::Translate(QObject* target) {
    if (!target || Trim(FJsonText).isEmpty())
        return;
    if (!FBoDiccionarios)
        ConstruirDiccionarios();
    // Collected once and shared by the passes. The text pass must run first, since it searches by
    // the texts currently shown and the other two replace them. Later passes overwrite earlier
    // ones: a label that the text pass turned into "Name" can still get a more specific text from
    // the field pass.
    const QList<QPointer<QObject>> components = Traducibles(target);
    if (!FDcTextoPlano.isEmpty())
        Pasada(components, TPass::Texto);
    if (!FDcCampos.isEmpty())
        Pasada(components, TPass::Campo);
    if (!FDcEtiquetas.isEmpty())
        Pasada(components, TPass::Etiqueta);
}

void TQLngDefi::Pasada(const QList<QPointer<QObject>>& components, TPass pass) {
    const QHash<QString, TQLanguage>& dict = pass == TPass::Texto   ? FDcTextoPlano
                                             : pass == TPass::Campo ? FDcCampos
                                                                    : FDcEtiquetas;
    // Normalizes the key itself, so callers may pass raw text. On a miss the output is left alone
    // and the component keeps what it shows.
    auto buscar = [&dict](const QString& key, QString& out) {
        const auto it = dict.constFind(Clave(key));
        if (it == dict.constEnd())
            return false;
        out = it->TRA_DUCC;
        return true;
    };

    // Outlives a single component, so each pass must set or clear it before searching with it.
    QString clave;
    for (QObject* c : components) {
        // Translating a control may rebuild the pieces it is made of (a radio group's buttons).
        if (!c)
            continue;
        // The key for the item at each position: the item texts themselves in the text pass, the
        // listed control's Strings in the label pass.
        QStringList clavesItems;
        bool conOverride = false;
        if (pass == TPass::Etiqueta) {
            // Only the controls listed in Controles are translated by label key: a key never
            // passes on to the next component.
            clave.clear();
            // Several active entries may name the same control; the last one decides the label
            // key, and the last with any non-blank Strings decides the item keys.
            for (int i = 0; i < FControles.Count(); ++i) {
                TQLngGdControlItem* item = FControles.Items(i);
                if (!item->Activo || item->Control() != c)
                    continue;
                conOverride = true;
                clave = Trim(item->Etiqueta);
                if (!Trim(item->Strings.join(QStringLiteral("\r\n"))).isEmpty())
                    clavesItems = item->Strings;
            }
        }

        // The field pass leaves captions, hints and items alone here; it changes field labels
        // further down and the captions of the labels tied to them.
        if (pass != TPass::Campo) {
            QString traduccion;
            QString texto;
            // Caption, then hint.
            for (int paso = 0; paso < 2; ++paso) {
                // In the text pass, caption and hint are each searched by their own text. In the
                // label pass both compete for one key.
                const bool tiene = paso == 0 ? LeerCaption(c, texto) : LeerHint(c, texto);
                if (!tiene)
                    continue;
                if (pass == TPass::Texto)
                    clave = Trim(texto);
                if (!Trim(clave).isEmpty() && buscar(clave, traduccion)) {
                    // In the label pass the key is used up by the first of the two that takes it,
                    // so a control with a translated caption does not get the same text as its
                    // hint.
                    paso == 0 ? EscribirCaption(c, traduccion) : EscribirHint(c, traduccion);
                    if (pass == TPass::Etiqueta)
                        clave.clear();
                }
            }

            // Items, keeping the selected one.
            try {
                QStringList actuales;
                if (LeerItems(c, actuales)) {
                    if (pass == TPass::Texto)
                        clavesItems = actuales;
                    if (!clavesItems.isEmpty()) {
                        int indice = -1;
                        const bool conIndice = LeerItemIndex(c, indice);
                        // Only positions present in both lists are handled: with four items and
                        // three keys the fourth item stays as it is, and surplus keys are ignored.
                        const int n = int(std::min(actuales.size(), clavesItems.size()));
                        for (int i = 0; i < n; ++i)
                            if (buscar(clavesItems.at(i), traduccion))
                                EscribirItem(c, i, traduccion);
                        // Rewriting items can move the selection, so it is read again and put back
                        // only if it changed, which avoids a needless selection change.
                        int ahora = -1;
                        if (conIndice && LeerItemIndex(c, ahora) && ahora != indice)
                            EscribirItemIndex(c, indice);
                    }
                }
            } catch (...) {
                // An item list that cannot be translated stays as it is.
            }
        }

        // Report memos, by their text.
        if (pass == TPass::Texto)
            if (auto* report = dynamic_cast<ITranslatableReport*>(c))
                for (int i = 0; i < report->MemoCount(); ++i) {
                    // Memos are matched by their whole text, and blank ones are skipped before the
                    // search.
                    const QString texto = report->MemoText(i);
                    QString traduccion;
                    if (!Trim(texto).isEmpty() && buscar(texto, traduccion))
                        report->SetMemoText(i, traduccion);
                }

        // Field labels of the component's dataset; a provider's dataset is not its own.
        if (qobject_cast<SProvider*>(c))
            continue;
        TDataSet* ds = DatasetDe(c);
        if (!ds)
            continue;
        QString campoPropio;
        if (pass == TPass::Etiqueta) {
            // By label key only the field the listed control shows is renamed.
            if (!conOverride || !LeerDataField(c, campoPropio) || Trim(clave).isEmpty())
                continue;
        }
        // Controls that share a dataset bring its fields round once for each control. In the field
        // pass this is harmless, because the key is the field's name, which a translation does not
        // alter.
        for (TField* f : ds->Fields()) {
            if (pass == TPass::Etiqueta && Clave(f->FieldName()) != Clave(campoPropio))
                continue;
            if (pass == TPass::Texto)
                clave = Trim(f->DisplayLabel());
            else if (pass == TPass::Campo)
                clave = Clave(f->FieldName());
            // A field without a match keeps its label, and so do the labels tied to it.
            QString traduccion;
            if (Trim(clave).isEmpty() || !buscar(clave, traduccion))
                continue;
            f->SetDisplayLabel(traduccion);
            if (pass != TPass::Campo)
                continue;
            // Labels of the target whose focus control shows this field.
            for (QObject* o : components) {
                // The list is walked again from the start, so a component destroyed earlier in the
                // pass shows up here as null and is skipped. Data labels are skipped because their
                // text is the field's value.
                auto* label = o ? qobject_cast<QLabel*>(o) : nullptr;
                if (!label || qobject_cast<TDBText*>(o))
                    continue;
                // A label belongs to the field if its buddy edits that field: one reading
                // "Nombre:" whose buddy is bound to NOMBRE gets the translation of NOMBRE as its
                // whole text, without the old colon. A label without a buddy is left alone.
                QString df;
                if (LeerDataField(label->buddy(), df) && Clave(df) == Clave(f->FieldName()))
                    EscribirCaption(label, traduccion);
            }
        }
    }
}
