/*
 * Performs the translation service's operations as SOAP calls over HTTP and turns the XML answers
 * into C++ values. GetIQWsOxlem sets up a THTTPRIO and wraps it in a TQWsOxlem, whose operations
 * each give Llamar a lambda that writes their request members. Llamar builds the envelope, posts
 * it, waits in a local event loop, parses the body into a tree of TNodo and returns a copy of the
 * response element, from which the Leer functions fill the response struct. Failures leave as
 * exceptions. The THTTPRIO is read again at each call, so changes to its address or timeout affect
 * the next one.
 */
#include "framework/translation/SQWsOxlem.h"

#include "platform/core/Exceptions.h"

#include <QDateTime>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <vector>

namespace {

// Written on the request and also demanded of the answer's Envelope, so an envelope in another
// namespace, such as that of SOAP 1.2, is not accepted.
const QString kSoapEnvNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString kXsiNs = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
const QString kXsdNs = QStringLiteral("http://www.w3.org/2001/XMLSchema");

// ---- a small element tree of the answer

struct TNodo {
    // The name is the local one, without prefix, and the text joins only the character data
    // directly inside this element, not that of its children.
    QString ns, name, text;
    QXmlStreamAttributes attributes;
    QXmlStreamNamespaceDeclarations scope; // declarations in effect at this element
    std::vector<TNodo> children;

    // Finds the first child by local name and ignores its namespace. The pointer leads into this
    // node's own storage, so it is good only while the tree lives and is not changed.
    const TNodo* Hijo(const QString& local) const {
        for (const TNodo& c : children)
            if (c.name == local)
                return &c;
        return nullptr;
    }
    // Takes the first match, which is the innermost declaration because LeerArbol puts an
    // element's own declarations ahead of the inherited ones. An undeclared prefix gives an empty
    // string.
    QString NsDe(const QString& prefix) const {
        for (const auto& d : scope)
            if (d.prefix() == prefix)
                return d.namespaceUri().toString();
        return {};
    }
};

// The returned root is a nameless node above the document element, so callers reach the Envelope
// with Hijo. The two stacks hold the open elements and the namespace declarations in force for
// each; both start with an entry for the root, so back() is valid when the first element arrives.
TNodo LeerArbol(const QByteArray& xml) {
    QXmlStreamReader r(xml);
    TNodo root;
    std::vector<TNodo*> pila{&root};
    std::vector<QXmlStreamNamespaceDeclarations> ambitos{{}};
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            TNodo n;
            n.ns = r.namespaceUri().toString();
            n.name = r.name().toString();
            n.attributes = r.attributes();
            n.scope = ambitos.back();
            for (const auto& d : r.namespaceDeclarations())
                n.scope.prepend(d);
            // Growing this vector may move the earlier siblings, but those are closed and no
            // longer on the stack. An open element is the last child of its parent, and the parent
            // gains no other child until it closes, so the stacked pointers hold.
            pila.back()->children.push_back(std::move(n));
            pila.push_back(&pila.back()->children.back());
            ambitos.push_back(pila.back()->scope);
        } else if (r.isCharacters()) {
            // Text may come in several pieces, for example around a comment, so it is appended
            // rather than assigned.
            pila.back()->text += r.text();
        } else if (r.isEndElement()) {
            pila.pop_back();
            ambitos.pop_back();
        }
    }
    // The loop also ends at a parse error, so the partial tree must not be used before this check.
    if (r.hasError())
        throw Exception(QStringLiteral("La respuesta del servicio no es un documento XML válido: %1")
                            .arg(r.errorString()));
    return root;
}

// ---- values of ArrayOfanyType

