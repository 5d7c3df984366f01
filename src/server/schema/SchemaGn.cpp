/*
 * Declares tables by chaining calls on the TTableDef that AddTable returns; nothing reaches a
 * database here, as the statements come later from Ddl. Call order matters: columns appear in
 * CREATE TABLE in the order they are added, Secret marks the column just before it, and Key must
 * follow the columns it names because it makes them required on the spot. Repeated names throw, so
 * a second run on the same schema fails at its first table. No foreign keys are declared: tables
 * relate through columns they share, whose types and widths have to be kept equal by hand.
 */
#include "server/schema/SchemaGn.h"

#include "server/schema/Schema.h"

// The general tables of the suite that the client framework reads and writes, and the server's
// own login data.
void RegisterGnTables(TSchema& s) {
    // Shows the pattern of most tables below: own columns, then Audit, then Key. COD_PAIS is
    // declared without the required flag, yet comes out NOT NULL because Key sets it; NOM_PAIS
    // needs its own true. Audit adds three nullable columns, so this table has eight, and its key
    // constraint is named PK_GN_PAISE.
    s.AddTable(QStringLiteral("GN_PAISE"))
        .Small(QStringLiteral("COD_PAIS"))
        .Str(QStringLiteral("NOM_PAIS"), 40, true)
        .Str(QStringLiteral("ABR_PAIS"), 8)
        .Int(QStringLiteral("IND_PAIS"))
        .Small(QStringLiteral("COD_MONE"))
        .Audit()
        .Key({QStringLiteral("COD_PAIS")});

    // All four codes form the key, so none of them may be null: a row that has no use for the last
    // code still needs a number in it. The rows (1, 5, 1, 0) and (1, 5, 2, 0) can stand side by
    // side, and the same last three codes may repeat under another COD_PAIS.
    s.AddTable(QStringLiteral("GN_DIVIP"))
        .Small(QStringLiteral("COD_PAIS"))
        .Small(QStringLiteral("COD_DPTO"))
        .Small(QStringLiteral("COD_MPIO"))
        .Small(QStringLiteral("COD_LOCA"))
        .Str(QStringLiteral("NOM_MPIO"), 30, true)
        .Audit()
        .Key({QStringLiteral("COD_PAIS"), QStringLiteral("COD_DPTO"), QStringLiteral("COD_MPIO"),
              QStringLiteral("COD_LOCA")});

    // Companies, with the report header, the language, the flag group and the mail settings.
    s.AddTable(QStringLiteral("GN_EMPRE"))
        .Small(QStringLiteral("COD_EMPR"))
        .Chr(QStringLiteral("INI_EMPR"), 10)
        .Chr(QStringLiteral("NOM_EMPR"), 80, true)
        .Blob(QStringLiteral("BMP_REPO"))
        .Flt(QStringLiteral("NIT_EMPR"))
        .Small(QStringLiteral("PAI_EMPR"))
        .Small(QStringLiteral("COD_MONE")) // the company's currency (GN_MONED)
        .Small(QStringLiteral("COD_LANG"))
        .Chr(QStringLiteral("EMP_DEFA"), 1)
        .Small(QStringLiteral("COD_BRFL"))
        .Str(QStringLiteral("SER_CORR"), 100)
        .Int(QStringLiteral("PUE_RTOC"))
        .Chr(QStringLiteral("USA_ESSL"), 1)
        .Chr(QStringLiteral("USA_EXCH"), 1)
        .Chr(QStringLiteral("USA_ETLS"), 1)
        .Chr(QStringLiteral("USA_GMAI"), 1)
        .Small(QStringLiteral("VER_TLSS"))
        .Str(QStringLiteral("UNI_DADE"), 30)
        .Str(QStringLiteral("UNI_DADS"), 30)
        .Str(QStringLiteral("CEN_TAVO"), 30)
        .Str(QStringLiteral("TER_MINA"), 30)
        .Str(QStringLiteral("FOR_CTVO"), 30)
        .Audit()
        .Key({QStringLiteral("COD_EMPR")});

    // Users: type letter ("C", "D", "A") and the nine rights flags; the mailbox that notes are
    // mailed from (its password in the suite's protected form). The login secret lives in GN_USCLA.
    s.AddTable(QStringLiteral("GN_USUAR"))
        .Chr(QStringLiteral("COD_USUA"), 8)
        .Str(QStringLiteral("NOM_USUA"), 60, true)
        .Chr(QStringLiteral("TIP_USUA"), 1, true)
        .Chr(QStringLiteral("PER_USUA"), 9, true)
        .Small(QStringLiteral("COD_EMPR"))
        .Small(QStringLiteral("COD_LANG"))
        .Str(QStringLiteral("USU_MBOX"), 100)
        .Str(QStringLiteral("PAS_MBOX"), 255)
        .Secret()
        .Str(QStringLiteral("FOR_FECH"), 20)
        .Chr(QStringLiteral("TRA_USUA"), 1)
        .Chr(QStringLiteral("EST_USUA"), 1, true)
        .Audit()
        .Key({QStringLiteral("COD_USUA")});

    // Salted slow hash of each user's password. Reserved: no client text may name it.
    s.AddTable(QStringLiteral("GN_USCLA"))
        .Chr(QStringLiteral("COD_USUA"), 8)
        .Str(QStringLiteral("CLA_HASH"), 200, true)
        .Secret()
        .DateTime(QStringLiteral("CLA_FECH"))
        .Key({QStringLiteral("COD_USUA")});

    // One row for each pair of user and company: a user with companies 1 and 2 has two rows, and a
    // second row for company 1 breaks PK_GN_UEMPR. COD_USUA is blank-padded text of 8, as in
    // GN_USUAR; a different type or width here could upset comparisons between the two. The user
    // comes first in the key, which suits looking up the companies of one user.
    s.AddTable(QStringLiteral("GN_UEMPR"))
        .Chr(QStringLiteral("COD_USUA"), 8)
        .Small(QStringLiteral("COD_EMPR"))
        .Audit()
        .Key({QStringLiteral("COD_USUA"), QStringLiteral("COD_EMPR")});

    // Programs of the suite, with the command line or web address that links open.
    s.AddTable(QStringLiteral("GN_PROGR"))
        .Chr(QStringLiteral("COD_PROG"), 8)
        .Str(QStringLiteral("NOM_PROG"), 60)
        .Chr(QStringLiteral("COD_MODU"), 2)
        .Str(QStringLiteral("RUT_PROG"), 250)
        .Str(QStringLiteral("RTF_HELP"), 150)
        .Audit()
        .Key({QStringLiteral("COD_PROG")});

    // Rights of a user for one program, when they differ from the user's own.
    s.AddTable(QStringLiteral("GN_UPROG"))
        .Chr(QStringLiteral("COD_USUA"), 8)
        .Chr(QStringLiteral("COD_PROG"), 8)
        .Chr(QStringLiteral("PER_USUA"), 9, true)
        .Audit()
        .Key({QStringLiteral("COD_USUA"), QStringLiteral("COD_PROG")});

    // One row per login: who, which program, from where, when in and when out.
    s.AddTable(QStringLiteral("GN_INGRE"))
        .Identity(QStringLiteral("RMT_INGR"))
        .Chr(QStringLiteral("COD_USUA"), 8, true)
        .Chr(QStringLiteral("COD_PROG"), 8)
        .Str(QStringLiteral("DIR_IPLO"), 45)
        .Str(QStringLiteral("TIP_CONE"), 20)
        .DateTime(QStringLiteral("FEC_INGR"), true)
        .DateTime(QStringLiteral("FEC_SALI"))
        .Index({QStringLiteral("COD_USUA"), QStringLiteral("COD_PROG")});

    // Audit trail: filled by position by the client (type, user, time, table, record text, the
    // machine's addresses, its name, the employee), then our generated key.
    s.AddTable(QStringLiteral("GN_LOGBO"))
        .Chr(QStringLiteral("LOG_TIPO"), 1, true)
        .Chr(QStringLiteral("LOG_USUA"), 8)
        .DateTime(QStringLiteral("LOG_FECH"))
        .Str(QStringLiteral("LOG_TABL"), 250)
        .Memo(QStringLiteral("LOG_REGI"))
        .Str(QStringLiteral("LOG_DIRI"), 250)
        .Str(QStringLiteral("LOG_MAQU"), 100)
        .Flt(QStringLiteral("COD_EMPL"))
        .Identity(QStringLiteral("RMT_LOGB"))
        .Index({QStringLiteral("LOG_TABL"), QStringLiteral("LOG_FECH")});

    // RMT_NOTA is a plain integer, not an identity column, so whoever inserts the row must supply
    // it; it has to be unique only within one FOR_NOTA. Apart from the key, TEM_NOTA is the only
    // required column. DES_NOT1 to DES_NOT5 take 50 characters each, 250 together, while LIT_NOTA
    // is a memo with no declared size.
    s.AddTable(QStringLiteral("GN_NOTAS"))
        .Chr(QStringLiteral("FOR_NOTA"), 50)
        .Int(QStringLiteral("RMT_NOTA"))
        .Chr(QStringLiteral("CAM_NOTA"), 8)
        .Chr(QStringLiteral("CON_CAMP"), 255)
        .Chr(QStringLiteral("ALE_NOTA"), 1)
        .Chr(QStringLiteral("TIP_ALER"), 1)
        .DateTime(QStringLiteral("FEC_ALER"))
        .Chr(QStringLiteral("CUM_ALER"), 1)
        .Chr(QStringLiteral("TEM_NOTA"), 50, true)
        .Chr(QStringLiteral("PRI_ALER"), 1)
        .Chr(QStringLiteral("COR_ALER"), 1)
        .Chr(QStringLiteral("USU_NOTA"), 8)
        .Chr(QStringLiteral("USU_ALTE"), 8)
        .DateTime(QStringLiteral("FEC_NOTA"))
        .Chr(QStringLiteral("DES_NOT1"), 50)
        .Chr(QStringLiteral("DES_NOT2"), 50)
        .Chr(QStringLiteral("DES_NOT3"), 50)
        .Chr(QStringLiteral("DES_NOT4"), 50)
        .Chr(QStringLiteral("DES_NOT5"), 50)
        .Chr(QStringLiteral("MOS_NOTA"), 1)
        .Memo(QStringLiteral("LIT_NOTA"))
        .Audit()
        .Key({QStringLiteral("FOR_NOTA"), QStringLiteral("RMT_NOTA")});

    // The key starts with the two key columns of GN_NOTAS, in the same types, and adds RUT_FILE: a
    // note can have several rows here, but each RUT_FILE only once. With no foreign key, the
    // database does not remove these rows when their note is deleted; the code that deletes the
    // note has to do it.
    s.AddTable(QStringLiteral("GN_NFILE"))
        .Chr(QStringLiteral("FOR_NOTA"), 50)
        .Int(QStringLiteral("RMT_NOTA"))
        .Chr(QStringLiteral("RUT_FILE"), 250)
        .Chr(QStringLiteral("DES_FILE"), 255)
        .Audit()
        .Key({QStringLiteral("FOR_NOTA"), QStringLiteral("RMT_NOTA"), QStringLiteral("RUT_FILE")});

    // The key allows one row for each company and three-character TIP_SERV. The WES_ columns are
    // all nullable, so a row may exist with nothing but its key filled in, and readers have to
    // expect nulls.
    s.AddTable(QStringLiteral("GN_WEBSE"))
        .Small(QStringLiteral("COD_EMPR"))
        .Chr(QStringLiteral("TIP_SERV"), 3)
        .Str(QStringLiteral("WES_SERV"), 100)
        .Str(QStringLiteral("WES_URLU"), 250)
        .Str(QStringLiteral("WES_PEUR"), 100)
        .Audit()
        .Key({QStringLiteral("COD_EMPR"), QStringLiteral("TIP_SERV")});

    // Configuration flags per company group (0: every company) and country (0: every country).
    s.AddTable(QStringLiteral("GN_BRENF"))
        .Chr(QStringLiteral("COD_VARI"), 8)
        .Small(QStringLiteral("EMP_VARI"))
        .Small(QStringLiteral("PAI_VARI"))
        .Memo(QStringLiteral("DES_VARI"))
        .Chr(QStringLiteral("VAL_VARI"), 20)
        .Chr(QStringLiteral("TIP_DATO"), 1)
        .Audit()
        .Key({QStringLiteral("COD_VARI"), QStringLiteral("EMP_VARI"), QStringLiteral("PAI_VARI")});

    // Flags that each program reads.
    s.AddTable(QStringLiteral("GN_DBRENF"))
        .Chr(QStringLiteral("COD_PROG"), 8)
        .Chr(QStringLiteral("COD_VARI"), 8)
        .Audit()
        .Key({QStringLiteral("COD_PROG"), QStringLiteral("COD_VARI")});

    // Stored dynamic reports, graphs and Word merges of each program.
    s.AddTable(QStringLiteral("GN_DREPO"))
        .Chr(QStringLiteral("ACT_USUA"), 8, true)
        .DateTime(QStringLiteral("ACT_HORA"), true)
        .Chr(QStringLiteral("ACT_ESTA"), 1, true)
        .Str(QStringLiteral("FOR_DREP"), 20, true)
        .Int(QStringLiteral("RMT_DREP"), true)
        .Str(QStringLiteral("NOM_DREP"), 50, true)
        .Str(QStringLiteral("RUT_DREP"), 150, true)
        .Blob(QStringLiteral("REP_PLAN"))
        .Key({QStringLiteral("FOR_DREP"), QStringLiteral("RMT_DREP")});

    // The three ACT_ columns are written out by hand because Audit would add them at the point of
    // its call, and here they come first, as in GN_DREPO. Unlike there, they are nullable. Moving
    // them changes the column order of the created table, which matters to code that fills or
    // reads by position.
    s.AddTable(QStringLiteral("GN_DGRAF"))
        .Chr(QStringLiteral("ACT_USUA"), 8)
        .DateTime(QStringLiteral("ACT_HORA"))
        .Chr(QStringLiteral("ACT_ESTA"), 1)
        .Str(QStringLiteral("FOR_DGRA"), 20)
        .Int(QStringLiteral("RMT_DGRA"))
        .Str(QStringLiteral("NOM_DGRA"), 50, true)
        .Blob(QStringLiteral("GRA_PLAN"))
        .Key({QStringLiteral("FOR_DGRA"), QStringLiteral("RMT_DGRA")});

    // Same layout as the two tables before it, with the ACT_ columns first and a two-part key, but
    // its texts are blank-padded (Chr) where those use variable text for the name and the first
    // key column. It has no blob: RUT_PLAN and RUT_DATA are texts of up to 150 characters.
    s.AddTable(QStringLiteral("GN_CWORD"))
        .Chr(QStringLiteral("ACT_USUA"), 8)
        .DateTime(QStringLiteral("ACT_HORA"))
        .Chr(QStringLiteral("ACT_ESTA"), 1)
        .Chr(QStringLiteral("FOR_CWOR"), 20)
        .Int(QStringLiteral("RMT_CWOR"))
        .Chr(QStringLiteral("NOM_CWOR"), 50, true)
        .Chr(QStringLiteral("RUT_PLAN"), 150)
        .Chr(QStringLiteral("RUT_DATA"), 150)
        .Chr(QStringLiteral("CAM_GENE"), 255)
        .Key({QStringLiteral("FOR_CWOR"), QStringLiteral("RMT_CWOR")});

    // Organisation trees: trees, their units per level and the nodes (each pointing to its parent).
    s.AddTable(QStringLiteral("GN_ARBOL"))
        .Small(QStringLiteral("COD_EMPR"))
        .Small(QStringLiteral("COD_ARBO"))
        .Chr(QStringLiteral("IDE_ARBO"), 2)
        .Chr(QStringLiteral("NOM_ARBO"), 40, true)
        .Small(QStringLiteral("CAN_NIVE"), true)
        .Chr(QStringLiteral("CAP_FIJA"), 1)
        .Audit()
        .Key({QStringLiteral("COD_EMPR"), QStringLiteral("COD_ARBO"), QStringLiteral("IDE_ARBO")});

    // The first three key columns repeat the whole key of GN_ARBOL, which ties each row to one
    // tree. The other three complete it, so the same COD_NIVE may appear under NUM_NIVE 1 and
    // again under NUM_NIVE 2 as two separate rows. NOM_NIVE is the only required column outside
    // the key.
    s.AddTable(QStringLiteral("GN_NIVEL"))
        .Small(QStringLiteral("COD_EMPR"))
        .Small(QStringLiteral("COD_ARBO"))
        .Chr(QStringLiteral("IDE_ARBO"), 2)
        .Small(QStringLiteral("NUM_NIVE"))
        .Small(QStringLiteral("COD_NIVE"))
        .Int(QStringLiteral("IDE_NIVE"))
        .Chr(QStringLiteral("NOM_NIVE"), 90, true)
        .Audit()
        .Key({QStringLiteral("COD_EMPR"), QStringLiteral("COD_ARBO"), QStringLiteral("IDE_ARBO"),
              QStringLiteral("NUM_NIVE"), QStringLiteral("COD_NIVE"), QStringLiteral("IDE_NIVE")});

    // The key is the company and RMT_ANIV, without the tree, so a node number can be used once in
    // a company across all its trees. RMT_ANTE, the parent, is required: a node at the top also
    // needs a number there, not null. The index holds company, tree and then parent, so the
    // children of one node are found without reading the rest of the tree.
    s.AddTable(QStringLiteral("GN_ANIVE"))
        .Small(QStringLiteral("COD_EMPR"))
        .Small(QStringLiteral("COD_ARBO"), true)
        .Chr(QStringLiteral("IDE_ARBO"), 2, true)
        .Int(QStringLiteral("RMT_ANIV"))
        .Int(QStringLiteral("RMT_ANTE"), true)
        .Small(QStringLiteral("NUM_NIVE"), true)
        .Small(QStringLiteral("COD_NIVE"), true)
        .Int(QStringLiteral("IDE_NIVE"))
        .Chr(QStringLiteral("EST_ACTI"), 1)
        .Chr(QStringLiteral("PER_MOVI"), 1)
        .Audit()
        .Key({QStringLiteral("COD_EMPR"), QStringLiteral("RMT_ANIV")})
        .Index({QStringLiteral("COD_EMPR"), QStringLiteral("COD_ARBO"), QStringLiteral("IDE_ARBO"),
                QStringLiteral("RMT_ANTE")});

    // Process logs of the batch processes, their flags and the record counters.
    s.AddTable(QStringLiteral("GN_DLOGE"))
        .Str(QStringLiteral("ACT_USUA"), 8)
        .DateTime(QStringLiteral("ACT_HORA"))
        .Chr(QStringLiteral("ACT_ESTA"), 1)
        .Small(QStringLiteral("COD_EMPR"), true)
        .Int(QStringLiteral("RMT_LOGP"), true)
        .Chr(QStringLiteral("COD_USUA"), 8, true)
        .Chr(QStringLiteral("COD_PROG"), 8, true)
        .DateTime(QStringLiteral("FEC_PROC"))
        .Identity(QStringLiteral("RMT_ERRO"))
        .Int(QStringLiteral("RMT_THRD"))
        .Memo(QStringLiteral("TXT_ERRO"))
        .Index({QStringLiteral("COD_EMPR"), QStringLiteral("RMT_LOGP"), QStringLiteral("COD_USUA"),
                QStringLiteral("COD_PROG"), QStringLiteral("RMT_THRD")});

    // RMT_FLAG comes from the writer and is unique within a company, whereas RMT_ERRO in GN_DLOGE
    // is generated by the database. The columns that name the process are nullable and outside the
    // key here, so the table accepts a flag without them. ACT_USUA is variable text, as in
    // GN_DLOGE, not the blank-padded text that Audit would create.
    s.AddTable(QStringLiteral("GN_DLOGF"))
        .Str(QStringLiteral("ACT_USUA"), 8)
        .DateTime(QStringLiteral("ACT_HORA"))
        .Chr(QStringLiteral("ACT_ESTA"), 1)
        .Small(QStringLiteral("COD_EMPR"))
        .Int(QStringLiteral("RMT_LOGP"))
        .Chr(QStringLiteral("COD_USUA"), 8)
        .Chr(QStringLiteral("COD_PROG"), 8)
        .DateTime(QStringLiteral("FEC_PROC"))
        .Int(QStringLiteral("RMT_FLAG"))
        .Memo(QStringLiteral("TXT_FLAG"))
        .Key({QStringLiteral("COD_EMPR"), QStringLiteral("RMT_FLAG")});

    // Holds one number for each company and table name, so company 1 and company 2 count
    // separately for the same NOM_TABL. The database generates nothing here: RMT_MAXI changes only
    // when a statement writes it, and it is nullable, so a reader must handle a row without a
    // number. There are no audit columns.
    s.AddTable(QStringLiteral("GN_CORMT"))
        .Small(QStringLiteral("COD_EMPR"))
        .Str(QStringLiteral("NOM_TABL"), 30)
        .Int(QStringLiteral("RMT_MAXI"))
        .Key({QStringLiteral("COD_EMPR"), QStringLiteral("NOM_TABL")});

    // The four key columns are also the first four of the GN_DLOGE index, in the same order, so
    // the lines logged for one row of this table can be found directly. User and program belong to
    // the key: the same RMT_LOGP under another user is a different row.
    s.AddTable(QStringLiteral("GN_LOGPR"))
        .Small(QStringLiteral("COD_EMPR"))
        .Int(QStringLiteral("RMT_LOGP"))
        .Chr(QStringLiteral("COD_USUA"), 8)
        .Chr(QStringLiteral("COD_PROG"), 8)
        .DateTime(QStringLiteral("FEC_PROC"))
        .Audit()
        .Key({QStringLiteral("COD_EMPR"), QStringLiteral("RMT_LOGP"), QStringLiteral("COD_USUA"),
              QStringLiteral("COD_PROG")});

    // Keyed like GN_LOGPR, with RMT_IPRO as the number, which the writer supplies. FEC_INIC and
    // the one-character EST_PROC are nullable, so a row can be inserted before either is known.
    s.AddTable(QStringLiteral("GN_RGPRO"))
        .Small(QStringLiteral("COD_EMPR"))
        .Int(QStringLiteral("RMT_IPRO"))
        .Chr(QStringLiteral("COD_USUA"), 8)
        .Chr(QStringLiteral("COD_PROG"), 8)
        .DateTime(QStringLiteral("FEC_INIC"))
        .Chr(QStringLiteral("EST_PROC"), 1)
        .Audit()
        .Key({QStringLiteral("COD_EMPR"), QStringLiteral("RMT_IPRO"), QStringLiteral("COD_USUA"),
              QStringLiteral("COD_PROG")});

    // Cost centres.
    s.AddTable(QStringLiteral("GN_CCOST"))
        .Small(QStringLiteral("COD_EMPR"))
        .Small(QStringLiteral("COD_CCOS"))
        .Str(QStringLiteral("NOM_CCOS"), 90, true)
        .Audit()
        .Key({QStringLiteral("COD_EMPR"), QStringLiteral("COD_CCOS")});

    // Notification templates and their recipients, per company, program and mail type.
    s.AddTable(QStringLiteral("GN_INFNO"))
        .Small(QStringLiteral("COD_EMPR"))
        .Chr(QStringLiteral("COD_PROG"), 8)
        .Chr(QStringLiteral("TIP_MAIL"), 2)
        .Str(QStringLiteral("ASU_NTOM"), 255)
        .Memo(QStringLiteral("CUE_RPOM"))
        .Chr(QStringLiteral("COR_EMPL"), 1)
        .Chr(QStringLiteral("COR_JEIN"), 1)
        .Chr(QStringLiteral("COR_JEES"), 1)
        .Audit()
        .Key({QStringLiteral("COD_EMPR"), QStringLiteral("COD_PROG"), QStringLiteral("TIP_MAIL")});

    // The key is that of GN_INFNO plus RMT_CORN, so one template can have many recipients,
    // numbered by the writer: 1 and 2 under the same company, program and mail type are two
    // addresses. DIR_CORR is required, so no recipient row can lack one. Nothing in the schema
    // forces the matching GN_INFNO row to exist.
    s.AddTable(QStringLiteral("GN_CORNO"))
        .Small(QStringLiteral("COD_EMPR"))
        .Chr(QStringLiteral("COD_PROG"), 8)
        .Chr(QStringLiteral("TIP_MAIL"), 2)
        .Int(QStringLiteral("RMT_CORN"))
        .Str(QStringLiteral("DIR_CORR"), 250, true)
        .Audit()
        .Key({QStringLiteral("COD_EMPR"), QStringLiteral("COD_PROG"), QStringLiteral("TIP_MAIL"),
              QStringLiteral("RMT_CORN")});
}
