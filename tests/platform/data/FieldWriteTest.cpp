/*
 * Traces what happens when a field is written: its rule runs against the proposed value, then the
 * value is stored, calculated fields are refreshed, the change handler runs and data sources are
 * told. Handlers may write other fields, or the same one, from inside a cycle, and each such write
 * goes through a cycle of its own. The remaining tests cover refused writes, conversion from text
 * and null, and the text shown to the user.
 */
#include "EngineFixture.h"

#include "platform/core/SysUtils.h"

// The write cycle: validate (sees the proposed value), store, calculated fields, change, notify.

TEST_F(EngineTest, ValidateSeesProposedValueAndRefusalKeepsOld) {
    qry->Open();
    TField* nom = qry->FieldByName(QStringLiteral("NOM_EMPL"));
    QStringList seen;
    // Reads the value both through the field passed in and through a lookup on the dataset, to
    // show that the proposed value is visible everywhere during validation, not just in the
    // argument.
    nom->OnValidate = [&](TField* f) {
        seen << f->AsString() << qry->FieldByName(QStringLiteral("nom_empl"))->AsString();
        if (f->AsString() == QLatin1String("Malo"))
            throw EDatabaseError(QStringLiteral("Nombre no permitido"));
    };
    qry->Edit();
    nom->SetAsString(QStringLiteral("Ana María"));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Ana María"), QStringLiteral("Ana María")}));
    try {
        nom->SetAsString(QStringLiteral("Malo"));
        FAIL() << "the rule should refuse";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Nombre no permitido"));
    }
    // The refusal falls back to the last accepted value, "Ana María", not to the "Ana" the edit
    // began with.
    EXPECT_EQ(nom->AsString(), QStringLiteral("Ana María"));
    EXPECT_EQ(qry->State(), dsEdit);
}

TEST_F(EngineTest, CycleOrderAndUnchangedValueStillRuns) {
    auto* calc = NewField<TStringField>(qry, QStringLiteral("DtfUpper"), 40, fkCalculated);
    (void)calc;
    // Declared fields: the data fields must be declared too.
    auto* cod = NewField<TIntegerField>(qry, QStringLiteral("COD_EMPL"));
    auto* nom = NewField<TStringField>(qry, QStringLiteral("NOM_EMPL"), 40);
    QStringList order;
    nom->OnValidate = [&](TField*) { order << QStringLiteral("validate"); };
    nom->OnChange = [&](TField* f) {
        // Logs the calculated field next to the new value: "ANA" followed by "Ana" gives
        // "change:ANAAna", so the calculation was already up to date when the change handler ran.
        order << QStringLiteral("change:") + qry->FieldByName(QStringLiteral("DtfUpper"))->AsString() +
                     f->AsString();
    };
    qry->OnCalcFields = [&](TDataSet* ds) {
        order << QStringLiteral("calc");
        ds->FieldByName(QStringLiteral("DtfUpper"))
            ->SetAsString(ds->FieldByName(QStringLiteral("NOM_EMPL"))->AsString().toUpper());
    };
    qry->Open();
    EXPECT_EQ(cod->AsInteger(), 10);
    TDataSource src;
    src.SetDataSet(qry);
    QList<TField*> notified;
    // Notices without a field concern the whole record and are left out; just the one caused by
    // the write is of interest.
    src.OnDataChange = [&](TDataSource*, TField* f) {
        if (f)
            notified << f;
    };
    qry->Edit();
    // Opening has calculated fields as well, so the list is emptied to hold a single write.
    order.clear();
    nom->SetAsString(QStringLiteral("Ana")); // the same value: the whole cycle still runs
    EXPECT_EQ(order, (QStringList{QStringLiteral("validate"), QStringLiteral("calc"),
                                  QStringLiteral("change:ANAAna")}));
    EXPECT_EQ(notified, QList<TField*>{nom});
    // Writing an equal value still marks the record as modified.
    EXPECT_TRUE(qry->Modified());
}

