/*
 * Checks the SOAP record types in two directions, by name through the registry that creates them
 * and by the XML they write and read. A record is filled through its Visit method, written, read
 * into a second instance that the registry made, and written again; both texts must be the same
 * bytes. The other tests pin literal pieces of the wire form and the lookups of classes, wire
 * names, interfaces and operations. The registry is shared through Instance(), so a test that
 * looks something up first calls the Registrar functions.
 */
#include "features/soap/SHTTPRIOServiceManager.h"
#include "features/soap/SMTOMServiceManager.h"

#include "../FeaturesTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Gives every field a distinct value, nested records included.
struct TFiller {
    // One counter serves numbers and strings, nested records included, so two such fields that
    // swap their values on reading change the second XML. Byte arrays and enumerations get a fixed
    // value.
    int n = 1;
    void operator()(const char*, std::optional<int>& v) { v = n++; }
    // Above the 32-bit range, so a value cut to an int on the way would not come back equal.
    void operator()(const char*, std::optional<qint64>& v) { v = 9000000000LL + n++; }
    void operator()(const char* name, std::optional<QString>& v) {
        // The markup characters and the ñ force the writer to escape and the reader to decode.
        v = QStringLiteral("%1 <&> ñ %2").arg(QLatin1String(name)).arg(n++);
    }
    // The explicit length keeps the leading zero byte; taken as a C string the array would be
    // empty.
    void operator()(const char*, std::optional<QByteArray>& v) { v = QByteArray("\0\x01\xffPDF", 6); }
    template <class R> void operator()(const char*, std::optional<R>& v) {
        // The plain overloads above win for their exact types, so R is either an enumeration or a
        // nested record here.
        if constexpr (std::is_enum_v<R>)
            v = R::SaveToService;
        else {
            // The optional must hold a record before its fields can be visited; passing this
            // filler on keeps the counter running.
            v.emplace();
            v->Visit(*this);
        }
    }
};

// Element name and namespace are fixed and each call has its own writer, so the generated prefixes
// start afresh and two results can be compared byte by byte.
QByteArray Xml(const TRemotable& r) {
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    r.WriteXml(w, QStringLiteral("Valor"), QStringLiteral("urn:prueba"));
    w.writeEndDocument();
    return out;
}

// Fills a T, writes it, reads it into a fresh instance made by the registry and writes that again.
template <class T> void RoundTrip(const char* className, const char* unit, std::set<QString>& done) {
    SCOPED_TRACE(className);
    T filled;
    TFiller filler;
    filled.Visit(filler);
    const QByteArray xml = Xml(filled);
    // The unit is needed as well: T_SALIDA and T_SALIDA2 are registered by both units.
    const TRemotableClass* c =
        TSoapRegistry::Instance().FindClass(QLatin1String(className), QLatin1String(unit));
    // A failed ASSERT leaves only this function; the type is then missing from done, and the
    // coverage check of the calling test fails too.
    ASSERT_NE(c, nullptr);
    std::unique_ptr<TRemotable> back = c->create();
    ASSERT_STREQ(back->ClassName(), className);
    QXmlStreamReader r(xml);
    // Puts the reader on the record's own start element, where ReadXml takes over.
    ASSERT_TRUE(r.readNextStartElement());
    back->ReadXml(r);
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    EXPECT_EQ(Xml(*back), xml);
    // An empty record writes no field and reads back empty.
    EXPECT_EQ(Xml(*c->create()), Xml(T{}));
    done.insert(QLatin1String(unit) + QLatin1Char('.') + QLatin1String(className));
}

} // namespace

