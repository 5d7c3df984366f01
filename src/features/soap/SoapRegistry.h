#pragma once

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Remotable record types and SOAP client interfaces, kept in a registry by name so that a caller
// can find a type or an interface and bind it to an address. Records write and read their SOAP
// XML form (document/literal, every field optional: an absent field is simply not written).

class TRemotable {
public:
    virtual ~TRemotable() = default;
    virtual const char* ClassName() const = 0;
    // The namespace the record's own fields live in.
    virtual QString NameSpace() const = 0;
    // Writes <element> in `elementNs` with the fields inside.
    virtual void WriteXml(QXmlStreamWriter& w, const QString& element, const QString& elementNs) const = 0;
    // Reads the element the reader stands on (its start) up to its end.
    virtual void ReadXml(QXmlStreamReader& r) = 0;
};

struct TRemotableClass {
    QString unit;      // the unit that registers it
    QString className; // the C++ type
    QString wireName;  // the XML type name
    QString nameSpace;
    std::function<std::unique_ptr<TRemotable>()> create; // empty for enumerations
    QStringList enumNames;                               // enumerations only
};

struct TSoapParam {
    QString name, type;
};

struct TSoapOperation {
    QString name;
    std::vector<TSoapParam> params;
    QString resultName, resultType; // resultName: the operation's name + "Result"
    bool inOut = false;             // the record parameter comes back changed
};

struct TSoapInterface {
    QString name, nameSpace, soapAction; // soapAction holds "%operationName%"
    QString style = QStringLiteral("document");
    QString encoding = QStringLiteral("UTF-8");
    std::vector<TSoapOperation> operations;

    QString SoapActionFor(const QString& operation) const {
        return QString(soapAction).replace(QLatin1String("%operationName%"), operation);
    }
    const TSoapOperation* Operation(const QString& name) const;
};

class TSoapRegistry {
public:
    static TSoapRegistry& Instance();
    void RegisterClass(TRemotableClass c);
    void RegisterInterface(TSoapInterface i);
    // By C++ type name; `unit` picks among same-named types of different units.
    const TRemotableClass* FindClass(const QString& className, const QString& unit = {}) const;
    // By wire name (and namespace when given): the first registered.
    const TRemotableClass* FindWireType(const QString& wireName, const QString& nameSpace = {}) const;
    const TSoapInterface* FindInterface(const QString& name) const;
    const std::vector<TRemotableClass>& Classes() const { return FClasses; }

private:
    std::vector<TRemotableClass> FClasses;
    std::vector<TSoapInterface> FInterfaces;
};

namespace SoapXml {

inline const QString kEnvelopeNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
inline const QString kXsiNs = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");

// A SOAP 1.1 envelope whose body holds <operation xmlns=interface namespace> with `params`.
QByteArray Request(const TSoapInterface& iface, const QString& operation,
                   const std::function<void(QXmlStreamWriter&)>& params);
// Positions the reader on the first element inside the envelope's body; false when there is none.
bool ToBody(QXmlStreamReader& r);

// Field writers and readers used by the records' Visit.
class TWriter {
public:
    TWriter(QXmlStreamWriter& w, QString ns) : w(w), ns(std::move(ns)) {}
    void operator()(const char* name, const std::optional<int>& v) {
        if (v)
            w.writeTextElement(ns, QLatin1String(name), QString::number(*v));
    }
    void operator()(const char* name, const std::optional<qint64>& v) {
        if (v)
            w.writeTextElement(ns, QLatin1String(name), QString::number(*v));
    }
    void operator()(const char* name, const std::optional<QString>& v) {
        if (v)
            w.writeTextElement(ns, QLatin1String(name), *v);
    }
    void operator()(const char* name, const std::optional<QByteArray>& v) {
        if (v)
            w.writeTextElement(ns, QLatin1String(name), QString::fromLatin1(v->toBase64()));
    }
    template <class R> void operator()(const char* name, const std::optional<R>& v) {
        if constexpr (std::is_enum_v<R>) {
            if (v)
                w.writeTextElement(ns, QLatin1String(name), EnumName(*v));
        } else if (v)
            v->WriteXml(w, QLatin1String(name), ns);
    }

private:
    QXmlStreamWriter& w;
    QString ns;
};

// Reads the field named as the current child element; `matched` tells whether one was.
class TReader {
public:
    explicit TReader(QXmlStreamReader& r) : r(r) {}
    bool matched = false;
    void operator()(const char* name, std::optional<int>& v) {
        if (Is(name))
            if (const auto t = Text())
                v = t->toInt();
    }
    void operator()(const char* name, std::optional<qint64>& v) {
        if (Is(name))
            if (const auto t = Text())
                v = t->toLongLong();
    }
    void operator()(const char* name, std::optional<QString>& v) {
        if (Is(name))
            v = Text();
    }
    void operator()(const char* name, std::optional<QByteArray>& v) {
        if (Is(name))
            if (const auto t = Text())
                v = QByteArray::fromBase64(t->toLatin1());
    }
    template <class R> void operator()(const char* name, std::optional<R>& v) {
        if (!Is(name))
            return;
        if constexpr (std::is_enum_v<R>) {
            if (const auto t = Text()) {
                R e{};
                if (EnumFromName(*t, e))
                    v = e;
            }
        } else if (Nil()) {
            r.skipCurrentElement();
        } else {
            v.emplace();
            v->ReadXml(r);
        }
    }

private:
    bool Is(const char* name) {
        if (matched || r.name() != QLatin1String(name))
            return false;
        matched = true;
        return true;
    }
    bool Nil() const { return r.attributes().value(kXsiNs, QLatin1String("nil")) == QLatin1String("true"); }
    std::optional<QString> Text() {
        if (Nil()) {
            r.skipCurrentElement();
            return std::nullopt;
        }
        return r.readElementText();
    }
    QXmlStreamReader& r;
};

// Reads the children of the element the reader stands on into `rec` through its Visit.
template <class T> void ReadFields(QXmlStreamReader& r, T& rec) {
    while (r.readNextStartElement()) {
        TReader reader(r);
        rec.Visit(reader);
        if (!reader.matched)
            r.skipCurrentElement();
    }
}

} // namespace SoapXml

// The TRemotable members of a record type with a Visit(visitor) member.
#define ZEL_REMOTABLE(Type, Ns)                                                                              \
    const char* ClassName() const override {                                                                 \
        return #Type;                                                                                        \
    }                                                                                                        \
    QString NameSpace() const override {                                                                     \
        return Ns;                                                                                           \
    }                                                                                                        \
    void WriteXml(QXmlStreamWriter& w, const QString& element, const QString& elementNs) const override {    \
        w.writeStartElement(elementNs, element);                                                             \
        SoapXml::TWriter writer(w, NameSpace());                                                             \
        const_cast<Type*>(this)->Visit(writer);                                                              \
        w.writeEndElement();                                                                                 \
    }                                                                                                        \
    void ReadXml(QXmlStreamReader& r) override {                                                             \
        SoapXml::ReadFields(r, *this);                                                                       \
    }

// Registers record type T under its C++ name with the given wire name and namespace.
template <class T>
void RegisterRemotable(const QString& unit, const char* className, const char* wireName, const QString& ns) {
    TSoapRegistry::Instance().RegisterClass({unit,
                                             QLatin1String(className),
                                             QLatin1String(wireName),
                                             ns,
                                             [] { return std::make_unique<T>(); },
                                             {}});
}

// An operation: parameters as "name:type" texts; an empty result type means none.
TSoapOperation SoapOperation(const char* name, std::initializer_list<const char*> params,
                             const char* resultType, bool inOut = false);
