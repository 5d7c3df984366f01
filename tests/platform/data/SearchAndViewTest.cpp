/*
 * Runs searches, bookmarks, filters, ordering and derived fields against the fixture's dataset
 * `qry`, then checks how SQL parameters are found, stored and sent. The dataset tests expect four
 * employees: 10 Ana, 20 Berta, 30 carlos and 123 Diana, the first two in company 1 and the others
 * in company 2. The expected codes and counts follow from those rows, so a change to the fixture's
 * data changes the results here. The parser and `TParams` tests need no dataset, and the last test
 * joins both sides by setting parameters before Open.
 */
#include "EngineFixture.h"

#include "platform/data/Params.h"

// Locate, Lookup, bookmarks, filters, order, calculated and lookup fields.

TEST_F(EngineTest, LocateMatchesAsTheOptionsSay) {
    qry->Open();
    struct Case {
        const char* name;
        const char* fields;
        Variant values;
        TLocateOptions options;
        int expected; // COD_EMPL found, 0 = not found
    };
    // The stored name is "carlos", so "CARLOS" is found only with loCaseInsensitive. loPartialKey
    // lets "Di" find Diana but does not touch numbers: "12" must not find 123. With two field
    // names the values come as an array in the same order, so type A in company 2 skips Ana
    // (company 1) and stops at 30.
    const Case cases[] = {
        {"exact text", "NOM_EMPL", "Berta", {}, 20},
        {"case differs", "NOM_EMPL", "CARLOS", {}, 0},
        {"case ignored", "NOM_EMPL", "CARLOS", loCaseInsensitive, 30},
        {"partial key", "NOM_EMPL", "Di", loPartialKey, 123},
        {"partial and case", "nom_empl", "ber", loCaseInsensitive | loPartialKey, 20},
        {"number matches exactly, not as a prefix", "COD_EMPL", "12", loPartialKey, 0},
        {"number as text", "COD_EMPL", "123", {}, 123},
        {"fixed text ignores trailing blanks", "TIP_EMPL", "C", {}, 123},
        {"two fields", "TIP_EMPL;COD_EMPR", VarArrayOf({"A", 2}), {}, 30},
        {"null matches null", "SUELDO", Variant::Null(), {}, 30},
        {"no match keeps the cursor", "NOM_EMPL", "Zoe", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each search starts from record 10, so a failed one can be recognised by the cursor still
        // being there.
        qry->First();
        const bool found = qry->Locate(QString::fromLatin1(c.fields), c.values, c.options);
        EXPECT_EQ(found, c.expected != 0);
        EXPECT_EQ(qry->FieldByName(QStringLiteral("COD_EMPL"))->AsInteger(), c.expected ? c.expected : 10);
    }
    // The last table row searched for "Zoe" and failed, so the cursor stands on the first record
    // while the lookups run.
    EXPECT_EQ(qry->Lookup(QStringLiteral("COD_EMPL"), 20, QStringLiteral("NOM_EMPL")).AsString(),
              QStringLiteral("Berta"));
    // Two result fields give an array in the order they were named: index 1 is COD_EMPR, which is
    // 2 for Diana.
    const Variant two = qry->Lookup(QStringLiteral("COD_EMPL"), 123, QStringLiteral("NOM_EMPL;COD_EMPR"));
    ASSERT_TRUE(two.IsArray());
    EXPECT_EQ(two[1].AsInteger(), 2);
    // No employee has code 5, and a lookup without a match gives null instead of raising an error.
    EXPECT_TRUE(qry->Lookup(QStringLiteral("COD_EMPL"), 5, QStringLiteral("NOM_EMPL")).IsNull());
    EXPECT_EQ(qry->RecNo(), 1); // Lookup never moves
}

TEST_F(EngineTest, BookmarksSurviveMovesAndNotDeletion) {
    qry->Open();
    qry->Next();
    TBookmark bm = qry->GetBookmark();
    qry->Last();
    EXPECT_TRUE(qry->BookmarkValid(bm));
    qry->GotoBookmark(bm);
    EXPECT_EQ(qry->FieldByName(QStringLiteral("COD_EMPL"))->AsInteger(), 20);
    // The cursor is on the bookmarked record 20, so this removes the very record that `bm` points
    // to.
    qry->Delete();
    EXPECT_FALSE(qry->BookmarkValid(bm));
    try {
        qry->GotoBookmark(bm);
        // Reached only if GotoBookmark returns normally, which would mean that a stale bookmark
        // was accepted.
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Record not found"));
    }
    // Freeing works on a bookmark whose record is gone, and it resets the caller's variable to
    // null.
    qry->FreeBookmark(bm);
    EXPECT_TRUE(bm.IsNull());
}

TEST_F(EngineTest, FilterTextsSelectRecords) {
    qry->Open();
    struct Case {
        const char* filter;
        QList<int> expected;
    };
    // The rows cover precedence and parentheses, null tests, LIKE, a trailing asterisk in an
    // equality that works as a prefix match ('B*' finds Berta), and a doubled quote standing for
    // one quote inside a literal. In the parenthesised row, 10 passes by its code and 123 as type
    // C outside company 1.
    const Case cases[] = {
        {"TIP_EMPL='A' ", {10, 30}},
        {"COD_EMPL >= 0", {10, 20, 30, 123}},
        {"COD_EMPL > 15 AND COD_EMPR = 1", {20}},
        {"COD_EMPL = 10 OR (TIP_EMPL = 'C' AND NOT COD_EMPR = 1)", {10, 123}},
        {"SUELDO IS NULL", {30}},
        {"SUELDO IS NOT NULL AND SUELDO < 2500", {10, 20}},
        {"SUELDO > 0", {10, 20, 123}}, // a comparison with null rejects the record
        {"NOM_EMPL LIKE '%a'", {10, 20, 123}},
        {"NOM_EMPL = 'B*'", {20}},
        {"FEC_INGR > '01/01/2020'", {10, 20}},
        {"NOM_EMPL = 'O''Brien'", {}},
        {"", {10, 20, 30, 123}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        // Filtered is off at this point because the previous round switched it off at its end, so
        // the new text takes effect with SetFiltered(true).
        qry->SetFilter(QString::fromLatin1(c.filter));
        qry->SetFiltered(true);
        QList<int> got;
        for (qry->First(); !qry->Eof(); qry->Next())
            got << qry->FieldByName(QStringLiteral("COD_EMPL"))->AsInteger();
        EXPECT_EQ(got, c.expected);
        // RecordCount must agree with the walk: it counts the records that pass the filter, not
        // those loaded.
        EXPECT_EQ(qry->RecordCount(), c.expected.size());
        qry->SetFiltered(false);
    }
    // The incomplete expression is accepted as text and refused on activation. The failed
    // activation must leave Filtered off and the four records visible.
    qry->SetFilter(QStringLiteral("NOM_EMPL = "));
    EXPECT_THROW(qry->SetFiltered(true), EDatabaseError);
    EXPECT_FALSE(qry->Filtered());
    EXPECT_EQ(qry->RecordCount(), 4);

    // The broken text has to go first, or switching the filter on for the callback would raise the
    // same error again.
    qry->SetFilter(QString());
    // While the callback runs, the field values are those of the record being tested, not of the
    // cursor's record. Company 2 keeps 30 and 123.
    qry->OnFilterRecord = [](TDataSet* ds, bool& accept) {
        EXPECT_EQ(ds->State(), dsFilter);
        accept = ds->FieldByName(QStringLiteral("COD_EMPR"))->AsInteger() == 2;
    };
    qry->SetFiltered(true);
    EXPECT_EQ(qry->RecordCount(), 2);
    EXPECT_FALSE(qry->Locate(QStringLiteral("COD_EMPL"), 10)); // hidden records are not searched
}

TEST_F(EngineTest, IndexFieldNamesOrdersTheView) {
    qry->Open();
    // Company comes first, then name. Within company 2 "Diana" precedes "carlos", so capitals sort
    // before small letters here.
    qry->SetIndexFieldNames(QStringLiteral("COD_EMPR;NOM_EMPL"));
    QStringList names;
    for (qry->First(); !qry->Eof(); qry->Next())
        names << qry->FieldByName(QStringLiteral("NOM_EMPL"))->AsString();
    EXPECT_EQ(names, (QStringList{"Ana", "Berta", "Diana", "carlos"}));
    qry->SetIndexFieldNames(QStringLiteral("SUELDO"));
    qry->First();
    EXPECT_EQ(qry->FieldByName(QStringLiteral("COD_EMPL"))->AsInteger(), 30); // null first
    EXPECT_THROW(qry->SetIndexFieldNames(QStringLiteral("NADA")), EDatabaseError);
}

TEST_F(EngineTest, CalculatedAndLookupFields) {
    TClientDataSet* empr = MakeDataSet(QStringLiteral("CdsGnEmpre"), QStringLiteral("DtsPEmpr"));
    empr->Open();
    // Fields are made by hand before Open, and the order of creation is their position: `label` is
    // the fourth, hence index 3 further down.
    auto* cod = NewField<TIntegerField>(qry, QStringLiteral("COD_EMPL"));
    auto* nom = NewField<TStringField>(qry, QStringLiteral("NOM_EMPL"), 40);
    auto* codEmpr = NewField<TIntegerField>(qry, QStringLiteral("COD_EMPR"));
    auto* label = NewField<TStringField>(qry, QStringLiteral("DtfEtiqueta"), 60, fkCalculated);
    auto* nomEmpr = NewField<TStringField>(qry, QStringLiteral("DtfNmbEmpresa"), 40, fkLookup);
    // KeyFields names the field in `qry`, while LookupKeyFields and LookupResultField name fields
    // in `empr`. For Ana, company 1 is searched in `empr` and NOM_EMPR gives "Norte".
    nomEmpr->SetLookupDataSet(empr);
    nomEmpr->SetLookupKeyFields(QStringLiteral("COD_EMPR"));
    nomEmpr->SetLookupResultField(QStringLiteral("NOM_EMPR"));
    nomEmpr->SetKeyFields(QStringLiteral("COD_EMPR"));
    int calcs = 0;
    qry->OnCalcFields = [&](TDataSet* ds) {
        ++calcs;
        EXPECT_EQ(ds->State(), dsCalcFields);
        EXPECT_THROW(nom->SetAsString(QStringLiteral("x")),
                     EDatabaseError); // data fields are not writable here
        label->SetAsString(QStringLiteral("%1 %2").arg(cod->AsInteger()).arg(nom->AsString()));
    };
    qry->Open();
    EXPECT_GT(calcs, 0); // before AfterOpen
    EXPECT_EQ(label->AsString(), QStringLiteral("10 Ana"));
    EXPECT_EQ(nomEmpr->AsString(), QStringLiteral("Norte"));
    EXPECT_EQ(qry->Fields()[3], label); // declaration order
    qry->Last();
    EXPECT_EQ(label->AsString(), QStringLiteral("123 Diana"));
    EXPECT_EQ(nomEmpr->AsString(), QStringLiteral("Sur"));
    qry->Edit();
    // Setting a data field recalculates the label at once, before any Post. Cancel below must
    // bring the old label back together with the old name.
    nom->SetAsString(QStringLiteral("Dina"));
    EXPECT_EQ(label->AsString(), QStringLiteral("123 Dina"));
    // Company 7 does not exist in `empr`, so the lookup field turns null as soon as the key
    // changes.
    codEmpr->SetAsInteger(7);
    EXPECT_TRUE(nomEmpr->IsNull()); // no match
    qry->Cancel();
    EXPECT_EQ(label->AsString(), QStringLiteral("123 Diana"));
    EXPECT_EQ(empr->RecNo(), 1); // the lookup dataset did not move
    // Rows other than the current one, for grids.
    QString second;
    // Row numbers start at 0, so row 1 is Berta. Inside the callback the fields, derived ones
    // included, read as that row; afterwards they read as 123 again.
    qry->WithRecord(1, [&] { second = label->AsString() + "/" + nomEmpr->AsString(); });
    EXPECT_EQ(second, QStringLiteral("20 Berta/Norte"));
    EXPECT_EQ(label->AsString(), QStringLiteral("123 Diana"));
    // A lookup field can also be the search key. Both 30 and 123 belong to "Sur", and the first in
    // view order wins.
    EXPECT_EQ(qry->Lookup(QStringLiteral("DtfNmbEmpresa"), QStringLiteral("Sur"), QStringLiteral("COD_EMPL"))
                  .AsInteger(),
              30);
}

TEST(ParamsTest, ParseSqlFindsDistinctNamesInOrder) {
    struct Case {
        const char* sql;
        QStringList names;
    };
    // Names that differ only in case count once and keep their first spelling. Colons inside
    // literals, quoted identifiers, both kinds of comment and double-colon casts start no
    // parameter. A line comment ends at the newline, so :OTRO after it is found, and the doubled
    // quote in 'it''s :NOT' does not close the literal.
    const Case cases[] = {
        {"SELECT * FROM T WHERE A = :FEC_INIC AND B <= :FEC_FINA OR A = :fec_inic", {"FEC_INIC", "FEC_FINA"}},
        {"SELECT ':NO', \"x:y\" FROM T WHERE C=:SI -- :COMENTARIO\n AND D = :OTRO", {"SI", "OTRO"}},
        {"SELECT CAST(X AS TEXT)::varchar, :P1 FROM T /* :Q */", {"P1"}},
        {"SELECT 'it''s :NOT' || :YES FROM T", {"YES"}},
        {"SELECT 1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(ParseSQLParamNames(QString::fromLatin1(c.sql)), c.names);
    }
}

TEST(ParamsTest, ReParsingKeepsValuesAndByNameErrors) {
    TParams params;
    params.ParseSQL(QStringLiteral("SELECT * FROM T WHERE A = :A AND B = :B"));
    params.ParamByName(QStringLiteral("b"))->SetAsInteger(5);
    // SetAsDate drops the time of day: 44000.75 is stored as 44000.
    params.ParamByName(QStringLiteral("A"))->SetAsDate(TDateTime(44000.75));
    EXPECT_EQ(params[0]->DataType(), TFieldType::ftDate);
    EXPECT_DOUBLE_EQ(params[0]->AsDateTime().Val(), 44000.0);
    // Values are carried over by name, not by position: B moves from index 1 to index 0 and keeps
    // its 5, A disappears, and C is new and therefore null.
    params.ParseSQL(QStringLiteral("SELECT * FROM T WHERE B = :B AND C = :C"));
    ASSERT_EQ(params.Count(), 2);
    EXPECT_EQ(params[0]->Name(), QStringLiteral("B"));
    EXPECT_EQ(params[0]->AsInteger(), 5);
    EXPECT_TRUE(params[1]->IsNull());
    try {
        params.ParamByName(QStringLiteral("A"));
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Parameter 'A' not found"));
    }
    EXPECT_EQ(params.FindParam(QStringLiteral("A")), nullptr);
    params.CreateParam(TFieldType::ftString, QStringLiteral("B")); // explicit duplicates stay possible
    EXPECT_EQ(params.Count(), 3);
    // The list for the provider keeps the order and includes parameters without a value: index 1
    // is C, sent as null.
    const QList<TProviderParam> sent = params.ToProviderParams();
    ASSERT_EQ(sent.size(), 3);
    EXPECT_TRUE(sent[1].value.IsNull());
}

TEST_F(EngineTest, ParamsAreSentByNameAtOpen) {
    // Setting the command text is enough to create the parameters. :DESDE and :desde are one name,
    // so there are two parameters and not three.
    qry->SetCommandText(QStringLiteral("SELECT * FROM EMPL WHERE COD_EMPR = :EMPR AND COD_EMPL >= :DESDE "
                                       "AND COD_EMPL <> :desde + 1000"));
    ASSERT_EQ(qry->Params().Count(), 2);
    qry->ParamByName(QStringLiteral("EMPR"))->SetAsInteger(2);
    // With 31 as the lower bound, 30 drops out of company 2 and 123 stays, because it also differs
    // from 31 + 1000 = 1031. A :desde left without its value would make that last condition null
    // and return no record.
    qry->ParamByName(QStringLiteral("DESDE"))->SetAsInteger(31);
    qry->Open();
    EXPECT_EQ(qry->RecordCount(), 1);
    EXPECT_EQ(qry->FieldByName(QStringLiteral("COD_EMPL"))->AsInteger(), 123);
}