void EscribirArreglo(QXmlStreamWriter& w, const QString& member, const ArrayOfanyType& a) {
    w.writeStartElement(QString::fromLatin1(oxlem::kServiceNs), member);
    for (const Variant& v : a.Items) {
        w.writeStartElement(QString::fromLatin1(oxlem::kArraysNs), QStringLiteral("anyType"));
        // Stays empty for Empty and Null values, which are sent as a nil element without type or
        // text. An empty string differs from them: it goes out typed as a string with no content.
        QString tipo;
        QString texto;
        switch (v.VarType()) {
        case TVarType::Empty:
        case TVarType::Null:
            w.writeAttribute(kXsiNs, QStringLiteral("nil"), QStringLiteral("true"));
            break;
        case TVarType::Boolean:
            tipo = QStringLiteral("boolean");
            texto = v.AsBoolean() ? QStringLiteral("true") : QStringLiteral("false");
            break;
        case TVarType::Integer:
            tipo = QStringLiteral("int");
            texto = QString::number(v.AsInteger());
            break;
        case TVarType::Int64:
            tipo = QStringLiteral("long");
            texto = QString::number(v.AsInt64());
            break;
        case TVarType::Double:
        case TVarType::Currency:
            tipo = QStringLiteral("double");
            // Seventeen significant digits are enough to get the same double back; 0.1 is sent as
            // 0.10000000000000001.
            texto = QString::number(v.AsFloat(), 'g', 17);
            break;
        case TVarType::Date:
            tipo = QStringLiteral("dateTime");
            // Written with milliseconds and without any zone offset.
            texto = v.ToQVariant().toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
            break;
        case TVarType::Bytes:
            tipo = QStringLiteral("base64Binary");
            texto = QString::fromLatin1(v.AsBytes().toBase64());
            break;
        case TVarType::String:
        case TVarType::Array:
            tipo = QStringLiteral("string");
            // A nested array is not sent as elements of its own; it goes as the single text that
            // AsString gives.
            texto = v.AsString();
            break;
        }
        if (!tipo.isEmpty()) {
            // The "xs" prefix sits inside an attribute value, where the writer cannot supply it,
            // so it must match the prefix Llamar declares on the envelope. The attribute has to
            // precede the text, which closes the start tag.
            w.writeAttribute(kXsiNs, QStringLiteral("type"), QStringLiteral("xs:") + tipo);
            w.writeCharacters(texto);
        }
        w.writeEndElement();
    }
    w.writeEndElement();
}

ArrayOfanyType LeerArreglo(const TNodo& n) {
    ArrayOfanyType a;
    for (const TNodo& item : n.children) {
        if (item.name != QLatin1String("anyType"))
            continue;
        if (item.attributes.value(kXsiNs, QStringLiteral("nil")) == QLatin1String("true")) {
            a.Items << Variant::Null();
            continue;
        }
        // The type is a qualified name whose prefix the sender chooses. With "b" bound to the XML
        // Schema namespace, "b:int" becomes "int"; bound to anything else it stays "b:int",
        // matches no case below and is kept as text.
        QString tipo = item.attributes.value(kXsiNs, QStringLiteral("type")).toString();
        const qsizetype colon = tipo.indexOf(QLatin1Char(':'));
        if (colon >= 0 && item.NsDe(tipo.left(colon)) == kXsdNs)
            tipo = tipo.mid(colon + 1);
        // The small integer types share one case, and a number that does not parse becomes 0.
        // Elements without a known type keep their text untrimmed.
        if (tipo == QLatin1String("int") || tipo == QLatin1String("short") || tipo == QLatin1String("byte"))
            a.Items << Variant(item.text.trimmed().toInt());
        else if (tipo == QLatin1String("long"))
            a.Items << Variant(item.text.trimmed().toLongLong());
        else if (tipo == QLatin1String("double") || tipo == QLatin1String("float") ||
                 tipo == QLatin1String("decimal"))
            a.Items << Variant(item.text.trimmed().toDouble());
        else if (tipo == QLatin1String("boolean"))
            a.Items << Variant(item.text.trimmed() == QLatin1String("true") || item.text.trimmed() == "1");
        else if (tipo == QLatin1String("dateTime"))
            a.Items << Variant::FromQVariant(QDateTime::fromString(item.text.trimmed(), Qt::ISODateWithMs));
        else if (tipo == QLatin1String("base64Binary"))
            a.Items << Variant(QByteArray::fromBase64(item.text.toLatin1()));
        else
            a.Items << Variant(item.text);
    }
    return a;
}

