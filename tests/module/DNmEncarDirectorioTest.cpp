/*
 * Runs slapd as a child process for the whole suite and checks what a delete of an assignment
 * leaves in one employee's directory entry. Each test writes a textos.ini and a password file into
 * its own temporary folder, puts the entry back to known old values, and then either deletes
 * through the dataset or calls the update directly. Results are read from three sides: the row
 * count on the server, the dialogs that were shown, and the entry as ldapsearch prints it. The
 * slapd instance is shared between tests, so every setup has to recreate the entry before anything
 * is compared.
 */
#include "module/DNmEncar.h"

#include "framework/data/USClientDataSet.h"
#include "framework/forms/UGnLibre.h"
#include "framework/tree/DGnArbol.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Application.h"
#include "server/db/DbUtil.h"
#include "support/ScriptedDialogs.h"
#include "support/ServerFixture.h"
#include "support/TestPeers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

// The configuration flags, the tree of fixed structure and the directory update after a delete,
// through the real data module and server, against a real OpenLDAP server (slapd) that the
// fixture starts on a free loopback port with StartTLS and a certificate made for the run.

namespace {

const char* const kBase = "dc=zel,dc=test";
// This is slapd's rootdn, so it needs no entry of its own in the tree: the bind is checked against
// the rootpw line of slapd.conf.
const char* const kAdmin = "cn=admin,dc=zel,dc=test";
const char* const kAdminPassword = "s3creto-del-directorio";
const int kSinIniciar = 3; // demo assignment of company 1: active, not started, deletable

// Stays a void function because ASSERT_TRUE returns from it on failure. An empty `perms` leaves
// the file's permissions alone; otherwise they are set once the content has been written and the
// file closed.
void WriteFile(const QString& path, const QByteArray& bytes, QFileDevice::Permissions perms = {}) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    if (perms)
        f.setPermissions(perms);
}

// slapd with a mdb database, StartTLS with a certificate of a CA made for the run, and the
// directory's "department" attribute as an auxiliary class beside inetOrgPerson.
class Slapd {
public:
    // A constructor cannot use the ASSERT macros, so each failure is kept as text in FError and
    // the fixture's SetUp asserts on it. The order is certificates, schema and configuration,
    // process, wait, base entries; each step needs the ones before it.
    Slapd() {
        const QString d = FDir.path();
        FCa = d + "/ca.crt";
        FError = MakeTestCertificates(d);
        if (!FError.empty())
            return;
        // slapd does not create the folder of a mdb database, so it has to exist before the start.
        QDir(d).mkpath("db");
        WriteFile(d + "/zel.schema",
                  "attributetype ( 1.3.6.1.4.1.99999.1.1 NAME 'department' EQUALITY caseIgnoreMatch\n"
                  "  SUBSTR caseIgnoreSubstringsMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.15 )\n"
                  "objectclass ( 1.3.6.1.4.1.99999.2.1 NAME 'zelPerson' AUXILIARY MAY ( department ) )\n");
        // The schema includes go from general to specific, since inetorgperson builds on cosine
        // and core. The four-argument arg() fills %1 to %4 in one pass, so a percent sign inside
        // an inserted value is not taken for another placeholder.
        WriteFile(d + "/slapd.conf", QStringLiteral("include /etc/ldap/schema/core.schema\n"
                                                    "include /etc/ldap/schema/cosine.schema\n"
                                                    "include /etc/ldap/schema/inetorgperson.schema\n"
                                                    "include %1/zel.schema\n"
                                                    "pidfile %1/slapd.pid\n"
                                                    "modulepath /usr/lib/ldap\n"
                                                    "moduleload back_mdb\n"
                                                    "TLSCACertificateFile %1/ca.crt\n"
                                                    "TLSCertificateFile %1/srv.crt\n"
                                                    "TLSCertificateKeyFile %1/srv.key\n"
                                                    "database mdb\n"
                                                    "maxsize 10485760\n"
                                                    "suffix \"%2\"\n"
                                                    "rootdn \"%3\"\n"
                                                    "rootpw %4\n"
                                                    "directory %1/db\n")
                                         .arg(d, kBase, kAdmin, kAdminPassword)
                                         .toUtf8());
        FPort = FreeLoopbackPort();
        FUri = QStringLiteral("ldap://127.0.0.1:%1").arg(FPort);
        FProcess.setProcessChannelMode(QProcess::MergedChannels);
        // With "-d" slapd stays in the foreground instead of detaching, so FProcess keeps hold of
        // the real server and can end it. Level 0 adds no debug output.
        FProcess.start("/usr/sbin/slapd", {"-f", d + "/slapd.conf", "-h", FUri + "/", "-d", "0"});
        if (!FProcess.waitForStarted(5000)) {
            FError = "slapd did not start (is the slapd package installed?)";
            return;
        }
        // A started process is not yet a listening one, so an anonymous ldapwhoami is tried every
        // 100 ms for about 10 seconds. Running out of time is not reported here: the ldapadd that
        // follows then fails and sets FError.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000 && !RunProgram("ldapwhoami", {"-x", "-H", FUri}))
            QThread::msleep(100);
        // The suffix entry comes first because ou=people needs its parent to exist. The blank line
        // between them is what separates two entries in LDIF.
        if (!Add(
                QStringLiteral("dn: %1\nobjectClass: dcObject\nobjectClass: organization\no: zel\ndc: zel\n\n"
                               "dn: ou=people,%1\nobjectClass: organizationalUnit\nou: people\n")
                    .arg(kBase)))
            FError = "slapd did not take the base entries: " + FProcess.readAll().toStdString();
    }
    // Asks slapd to stop and kills it after 5 seconds without an exit. FProcess is the last member
    // declared and so the first destroyed, which means the process is gone before FDir removes the
    // folder with its database.
    ~Slapd() {
        FProcess.terminate();
        if (!FProcess.waitForFinished(5000))
            FProcess.kill();
    }

