#pragma once

// The assignment data module with its field rules on the demo data of the first company, over the
// real server (SQLite or PostgreSQL), as the main form starts it: rules bound, names looked up,
// the company's parameters read and the record open.

#include "module/DNmEncar.h"

#include "framework/data/USClientDataSet.h"
#include "framework/forms/UGnLibre.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Application.h"
#include "server/db/DbConnection.h"
#include "server/db/DbUtil.h"
#include "support/ScriptedDialogs.h"
#include "support/ServerFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class DNmEncarReglasTest : public ServerDbTest {
protected:
    void SetUp() override {
        ServerDbTest::SetUp();
        if (IsSkipped())
            return;
        FLibre = std::make_unique<TDtmGnLibre>();
        FDtm = std::make_unique<TDtmNmEncar>();
        FDtm->SetRemoteServer(&Conn());
        FDtm->VistaSinForma().FCodUsua = QStringLiteral("DEMO");
        FDtm->EnlazarReglasCampos();
        Application().Tag = 1;
        DtmGnLibre->ReConsultar(FDtm->QryNmParen, {1}, true);
        gBoCalcNombres = true;
        FDtm->QryNmEncar->Open();
    }
    void TearDown() override {
        FDtm.reset();
        FLibre.reset();
        Application().Tag = 0;
        gChTipEnca = QChar();
        ServerDbTest::TearDown();
    }

public:
    static TDateTime Day(int y, int m, int d) { return TDateTime::FromQDate(QDate(y, m, d)); }
    SClientDataSet* Q() const { return FDtm->QryNmEncar; }
    TField* F(const char* campo) const { return Q()->FieldByName(QString::fromLatin1(campo)); }
    TField* F(const QString& campo) const { return Q()->FieldByName(campo); }
    QString Txt(const char* campo) const { return F(campo)->AsString().trimmed(); }
    // A value written as a saved row would carry it, without the field's rules.
    void Poner(const char* campo, const Variant& v) {
        TField* f = F(campo);
        const auto validar = f->OnValidate;
        const auto cambio = f->OnChange;
        f->OnValidate = nullptr;
        f->OnChange = nullptr;
        f->SetValue(v);
        f->OnValidate = validar;
        f->OnChange = cambio;
    }
    void Parametro(const char* columna, const Variant& valor) {
        FDtm->QryNmParen->Edit();
        FDtm->QryNmParen->FieldByName(QString::fromLatin1(columna))->SetValue(valor);
    }
    void Sql(const QString& sql) {
        auto db = Server().OpenDb();
        Db::Exec(*db, sql);
    }
    void Ir(int empresa, int encargo) {
        ASSERT_TRUE(Q()->Locate(QStringLiteral("COD_EMPR;RMT_ENCA"), Variant(VariantList{empresa, encargo})));
    }
    // The message of the exception `f` raises, "(abort)" for a silent one, "(no error)" for none.
    static QString Failure(const std::function<void()>& f) {
        try {
            f();
        } catch (const EAbort&) {
            return QStringLiteral("(abort)");
        } catch (const Exception& e) {
            return e.Message();
        }
        return QStringLiteral("(no error)");
    }

    InstalledScriptedDialogs FDialogs;
    std::unique_ptr<TDtmGnLibre> FLibre;
    std::unique_ptr<TDtmNmEncar> FDtm;
};