TEST(SoapTypesTest, EveryRegisteredTypeRoundTripsItsXml) {
    RegistrarSMTOMServiceManager();
    RegistrarSHTTPRIOServiceManager();
    std::set<QString> done;
    const char* m = "SMTOMServiceManager";
    RoundTrip<T_SALIDA2>("T_SALIDA2", m, done);
    RoundTrip<T_SALIDA>("T_SALIDA", m, done);
    RoundTrip<T_KEY_HEADER_ATACHMENT2>("T_KEY_HEADER_ATACHMENT2", m, done);
    RoundTrip<T_KEY_HEADER_ATACHMENT>("T_KEY_HEADER_ATACHMENT", m, done);
    RoundTrip<T_KEY_FILE2>("T_KEY_FILE2", m, done);
    RoundTrip<T_KEY_FILE>("T_KEY_FILE", m, done);
    RoundTrip<T_KEY_DETAIL_ATACHMENT2>("T_KEY_DETAIL_ATACHMENT2", m, done);
    RoundTrip<T_KEY_DETAIL_ATACHMENT>("T_KEY_DETAIL_ATACHMENT", m, done);
    RoundTrip<T_FILE_DATABASE2>("T_FILE_DATABASE2", m, done);
    RoundTrip<T_FILE_DATABASE>("T_FILE_DATABASE", m, done);
    RoundTrip<T_INFO_FILE2>("T_INFO_FILE2", m, done);
    RoundTrip<T_INFO_FILE>("T_INFO_FILE", m, done);
    RoundTrip<ObjectFileMTOM>("ObjectFileMTOM", m, done);
    RoundTrip<ObjectFileSOAP>("ObjectFileSOAP", m, done);
    RoundTrip<HTTPRIO::T_SALIDA2>("T_SALIDA2", "SHTTPRIOServiceManager", done);
    RoundTrip<HTTPRIO::T_SALIDA>("T_SALIDA", "SHTTPRIOServiceManager", done);
    // Every record the registry knows was covered (the enumeration has no factory).
    for (const TRemotableClass& c : TSoapRegistry::Instance().Classes()) {
        if (c.create) {
            EXPECT_TRUE(done.count(c.unit + QLatin1Char('.') + c.className)) << c.className.toStdString();
        }
    }
    // Sixteen round trips plus the enumeration make 17. The count also catches a class registered
    // twice, which the loop above would accept.
    EXPECT_EQ(TSoapRegistry::Instance().Classes().size(), done.size() + 1);
}

TEST(SoapTypesTest, WireFormOfTheFileObject) {
    ObjectFileSOAP o;
    o.InfoMessage.emplace();
    // Zero is a value that is present, so it has to appear in the XML, unlike a field never set.
    o.InfoMessage->CODIGO_SALIDA = 0;
    o.ObjectFile = QByteArray("hola");
    o.OptionsFile = T_OPTIONS::SaveToDataFile;
    T_FILE_DATABASE2 f;
    f.FILE_ = QStringLiteral("acta.pdf");
    // Two whole documents joined just to be searched as text; the result is not parsed.
    const QString xml = QString::fromUtf8(Xml(o) + Xml(f));
    // aG9sYQ== is "hola" in base64. The stream writer numbers its prefixes as namespaces appear,
    // so n4 also depends on what is written before this field.
    EXPECT_TRUE(xml.contains(QStringLiteral(":ObjectFile xmlns:n4=\"Brenmor.MTOM.Documentation\">aG9sYQ==<")))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral(">SaveToDataFile</")));
    EXPECT_TRUE(xml.contains(QStringLiteral(
        ":CODIGO_SALIDA xmlns:n3=\"http://schemas.datacontract.org/2004/07/MTOMServiceManager\">0<")));
    EXPECT_TRUE(xml.contains(QStringLiteral(">acta.pdf</"))) << xml.toStdString();
    // The member is called FILE_, but its element has to be named FILE.
    EXPECT_TRUE(xml.contains(QStringLiteral(":FILE>"))) << xml.toStdString();
    EXPECT_FALSE(xml.contains(QStringLiteral("FILE_")));
    EXPECT_FALSE(xml.contains(QStringLiteral("InfoFile"))); // absent fields are not written
    // A nil element and an unknown one read as absent.
    QXmlStreamReader r(QByteArrayLiteral("<a xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
                                         "<CODIGO_SALIDA xsi:nil=\"true\"/><OTRO>1</OTRO>"
                                         "<DESCRIPCION_SALIDA>ok</DESCRIPCION_SALIDA></a>"));
    ASSERT_TRUE(r.readNextStartElement());
    T_SALIDA2 s;
    s.ReadXml(r);
    EXPECT_FALSE(s.CODIGO_SALIDA.has_value());
    EXPECT_EQ(s.DESCRIPCION_SALIDA, QStringLiteral("ok"));
}