    // Takes the LDIF on standard input and binds as the rootdn. No StartTLS is asked for, so
    // preparing and reading entries does not depend on the certificates that the module under test
    // has to check.
    bool Add(const QString& ldif) {
        return RunProgram("ldapadd", {"-x", "-H", FUri, "-D", kAdmin, "-w", kAdminPassword}, ldif.toUtf8());
    }
    bool Delete(const QString& dn) {
        return RunProgram("ldapdelete", {"-x", "-H", FUri, "-D", kAdmin, "-w", kAdminPassword, dn});
    }
    // "attribute: value" lines of an entry, read with the directory's own client.
    QString Entry(const QString& dn) {
        // Line wrapping is turned off so that each value stays on one line, and -LLL drops
        // comments and the version line. What remains is the dn line followed by the three
        // requested attributes, the form Atributos relies on.
        QByteArray out;
        RunProgram("ldapsearch",
                   {"-x", "-LLL", "-o", "ldif-wrap=no", "-H", FUri, "-D", kAdmin, "-w", kAdminPassword, "-b",
                    dn, "-s", "base", "title", "telephoneNumber", "department"},
                   {}, &out);
        return QString::fromUtf8(out);
    }

    // Empty means that slapd is running and holds the base entries.
    std::string FError;
    QTemporaryDir FDir;
    QString FCa, FUri;
    quint16 FPort = 0;
    QProcess FProcess;
};

class DNmEncarDirectorioTest : public ServerDbTest {
protected:
    // One slapd serves all tests of the suite, since starting it is slow compared with resetting a
    // single entry.
    static void SetUpTestSuite() { FSlapd = new Slapd; }
    static void TearDownTestSuite() {
        delete FSlapd;
        FSlapd = nullptr;
    }

