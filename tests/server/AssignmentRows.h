#pragma once

#include "platform/data/IAppServer.h"

#include <QDate>

// Rows of the demo data that the save-unit tests write.
namespace AssignmentRows {

inline constexpr double kProfessional = 1019876543; // contract 2021-0027
inline constexpr double kTechnician = 79888111;     // contract 2014-0019

// A new assignment of the technician covering the professional, numbered `number`, five days
// from `start`.
inline TDeltaRow Assignment(int number, const QDate& start) {
    const Variant from = TDateTime::FromQDate(start), to = TDateTime::FromQDate(start.addDays(4));
    TDeltaRow d;
    d.kind = TUpdateKind::ukInsert;
    d.newValues = {{QStringLiteral("COD_EMPR"), 1},
                   {QStringLiteral("TIP_ENCA"), QStringLiteral("D")},
                   {QStringLiteral("COD_EMPL"), kTechnician},
                   {QStringLiteral("NRO_CONT"), QStringLiteral("2014-0019")},
                   {QStringLiteral("COD_CARG"), QStringLiteral("TA3124")},
                   {QStringLiteral("SUE_BASI"), Variant::Currency(3100000)},
                   {QStringLiteral("RMT_PLAN"), 9},
                   {QStringLiteral("COD_EMRE"), kProfessional},
                   {QStringLiteral("NRO_CONR"), QStringLiteral("2021-0027")},
                   {QStringLiteral("COD_CARR"), QStringLiteral("PU2044")},
                   {QStringLiteral("SUE_BASR"), Variant::Currency(4700000)},
                   {QStringLiteral("RMT_PLAR"), 7},
                   {QStringLiteral("FEC_INIC"), from},
                   {QStringLiteral("FEC_FINA"), to},
                   {QStringLiteral("TIP_ACTU"), QStringLiteral("C")},
                   {QStringLiteral("IND_ESTA"), QStringLiteral("A")},
                   {QStringLiteral("ACT_USUA"), QStringLiteral("DEMO")},
                   {QStringLiteral("ACT_HORA"), TDateTime::FromQDate(QDate(2026, 9, 1))},
                   {QStringLiteral("ACT_ESTA"), QStringLiteral("A")},
                   {QStringLiteral("FEC_IENC"), from},
                   {QStringLiteral("FEC_FENC"), to},
                   {QStringLiteral("TOM_UBER"), QStringLiteral("S")},
                   {QStringLiteral("RMT_ENCA"), number},
                   {QStringLiteral("EST_APRO"), QStringLiteral("AP")}};
    return d;
}

} // namespace AssignmentRows