TEST_F(EngineTest, NestedWritesRunTheirRulesAndInnermostWins) {
    qry->Open();
    TField* nom = qry->FieldByName(QStringLiteral("NOM_EMPL"));
    TField* tip = qry->FieldByName(QStringLiteral("TIP_EMPL"));
    QStringList order;
    // A rule of NOM_EMPL writes TIP_EMPL, whose rule reads NOM_EMPL's proposed value.
    nom->OnValidate = [&](TField* f) {
        order << QStringLiteral("nom.validate ") + f->AsString();
        if (f->AsString() == QLatin1String("x")) {
            // This starts a full cycle inside the outer validation. When it returns the field
            // holds "X", and the outer "x" must not overwrite it.
            f->SetAsString(QStringLiteral("X")); // same field inside its own validation: wins
            order << QStringLiteral("nom.after nested ") + f->AsString();
        }
        if (f->AsString() == QLatin1String("Zoe"))
            tip->SetAsString(QStringLiteral("Z"));
    };
    nom->OnChange = [&](TField* f) { order << QStringLiteral("nom.change ") + f->AsString(); };
    tip->OnValidate = [&](TField*) { order << QStringLiteral("tip.validate sees ") + nom->AsString(); };
    tip->OnChange = [&](TField* f) { order << QStringLiteral("tip.change ") + f->AsString(); };
    qry->Edit();

    nom->SetAsString(QStringLiteral("Zoe"));
    // The write to TIP_EMPL finishes completely, change handler included, before NOM_EMPL gets its
    // own change.
    EXPECT_EQ(order, (QStringList{QStringLiteral("nom.validate Zoe"), QStringLiteral("tip.validate sees Zoe"),
                                  QStringLiteral("tip.change Z  "), QStringLiteral("nom.change Zoe")}));
    // The column is CHAR(3), so "Z" is stored with two blanks; comparisons must allow for them.
    EXPECT_EQ(tip->AsString(), QStringLiteral("Z  ")); // fixed text, blank-padded

    order.clear();
    nom->SetAsString(QStringLiteral("x"));
    EXPECT_EQ(nom->AsString(), QStringLiteral("X"));
    // The nested cycle ran once in full; the outer one stored and changed nothing more.
    EXPECT_EQ(order, (QStringList{QStringLiteral("nom.validate x"), QStringLiteral("nom.validate X"),
                                  QStringLiteral("nom.change X"), QStringLiteral("nom.after nested X")}));
}

TEST_F(EngineTest, NestedValueStaysWhenOuterValidationRefuses) {
    qry->Open();
    TField* nom = qry->FieldByName(QStringLiteral("NOM_EMPL"));
    nom->OnValidate = [&](TField* f) {
        if (f->AsString() == QLatin1String("borrar")) {
            // The nested cycle stores null by itself. The Abort that follows ends just the outer
            // write, so the field ends up null, neither "borrar" nor the earlier "Ana".
            f->Clear();
            Abort();
        }
    };
    qry->Edit();
    EXPECT_THROW(nom->SetAsString(QStringLiteral("borrar")), EAbort);
    EXPECT_TRUE(nom->IsNull());
}

TEST_F(EngineTest, ChangeHandlerRewritingItsFieldAndCancelInsideHandler) {
    qry->Open();
    TField* sueldo = qry->FieldByName(QStringLiteral("SUELDO"));
    int changes = 0;
    // Counts two runs: the first sees -5 and clears the field, the second sees null, which reads
    // as 0 and is not negative, so the recursion ends there.
    sueldo->OnChange = [&](TField* f) {
        ++changes;
        if (f->AsFloat() < 0)
            f->Clear(); // nested cycle: the inner change sees null and stops
    };
    qry->Edit();
    sueldo->SetAsFloat(-5);
    EXPECT_TRUE(sueldo->IsNull());
    EXPECT_EQ(changes, 2);

    // A change rule that cancels the whole edit: the cycle ends quietly.
    TField* nom = qry->FieldByName(QStringLiteral("NOM_EMPL"));
    // Cancelling from validation takes the edit away under the running write. The write then
    // neither stores "Otra" nor calls OnChange, and it returns without throwing.
    nom->OnValidate = [&](TField*) { qry->Cancel(); };
    bool changed = false;
    nom->OnChange = [&](TField*) { changed = true; };
    nom->SetAsString(QStringLiteral("Otra"));
    EXPECT_EQ(qry->State(), dsBrowse);
    EXPECT_FALSE(changed);
    EXPECT_EQ(nom->AsString(), QStringLiteral("Ana"));
}

TEST_F(EngineTest, WritesOutsideEditAndReadOnlyFieldsAreRefused) {
    qry->Open();
    TField* nom = qry->FieldByName(QStringLiteral("NOM_EMPL"));
    try {
        // Still in browse, and writing to a field directly does not start an edit.
        nom->SetAsString(QStringLiteral("x"));
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Dataset not in edit or insert mode"));
    }
    // Set before Edit so that the next write fails because of the field and not because of the
    // state.
    nom->SetReadOnly(true);
    qry->Edit();
    try {
        nom->SetAsString(QStringLiteral("x"));
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Field 'NOM_EMPL' cannot be modified"));
    }
    try {
        qry->FieldByName(QStringLiteral("NO_EXISTE"));
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Field 'NO_EXISTE' not found"));
    }
    // FindField reports a missing field with a null pointer, where FieldByName throws.
    EXPECT_EQ(qry->FindField(QStringLiteral("no_existe")), nullptr);
}

