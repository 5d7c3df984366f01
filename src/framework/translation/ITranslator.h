#pragma once

#include "platform/core/Variant.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

// What the base form needs of run-time translation: the translation component that holds one
// dictionary document and translates a form or a data module with it, and the client of the
// translation web service that hands out the document of a language and a program.

// A translation component. The concrete class is also a QObject component (owned by a form, or
// kept in the run-time component list as "QLngDefiTervix"), so forms find it among their
// components with dynamic_cast.
class ITranslator {
public:
    virtual ~ITranslator() = default;

    // The dictionary document (JSON).
    virtual QString JsonText() const = 0;
    virtual void SetJsonText(const QString& text) = 0;
    // Translates the components owned by a form or a data module.
    virtual void Translate(QObject* target) = 0;
};

// The translation web service's client as the base form uses it.
class ITranslationClient {
public:
    virtual ~ITranslationClient() = default;

    // The dictionary document of [language code, program code]: 0 with the document in element 0
    // of `pDataOUT`, or 1 with the failure in `pStError`. Never raises.
    virtual int Especificacion(const Variant& pDataIN, Variant& pDataOUT, QString& pStError) = 0;
};

// Makes the client bound to a service address; unset until the translation client is linked in,
// and then nothing is ever fetched (the texts stay as they are).
using TTranslationClientFactory = std::function<std::unique_ptr<ITranslationClient>(const QString& url)>;

inline TTranslationClientFactory& TranslationClientFactory() {
    static TTranslationClientFactory factory;
    return factory;
}

// Installs the factory (an empty one switches fetching off); answers the previous one.
inline TTranslationClientFactory SetTranslationClientFactory(TTranslationClientFactory factory) {
    return std::exchange(TranslationClientFactory(), std::move(factory));
}

// The translation component behind a component, or nullptr.
inline ITranslator* AsTranslator(QObject* component) {
    return dynamic_cast<ITranslator*>(component);
}
