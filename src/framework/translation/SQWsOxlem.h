#pragma once

#include "platform/core/Variant.h"

#include <QString>

#include <memory>
#include <optional>

// The translation web service's SOAP interface: SOAP 1.1 over HTTP, document style, literal,
// UTF-8, one wrapped request element and one response element per operation.

namespace oxlem {
// Target namespace of the service (its contract declares none).
inline constexpr char kServiceNs[] = "http://tempuri.org/";
// Data-contract namespace of TServiceResponse.
inline constexpr char kCommonNs[] = "http://schemas.datacontract.org/2004/07/Lunaris.Oxlem.Common";
// Namespace of ArrayOfanyType.
inline constexpr char kArraysNs[] = "http://schemas.microsoft.com/2003/10/Serialization/Arrays";
// The SOAP action of an operation: the namespace, then "IQWsOxlem/<operation>".
QString SoapAction(const QString& operation);
// Address used when none is given.
inline constexpr char kDevEndpoint[] = "http://localhost:8733/SQWsOxlem.svc/soap";
inline constexpr char kDevWsdl[] = "http://localhost:8733/SQWsOxlem.svc?wsdl";
} // namespace oxlem

// A sequence of values sent as "anyType" elements. Every member below is optional on the wire:
// an unset member is not sent, and one missing from an answer stays unset.
struct ArrayOfanyType {
    VariantList Items;
};

struct TServiceResponse {
    std::optional<QString> Especification; // the dictionary document
    std::optional<int> ExitCode;           // 0 success
};

struct Translate {
    std::optional<ArrayOfanyType> pDataIN;
};
struct TranslateResponse {
    std::optional<int> TranslateResult;
    std::optional<ArrayOfanyType> pDataOUT;
    std::optional<QString> pStError;
};
struct Diccionario {
    std::optional<ArrayOfanyType> pDataIN;
};
struct DiccionarioResponse {
    std::optional<int> DiccionarioResult;
    std::optional<ArrayOfanyType> pDataOUT;
    std::optional<QString> pStError;
};
struct GetEspecificactionByLenguage {
    std::optional<QString> LangId;
    std::optional<QString> ProgramId;
};
struct GetEspecificactionByLenguageResponse {
    // Owned by the response.
    std::unique_ptr<TServiceResponse> GetEspecificactionByLenguageResult;
};
struct TranslateByAPI {
    std::optional<QString> Text;
    std::optional<QString> Source;
    std::optional<QString> Target;
};
struct TranslateByAPIResponse {
    std::unique_ptr<TServiceResponse> TranslateByAPIResult;
};

// The SOAP caller: where and how the calls go. Without a WSDL location the calls go to URL; with
// one, to the service port the WSDL location names (its address without the query, "/soap").
class THTTPRIO {
public:
    QString URL;
    QString WSDLLocation;
    QString Service;
    QString Port;
    // Milliseconds a call may take, connecting included, before it fails.
    int Timeout = 10000;

    QString Endpoint() const;
};

// Failures of a call: transport, HTTP, SOAP fault or an answer that cannot be read. Raised as
// Exception with the failure's message.
class IQWsOxlem {
public:
    virtual ~IQWsOxlem() = default;
    virtual TranslateResponse Translate(const ::Translate& parameters) = 0;
    virtual DiccionarioResponse Diccionario(const ::Diccionario& parameters) = 0;
    virtual GetEspecificactionByLenguageResponse
    GetEspecificactionByLenguage(const ::GetEspecificactionByLenguage& parameters) = 0;
    virtual TranslateByAPIResponse TranslateByAPI(const ::TranslateByAPI& parameters) = 0;
};

// The interface bound to `HTTPRIO` (not owned), or to a caller of its own when none is given.
// With UseWSDL, Addr is the WSDL location (service "SQWsOxlem", port "BasicHttpBinding_IQWsOxlem");
// otherwise the endpoint address. A blank Addr means the development endpoint.
std::unique_ptr<IQWsOxlem> GetIQWsOxlem(bool UseWSDL = false, const QString& Addr = {},
                                        THTTPRIO* HTTPRIO = nullptr);
