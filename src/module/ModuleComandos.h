#pragma once

// Installs the output features' implementations of the master form's commands: the linked
// libraries and flags dialogs, the dynamic reports, the Excel and Access exports and the Word
// merge. Done at the module's load; tests call it to run the commands through the real form.
void InstalarComandosMaestro();
// Takes them out again (the commands then say they are not available).
void DesinstalarComandosMaestro();