TEST(SoapTypesTest, RegistryFindsTypesAndInterfacesByName) {
    RegistrarSMTOMServiceManager();
    RegistrarSMTOMServiceManager(); // a second load registers nothing more
    RegistrarSHTTPRIOServiceManager();
    TSoapRegistry& reg = TSoapRegistry::Instance();
    EXPECT_EQ(reg.Classes().size(), 17u);
    // The wire name leads to the class T_SALIDA2 although a class named T_SALIDA is registered
    // too, so class names and wire names must not be mixed up.
    const TRemotableClass* s = reg.FindWireType(QStringLiteral("T_SALIDA"), kMtomDataNs);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->className, QStringLiteral("T_SALIDA2"));
    EXPECT_EQ(reg.FindClass(QStringLiteral("T_FILE_DATABASE2"))->wireName, QStringLiteral("T_FILE_DATABASE"));
    EXPECT_EQ(reg.FindClass(QStringLiteral("ObjectFileMTOM"))->nameSpace,
              QStringLiteral("Brenmor.MTOM.Documentation"));
    EXPECT_EQ(reg.FindClass(QStringLiteral("T_OPTIONS"))->enumNames.size(), 7);
    EXPECT_EQ(reg.FindWireType(QStringLiteral("T_SALIDA2")), nullptr);

    const TSoapInterface* m = reg.FindInterface(QStringLiteral("IMTOMServiceManager"));
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->operations.size(), 24u);
    // The first and the last operation together with the count guard the order of registration.
    EXPECT_EQ(m->operations.front().name, QStringLiteral("LoadFileOnNativeStorage"));
    EXPECT_TRUE(m->operations.front().inOut);
    EXPECT_EQ(m->operations.back().name, QStringLiteral("ViewListOfAttachmentsW"));
    const TSoapOperation* imp = m->Operation(QStringLiteral("SetImpersonationAppSettings"));
    ASSERT_NE(imp, nullptr);
    ASSERT_EQ(imp->params.size(), 3u);
    EXPECT_EQ(imp->params[1].name, QStringLiteral("PASSWORD"));
    EXPECT_EQ(imp->resultName, QStringLiteral("SetImpersonationAppSettingsResult"));
    EXPECT_EQ(m->SoapActionFor(QStringLiteral("IsServiceOnline")),
              QStringLiteral("Brenmor.MTOM.Documentation/IMTOMServiceManager/IsServiceOnline"));
    const TSoapInterface* h = reg.FindInterface(QStringLiteral("IHTTPRIOServiceManager"));
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->operations.size(), 6u);
    EXPECT_EQ(h->Operation(QStringLiteral("GetInterfaceInstalledOnServer"))->resultType,
              QStringLiteral("int"));
    EXPECT_EQ(reg.FindInterface(QStringLiteral("INada")), nullptr);

    // A request envelope for a record parameter, read back from the body.
    T_KEY_FILE2 key;
    key.CODIGO_EMPRESA = 1;
    key.CODIGO_PROGRAMA = QStringLiteral("QNMENCAR");
    const QByteArray req =
        SoapXml::Request(*m, QStringLiteral("GetFileNameFromDataBaseW"), [&](QXmlStreamWriter& w) {
            key.WriteXml(w, QStringLiteral("P_KEY_FILE"), m->nameSpace);
        });
    QXmlStreamReader r(req);
    // ToBody leaves the reader on the operation element; the next start element is the parameter
    // that was written by the callback.
    ASSERT_TRUE(SoapXml::ToBody(r));
    EXPECT_EQ(r.name(), QLatin1String("GetFileNameFromDataBaseW"));
    EXPECT_EQ(r.namespaceUri(), m->nameSpace);
    ASSERT_TRUE(r.readNextStartElement());
    T_KEY_FILE2 back;
    back.ReadXml(r);
    EXPECT_EQ(back.CODIGO_EMPRESA, 1);
    EXPECT_EQ(back.CODIGO_PROGRAMA, QStringLiteral("QNMENCAR"));
    EXPECT_FALSE(back.REGISTRO.has_value());
}
