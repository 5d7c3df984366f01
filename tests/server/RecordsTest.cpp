#include "support/ServerFixture.h"

#include <gtest/gtest.h>

namespace {

class RecordsTest : public ServerDbTest {
protected:
    TProviderRecords Temporal(const QString& sql, const QList<TProviderParam>& params = {}) {
        return Conn().AS_GetRecords(QStringLiteral("DtsPTemporal"), params, Variant(sql));
    }
    static const TProviderField& Field(const TProviderRecords& r, const char* name) {
        for (const TProviderField& f : r.fields)
            if (f.name == QLatin1String(name))
                return f;
        throw std::runtime_error(std::string("no field ") + name);
    }
    static QString FaultOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const Exception& e) {
            return e.Message();
        }
        return {};
    }
};

TEST_P(RecordsTest, CompanyProviderAnswersOneRowWithItsMetadata) {
    const TProviderRecords r =
        Conn().AS_GetRecords(QStringLiteral("DtsGnEmpre"), {{QStringLiteral("PSM_COD_EMPR"), 2}}, Variant());
    ASSERT_EQ(r.rows.size(), 1u);
    QStringList names;
    for (const TProviderField& f : r.fields)
        names.append(f.name);
    EXPECT_EQ(names, (QStringList{"COD_EMPR", "INI_EMPR", "NOM_EMPR", "BMP_REPO", "NIT_EMPR", "PAI_EMPR", "COD_MONE"}));
    struct Expect {
        const char* name;
        TFieldType type;
        int size;
        bool required, key;
    };
    const Expect expected[] = {
        {"COD_EMPR", TFieldType::ftSmallint, 0, true, true},
        {"INI_EMPR", TFieldType::ftFixedChar, 10, false, false},
        {"NOM_EMPR", TFieldType::ftFixedChar, 80, true, false},
        {"BMP_REPO", TFieldType::ftBlob, 0, false, false},
        {"NIT_EMPR", TFieldType::ftFloat, 0, false, false},
        {"PAI_EMPR", TFieldType::ftSmallint, 0, false, false},
        {"COD_MONE", TFieldType::ftSmallint, 0, false, false},
    };
    for (const Expect& e : expected) {
        const TProviderField& f = Field(r, e.name);
        EXPECT_EQ(f.type, e.type) << e.name;
        EXPECT_EQ(f.size, e.size) << e.name;
        EXPECT_EQ(f.required, e.required) << e.name;
        EXPECT_EQ(f.key, e.key) << e.name;
    }
    EXPECT_EQ(r.rows[0][0].AsInteger(), 2);
    EXPECT_EQ(r.rows[0][2].AsString(), QStringLiteral("SERVICIOS DE DEMOSTRACION DOS LTDA"));
    EXPECT_TRUE(r.rows[0][3].IsNull());
    EXPECT_DOUBLE_EQ(r.rows[0][4].AsFloat(), 800654321.0);
}

TEST_P(RecordsTest, AlwaysFalseConditionStillAnswersTheFieldsWithKeysTypesAndSizes) {
    const TProviderRecords r = Temporal(QStringLiteral("SELECT * FROM GN_NOTAS WHERE 1 = 0"));
    EXPECT_TRUE(r.rows.empty());
    ASSERT_EQ(r.fields.size(), 24);
    struct Expect {
        const char* name;
        TFieldType type;
        int size;
        bool required, key;
    };
    const Expect expected[] = {
        {"FOR_NOTA", TFieldType::ftFixedChar, 50, true, true},
        {"RMT_NOTA", TFieldType::ftInteger, 0, true, true},
        {"FEC_ALER", TFieldType::ftDateTime, 0, false, false},
        {"TEM_NOTA", TFieldType::ftFixedChar, 50, true, false},
        {"LIT_NOTA", TFieldType::ftMemo, 0, false, false},
        {"ACT_ESTA", TFieldType::ftFixedChar, 1, false, false},
    };
    for (const Expect& e : expected) {
        const TProviderField& f = Field(r, e.name);
        EXPECT_EQ(f.type, e.type) << e.name;
        EXPECT_EQ(f.size, e.size) << e.name;
        EXPECT_EQ(f.required, e.required) << e.name;
        EXPECT_EQ(f.key, e.key) << e.name;
    }
    // The generated key of the audit table is not a required field for the client.
    const TProviderRecords logbo = Temporal(QStringLiteral("SELECT * FROM GN_LOGBO WHERE 1 = 0"));
    EXPECT_EQ(logbo.fields[0].name, QStringLiteral("LOG_TIPO"));
    EXPECT_EQ(Field(logbo, "RMT_LOGB").type, TFieldType::ftLargeint);
    EXPECT_FALSE(Field(logbo, "RMT_LOGB").required);
    EXPECT_TRUE(Field(logbo, "RMT_LOGB").key);
}