    void SetUp() override {
        ServerDbTest::SetUp();
        // A skip raised in the base SetUp only leaves that function, so this one has to stop by
        // itself.
        if (IsSkipped())
            return;
        ASSERT_TRUE(FSlapd->FError.empty()) << FSlapd->FError;
        FLibre = std::make_unique<TDtmGnLibre>();
        // The module finds its textos.ini through this folder, so pointing it at the temporary one
        // puts the settings under each test's control.
        FLibre->gStCarpetaVersion = FVersion.path();
        FDtm = std::make_unique<TDtmNmEncar>();
        FDtm->SetRemoteServer(&Conn());
        FDtm->VistaSinForma().FCodUsua = QStringLiteral("DEMO");
        Application().Tag = 1;
        DtmGnLibre->ReConsultar(FDtm->QryNmParen, {1}, true);
        FDtm->QryNmEncar->Open();
        // Only the owner may read the file, because the update refuses a password file open to
        // others. The newline at the end is not part of the password, so a successful bind also
        // shows that it is dropped.
        WriteFile(FVersion.filePath("clave"), QByteArray(kAdminPassword) + "\n",
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner);

        // Paula, the employee of the deletable demo assignment, and what the directory should
        // receive for her.
        auto db = Server().OpenDb();
        // The expected values are read now because the queries for the post and the cost centre
        // start from the assignment's row, which the tests go on to delete.
        FMail = Db::Scalar(*db, "SELECT BOX_MAIL FROM BI_EMPLE WHERE COD_EMPR = 1 AND COD_EMPL = 1032456789")
                    .AsString()
                    .trimmed();
        FTel = Db::Scalar(*db, "SELECT TEL_TRAB FROM BI_EMPLE WHERE COD_EMPR = 1 AND COD_EMPL = 1032456789")
                   .AsString()
                   .trimmed();
        FCargo = Db::Scalar(
                     *db, "SELECT C.NOM_CARG FROM NM_ENCAR E JOIN BI_CARGO C ON C.COD_EMPR = E.COD_EMPR AND "
                          "C.COD_CARG = E.COD_CARR WHERE E.COD_EMPR = 1 AND E.RMT_ENCA = 3")
                     .AsString()
                     .trimmed();
        // The cost centre is that of the contract named in the assignment, reached by company,
        // employee and contract number, and not a column of the assignment itself.
        FCentro = Db::Scalar(
                      *db, "SELECT C.NOM_CCOS FROM NM_ENCAR E JOIN NM_CONTR O ON O.COD_EMPR = E.COD_EMPR AND "
                           "O.COD_EMPL = E.COD_EMPL AND O.NRO_CONT = E.NRO_CONT JOIN GN_CCOST C ON "
                           "C.COD_EMPR = O.COD_EMPR AND C.COD_CCOS = O.COD_CCOS "
                           "WHERE E.COD_EMPR = 1 AND E.RMT_ENCA = 3")
                      .AsString()
                      .trimmed();
        // The update finds the entry by its e-mail, so an empty one would leave nothing to match.
        ASSERT_FALSE(FMail.isEmpty());
        ASSERT_FALSE(FCargo.isEmpty());
        FDn = QStringLiteral("uid=paula,ou=people,%1").arg(kBase);
        // The result is ignored on purpose: the first test finds no entry to delete, while later
        // ones find what the previous test left in the shared directory.
        FSlapd->Delete(FDn);
        ASSERT_TRUE(FSlapd->Add(QStringLiteral("dn: %1\nobjectClass: inetOrgPerson\nobjectClass: zelPerson\n"
                                               "uid: paula\ncn: Paula Giraldo\nsn: Giraldo\nmail: %2\n"
                                               "title: Cargo anterior\ntelephoneNumber: Ext. 0\n"
                                               "department: Centro anterior\n")
                                    .arg(FDn, FMail)));
    }
    void TearDown() override {
        FDtm.reset();
        FLibre.reset();
        Application().Tag = 0;
        ServerDbTest::TearDown();
    }

    // textos.ini with the directory section; `extra` lines override the defaults below.
    void Ajustes(const QStringList& extra = {}) {
        QMap<QString, QString> v{{"EMPRESA", "1"},    {"DOMINIO", FSlapd->FUri},
                                 {"USUARIO", kAdmin}, {"ARCHIVOCONTRASENA", FVersion.filePath("clave")},
                                 {"BASE", kBase},     {"CERTIFICADOS", FSlapd->FCa},
                                 {"TIEMPO", "3"}};
        // Only the first equals sign divides name and value, so "BASE=ou=nadie,dc=zel,dc=test"
        // sets BASE to "ou=nadie,dc=zel,dc=test", and "DOMINIO=" sets an empty address.
        for (const QString& kv : extra)
            v[kv.section(u'=', 0, 0)] = kv.section(u'=', 1);
        QByteArray ini = "[ACTIVEDIRECTORY]\r\n";
        for (auto it = v.cbegin(); it != v.cend(); ++it)
            ini += (it.key() + "=" + it.value() + "\r\n").toUtf8();
        // The whole file is rewritten from the defaults on every call, so an override from one
        // case does not reach the next.
        WriteFile(FVersion.filePath("textos.ini"), ini);
    }
    SClientDataSet* Q() const { return FDtm->QryNmEncar; }
    void Ir(int rmt) {
        ASSERT_TRUE(Q()->Locate(QStringLiteral("COD_EMPR;RMT_ENCA"), Variant(VariantList{1, rmt})));
    }
    // Counts through a database handle of its own, so the answer is what the server holds and not
    // what the client dataset shows.
    qint64 Encargos(int rmt) {
        auto db = Server().OpenDb();
        return Db::Scalar(
                   *db, QStringLiteral("SELECT COUNT(*) FROM NM_ENCAR WHERE COD_EMPR = 1 AND RMT_ENCA = :R"),
                   {{QStringLiteral("R"), rmt}})
            .AsInteger();
    }
    // The lines stand in name order, as Atributos sorts them; the values are those SetUp gives the
    // entry.
    std::string EntradaInicial() const {
        return "department: Centro anterior\ntelephoneNumber: Ext. 0\ntitle: Cargo anterior";
    }
    std::string EntradaEsperada() const {
        // The placeholders are numbered by argument and not by position: %1 is the post, %2 the
        // telephone and %3 the cost centre, while the text keeps the name order needed for the
        // comparison.
        return QStringLiteral("department: %3\ntelephoneNumber: Ext. %2\ntitle: %1")
            .arg(FCargo, FTel, FCentro)
            .toStdString();
    }
    // The entry's attributes, one "name: value" line each, in name order.
    std::string Atributos() {
        // mid(1) drops the dn line, and sorting removes any dependence on the order in which the
        // directory returns attributes. Values must be plain ASCII to compare equal, since
        // ldapsearch prints others in base64 after a double colon. A missing entry gives an empty
        // string.
        QStringList lineas = FSlapd->Entry(FDn).split(u'\n', Qt::SkipEmptyParts).mid(1);
        lineas.sort();
        return lineas.join(u'\n').toStdString();
    }

