// The in-process application server of the engine's tests, compiled into this program too.
#include "../../platform/data/LocalAppServer.cpp"
