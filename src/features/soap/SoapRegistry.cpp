/*
 * Keeps the process-wide list of SOAP types and interfaces, and builds request envelopes and finds
 * the content of replies. Registrars append entries during static initialisation, and lookups then
 * scan in order of registration, so the first match wins. The finders return pointers into the
 * registry's vectors; a later registration may move the elements and leave such pointers dangling.
 * Nothing here sends a request.
 */
#include "features/soap/SoapRegistry.h"

// The name must match exactly. The pointer is valid only as long as this interface object and its
// operations vector stay unchanged.
const TSoapOperation* TSoapInterface::Operation(const QString& name) const {
    for (const TSoapOperation& o : operations)
        if (o.name == name)
            return &o;
    return nullptr;
}

// A local static is built on the first call, so registrars run by static initialisers in other
// sources can use it whatever their order.
TSoapRegistry& TSoapRegistry::Instance() {
    static TSoapRegistry registry;
    return registry;
}

// Duplicates are not refused: a second entry of the same name stays behind the first, and only a
// search by another key can reach it.
void TSoapRegistry::RegisterClass(TRemotableClass c) {
    FClasses.push_back(std::move(c));
}

void TSoapRegistry::RegisterInterface(TSoapInterface i) {
    FInterfaces.push_back(std::move(i));
}

// An empty unit matches each unit, so for a class name registered by two units the result depends
// on which one registered first.
const TRemotableClass* TSoapRegistry::FindClass(const QString& className, const QString& unit) const {
    for (const TRemotableClass& c : FClasses)
        if (c.className == className && (unit.isEmpty() || c.unit == unit))
            return &c;
    return nullptr;
}

const TRemotableClass* TSoapRegistry::FindWireType(const QString& wireName, const QString& nameSpace) const {
    for (const TRemotableClass& c : FClasses)
        if (c.wireName == wireName && (nameSpace.isEmpty() || c.nameSpace == nameSpace))
            return &c;
    return nullptr;
}

const TSoapInterface* TSoapRegistry::FindInterface(const QString& name) const {
    for (const TSoapInterface& i : FInterfaces)
        if (i.name == name)
            return &i;
    return nullptr;
}

namespace SoapXml {

// The params callback writes its elements inside the open operation element and must close those
// it opens. An empty callback is allowed and gives an operation without parameters.
QByteArray Request(const TSoapInterface& iface, const QString& operation,
                   const std::function<void(QXmlStreamWriter&)>& params) {
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    // Declared before a start tag is open, so both prefixes are held back and land on Envelope.
    w.writeNamespace(kEnvelopeNs, QStringLiteral("soap"));
    w.writeNamespace(kXsiNs, QStringLiteral("xsi"));
    w.writeStartElement(kEnvelopeNs, QStringLiteral("Envelope"));
    w.writeStartElement(kEnvelopeNs, QStringLiteral("Body"));
    w.writeDefaultNamespace(iface.nameSpace);
    w.writeStartElement(iface.nameSpace, operation);
    if (params)
        params(w);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// Entering Envelope without skipping it makes the next read return its children. A Header is
// skipped whole, and Body leads to its first child, for which the result is true. An empty Body,
// or an envelope in another namespace, gives false.
bool ToBody(QXmlStreamReader& r) {
    while (r.readNextStartElement()) {
        if (r.namespaceUri() == kEnvelopeNs && r.name() == QLatin1String("Envelope"))
            continue;
        if (r.namespaceUri() == kEnvelopeNs && r.name() == QLatin1String("Body"))
            return r.readNextStartElement();
        r.skipCurrentElement();
    }
    return false;
}

} // namespace SoapXml

TSoapOperation SoapOperation(const char* name, std::initializer_list<const char*> params,
                             const char* resultType, bool inOut) {
    TSoapOperation op;
    op.name = QLatin1String(name);
    for (const char* p : params) {
        const QString t = QLatin1String(p);
        // "CONN:string" splits into CONN and string. A text without a colon gives -1, and then
        // both name and type become the whole text.
        const int colon = t.indexOf(QLatin1Char(':'));
        op.params.push_back({t.left(colon), t.mid(colon + 1)});
    }
    op.resultType = QLatin1String(resultType);
    // An operation with no result type keeps resultName empty too; otherwise "IsServiceOnline"
    // gives "IsServiceOnlineResult".
    if (!op.resultType.isEmpty())
        op.resultName = op.name + QStringLiteral("Result");
    op.inOut = inOut;
    return op;
}
