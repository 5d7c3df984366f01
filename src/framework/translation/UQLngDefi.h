#pragma once

#include "framework/translation/ITranslator.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// Run-time translation of the texts a form or a data module shows (captions, hints, item lists,
// field labels) from one JSON dictionary document per language and program:
//
//   { "texto":    { "traducciones": [ { "original": "Empleado", "traducido": "Employee" }, ... ] },
//     "etiqueta": { "traducciones": [ ... ] },   keys are the label keys of the `Controles` list
//     "campo":    { "traducciones": [ ... ] } }  keys are field names
//
// Keys are trimmed and upper-cased, translations trimmed; a later entry replaces an earlier one.
// Texts that no dictionary knows stay as they are.

// What a report shows to the translation: the texts of its memos. A report class implements it so
// that the "texto" dictionary reaches its memos.
class ITranslatableReport {
public:
    virtual ~ITranslatableReport() = default;
    virtual int MemoCount() const = 0;
    virtual QString MemoText(int index) const = 0;
    virtual void SetMemoText(int index, const QString& text) = 0;
};

// One translation of a dictionary.
class TQLanguage {
public:
    TQLanguage() = default;
    explicit TQLanguage(const QString& traduccion) : TRA_DUCC(traduccion) {}

    QString TRA_DUCC;

    // The entry as a JSON object {"TRA_DUCC": ...}.
    QJsonObject ToJson() const;
};

// An item of the override collections: only active items take part.
class TQLngCollectionItem {
public:
    virtual ~TQLngCollectionItem() = default;

    bool Activo = true;

    int Index() const { return FIndex; }
    virtual QString DisplayName() const;

protected:
    friend class TQLngOwnedCollection;
    int FIndex = -1;
};

// An ordered collection of items owned by a component.
class TQLngOwnedCollection {
public:
    explicit TQLngOwnedCollection(QObject* owner) : FOwner(owner) {}
    virtual ~TQLngOwnedCollection() = default;
    TQLngOwnedCollection(const TQLngOwnedCollection&) = delete;
    TQLngOwnedCollection& operator=(const TQLngOwnedCollection&) = delete;

    QObject* Owner() const { return FOwner; }
    int Count() const { return int(FItems.size()); }
    // Number of items whose Activo is true.
    int CountActivos() const;
    void Delete(int index);
    void Clear();

protected:
    TQLngCollectionItem* ItemAt(int index) const { return FItems.at(std::size_t(index)).get(); }
    TQLngCollectionItem* InsertItem(int index, std::unique_ptr<TQLngCollectionItem> item);

private:
    void Renumber();
    QObject* FOwner;
    std::vector<std::unique_ptr<TQLngCollectionItem>> FItems;
};

// Per-control override: translates the control through the "etiqueta" dictionary under the key
// `Etiqueta`, and its item list (when `Strings` is not empty) with `Strings` as the keys of the
// items by position.
class TQLngGdControlItem : public TQLngCollectionItem {
public:
    QObject* Control() const { return FControl.data(); }
    // Also sets Etiqueta to the control's name when Etiqueta is blank.
    void SetControl(QObject* control);
    // The control's owner once a control is set.
    QObject* Owner() const { return FControl ? FControl->parent() : nullptr; }

    QString Etiqueta;
    QStringList Strings;

    // Copies only the control of another override item.
    void Assign(const TQLngGdControlItem& source);
    // "Control %d" without a control; the control's name; "%s (%s)" with Etiqueta and the name.
    QString DisplayName() const override;

private:
    QPointer<QObject> FControl;
};

class TQLngGdControlList : public TQLngOwnedCollection {
public:
    using TQLngOwnedCollection::TQLngOwnedCollection;

    TQLngGdControlItem* Add() { return Insert(Count()); }
    TQLngGdControlItem* Insert(int index);
    TQLngGdControlItem* Items(int index) const { return static_cast<TQLngGdControlItem*>(ItemAt(index)); }
};

// The translation component. The master form keeps one shared instance named "QLngDefiTervix";
// forms may own more, which translate after it.
class TQLngDefi : public QObject, public ITranslator {
    Q_OBJECT
public:
    explicit TQLngDefi(QObject* owner = nullptr, const QString& name = {});
    ~TQLngDefi() override;

    // The dictionary document. Writing only stores it; the dictionaries are built from it at the
    // first translation that finds it not blank, and from then on a new text is not read again.
    QString JsonText() const override { return FJsonText; }
    void SetJsonText(const QString& text) override { FJsonText = text; }

    // Translates the components that the form or data module owns, in their order: the passes
    // "texto", "campo" and "etiqueta", each when its dictionary is not empty. A document that is
    // not a dictionary document raises EConvertError and is read again at the next translation.
    void Translate(QObject* target) override;

    TQLngGdControlList& Controles() { return FControles; }
    const TQLngGdControlList& Controles() const { return FControles; }

    // Dictionaries built from the document (upper-case key -> translation).
    bool DiccionariosConstruidos() const { return FBoDiccionarios; }
    const QHash<QString, TQLanguage>& DcTextoPlano() const { return FDcTextoPlano; }
    const QHash<QString, TQLanguage>& DcEtiquetas() const { return FDcEtiquetas; }
    const QHash<QString, TQLanguage>& DcCampos() const { return FDcCampos; }

private:
    enum class TPass { Texto, Campo, Etiqueta };
    void ConstruirDiccionarios();
    void Pasada(const QList<QPointer<QObject>>& components, TPass pass);

    QString FJsonText;
    TQLngGdControlList FControles;
    QHash<QString, TQLanguage> FDcTextoPlano;
    QHash<QString, TQLanguage> FDcEtiquetas;
    QHash<QString, TQLanguage> FDcCampos;
    bool FBoDiccionarios = false;
};