    static Slapd* FSlapd;
    QTemporaryDir FVersion;
    InstalledScriptedDialogs FDialogs;
    std::unique_ptr<TDtmGnLibre> FLibre;
    std::unique_ptr<TDtmNmEncar> FDtm;
    QString FMail, FTel, FCargo, FCentro, FDn;
};

Slapd* DNmEncarDirectorioTest::FSlapd = nullptr;

TEST_P(DNmEncarDirectorioTest, ADeleteTheServerAcceptedUpdatesTheEmployeesEntry) {
    Ajustes();
    Ir(kSinIniciar);
    Q()->Delete();
    EXPECT_EQ(Encargos(kSinIniciar), 0);
    // A failed update would show a dialog, so none at all means that the directory accepted the
    // change.
    EXPECT_EQ(FDialogs.Count(), 0) << FDialogs.Last().text.toStdString();
    EXPECT_EQ(Atributos(), EntradaEsperada());
}

TEST_P(DNmEncarDirectorioTest, AWrongPasswordIsShownAndTheDeleteStands) {
    // The permissions stay strict so that the refusal comes from the directory's bind and not from
    // the check on the file.
    WriteFile(FVersion.filePath("clave"), "otra\n", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    Ajustes();
    Ir(kSinIniciar);
    Q()->Delete();
    EXPECT_EQ(Encargos(kSinIniciar), 0);
    ASSERT_EQ(FDialogs.Count(), 1);
    EXPECT_TRUE(FDialogs.Last().text.startsWith("Error al actualizar Directorio Activo: \r\n"))
        << FDialogs.Last().text.toStdString();
    EXPECT_TRUE(FDialogs.Last().text.contains(FSlapd->FUri));
    EXPECT_EQ(Atributos(), EntradaInicial());
}

// The update on its own, for the assignment about to be deleted, under each setting.
TEST_P(DNmEncarDirectorioTest, SettingsAndAnswersOfTheDirectory) {
    // Nothing listens on this port, which makes it a tripwire: the cases that must not connect are
    // given this address, and any attempt would show the StartTLS error instead of no dialog.
    const QString cerrado = QStringLiteral("ldap://127.0.0.1:%1").arg(FreeLoopbackPort());
    struct Case {
        const char* name;
        QStringList settings;
        std::function<void()> before;
        QString shownStart; // empty: nothing shown
        bool updated;
    };
    const QString inseguro = FVersion.filePath("clave-abierta");
    const std::vector<Case> cases = {
        {"another company's delete sends nothing", {"EMPRESA=107", "DOMINIO=" + cerrado}, {}, {}, false},
        {"switched off: no connection", {"ACTIVO=N", "DOMINIO=" + cerrado}, {}, {}, false},
        {"no directory address: nothing sent", {"DOMINIO="}, {}, {}, false},
        {"an unreachable directory is named in the error",
         {"DOMINIO=" + cerrado},
         {},
         "Error al actualizar Directorio Activo: \r\nNo se pudo cifrar la conexión (StartTLS) en el "
         "directorio \"" +
             cerrado,
         false},
        {"a password file others can read is refused",
         {"ARCHIVOCONTRASENA=" + inseguro},
         [&] {
             WriteFile(inseguro, QByteArray(kAdminPassword),
                       QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
         },
         "Error al actualizar Directorio Activo: \r\nEl archivo de la contraseña del directorio",
         false},
        {"a directory without the e-mail answers with a text",
         {"BASE=ou=nadie,dc=zel,dc=test"},
         [&] {
             // The search base has to exist but hold no person, so that the answer is "no entry
             // with this e-mail" and not an error about the base.
             FSlapd->Add(
                 QStringLiteral("dn: ou=nadie,%1\nobjectClass: organizationalUnit\nou: nadie\n").arg(kBase));
         },
         "Active Directory: '" + FSlapd->FUri +
             "'\r\n\r\nNo existe en el directorio una entrada con el correo '",
         false},
        {"an employee without e-mail: no call",
         {"DOMINIO=" + cerrado},
         [&] {
             // This case stays last because it removes the e-mail that the others need. The data
             // was taken from the dataset before the loop, so making no call also shows that the
             // e-mail is looked up at the time of the update.
             auto db = Server().OpenDb();
             Db::Exec(*db,
                      "UPDATE BI_EMPLE SET BOX_MAIL = NULL WHERE COD_EMPR = 1 AND COD_EMPL = 1032456789");
         },
         {},
         false},
    };
    Ir(kSinIniciar);
    const TDtmNmEncar::TDatosDirectorio datos = TDtmNmEncar::DatosDirectorio(Q());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The history is emptied for each case, so the counts below are 0 or 1 and not running
        // totals.
        FDialogs.ClearHistory();
        Ajustes(c.settings);
        if (c.before)
            c.before();
        QElapsedTimer t;
        t.start();
        FDtm->ActualizarDirectorioActivo(datos);
        // The limit is well above the 3 set in TIEMPO, leaving room for slow machines while still
        // catching a call that waits without end.
        EXPECT_LT(t.elapsed(), 15000) << "time limits keep a silent directory from hanging the delete";
        if (c.shownStart.isEmpty()) {
            EXPECT_EQ(FDialogs.Count(), 0) << FDialogs.Last().text.toStdString();
        } else {
            ASSERT_EQ(FDialogs.Count(), 1);
            EXPECT_TRUE(FDialogs.Last().text.startsWith(c.shownStart)) << FDialogs.Last().text.toStdString();
        }
        EXPECT_EQ(Atributos(), c.updated ? EntradaEsperada() : EntradaInicial());
    }
}

TEST_P(DNmEncarDirectorioTest, FlagsAndTheTreeOfFixedStructure) {
    auto db = Server().OpenDb();
    // A flag of every country and every company group, stored with blanks around it.
    Db::Exec(*db, "DELETE FROM GN_BRENF WHERE COD_VARI = 'Q9999001'");
    // The value is stored as ' S ' and expected back as "S", so the lookup has to trim it.
    Db::Exec(*db, "INSERT INTO GN_BRENF (COD_VARI, PAI_VARI, EMP_VARI, VAL_VARI, TIP_DATO) VALUES "
                  "('Q9999001', 0, 0, ' S ', 'C')");
    EXPECT_EQ(FDtm->VerBrenFlags("Q9999001"), "S");
    EXPECT_EQ(FDtm->VerBrenFlags("Q9999002"), "N") << "a flag nobody defined";

    // Without the tree data module's list the answer is 0; with it, the first fixed tree.
    EXPECT_EQ(FDtm->BuscarArbolActivo().AsInteger(), 0);
    TDtmGnArbol arbol;
    arbol.AbrirArbol(&Conn(), 1, QStringLiteral("BI"));
    const qint64 fijo =
        Db::Scalar(*db, "SELECT MIN(COD_ARBO) FROM GN_ARBOL WHERE COD_EMPR = 1 AND CAP_FIJA = 'S'")
            .AsInteger();
    // The lowest COD_ARBO with CAP_FIJA 'S' counts as the first fixed tree.
    EXPECT_EQ(FDtm->BuscarArbolActivo().AsInteger(), fijo);
    Db::Exec(*db, "UPDATE GN_ARBOL SET CAP_FIJA = 'N' WHERE COD_EMPR = 1");
    // The list opened above dates from before the UPDATE, so the tree is opened again, by way of
    // company 0, before the answer is expected to fall back to 0.
    arbol.AbrirArbol(&Conn(), 0, QStringLiteral("BI"));
    arbol.AbrirArbol(&Conn(), 1, QStringLiteral("BI"));
    EXPECT_EQ(FDtm->BuscarArbolActivo().AsInteger(), 0);
}

} // namespace

ZEL_SERVER_DB_TESTS(DNmEncarDirectorioTest);