// An absent element gives an unset value, which callers can tell from 0. One that is present must
// hold an integer: " 0 " reads as 0, while an empty element raises.
std::optional<int> LeerEntero(const TNodo* n) {
    if (!n)
        return std::nullopt;
    bool ok = false;
    const int v = n->text.trimmed().toInt(&ok);
    if (!ok)
        throw Exception(
            QStringLiteral("El valor \"%1\" de %2 no es un número entero.").arg(n->text, n->name));
    return v;
}

// An element that is present but empty gives an empty string, not an unset value.
std::optional<QString> LeerTexto(const TNodo* n) {
    if (!n)
        return std::nullopt;
    return n->text;
}

std::unique_ptr<TServiceResponse> LeerServiceResponse(const TNodo* n) {
    if (!n)
        return nullptr;
    auto r = std::make_unique<TServiceResponse>();
    r->Especification = LeerTexto(n->Hijo(QStringLiteral("Especification")));
    r->ExitCode = LeerEntero(n->Hijo(QStringLiteral("ExitCode")));
    return r;
}

// An unset member is left out, while an empty string is still sent as an empty element.
void EscribirTexto(QXmlStreamWriter& w, const QString& member, const std::optional<QString>& v) {
    if (v)
        w.writeTextElement(QString::fromLatin1(oxlem::kServiceNs), member, *v);
}

// ---- the call

class TQWsOxlem : public IQWsOxlem {
public:
    // Exactly one of the two arguments is set: a caller's object, which must outlive this one, or
    // an object owned here.
    TQWsOxlem(THTTPRIO* rio, std::unique_ptr<THTTPRIO> own) : FRio(rio), FOwn(std::move(own)) {}

    // The service's result and error text are returned without being judged; only a failed call or
    // an unreadable answer raises.
    TranslateResponse Translate(const ::Translate& p) override {
        const TNodo r = Llamar(QStringLiteral("Translate"), [&](QXmlStreamWriter& w) {
            if (p.pDataIN)
                EscribirArreglo(w, QStringLiteral("pDataIN"), *p.pDataIN);
        });
        TranslateResponse out;
        out.TranslateResult = LeerEntero(r.Hijo(QStringLiteral("TranslateResult")));
        if (const TNodo* a = r.Hijo(QStringLiteral("pDataOUT")))
            out.pDataOUT = LeerArreglo(*a);
        out.pStError = LeerTexto(r.Hijo(QStringLiteral("pStError")));
        return out;
    }

    DiccionarioResponse Diccionario(const ::Diccionario& p) override {
        const TNodo r = Llamar(QStringLiteral("Diccionario"), [&](QXmlStreamWriter& w) {
            if (p.pDataIN)
                EscribirArreglo(w, QStringLiteral("pDataIN"), *p.pDataIN);
        });
        DiccionarioResponse out;
        out.DiccionarioResult = LeerEntero(r.Hijo(QStringLiteral("DiccionarioResult")));
        if (const TNodo* a = r.Hijo(QStringLiteral("pDataOUT")))
            out.pDataOUT = LeerArreglo(*a);
        out.pStError = LeerTexto(r.Hijo(QStringLiteral("pStError")));
        return out;
    }

    GetEspecificactionByLenguageResponse
    GetEspecificactionByLenguage(const ::GetEspecificactionByLenguage& p) override {
        const TNodo r = Llamar(QStringLiteral("GetEspecificactionByLenguage"), [&](QXmlStreamWriter& w) {
            EscribirTexto(w, QStringLiteral("LangId"), p.LangId);
            EscribirTexto(w, QStringLiteral("ProgramId"), p.ProgramId);
        });
        GetEspecificactionByLenguageResponse out;
        out.GetEspecificactionByLenguageResult =
            LeerServiceResponse(r.Hijo(QStringLiteral("GetEspecificactionByLenguageResult")));
        return out;
    }

