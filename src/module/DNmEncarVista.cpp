/*
 * Implements the view without a form: each action appends one line to `Llamadas`, its name plus
 * any arguments, so the list keeps the order of the calls. Nothing here empties it, so a reused
 * object accumulates runs. Only the vacancy picker also returns an answer.
 */
#include "module/DNmEncarVista.h"

namespace {

QString SiNo(bool v) {
    return v ? QStringLiteral("S") : QStringLiteral("N");
}

} // namespace

void TNmEncarVistaSinForma::MostrarPestana(TPestana pestana) {
    // Indexed by the enum's value, so the order must match `TPestana`; a tab added there without a
    // name here would read past the end.
    static const char* const kNombres[] = {"Primera", "Empleado", "Reemplazo", "Destino"};
    Llamadas << QStringLiteral("MostrarPestana ") + QLatin1String(kNombres[int(pestana)]);
}

void TNmEncarVistaSinForma::HabilitarEmpleado(bool habilitar) {
    Llamadas << QStringLiteral("HabilitarEmpleado ") + SiNo(habilitar);
}

void TNmEncarVistaSinForma::HabilitarNivelReemplazo(bool habilitar) {
    Llamadas << QStringLiteral("HabilitarNivelReemplazo ") + SiNo(habilitar);
}

void TNmEncarVistaSinForma::LimpiarArboles() {
    Llamadas << QStringLiteral("LimpiarArboles");
}

void TNmEncarVistaSinForma::HabilitarConceptoFijo(int numero, const QString& nombre, bool visible,
                                                  const QString& tipEmpl) {
    // Name last, side before visibility: (3, "Prima", true, "E") gives "HabilitarConceptoFijo 3 E
    // S Prima".
    Llamadas << QStringLiteral("HabilitarConceptoFijo %1 %2 %3 %4")
                    .arg(numero)
                    .arg(tipEmpl, SiNo(visible), nombre);
}

void TNmEncarVistaSinForma::BorrarDatEmple() {
    Llamadas << QStringLiteral("BorrarDatEmple");
}

void TNmEncarVistaSinForma::ControlesRegistro(const TControlesRegistro& c) {
    Llamadas << QStringLiteral("ControlesRegistro actualizacion %1 unico %2 revocacion %3 diferencia %4 "
                               "horas %5")
                    .arg(SiNo(c.tipoActualizacion), SiNo(c.unicoYNovedad), SiNo(c.revocacion),
                         SiNo(c.porDiferencia), SiNo(c.horasReemplazo));
}

void TNmEncarVistaSinForma::UbicarArboles() {
    Llamadas << QStringLiteral("UbicarArboles");
}

bool TNmEncarVistaSinForma::ListaPlanta(TDateTime pDtFecInic, TDateTime pDtFecFina, qint32& pSmRmtPlan,
                                        QString& pStCodCarg, QString& pStCodEsca, double& pReCodEmpl) {
    Llamadas << QStringLiteral("ListaPlanta");
    // An empty callback is tested first because calling it would throw; the result is then false
    // and the output arguments stay untouched.
    return FListaPlanta &&
           FListaPlanta(pDtFecInic, pDtFecFina, pSmRmtPlan, pStCodCarg, pStCodEsca, pReCodEmpl);
}
