/*
 * Inserts flag rows straight into GN_BRENF and checks which of them a dialog lists for a set of
 * codes and a company. The rows go in through a server connection opened for each insert, while
 * the dialog reads through the session's Conn(), so the inserts must come before the load. Loading
 * happens either when the dialog is shown or by calling CargarBrenflags. The test then walks the
 * dialog's dataset and compares code and value pairs.
 */
#include "features/flags/UDlgBrenflags.h"

#include "../FeaturesTestSupport.h"

#include "framework/data/USClientDataSet.h"
#include "platform/data/Fields.h"
#include "server/db/DbUtil.h"
#include "support/ServerFixture.h"

#include <gtest/gtest.h>

namespace {

class BrenflagsTest : public ServerDbTest {
protected:
    // Company 0 or country 0 marks a row that is not tied to one company or country. The
    // description is built from the code, so each code has a recognisable text.
    void Flag(const QString& code, int company, int country, const QString& value) {
        auto db = Server().OpenDb();
        Db::Exec(*db,
                 QStringLiteral(
                     "INSERT INTO GN_BRENF (COD_VARI, EMP_VARI, PAI_VARI, DES_VARI, VAL_VARI, TIP_DATO, "
                     "ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (:C, :E, :P, :D, :V, 'C', 'DEMO', :H, 'A')"),
                 {{QStringLiteral("C"), code},
                  {QStringLiteral("E"), company},
                  {QStringLiteral("P"), country},
                  {QStringLiteral("D"), QStringLiteral("Descripción de ") + code},
                  {QStringLiteral("V"), value},
                  {QStringLiteral("H"), Variant(TDateTime(46000))}});
    }
    // Code and value of every listed row, in code and value order.
    static QStringList Rows(TDlgBrenflags& dlg) {
        QStringList out;
        SClientDataSet& ds = *dlg.QryGnBrenf;
        // The walk moves the dialog's own cursor and leaves it at the end of the data.
        for (ds.First(); !ds.Eof(); ds.Next()) {
            out << ds.FieldByName(QStringLiteral("COD_VARI"))->AsString().trimmed() + QLatin1Char('=') +
                       ds.FieldByName(QStringLiteral("VAL_VARI"))->AsString().trimmed();
            EXPECT_EQ(ds.FieldByName(QStringLiteral("DtfDesVari"))->AsString(),
                      ds.FieldByName(QStringLiteral("DES_VARI"))->AsString());
        }
        // Sorting here makes the comparison independent of the order in which the dialog's query
        // returns rows that share a code. The apostrophe sorts before the letters, so ZT'04 comes
        // first.
        out.sort();
        return out;
    }
};

TEST_P(BrenflagsTest, ListsTheRowsOfTheCompanyAndOfEveryCompany) {
    Flag(QStringLiteral("ZTST01"), 1, 0, QStringLiteral("EMPRESA"));
    Flag(QStringLiteral("ZTST01"), 0, 0, QStringLiteral("TODAS"));
    Flag(QStringLiteral("ZTST02"), 0, 1, QStringLiteral("PAIS1"));
    Flag(QStringLiteral("ZTST02"), 0, 2, QStringLiteral("PAIS2"));
    Flag(QStringLiteral("ZTST03"), 2, 0, QStringLiteral("OTRA"));
    // The apostrophe would end a quoted literal early if the code were pasted unescaped into the
    // query text.
    Flag(QStringLiteral("ZT'04"), 0, 0, QStringLiteral("COMILLA"));
    // Belongs to every company but is left out of the codes below, so listing it would mean the
    // code filter was lost.
    Flag(QStringLiteral("ZTST05"), 0, 0, QStringLiteral("NO PEDIDO"));
    const QStringList codes{QStringLiteral("ZTST01"), QStringLiteral("ZTST02"), QStringLiteral("ZTST03"),
                            QStringLiteral("ZT'04")};
    TDlgBrenflags dlg(nullptr, codes, &Conn(), 1);
    EXPECT_EQ(dlg.Caption(), QStringLiteral("Brenflags asociados al proceso"));
    dlg.show(); // loads on showing
    EXPECT_EQ(dlg.PaisEmpresa(), 1);
    // ZTST01 appears twice, because the company's own row does not hide the general one. ZTST02
    // keeps only the row of country 1, and ZTST03 is absent because it belongs to company 2.
    EXPECT_EQ(Rows(dlg), (QStringList{"ZT'04=COMILLA", "ZTST01=EMPRESA", "ZTST01=TODAS", "ZTST02=PAIS1"}));
    EXPECT_EQ(dlg.QryGnBrenf->FieldByName(QStringLiteral("DtfDesVari"))->DisplayLabel(),
              QStringLiteral("Descripción"));

    // A company without a row counts as country 1.
    TDlgBrenflags none(nullptr, codes, &Conn(), 77);
    none.CargarBrenflags();
    EXPECT_EQ(none.PaisEmpresa(), 1);
    // Company 77 loses ZTST01=EMPRESA, which is company 1's row, but keeps PAIS1 through the
    // default country.
    EXPECT_EQ(Rows(none), (QStringList{"ZT'04=COMILLA", "ZTST01=TODAS", "ZTST02=PAIS1"}));

    // No code: nothing to list, and no query without terms.
    TDlgBrenflags empty(nullptr, {}, &Conn(), 1);
    empty.CargarBrenflags();
    EXPECT_FALSE(empty.QryGnBrenf->Active());
}

ZEL_SERVER_DB_TESTS(BrenflagsTest);

} // namespace
