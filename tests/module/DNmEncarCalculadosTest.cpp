#include "module/DNmEncarReglasFixture.h"

#include "platform/data/Params.h"

#include <QSet>

// The calculated names of the assignment record and the level walk of its nodes, through the real
// dataset engine against the demo data: the first company's tree 1 ("BI") has node 19 on level 6
// under 17, 16, 4, 2 and 1, and node 14 on level 6 under 12, 11, 3, 2 and 1.

namespace {

class DNmEncarCalculadosTest : public DNmEncarReglasTest {
public:
    std::vector<int> Codigos(const char* patron) const {
        std::vector<int> out;
        for (int i = 1; i <= 7; ++i)
            out.push_back(F(QString::fromLatin1(patron).replace(u'#', QString::number(i)))->AsInteger());
        return out;
    }
};

TEST_P(DNmEncarCalculadosTest, TheRecordShowsTheNamesOfItsCodes) {
    Ir(1, 1);
    struct Caso {
        const char* campo;
        QString nombre;
    };
    const Caso casos[] = {
        {"DtfNmbEmpleado", "ANDRES FELIPE"},
        {"DtfApeEmpleado", QString::fromUtf8("CARDENAS MUÑOZ")},
        {"DtfTipDocu", "CC"},
        {"DtfCodInte", "000005"},
        {"DtfNmbEmpleadoR", "LUZ MARINA"},
        {"DtfApeEmpleadoR", "OCAMPO VELEZ"},
        {"DtfNmbAute", "CARLOS ANDRES"},
        {"DtfApeAute", "RESTREPO GOMEZ"},
        {"DtfNmbCargo", "PROFESIONAL ESPECIALIZADO"},
        {"DtfNmbCargoR", "JEFE DE OFICINA DE TALENTO HUMANO"},
        {"DtfNmbCRGREML", "PROFESIONAL ESPECIALIZADO DE TALENTO HUMANO"},
        {"DtfNmbEscar", "CARRERA ADMINISTRATIVA"},
        {"DTfNMbEscarR", "ENCARGO"},
        {"DtfNmbCodMovi", "ENCARGO POR VACANCIA TEMPORAL"},
        {"DtfNmbCodMovf", ""},
        {"DtfNmbCade", "CADENA JEFATURA DE TALENTO HUMANO 2026"},
        {"DtfNmbArbolE", "ESTRUCTURA ORGANIZACIONAL"},
        {"DtfNmbArboD", "ESTRUCTURA ORGANIZACIONAL"},
        {"DtfNmbArbolER", "ESTRUCTURA ORGANIZACIONAL"},
        // The employee's node 19 and the codes the record holds.
        {"DtfNmbNiv1", "GERENCIA GENERAL"},
        {"DtfNmbNiv3", "SECCION 2 ADMINISTRACION"},
        {"DtfNmbNiv6", "EQUIPO DE GESTION ADMINISTRATIVA"},
        {"DtfNmbNiv7", ""},
        // The destination and the replaced employee's node 14.
        {"DtfNmbNivG4", "DIVISION DE TALENTO HUMANO"},
        {"DtfNmbNivG6", "EQUIPO DE TALENTO HUMANO"},
        {"DtfNmbNivG7", ""},
        {"DtfNmbNivRE5", "GRUPO DE TALENTO HUMANO"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(Txt(c.campo), c.nombre) << c.campo;

    // A level code the record does not hold is not named; the movement name follows its code.
    Q()->Edit();
    F("COD_NIV3")->SetAsInteger(11);
    EXPECT_EQ(Txt("DtfNmbNiv3"), "");
    EXPECT_EQ(Txt("DtfNmbNiv6"), "EQUIPO DE GESTION ADMINISTRATIVA");
    F("COD_MOVF")->SetAsString(QStringLiteral("36"));
    EXPECT_EQ(Txt("DtfNmbCodMovf"), "REVOCATORIA DEL ENCARGO");
    F("COD_MOVI")->Clear();
    EXPECT_EQ(Txt("DtfNmbCodMovi"), "");
    // While the employee rule writes the record the employees' names are not looked up.
    gBoCalcNombres = false;
    F("COD_ESCA")->SetAsString(QStringLiteral("2"));
    EXPECT_EQ(Txt("DtfNmbEmpleado"), "");
    EXPECT_EQ(Txt("DtfNmbEscar"), "LIBRE NOMBRAMIENTO Y REMOCION");
    gBoCalcNombres = true;
    Q()->Cancel();
    EXPECT_EQ(Txt("DtfNmbEmpleado"), "ANDRES FELIPE");
}

TEST_P(DNmEncarCalculadosTest, EveryGridRowIsNamedWithOneQueryPerKey) {
    // A rule's dataset stands on its own row: the names of the grid never move it.
    DtmGnLibre->ReConsultar(FDtm->QryCargos, {1, QStringLiteral("SE4210")}, true);
    DtmGnLibre->ReConsultar(FDtm->QryBiEmple, {1, 39555666.0}, true);

    const int antes = FDtm->ConsultasNombres();
    QSet<QString> llaves;
    auto llave = [&](const char* catalogo, int fila, const char* campo) {
        const Variant v = Q()->RecordValue(fila, F(campo));
        if (!v.IsNull() && !v.AsString().trimmed().isEmpty())
            llaves.insert(QStringLiteral("%1/%2/%3")
                              .arg(QLatin1String(catalogo), Q()->RecordValue(fila, F("COD_EMPR")).AsString(),
                                   v.AsString().trimmed()));
    };
    int sinNombre = 0;
    for (int fila = 0; fila < Q()->RowCount(); ++fila) {
        Q()->WithRecord(fila, [&] {
            if (Txt("DtfNmbEmpleado").isEmpty() || Txt("DtfNmbCargo").isEmpty() ||
                Txt("DtfNmbArbolE").isEmpty())
                ++sinNombre;
        });
        for (const char* c : {"COD_EMPL", "COD_EMRE", "COD_PARV", "COD_AUTE"})
            llave("empleado", fila, c);
        for (const char* c : {"COD_CARG", "COD_CARR"})
            llave("cargo", fila, c);
        for (const char* c : {"CRG_REML", "CRG_REMR"})
            llave("relacionado", fila, c);
        for (const char* c :
             {"COD_ESCA", "COD_ECPA", "COD_ESCR", "COD_ECPN", "COD_ECRA", "COD_EPRA", "COD_ECRN", "COD_EPRN"})
            llave("estado", fila, c);
        llave("cadena", fila, "SEC_CADE");
        for (const char* c : {"COD_MOVI", "COD_MOVF"})
            llave("movimiento", fila, c);
        for (const char* c : {"COD_ARBO", "COD_ARBG", "COD_ARBR"})
            llave("arbol", fila, c);
    }
    EXPECT_EQ(sinNombre, 0);
    int nodos = 0;
    {
        auto db = Server().OpenDb();
        auto st = db->Prepare(QStringLiteral("SELECT COUNT(*) FROM GN_ANIVE"));
        st->Execute();
        ASSERT_TRUE(st->Next());
        nodos = st->Value(0).AsInteger();
    }
    const int primera = FDtm->ConsultasNombres() - antes;
    EXPECT_GT(primera, 0);
    // At most one query per distinct code of a catalogue and per tree node.
    EXPECT_LE(primera, llaves.size() + nodos);
    // A second pass over the grid asks nothing.
    for (int fila = 0; fila < Q()->RowCount(); ++fila)
        Q()->WithRecord(fila, [&] { (void)Txt("DtfNmbEmpleado"); });
    EXPECT_EQ(FDtm->ConsultasNombres() - antes, primera);

    EXPECT_EQ(FDtm->QryCargos->FieldByName(QStringLiteral("COD_CARG"))->AsString().trimmed(), "SE4210");
    EXPECT_EQ(FDtm->QryCargos->Params()[1]->AsString().trimmed(), "SE4210");
    EXPECT_EQ(FDtm->QryBiEmple->FieldByName(QStringLiteral("COD_EMPL"))->AsFloat(), 39555666.0);

    // Reading the record again reads the catalogues again (a name changed meanwhile shows).
    Sql(QStringLiteral("UPDATE BI_CARGO SET NOM_CARG = 'PROFESIONAL ESPECIALIZADO II' "
                       "WHERE COD_EMPR = 1 AND COD_CARG = 'PE2028'"));
    Q()->Close();
    Q()->Open();
    Ir(1, 1);
    EXPECT_EQ(Txt("DtfNmbCargo"), "PROFESIONAL ESPECIALIZADO II");
}

TEST_P(DNmEncarCalculadosTest, LevelsWalkUpToTheTop) {
    // Nodes of bad data: one that says it is on level 9 below node 15 (level 7), one whose parent
    // is missing.
    for (const auto& [rmt, ante, nivel, codigo] :
         {std::tuple{901, 15, 9, 9001}, std::tuple{902, 9999, 4, 4999}})
        Sql(QStringLiteral(
                "INSERT INTO GN_ANIVE (COD_EMPR, COD_ARBO, IDE_ARBO, RMT_ANIV, RMT_ANTE, NUM_NIVE, "
                "COD_NIVE, IDE_NIVE, EST_ACTI, PER_MOVI) VALUES (1, 1, 'BI', %1, %2, %3, %4, 0, 'N', 'S')")
                .arg(rmt)
                .arg(ante)
                .arg(nivel)
                .arg(codigo));
    Ir(1, 1);
    Q()->Edit();
    struct Caso {
        int nodo;
        std::vector<int> codigos;
    };
    const Caso casos[] = {
        {3, {1, 1, 11, 0, 0, 0, 0}},                  // a node on level 3
        {12, {1, 1, 11, 4001, 5001, 0, 0}},           // on level 5
        {20, {1, 1, 12, 4011, 5011, 6011, 7011}},     // on level 7
        {902, {0, 0, 0, 4999, 0, 0, 0}},              // a missing parent ends the walk
        {901, {1, 11, 4001, 5001, 6001, 7001, 9001}}, // level 9: clamped to the seventh slot
        {777, {1, 11, 4001, 5001, 6001, 7001, 9001}}, // an unknown node leaves the fields
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nodo);
        F("RMT_NIVG")->SetAsInteger(c.nodo);
        EXPECT_EQ(Codigos("COD_NI#G"), c.codigos);
    }
    // The destination's names follow its node.
    F("RMT_NIVG")->SetAsInteger(901);
    EXPECT_EQ(Txt("DtfNmbNivG6"), "UNIDAD DE TALENTO HUMANO");
    EXPECT_EQ(Txt("DtfNmbNivG1"), "ADMINISTRACION");

    // The replaced employee's node recomputes its codes only with flag 224.
    const std::vector<int> reemplazo = Codigos("COD_NI#R");
    F("RMT_NIVR")->SetAsInteger(3);
    EXPECT_EQ(Codigos("COD_NI#R"), reemplazo);
    FDtm->gStBrenf224 = QStringLiteral("S");
    F("RMT_NIVR")->SetAsInteger(3);
    EXPECT_EQ(Codigos("COD_NI#R"), (std::vector<int>{1, 1, 11, 0, 0, 0, 0}));
    Q()->Cancel();
}

TEST_P(DNmEncarCalculadosTest, TheReportAsksForTheSessionsValues) {
    FDtm->VistaSinForma().FCodUsua = QStringLiteral("DEMO");
    struct Caso {
        const char* nombre;
        Variant valor;
    };
    const Caso casos[] = {{"gStDateFormat", QStringLiteral("dd/mm/yyyy")},
                          {"gSmCodEmpr", 1},
                          {"gStCodUsua", QStringLiteral("DEMO")},
                          {"gStNomProg", QStringLiteral("QNmEncar")}};
    for (const Caso& c : casos) {
        Variant v;
        EXPECT_TRUE(FDtm->frxRNmEncarGetValue(QString::fromLatin1(c.nombre), v)) << c.nombre;
        EXPECT_EQ(v.AsString(), c.valor.AsString()) << c.nombre;
    }
    Variant otro = QStringLiteral("sin tocar");
    EXPECT_FALSE(FDtm->frxRNmEncarGetValue(QStringLiteral("gStOtra"), otro));
    EXPECT_EQ(otro.AsString(), "sin tocar");
}

ZEL_SERVER_DB_TESTS(DNmEncarCalculadosTest);

} // namespace