TEST_F(EngineTest, ValuesNullsAndConversions) {
    qry->Open();
    qry->Last();  // 123 Diana
    qry->Prior(); // 30 carlos: SUELDO and FEC_INGR null
    TField* sueldo = qry->FieldByName(QStringLiteral("SUELDO"));
    TField* fec = qry->FieldByName(QStringLiteral("FEC_INGR"));
    TField* cod = qry->FieldByName(QStringLiteral("COD_EMPL"));
    EXPECT_TRUE(sueldo->IsNull());
    EXPECT_EQ(sueldo->AsString(), QString());
    // Null reads as empty text, 0 and the zero date, so IsNull is needed to tell it from a real
    // zero.
    EXPECT_EQ(sueldo->AsFloat(), 0.0);
    EXPECT_EQ(sueldo->AsInteger(), 0);
    EXPECT_TRUE(fec->AsDateTime().IsZero());
    // "A" comes back padded to the three characters of its column.
    EXPECT_EQ(qry->FieldByName(QStringLiteral("TIP_EMPL"))->AsString(), QStringLiteral("A  "));
    EXPECT_EQ(qry->FieldByName(QStringLiteral("TIP_EMPL"))->ClassName(), std::string("TStringField"));
    EXPECT_EQ(fec->ClassName(), std::string("TDateField"));

    qry->Edit();
    // Text to put into a field and the value it should become. An unassigned Variant stands for an
    // expected error, which differs from Null, the valid outcome of empty text.
    struct Case {
        const char* name;
        TField* field;
        QString text;
        Variant expected; // Unassigned: EConvertError expected
    };
    const Case cases[] = {
        {"empty text is null", sueldo, QString(), Variant::Null()},
        {"decimal text in session format", sueldo, QStringLiteral("12,5"), Variant(12.5)},
        {"integer text", cod, QStringLiteral(" 77 "), Variant(77)},
        {"bad number", cod, QStringLiteral("12a"), Variant()},
        {"date in short format", fec, QStringLiteral("03/04/2022"), Variant(EncodeDate(2022, 4, 3))},
        {"bad date", fec, QStringLiteral("31/02/2022"), Variant()},
    };
    // The cases share one open edit and build on each other: "12a" is tried on a key that already
    // holds 77, and 31 February on a field already set to 3 April 2022.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.expected.IsEmpty()) {
            // Kept to prove that a failed conversion leaves the field untouched.
            const Variant before = c.field->Value();
            try {
                c.field->SetText(c.text);
                ADD_FAILURE() << "expected a conversion error";
            } catch (const EConvertError& e) {
                // The message has to quote the rejected text so that the user can recognise it.
                EXPECT_TRUE(e.Message().contains(c.text.trimmed())) << e.Message().toStdString();
            }
            EXPECT_TRUE(c.field->Value().SameAs(before));
        } else {
            c.field->SetText(c.text);
            EXPECT_TRUE(c.field->Value() == c.expected) << c.field->AsString().toStdString();
            EXPECT_EQ(c.field->IsNull(), c.expected.IsNull());
        }
    }
}

TEST_F(EngineTest, DisplayTextUsesFormatsAndOnGetText) {
    qry->Open();
    TField* sueldo = qry->FieldByName(QStringLiteral("SUELDO"));
    TField* fec = qry->FieldByName(QStringLiteral("FEC_INGR"));
    sueldo->SetDisplayFormat(QStringLiteral("#,##0.00"));
    // The expected text is built with the same function, so the test does not depend on the
    // session's separators.
    EXPECT_EQ(sueldo->DisplayText(), FormatFloat(QStringLiteral("#,##0.00"), 1000.5));
    EXPECT_EQ(sueldo->Text(),
              FormatFloat(QStringLiteral("#,##0.00"), 1000.5)); // no EditFormat: the display one
    fec->SetDisplayFormat(QStringLiteral("yyyy-mm-dd"));
    EXPECT_EQ(fec->DisplayText(), QStringLiteral("2020-01-15"));
    // Unlike the number above, the editing text of a date ignores DisplayFormat and uses the short
    // date format, which can be typed back in.
    EXPECT_EQ(fec->Text(), DateToStr(EncodeDate(2020, 1, 15)));
    // Once set, the handler supplies the text for both uses, and the flag tells showing from
    // editing.
    sueldo->OnGetText = [](TField* f, QString& text, bool display) {
        text = display ? QStringLiteral("$") + f->AsString() : f->AsString();
    };
    // The handler starts from AsString, so the thousands separator and two decimals of
    // DisplayFormat no longer appear.
    EXPECT_EQ(sueldo->DisplayText(), QStringLiteral("$") + FloatToStr(1000.5));
}
