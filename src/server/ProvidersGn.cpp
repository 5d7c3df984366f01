/*
 * Fills the catalog through a local helper that turns each row of arguments into one definition
 * and hands it to Add. A name already registered makes Add throw, which ends the registration at
 * that row. Every provider here except DtsPGnUempr accepts the client's own text.
 */
#include "server/ProviderCatalog.h"
#include "server/schema/SchemaGn.h"

// Providers of the general tables that the client framework opens.
void RegisterGnProviders(TProviderCatalog& c) {
    // Leaving out the last two arguments makes a provider writable, with rows located by the
    // table's primary key.
    auto add = [&](const char* name, const char* sql, bool clientText, const char* table,
                   bool readOnly = false, QStringList keys = {}) {
        TProviderDef d;
        d.name = QString::fromLatin1(name);
        d.sql = QString::fromUtf8(sql);
        d.clientText = clientText;
        d.table = QString::fromLatin1(table);
        d.readOnly = readOnly;
        d.keyFields = std::move(keys);
        c.Add(std::move(d));
    };
    // The generic providers: the client's own command text; changes go to the text's one table.
    add("DtsPTemporal", "", true, "");
    add("DtsPExpExcel", "", true, "");
    add("DtsGnEmpre",
        "SELECT COD_EMPR, INI_EMPR, NOM_EMPR, BMP_REPO, NIT_EMPR, PAI_EMPR, COD_MONE FROM GN_EMPRE WHERE COD_EMPR = "
        ":PSM_COD_EMPR",
        true, "GN_EMPRE", true);
    add("DtsPGnUempr", "select * from gn_uempr where cod_usua = :P_COD_USUA", false, "GN_UEMPR", true);
    add("DtsPGnUsuar", "select cod_usua,nom_usua from gn_usuar", true, "GN_USUAR", true);
    // Only the columns are upper-cased, so the patterns must arrive in upper case: "ab%" would
    // miss "ABC", "AB%" finds it.
    add("DtsPGnNotas",
        "SELECT * FROM GN_NOTAS WHERE (UPPER(FOR_NOTA) LIKE :PST_FOR_NOTA AND UPPER(USU_NOTA) LIKE "
        ":PST_USU_NOTA)",
        true, "GN_NOTAS", false, {QStringLiteral("FOR_NOTA"), QStringLiteral("RMT_NOTA")});
    // RUT_FILE joins the key because one note can have several file rows.
    add("DtsPGnNfile",
        "SELECT ACT_USUA, ACT_HORA, ACT_ESTA, FOR_NOTA, RMT_NOTA, RUT_FILE, DES_FILE FROM GN_NFILE WHERE "
        "UPPER(RTRIM(FOR_NOTA)) = :PST_FOR_NOTA AND RMT_NOTA = :PIN_RMT_NOTA",
        true, "GN_NFILE", false,
        {QStringLiteral("FOR_NOTA"), QStringLiteral("RMT_NOTA"), QStringLiteral("RUT_FILE")});
    // COUNT without grouping gives one row even when nothing matches, with EXISTE = 0.
    add("DtsPExiste",
        "SELECT COUNT(FOR_NOTA) AS EXISTE FROM GN_NOTAS WHERE (UPPER(FOR_NOTA) LIKE :P_FOR_NOTA AND "
        "UPPER(USU_NOTA) "
        "LIKE :P_USU_NOTA)",
        true, "", true);
    add("DtsPGnDloge",
        "SELECT * FROM GN_DLOGE WHERE COD_EMPR = :PSM_COD_EMPR AND RMT_LOGP = :PIN_RMT_LOGP ORDER BY "
        "RMT_ERRO",
        true, "GN_DLOGE");
    // Both sides are upper-cased, so FORDREP matches in any case, unlike FORCWOR below.
    add("DtsPDRepo", "SELECT * FROM GN_DREPO WHERE UPPER (FOR_DREP) = UPPER (:FORDREP)", true, "GN_DREPO");
    add("DtsPCWord", "SELECT * FROM GN_CWORD WHERE FOR_CWOR = :FORCWOR", true, "GN_CWORD");
}