    TranslateByAPIResponse TranslateByAPI(const ::TranslateByAPI& p) override {
        const TNodo r = Llamar(QStringLiteral("TranslateByAPI"), [&](QXmlStreamWriter& w) {
            EscribirTexto(w, QStringLiteral("Text"), p.Text);
            EscribirTexto(w, QStringLiteral("Source"), p.Source);
            EscribirTexto(w, QStringLiteral("Target"), p.Target);
        });
        TranslateByAPIResponse out;
        out.TranslateByAPIResult = LeerServiceResponse(r.Hijo(QStringLiteral("TranslateByAPIResult")));
        return out;
    }

private:
    THTTPRIO* Rio() const { return FRio ? FRio : FOwn.get(); }

    // Sends the request element of `operation` and answers its response element.
    template <class F> TNodo Llamar(const QString& operation, F&& cuerpo) {
        QByteArray envelope;
        {
            QXmlStreamWriter w(&envelope);
            w.writeStartDocument();
            // Declarations written before any start tag attach to the next element, so all four
            // land on Envelope and serve the whole request.
            w.writeNamespace(kSoapEnvNs, QStringLiteral("s"));
            w.writeNamespace(QString::fromLatin1(oxlem::kArraysNs), QStringLiteral("a"));
            w.writeNamespace(kXsiNs, QStringLiteral("i"));
            w.writeNamespace(kXsdNs, QStringLiteral("xs"));
            w.writeStartElement(kSoapEnvNs, QStringLiteral("Envelope"));
            w.writeStartElement(kSoapEnvNs, QStringLiteral("Body"));
            // Body's start tag is still open, so the declaration lands there, and the operation
            // with its members can be written without a prefix.
            w.writeDefaultNamespace(QString::fromLatin1(oxlem::kServiceNs));
            w.writeStartElement(QString::fromLatin1(oxlem::kServiceNs), operation);
            cuerpo(w);
            w.writeEndElement();
            w.writeEndElement();
            w.writeEndElement();
            w.writeEndDocument();
        }

        const QString endpoint = Rio()->Endpoint();
        // Checked before anything is sent; an empty address fails here too, as it has no scheme.
        const QUrl url(endpoint, QUrl::StrictMode);
        if (!url.isValid() ||
            (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
            throw Exception(QStringLiteral("La dirección del servicio \"%1\" no es válida.").arg(endpoint));

        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/xml; charset=utf-8"));
        request.setRawHeader("SOAPAction", '"' + oxlem::SoapAction(operation).toUtf8() + '"');
        // A zero or negative timeout falls back to ten seconds rather than meaning no limit.
        const int timeout = Rio()->Timeout > 0 ? Rio()->Timeout : 10000;
        // Cuts off a transfer in which no data moves for this long. The timer below instead limits
        // the whole call, so an answer that trickles in slowly is also stopped.
        request.setTransferTimeout(timeout);

        // Declared before the reply so that the reply, which is its child, is deleted first and
        // not twice.
        QNetworkAccessManager manager;
        std::unique_ptr<QNetworkReply> reply(manager.post(request, envelope));
        QEventLoop loop;
        QTimer limite;
        limite.setSingleShot(true);
        bool vencido = false;
        QObject::connect(&limite, &QTimer::timeout, &loop, [&] {
            // Set before the abort, because aborting finishes the reply and that quits the loop.
            vencido = true;
            reply->abort();
        });
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        limite.start(timeout);
        // A reply that is already finished will not signal again, and the loop would then wait for
        // the timer. User input is held back meanwhile, but timers and other events still run, so
        // other code may execute during the call.
        if (!reply->isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        limite.stop();

        const QNetworkReply::NetworkError error = reply->error();
        // Both limits end in the same message, with the time in seconds: 2500 gives "2.5".
        if (vencido || error == QNetworkReply::OperationCanceledError)
            throw Exception(QStringLiteral("El servicio no respondió en %1 segundos (%2).")
                                .arg(QString::number(timeout / 1000.0), endpoint));
        const QByteArray body = reply->readAll();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();

        // A SOAP fault comes with status 500 and a readable envelope.
        const TNodo* cuerpoRespuesta = nullptr;
        // Holds the nodes that the response pointers lead to, so it must stay alive until the
        // result is copied.
        TNodo arbol;
        if (!body.isEmpty()) {
            try {
                arbol = LeerArbol(body);
            } catch (const Exception&) {
                // A body that is not XML, such as a gateway's HTML error page, would hide the real
                // cause, so the network error is preferred when there is one.
                if (error != QNetworkReply::NoError)
                    throw Exception(reply->errorString());
                throw;
            }
            const TNodo* env = arbol.Hijo(QStringLiteral("Envelope"));
            if (env && env->ns == kSoapEnvNs)
                cuerpoRespuesta = env->Hijo(QStringLiteral("Body"));
        }
        if (cuerpoRespuesta) {
            // Looked at before the network error, since status 500 sets that too and the fault's
            // own text says more.
            if (const TNodo* fault = cuerpoRespuesta->Hijo(QStringLiteral("Fault"))) {
                const TNodo* fs = fault->Hijo(QStringLiteral("faultstring"));
                throw Exception(fs ? fs->text.trimmed() : QStringLiteral("Fallo SOAP sin descripción."));
            }
        }
        if (error != QNetworkReply::NoError)
            throw Exception(reply->errorString());
        // Status 0 means that the reply carried no HTTP status, and it is let through.
        if (status != 200 && status != 0)
            throw Exception(QStringLiteral("El servicio respondió con el estado HTTP %1.").arg(status));
        if (!cuerpoRespuesta)
            throw Exception(QStringLiteral("La respuesta del servicio no es un sobre SOAP."));
        const QString nombre = operation + QStringLiteral("Response");
        const TNodo* respuesta = cuerpoRespuesta->Hijo(nombre);
        if (!respuesta)
            throw Exception(
                QStringLiteral("La respuesta del servicio no contiene el elemento %1.").arg(nombre));
        // Copied out, because the tree it belongs to ends with this call.
        return *respuesta;
    }

    // Null when the object in FOwn is used instead.
    THTTPRIO* FRio;
    std::unique_ptr<THTTPRIO> FOwn;
};

} // namespace

QString oxlem::SoapAction(const QString& operation) {
    return QString::fromLatin1(kServiceNs) + QStringLiteral("IQWsOxlem/") + operation;
}

// A WSDL location takes precedence over URL. Its path gains "/soap" unless it already ends so:
// "SQWsOxlem.svc?wsdl" becomes "SQWsOxlem.svc/soap". The null string given to setQuery also
// removes the question mark.
QString THTTPRIO::Endpoint() const {
    if (WSDLLocation.isEmpty())
        return URL;
    QUrl u(WSDLLocation);
    u.setQuery(QString());
    QString path = u.path();
    if (!path.endsWith(QLatin1String("/soap")))
        path += QStringLiteral("/soap");
    u.setPath(path);
    return u.toString();
}

std::unique_ptr<IQWsOxlem> GetIQWsOxlem(bool UseWSDL, const QString& Addr, THTTPRIO* HTTPRIO) {
    std::unique_ptr<THTTPRIO> own;
    // From here on HTTPRIO points to the object to set up, whoever owns it, so a caller's own
    // object is modified and keeps the new address.
    if (!HTTPRIO) {
        own = std::make_unique<THTTPRIO>();
        HTTPRIO = own.get();
    }
    if (UseWSDL) {
        HTTPRIO->WSDLLocation = Addr.isEmpty() ? QString::fromLatin1(oxlem::kDevWsdl) : Addr;
        HTTPRIO->Service = QStringLiteral("SQWsOxlem");
        HTTPRIO->Port = QStringLiteral("BasicHttpBinding_IQWsOxlem");
    } else {
        HTTPRIO->URL = Addr.isEmpty() ? QString::fromLatin1(oxlem::kDevEndpoint) : Addr;
    }
    // The move is only a cast at this point; the pointer is emptied inside make_unique, so testing
    // it in the same call is sound in either order of evaluation.
    return std::make_unique<TQWsOxlem>(own ? nullptr : HTTPRIO, std::move(own));
}