TEST_P(RecordsTest, ParametersBindByNameOnceEvenWhenRepeated) {
    const TProviderRecords r = Temporal(
        QStringLiteral(
            "SELECT COD_USUA FROM GN_UEMPR WHERE (COD_EMPR = :P_EMPR OR :P_EMPR = 0) AND COD_USUA <> :P_NO "
            "ORDER BY COD_USUA"),
        {{QStringLiteral("p_no"), QStringLiteral("AUDITOR")},
         {QStringLiteral("P_EMPR"), 2},
         {QStringLiteral("UNUSED"), 7}});
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[0][0].AsString(), QStringLiteral("DEMO"));
    EXPECT_EQ(r.rows[1][0].AsString(), QStringLiteral("DIGITA"));
}

TEST_P(RecordsTest, TextsWrittenForOtherEnginesRunOnBoth) {
    // Upper case of a number column, trimmed texts and the flags query, as the clients write them.
    EXPECT_EQ(
        Temporal(QStringLiteral("SELECT COD_LANG\r\nFROM GN_EMPRE\r\nWHERE UPPER(COD_EMPR) = :PSM_COD_EMPR"),
                 {{QStringLiteral("PSM_COD_EMPR"), 1}})
            .rows.size(),
        1u);
    EXPECT_EQ(Temporal(QStringLiteral(
                           "SELECT NOM_USUA, USU_MBOX  FROM GN_USUAR  WHERE (UPPER (COD_USUA) = "
                           "UPPER (:P_COD_USUA)) "),
                       {{QStringLiteral("P_COD_USUA"), QStringLiteral("demo")}})
                  .rows.size(),
              1u);
    const TProviderRecords count = Conn().AS_GetRecords(QStringLiteral("DtsPExiste"),
                                                        {{QStringLiteral("P_FOR_NOTA"), QStringLiteral("%")},
                                                         {QStringLiteral("P_USU_NOTA"), QStringLiteral("%")}},
                                                        Variant());
    ASSERT_EQ(count.rows.size(), 1u);
    EXPECT_EQ(count.fields[0].name, QStringLiteral("EXISTE"));
    EXPECT_EQ(count.fields[0].type, TFieldType::ftLargeint);
    EXPECT_EQ(count.rows[0][0].AsInteger(), 0);
    // Letter case of accented texts.
    EXPECT_EQ(Temporal(QStringLiteral("SELECT UPPER(NOM_EMPR) AS N FROM GN_EMPRE WHERE COD_EMPR = 1"))
                  .rows[0][0]
                  .AsString(),
              QStringLiteral("COMPAÑIA DE DEMOSTRACION UNO S.A."));
    EXPECT_EQ(Temporal(QStringLiteral("SELECT LOWER(NOM_EMPR) AS N FROM GN_EMPRE WHERE COD_EMPR = 1"))
                  .rows[0][0]
                  .AsString(),
              QStringLiteral("compañia de demostracion uno s.a."));
}

TEST_P(RecordsTest, RefusedRequestsNameTheirCause) {
    EXPECT_EQ(FaultOf([&] { Conn().AS_GetRecords(QStringLiteral("DtsPNoExiste"), {}, Variant()); }),
              QStringLiteral("El proveedor \"DtsPNoExiste\" no existe en el servidor."));
    EXPECT_EQ(FaultOf([&] { Conn().AS_GetRecords(QStringLiteral("DtsPTemporal"), {}, Variant()); }),
              QStringLiteral("El proveedor \"DtsPTemporal\" necesita el texto de la consulta."));
    EXPECT_EQ(FaultOf([&] {
                  Conn().AS_GetRecords(QStringLiteral("DtsPGnUempr"),
                                       {{QStringLiteral("P_COD_USUA"), "DEMO"}},
                                       Variant(QStringLiteral("SELECT * FROM GN_USCLA")));
              }),
              QStringLiteral("El proveedor \"DtsPGnUempr\" no admite un texto de consulta del cliente."));
    EXPECT_EQ(FaultOf([&] { Temporal(QStringLiteral("SELECT * FROM GN_EMPRE WHERE COD_EMPR = :X")); }),
              QStringLiteral("Falta el valor del parámetro X del proveedor \"DtsPTemporal\"."));
    EXPECT_EQ(FaultOf([&] { Temporal(QStringLiteral("DELETE FROM GN_NOTAS")); }),
              QStringLiteral("Solo se permiten consultas (SELECT) para leer registros."));
    EXPECT_EQ(FaultOf([&] { Temporal(QStringLiteral("SELECT 1 FROM GN_EMPRE; DELETE FROM GN_NOTAS")); }),
              QStringLiteral("Solo se permite una sentencia SQL por solicitud."));
    EXPECT_TRUE(FaultOf([&] {
                    Temporal(QStringLiteral("SELECT NO_COLUMN FROM GN_EMPRE"));
                }).startsWith(QStringLiteral("Error en la consulta del proveedor \"DtsPTemporal\": ")));
    // A query whose text changes data is refused by the engine too.
    EXPECT_FALSE(FaultOf([&] {
                     Temporal(QStringLiteral("WITH X AS (DELETE FROM GN_NOTAS RETURNING 1) SELECT * FROM X"));
                 }).isEmpty());
}

ZEL_SERVER_DB_TESTS(RecordsTest);

} // namespace
